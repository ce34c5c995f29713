// Journeys of long network work: git's progress while cloning, and cancelling a slowed fetch.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { addRepo, open } from './journeys.mjs';
import { changes, toast, topBar } from './views.mjs';

export const progressJourneys = {
  async 'clone-progress'({ page, url, makeRepo, git, shot }) {
    const source = makeRepo('big');
    // Enough objects for git to report its phases.
    for (let i = 0; i < 300; i++) writeFileSync(join(source, `f${i}.txt`), `${i}\n`.repeat(40));
    git(source, 'add', '.');
    git(source, 'commit', '-q', '-m', 'Many files');
    const parent = dirname(source);
    git(parent, 'clone', '-q', '--bare', source, 'big.git');
    const into = join(parent, 'clones');
    mkdirSync(into);

    await open(page, url);
    await page.evaluate(() => {
      window.__progress = [];
      window.addEventListener('vellumora:progress', (e) => window.__progress.push(e.detail));
    });
    await page.getByRole('button', { name: 'Clone from URL…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Clone a repository' });
    await dialog.getByLabel('Repository URL').fill(`file://${parent}/big.git`);
    await dialog.getByRole('button', { name: 'Choose…' }).click();
    const picker = page.getByRole('dialog', { name: 'Choose where to clone' }).getByRole('textbox');
    await picker.fill(into);
    await picker.press('Enter');
    await dialog.getByRole('button', { name: 'Clone', exact: true }).click();
    await toast(page, 'Cloned big').waitFor();
    await dialog.waitFor({ state: 'detached' });
    await topBar(page).repoChip.filter({ hasText: 'big' }).waitFor();
    await shot('cloned');

    const events = await page.evaluate(() => window.__progress);
    const receiving = events.filter((e) => e.phase === 'Receiving objects');
    assert.ok(receiving.length > 0, `progress events: ${JSON.stringify(events.slice(-3))}`);
    assert.equal(receiving.at(-1).percent, 100);
    assert.ok(new Set(events.map((e) => e.operation_id)).size === 1, 'one operation');
  },

  async 'fetch-cancel'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('slow');
    const bare = `${repo}-remote.git`;
    git(dirname(repo), 'init', '-q', '--bare', '-b', 'main', bare);
    git(repo, 'push', '-q', bare, 'main');
    // Reached through a "ssh" that waits before it lets git talk (see slow-ssh).
    git(repo, 'remote', 'add', 'origin', `ssh://example.invalid${bare}`);
    await open(page, url);
    await addRepo(page, repo);

    await page.getByRole('button', { name: 'Update options' }).click();
    await page.getByRole('button', { name: "Fetch only (don't change my branch)" }).click();
    const busy = page.locator('[data-operation-progress]');
    await busy.waitFor();
    await shot('fetching');
    writeFileSync(join(repo, 'during.txt'), 'written while fetching\n');
    // Escape cancels while the busy bar has the focus.
    await busy.getByRole('button', { name: 'Cancel' }).focus();
    await page.keyboard.press('Escape');
    await toast(page, 'Cancelled').waitFor({ timeout: 15_000 });
    await busy.waitFor({ state: 'detached' });
    // The repository refreshed after the cancelled fetch.
    await changes(page).region.getByText('during.txt').first().waitFor();
  },
};
