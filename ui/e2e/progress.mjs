// Journeys of long network work: git's progress while cloning, and cancelling a slowed fetch.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { addRepo, open } from './journeys.mjs';
import { changes, toast, topBar } from './views.mjs';

/** Commits `count` files of random bytes: a pack git cannot shrink. */
function commitRandomFiles(git, repo, prefix, count) {
  for (let i = 0; i < count; i++) writeFileSync(join(repo, `${prefix}${i}.bin`), randomBytes(1024));
  git(repo, 'add', '.');
  git(repo, 'commit', '-q', '-m', `Add ${prefix} files`);
}

/** The labels of visible controls outside `element` that its box overlaps. */
function controlsUnder(element) {
  return element.evaluate((strip) => {
    const box = strip.getBoundingClientRect();
    const overlaps = (r) => r.width > 0 && r.left < box.right && r.right > box.left && r.top < box.bottom && r.bottom > box.top;
    return [...document.querySelectorAll('button, input, textarea, select, [role="tab"], [role="menuitem"]')]
      .filter((c) => !strip.contains(c) && overlaps(c.getBoundingClientRect()))
      .map((c) => c.getAttribute('aria-label') ?? c.textContent.trim());
  });
}

export const progressJourneys = {
  async 'clone-progress'({ page, url, makeRepo, git, shot }) {
    const source = makeRepo('big');
    // Enough incompressible objects that the throttled transfer takes a few seconds.
    commitRandomFiles(git, source, 'f', 100);
    const parent = dirname(source);
    git(parent, 'clone', '-q', '--bare', source, 'big.git');
    const into = join(parent, 'clones');
    mkdirSync(into);

    await open(page, url);
    await page.evaluate(() => {
      window.__progress = [];
      window.addEventListener('vellumora:progress', (e) => window.__progress.push(e.detail));
    });
    const cloneButton = page.getByRole('button', { name: 'Clone from URL…' });
    const dialog = page.getByRole('dialog', { name: 'Clone a repository' });
    // With nothing under way, Escape closes the dialog.
    await cloneButton.click();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    await cloneButton.click();
    const address = dialog.getByLabel('Repository URL');
    // A remote that keeps the clone waiting: Escape cancels it and the dialog stays.
    await address.fill(`ssh://example.invalid${parent}/big.git`);
    await dialog.getByRole('button', { name: 'Choose…' }).click();
    const picker = page.getByRole('dialog', { name: 'Choose where to clone' }).getByRole('textbox');
    await picker.fill(into);
    await picker.press('Enter');
    await dialog.getByRole('button', { name: 'Clone', exact: true }).click();
    const status = dialog.locator('[data-clone-progress]');
    await status.waitFor();
    // A stray click beside the dialog neither closes it nor ends the clone.
    await page.mouse.click(8, 400);
    await page.waitForTimeout(300);
    assert.ok((await dialog.isVisible()) && (await status.isVisible()), 'a backdrop click leaves the clone running');
    await address.press('Escape');
    await toast(page, 'Cancelled').waitFor({ timeout: 15_000 });
    await status.waitFor({ state: 'detached' });
    assert.ok(await dialog.isVisible(), 'the dialog stays after a cancel');
    assert.ok(!existsSync(join(into, 'big')), 'the cancelled clone left no folder');

    // A throttled remote: git's percentages show while the clone runs.
    await address.fill(`ssh://throttled.invalid${parent}/big.git`);
    await dialog.getByRole('button', { name: 'Clone', exact: true }).click();
    await status.getByText(/^Receiving objects \d+%/).waitFor();
    await shot('percent');
    await toast(page, 'Cloned big').waitFor();
    await dialog.waitFor({ state: 'detached' });
    await topBar(page).repoChip.filter({ hasText: 'big' }).waitFor();

    const events = await page.evaluate(() => window.__progress);
    const receiving = events.filter((e) => e.phase === 'Receiving objects');
    assert.ok(receiving.length > 0, `progress events: ${JSON.stringify(events.slice(-3))}`);
    assert.equal(receiving.at(-1).percent, 100);
    assert.equal(new Set(events.map((e) => e.operation_id)).size, 1, 'one operation reported progress');

    // A push through the same remote: the strip under the top bar and the Push button show how far.
    const clone = join(into, 'big');
    commitRandomFiles(git, clone, 'g', 100);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    const pushButton = page.getByRole('button', { name: /^Push/ });
    await pushButton.filter({ hasText: '1' }).waitFor();
    await pushButton.click();
    await page.locator('[data-operation-progress]').getByText(/^Writing objects \d+%/).waitFor();
    await pushButton.locator('[data-progress]').getByText(/^\d+%$/).waitFor();
    await shot('pushing');
    await toast(page, 'Pushed').waitFor();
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
    // The strip covers no control, at any width and in a dark and a light theme.
    for (const [width, theme] of [[640, 'light'], [900, 'vellumora'], [1600, 'light']]) {
      await page.evaluate((t) => (document.documentElement.dataset.theme = t), theme);
      await page.setViewportSize({ width, height: 700 });
      assert.deepEqual(await controlsUnder(busy), [], `at ${width} px`);
      await shot(`${theme}-${width}`);
    }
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
