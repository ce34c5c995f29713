// A repository whose own config runs a program: nothing of it runs until the user trusts it.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { addRepo, open } from './journeys.mjs';

export const trustJourneys = {
  async 'repo-trust'({ page, url, makeRepo, git, readStore, shot }) {
    const path = makeRepo('downloaded');
    const marker = join(dirname(path), 'hook-ran');
    const hook = join(dirname(path), 'fsmonitor-hook');
    writeFileSync(hook, `#!/bin/sh\necho ran >> '${marker}'\n`);
    chmodSync(hook, 0o755);
    git(path, 'config', 'core.fsmonitor', hook);

    await open(page, url);
    await addRepo(page, path);
    const dialog = page.getByRole('dialog', { name: 'Trust this repository?' });
    await dialog.waitFor();
    const listed = await dialog.locator('[data-program-settings]').textContent();
    assert.ok(listed.includes('core.fsmonitor') && listed.includes(hook), listed);
    assert.ok(!existsSync(marker), 'the first refresh ran without the hook');
    await shot('asked');

    await dialog.getByRole('button', { name: 'Trust' }).click();
    await dialog.waitFor({ state: 'detached' });
    for (let i = 0; i < 100 && !existsSync(marker); i++) await page.waitForTimeout(100);
    assert.ok(existsSync(marker), 'once trusted, the refresh runs the hook');
    await page.waitForTimeout(400); // the store saves shortly after a change
    assert.deepEqual(readStore().repoTrust[path], { trusted: true, settings: [`core.fsmonitor=${hook}`] });

    // The answer holds: the next start asks nothing.
    await open(page, url);
    await page.locator('.topbar .branch-name', { hasText: 'main' }).waitFor();
    await page.waitForTimeout(1500);
    assert.equal(await dialog.count(), 0, 'asked once');

    // Changing one's mind: the repository menu asks again, showing the answer standing now.
    await page.locator('[data-chip="repo"]').click();
    await page.locator('.repo-menu .row', { hasText: 'downloaded' }).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Trust settings…' }).click();
    await dialog.locator('[data-trust-now]', { hasText: 'You trust this repository: they run.' }).waitFor();
    await page.evaluate(() => (document.documentElement.dataset.theme = 'light'));
    await shot('asked-again-light');
    await dialog.getByRole('button', { name: 'Keep off' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForTimeout(400);
    assert.equal(readStore().repoTrust[path].trusted, false);
    rmSync(marker, { force: true });
    await open(page, url);
    await page.locator('.topbar .branch-name', { hasText: 'main' }).waitFor();
    await page.waitForTimeout(1000);
    assert.ok(!existsSync(marker), 'kept off again: the refresh runs no hook');
  },
};
