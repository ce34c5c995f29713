// Journeys of project search and quick open, against real repositories.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { addRepo, open } from './journeys.mjs';

const write = (repo, rel, text) => {
  mkdirSync(dirname(join(repo, rel)), { recursive: true });
  writeFileSync(join(repo, rel), text);
};

const searchField = (page) => page.getByRole('textbox', { name: 'Search in project…' });
const status = (page) => page.locator('[data-search-status]');
const hit = (page, where) => page.locator(`[data-search-hit="${where}"]`);

/** Counts the grep runs the page asks the core for. */
function countGrepRuns(page) {
  const runs = { n: 0 };
  page.on('request', (r) => r.url().includes('/api/invoke/grep_repo') && runs.n++);
  return runs;
}

export const searchJourneys = {
  async 'search-project'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('finder');
    write(repo, 'src/api.ts', 'export const a = 1;\n// the needle is here\nexport const b = 2;\n');
    write(repo, 'docs/notes.md', 'one\ntwo\nthree needle, another needle\n');
    git(repo, 'add', '.');
    git(repo, 'commit', '-q', '-m', 'Add files');
    write(repo, 'scratch.txt', 'untracked needle\n');
    await open(page, url);
    await addRepo(page, repo);
    const runs = countGrepRuns(page);

    await page.keyboard.press('Control+Shift+F');
    await page.getByText('Search every tracked and untracked file in this repository.').waitFor();
    await searchField(page).pressSequentially('needle', { delay: 40 });
    await page.waitForFunction(() => document.querySelector('[data-search-status]')?.textContent?.trim() === '3 in 3 files');
    assert.equal(runs.n, 1, 'fast typing searches once');
    assert.equal(await page.locator('[data-search-hit="docs/notes.md:3"] mark').count(), 2);
    await shot('hits');
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
    await shot('hits-light');
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'vellumora'));

    // A hit opens the file in the editor at its line.
    await hit(page, 'src/api.ts:2').click();
    await page.locator('.cm-activeLine', { hasText: 'the needle is here' }).waitFor();

    // The options search again; a pattern git takes but the page cannot compile highlights nothing.
    await page.getByRole('button', { name: 'Regular expression' }).click();
    await searchField(page).fill('needle**');
    await searchField(page).press('Enter');
    await page.waitForFunction(() => document.querySelector('[data-search-status]')?.textContent?.trim() === '3 in 3 files');
    assert.equal(await page.locator('[data-search-hit] mark').count(), 0);
    await page.getByRole('button', { name: 'Match case' }).click();
    await searchField(page).fill('NEEDLE');
    await searchField(page).press('Enter');
    await page.getByText('No matches for “NEEDLE”.').waitFor();
    assert.equal((await status(page).textContent()).trim(), '0 in 0 files');

    await page.getByRole('button', { name: 'Clear search' }).click();
    await page.getByText('Search every tracked and untracked file in this repository.').waitFor();
  },

  async 'quick-open'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('palette');
    for (const f of ['src/api.ts', 'src/deep/nest/api.ts', 'lib/capital.ts', 'README2.md']) write(repo, f, `// ${f}\n`);
    git(repo, 'add', '.');
    git(repo, 'commit', '-q', '-m', 'Add files');
    await open(page, url);
    await addRepo(page, repo);

    await page.keyboard.press('Control+P');
    const palette = page.getByRole('dialog', { name: 'Go to file' });
    await palette.waitFor();
    await shot('palette-empty');
    await page.keyboard.type('api');
    // The query is one line: Shift+Enter adds nothing.
    await page.keyboard.press('Shift+Enter');
    assert.equal((await palette.getByRole('combobox').textContent()).replaceAll('\u200b', ''), 'api');
    const options = palette.getByRole('option');
    await page.waitForFunction(() => document.querySelector('[data-quick-open] [role=option]')?.getAttribute('data-path') === 'src/api.ts');
    assert.equal(await options.nth(0).getAttribute('aria-selected'), 'true');
    assert.match(await palette.locator('[data-quick-open-count]').textContent(), /^3 of 5$/);
    assert.deepEqual(await options.nth(2).locator('b').allTextContents(), ['api']);
    await shot('palette');
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
    await shot('palette-light');
    // Down and Ctrl+P (up inside the palette) move the highlight; Escape closes.
    await page.keyboard.press('ArrowDown');
    assert.equal(await options.nth(1).getAttribute('aria-selected'), 'true');
    await page.keyboard.press('Control+P');
    assert.equal(await options.nth(0).getAttribute('aria-selected'), 'true');
    await page.keyboard.press('Escape');
    await palette.waitFor({ state: 'detached' });

    // Everything selected and deleted: the list is the empty query's again, and typing goes on.
    await page.keyboard.press('Control+P');
    await page.keyboard.type('zzz');
    await palette.getByText('No files match “zzz”.').waitFor();
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await page.waitForFunction(() => document.querySelector('[data-quick-open-count]')?.textContent === '5 of 5');
    // Enter at once, before the ranking has answered, opens the typed query's best. The editor's
    // code comes late; the palette opened again meanwhile keeps the focus and the typing.
    await page.route(/\/assets\/codeview-[^/]*\.js$/, async (route) => {
      await new Promise((r) => setTimeout(r, 1500));
      await route.continue();
    });
    await page.keyboard.type('api');
    await page.keyboard.press('Enter');
    await palette.waitFor({ state: 'detached' });
    await page.keyboard.press('Control+P');
    await page.keyboard.type('lib');
    await page.locator('.cm-content', { hasText: '// src/api.ts' }).waitFor();
    await page.keyboard.type('c');
    assert.equal((await palette.getByRole('combobox').textContent()).replaceAll('\u200b', ''), 'libc');
    assert.equal(await page.locator('.cm-content').textContent(), '// src/api.ts');
    await page.keyboard.press('Escape');
    await palette.waitFor({ state: 'detached' });
  },
};
