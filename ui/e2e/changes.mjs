// Journeys of the working-tree flow: picking lines and staging them, committing and amending, a
// blocked switch, an interrupted merge, an untracked file and editing a file, each against real git.
import assert from 'node:assert/strict';
import os from 'node:os';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { addRepo, open, openPreferences } from './journeys.mjs';
import { changes, confirmNext, diff } from './views.mjs';

const lines = (n, f = (i) => `line ${i}`) => Array.from({ length: n }, (_, i) => f(i + 1)).join('\n') + '\n';
const write = (repo, rel, text) => {
  mkdirSync(dirname(join(repo, rel)), { recursive: true });
  writeFileSync(join(repo, rel), text);
};

/** The +/- lines of a diff, without its headers. */
const changed = (diff) => diff.split('\n').filter((l) => /^[+-]/.test(l) && !/^(\+\+\+|---) /.test(l));

const fileRow = (page, path, section) => changes(page).file(path, section);
const diffLine = (page, kind, text) => diff(page).line(kind, text);
const waitForCount = (page, id, n) => changes(page).waitForCount(id, n);

async function openWith(page, url, repo) {
  await open(page, url);
  await addRepo(page, repo);
  await page.locator('.changes .row.group').first().waitFor();
}

export const changeJourneys = {
  async 'stage-lines'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('lines');
    write(repo, 'f.txt', lines(12, (i) => ['one', 'two', 'three', 'four', 'five', 'six'][i - 1] ?? `line ${i}`));
    git(repo, 'add', '.');
    git(repo, 'commit', '-q', '-m', 'Add f');
    write(repo, 'f.txt', readFileSync(join(repo, 'f.txt'), 'utf8').replace('three\nfour', 'THREE\nFOUR'));
    await openWith(page, url, repo);

    await fileRow(page, 'f.txt', 'unstaged').click();
    await diffLine(page, 'del', 'three').click();
    await diffLine(page, 'add', 'THREE').click();
    assert.equal(await page.locator('.diffview .row.line.picked').count(), 2);
    await shot('selection');
    await page.getByRole('button', { name: 'Stage 2', exact: true }).click();
    await waitForCount(page, 'staged', 1);
    assert.deepEqual(changed(git(repo, 'diff', '--cached')), ['-three', '+THREE']);
    // The new patch cleared the selection.
    await page.locator('.diffview .row.line.picked').waitFor({ state: 'detached' });

    await fileRow(page, 'f.txt', 'staged').click();
    await diffLine(page, 'add', 'THREE').click();
    await page.getByRole('button', { name: 'Unstage 1', exact: true }).click();
    await page.waitForFunction(() => document.querySelectorAll('.diffview .row.line.add').length === 0);
    assert.deepEqual(changed(git(repo, 'diff', '--cached')), ['-three']);

    await fileRow(page, 'f.txt', 'unstaged').click();
    await diffLine(page, 'del', 'four').click();
    const asked = confirmNext(page, 'Discard 1 line from f.txt?');
    await page.getByRole('button', { name: 'Discard 1', exact: true }).click();
    await asked;
    await page.waitForFunction(() => ![...document.querySelectorAll('.diffview .row.line.del .tx')].some((e) => e.textContent === 'four'));
    assert.match(readFileSync(join(repo, 'f.txt'), 'utf8'), /two\nfour\nTHREE\nFOUR\n/);

    await page.getByRole('button', { name: 'Stage hunk', exact: true }).click();
    await waitForCount(page, 'changes', 0);
    assert.equal(git(repo, 'diff'), '');
    assert.deepEqual(changed(git(repo, 'diff', '--cached')), ['-three', '+THREE', '+FOUR']);

    // A staged rename reads as one: its old name, only the real changes, the changed words marked,
    // and line numbers that stay in place while a long line scrolls sideways.
    const long = `line 13 ${'and a very long tail '.repeat(20)}`;
    write(repo, 'f.txt', readFileSync(join(repo, 'f.txt'), 'utf8') + lines(4, (i) => (i === 1 ? long : `line ${12 + i}`)));
    git(repo, 'commit', '-q', '-am', 'Stage lines');
    git(repo, 'mv', 'f.txt', 'g.txt');
    write(repo, 'g.txt', readFileSync(join(repo, 'g.txt'), 'utf8').replace('line 11\n', 'line 21\n'));
    git(repo, 'add', 'g.txt');
    await page.waitForTimeout(900); // past the focus refresh's debounce
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await fileRow(page, 'g.txt', 'staged').click();
    await page.locator('[data-renamed-from="f.txt"]').waitFor();
    await diffLine(page, 'add', 'line 21').locator('[data-word]', { hasText: '21' }).waitFor();
    assert.equal(await page.locator('[data-line="add"]').count(), 1, 'only the real change');
    const gutterShift = await diffLine(page, 'add', 'line 21').evaluate((row) => {
      let scroller = row.parentElement;
      while (scroller && scroller.scrollWidth <= scroller.clientWidth) scroller = scroller.parentElement;
      const x = () => row.firstElementChild.getBoundingClientRect().x;
      const before = x();
      scroller.scrollLeft = 400;
      const shift = scroller.scrollLeft > 0 ? x() - before : NaN;
      scroller.scrollLeft = 0;
      return shift;
    });
    assert.equal(gutterShift, 0);
    await shot('rename-dark');
    await openPreferences(page);
    await page.getByRole('radio', { name: 'GitHub Light' }).click();
    await page.keyboard.press('Escape');
    await shot('rename-light');
  },

  // The repository's own diff and apply settings must not move, drop or alter a picked line.
  async 'stage-with-user-settings'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('settings');
    const base = 'one\ntwo\n\nthree\nfour\nfive\n';
    write(repo, 'f.c', base); // identical to src/f.c: a lost path prefix would change this one
    write(repo, 'src/f.c', base);
    git(repo, 'add', '.');
    git(repo, 'commit', '-q', '-m', 'Add f');
    const settings = { 'diff.context': '0', 'diff.noprefix': 'true', 'diff.mnemonicPrefix': 'true', 'diff.suppressBlankEmpty': 'true', 'diff.external': 'echo replaced', 'apply.whitespace': 'fix' };
    for (const [key, value] of Object.entries(settings)) git(repo, 'config', key, value);
    write(repo, 'src/f.c', 'one\ntwo\nnew \n\nthree\nFOUR\nfive\n');
    await openWith(page, url, repo);
    // Trusted, so its diff program is live: patches must still be read in git's own format.
    const trust = page.getByRole('dialog', { name: 'Trust this repository?' });
    await trust.getByRole('button', { name: 'Trust', exact: true }).click();
    await trust.waitFor({ state: 'detached' });
    const openFolder = (section) => changes(page).folder('src', section).and(page.locator('[aria-expanded="false"]')).click();

    await openFolder('unstaged');
    await fileRow(page, 'src/f.c', 'unstaged').click();
    await diffLine(page, 'add', 'new ').click();
    await page.getByRole('button', { name: 'Stage 1', exact: true }).click();
    await waitForCount(page, 'staged', 1);
    assert.equal(git(repo, 'show', ':src/f.c'), 'one\ntwo\nnew \n\nthree\nfour\nfive');
    assert.equal(git(repo, 'show', ':f.c'), base.trim());
    await shot('staged');

    await openFolder('staged');
    await fileRow(page, 'src/f.c', 'staged').click();
    await diffLine(page, 'add', 'new ').click();
    await page.getByRole('button', { name: 'Unstage 1', exact: true }).click();
    await waitForCount(page, 'staged', 0);
    assert.equal(git(repo, 'show', ':src/f.c'), base.trim());

    await fileRow(page, 'src/f.c', 'unstaged').click();
    await diffLine(page, 'del', 'four').click();
    await diffLine(page, 'add', 'FOUR').click();
    const asked = confirmNext(page, 'Discard 2 lines');
    await page.getByRole('button', { name: 'Discard 2', exact: true }).click();
    await asked;
    await page.waitForFunction(() => ![...document.querySelectorAll('.diffview .row.line.add .tx')].some((e) => e.textContent === 'FOUR'));
    assert.equal(readFileSync(join(repo, 'src/f.c'), 'utf8'), 'one\ntwo\nnew \n\nthree\nfour\nfive\n');
  },

  async 'commit-amend'({ page, url, makeRepo, git }) {
    const repo = makeRepo('commits');
    write(repo, 'README.md', '# commits\n\nmore\n');
    write(repo, 'src/new.txt', 'new\n');
    await openWith(page, url, repo);
    await page.getByRole('region', { name: 'Working tree' }).getByText('Working tree', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Stage all', exact: true }).click();
    await waitForCount(page, 'staged', 2);
    await page.getByText('2 files staged').waitFor();
    await page.getByLabel('Summary').fill('Describe the repository');
    await page.getByLabel('Description').fill('Longer text,\non two lines.');
    await page.getByRole('button', { name: 'Commit', exact: true }).click();
    await waitForCount(page, 'staged', 0);
    assert.equal(git(repo, 'log', '-1', '--format=%B'), 'Describe the repository\n\nLonger text,\non two lines.');
    assert.equal(await page.getByLabel('Summary').inputValue(), '');

    write(repo, 'late.txt', 'forgotten\n');
    // A file written behind the window's back shows after the next focus refresh.
    await page.waitForTimeout(900);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await fileRow(page, 'late.txt', 'untracked').waitFor();
    await fileRow(page, 'late.txt', 'untracked').hover();
    await fileRow(page, 'late.txt', 'untracked').getByRole('button', { name: 'Stage', exact: true }).click();
    await waitForCount(page, 'staged', 1);
    await page.getByLabel('Description').fill('not used without a summary');
    await page.getByRole('button', { name: 'Amend', exact: true }).click();
    await waitForCount(page, 'staged', 0);
    assert.equal(git(repo, 'log', '-1', '--format=%B'), 'Describe the repository\n\nLonger text,\non two lines.');
    assert.equal(git(repo, 'rev-list', '--count', 'HEAD'), '2');
    assert.match(git(repo, 'show', '--name-only', '--format=', 'HEAD'), /late\.txt/);
  },

  async 'switch-conflict'({ page, url, makeRepo, git }) {
    const repo = makeRepo('switch');
    write(repo, 'a.txt', 'base\n');
    write(repo, 'b.txt', 'base\n');
    git(repo, 'add', '.');
    git(repo, 'commit', '-q', '-m', 'Base');
    git(repo, 'switch', '-q', '-c', 'feature');
    write(repo, 'a.txt', 'feature\n');
    write(repo, 'b.txt', 'feature\n');
    write(repo, 'c.txt', 'feature\n');
    git(repo, 'commit', '-q', '-am', 'Feature');
    git(repo, 'switch', '-q', 'main');
    write(repo, 'a.txt', 'mine\n');
    write(repo, 'b.txt', 'base\nmine too\n');
    write(repo, 'c.txt', 'c\n');
    git(repo, 'add', 'c.txt');
    git(repo, 'commit', '-q', '-m', 'c on main');
    write(repo, 'c.txt', 'c\nlocal\n');
    await openWith(page, url, repo);

    await page.locator('.topbar .branch-name').click();
    await page.locator('.branch-menu .row', { hasText: 'feature' }).click();
    const dialog = page.getByRole('dialog', { name: 'Switch to feature' });
    await dialog.waitFor();
    await dialog.getByText('You have uncommitted changes that would be overwritten by switching branches:').waitFor();
    await dialog.locator('.files li').first().waitFor();
    assert.deepEqual(await dialog.locator('.files li').allTextContents(), ['a.txt', 'b.txt', 'c.txt']);
    await dialog.getByRole('button', { name: 'Stash & switch' }).click();
    await page.locator('.toast').filter({ hasText: /Switched to feature/ }).waitFor();
    assert.equal(git(repo, 'branch', '--show-current'), 'feature');
    // The pop conflicts on a.txt and b.txt (feature changed them too): it is taken back, so the
    // branch stays clean, and the changes stay in the named stash.
    const toast = (await page.locator('.toast').textContent()).trim();
    if (/changes reapplied/.test(toast)) {
      assert.match(readFileSync(join(repo, 'c.txt'), 'utf8'), /local/);
    } else {
      assert.match(toast, /Your changes stayed in the stash \(couldn't reapply cleanly\)\. It is stash@\{0\}/);
      assert.match(git(repo, 'stash', 'list'), /auto-stash before switching to feature/);
      assert.equal(git(repo, 'status', '--porcelain', '--untracked-files=no').trim(), '');
    }
  },

  async 'switch-carries-changes'({ page, url, makeRepo, git }) {
    const repo = makeRepo('carry');
    write(repo, 'a.txt', 'one\ntwo\nthree\nfour\nfive\nsix\nseven\n');
    git(repo, 'add', '.');
    git(repo, 'commit', '-q', '-m', 'Base');
    git(repo, 'switch', '-q', '-c', 'feature');
    write(repo, 'a.txt', 'ONE\ntwo\nthree\nfour\nfive\nsix\nseven\n');
    git(repo, 'commit', '-q', '-am', 'Feature edits the top');
    git(repo, 'switch', '-q', 'main');
    write(repo, 'a.txt', 'one\ntwo\nthree\nfour\nfive\nsix\nSEVEN\n');
    await openWith(page, url, repo);
    await page.locator('.topbar .branch-name').click();
    await page.locator('.branch-menu .row', { hasText: 'feature' }).click();
    const dialog = page.getByRole('dialog', { name: 'Switch to feature' });
    await dialog.locator('.files li').first().waitFor();
    assert.deepEqual(await dialog.locator('.files li').allTextContents(), ['a.txt']);
    await dialog.getByRole('button', { name: 'Stash & switch' }).click();
    await page.locator('.toast', { hasText: 'Switched to feature — changes reapplied' }).waitFor();
    assert.equal(git(repo, 'branch', '--show-current'), 'feature');
    assert.equal(readFileSync(join(repo, 'a.txt'), 'utf8'), 'ONE\ntwo\nthree\nfour\nfive\nsix\nSEVEN\n');
    assert.equal(git(repo, 'stash', 'list'), '');
  },

  async 'merge-conflict'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('merge');
    write(repo, 'm.txt', 'base\n');
    git(repo, 'add', '.');
    git(repo, 'commit', '-q', '-m', 'Base');
    git(repo, 'switch', '-q', '-c', 'other');
    write(repo, 'm.txt', 'other\n');
    git(repo, 'commit', '-q', '-am', 'Other');
    git(repo, 'switch', '-q', 'main');
    write(repo, 'm.txt', 'main\n');
    git(repo, 'commit', '-q', '-am', 'Main');
    const head = git(repo, 'rev-parse', 'HEAD');
    try {
      git(repo, 'merge', 'other');
    } catch {
      // the conflict is the point
    }
    await openWith(page, url, repo);
    const banner = page.locator('.banner');
    await banner.locator('.title', { hasText: 'Merge in progress' }).waitFor();
    assert.equal((await banner.locator('.detail').textContent()).trim(), '1 file still conflicted. Resolve it and stage the result, then continue.');
    assert.ok(await banner.getByRole('button', { name: 'Continue' }).isDisabled());
    assert.equal(await banner.getByRole('button', { name: 'Continue' }).getAttribute('title'), 'Resolve and stage the conflicted files first');
    // The conflicted file opens in the editor with its markers, without line staging.
    await fileRow(page, 'm.txt', 'unstaged').click();
    await page.locator('.cm-content', { hasText: '<<<<<<<' }).waitFor();
    assert.equal(await page.locator('.diffview').count(), 0);
    // Neither the path nor the conflict hint is cut.
    const clipped = await page.locator('[data-statusbar], [data-statusbar-hint]').evaluateAll((bars) =>
      bars.flatMap((bar) =>
        [...bar.querySelectorAll('span')]
          .filter((s) => /m\.txt|Conflict markers/.test(s.textContent) && s.children.length === 0)
          .filter((s) => s.scrollWidth > s.clientWidth || s.getBoundingClientRect().right > bar.getBoundingClientRect().right)
          .map((s) => s.textContent),
      ),
    );
    assert.deepEqual(clipped, []);
    assert.equal(await page.getByText('Conflict markers — resolve them, save, then stage the file').count(), 1);
    await shot('banner');
    const asked = confirmNext(page, 'Abort the merge?');
    await banner.getByRole('button', { name: 'Abort' }).click();
    await asked;
    await banner.waitFor({ state: 'detached' });
    assert.equal(git(repo, 'rev-parse', 'HEAD'), head);
    assert.equal(git(repo, 'status', '--porcelain'), '');
    assert.equal(readFileSync(join(repo, 'm.txt'), 'utf8'), 'main\n');
  },

  async 'untracked-file'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('untracked');
    write(repo, 'notes/new.txt', 'alpha\nbeta\ngamma\n');
    write(repo, 'nested/inner.txt', 'inner\n');
    git(join(repo, 'nested'), 'init', '-q');
    await openWith(page, url, repo);
    // An untracked nested repository is one row, named as its folder.
    await fileRow(page, 'nested/', 'untracked').waitFor();
    assert.equal((await fileRow(page, 'nested/', 'untracked').locator('.name').textContent()).trim(), 'nested');
    await shot('nested-repository');
    await page.locator('.changes .row.folder', { hasText: 'notes' }).click();
    await fileRow(page, 'notes/new.txt', 'untracked').click();
    await page.locator('.diffview .row.hunk', { hasText: '@@ untracked (new file) @@' }).waitFor();
    const rows = page.locator('.diffview .row.line');
    assert.equal(await rows.count(), 3);
    assert.equal(await page.locator('.diffview .row.line.add').count(), 3);
    assert.deepEqual(await page.locator('.diffview .row.line .no:nth-child(2)').allTextContents(), ['1', '2', '3']);
    assert.equal(await page.locator('.diffview .controls').count(), 0);
    assert.equal(await page.locator('.diffview .hint').count(), 0);
    await rows.first().click();
    assert.equal(await page.locator('.diffview .row.line.picked').count(), 0);
  },

  async 'edit-and-save'({ page, url, makeRepo, git }) {
    const repo = makeRepo('edit');
    write(repo, 'doc.md', '# Doc\n\nfirst\n');
    git(repo, 'add', 'doc.md');
    // Fully staged: the worktree file equals the index, so the editor starts clean.
    await openWith(page, url, repo);
    await fileRow(page, 'doc.md', 'staged').click();
    await page.getByRole('button', { name: 'Edit', exact: true }).click();
    await page.locator('.cm-content').waitFor();
    assert.equal(await page.locator('.tag.unsaved').count(), 0);
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('second\n');
    await page.locator('.tag.unsaved').waitFor();
    // The find panel is drawn in the theme, not in the component's grey defaults.
    await page.keyboard.press('Control+f');
    const next = page.getByRole('button', { name: 'next', exact: true });
    assert.equal(await next.evaluate((b) => getComputedStyle(b).backgroundImage), 'none');
    assert.notEqual(await page.getByRole('checkbox', { name: 'match case' }).evaluate((c) => getComputedStyle(c).accentColor), 'auto');
    await page.keyboard.press('Escape');
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+s');
    await page.locator('.toast', { hasText: 'Saved doc.md' }).waitFor();
    await fileRow(page, 'doc.md', 'unstaged').waitFor();
    assert.equal(readFileSync(join(repo, 'doc.md'), 'utf8'), '# Doc\n\nfirst\nsecond\n');
    // Staging from the status bar keeps the editor open on the file.
    await page.locator('.statusbar').getByRole('button', { name: 'Stage' }).click();
    await page.waitForFunction(() => !document.querySelector('.changes .row.file[data-section="unstaged"]'));
    assert.ok(await page.locator('.cm-content').isVisible());
    assert.match(git(repo, 'diff', '--cached'), /\+second/);
  },

  async screens({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('screens');
    const src = lines(60, (i) => (i % 10 === 1 ? `export function step${i}(value: number): number {` : i % 10 === 0 ? '}' : `  const v${i} = value * ${i}; // keep ${i}`));
    write(repo, 'src/app/main.ts', src);
    write(repo, 'src/app/util.ts', 'export const a = 1;\n');
    write(repo, 'docs/guide.md', '# Guide\n');
    git(repo, 'add', '.');
    git(repo, 'commit', '-q', '-m', 'Sources');
    write(repo, 'src/app/main.ts', src.replace('value * 3;', 'value * 33;').replace('value * 4;', 'value * 44; // changed').replace('value * 45;', 'Math.max(value, 45);'));
    write(repo, 'src/app/util.ts', 'export const a = 2;\n');
    write(repo, 'docs/guide.md', '# Guide\n\nMore words.\n');
    git(repo, 'add', 'docs/guide.md');
    write(repo, 'src/app/fresh.ts', 'export {};\n');
    await openWith(page, url, repo);
    for (const theme of ['vellumora', 'light']) {
      if (theme !== 'vellumora') {
        await page.getByRole('button', { name: 'Preferences', exact: true }).click();
        await page.getByRole('radio', { name: 'GitHub Light' }).click();
        await page.getByRole('dialog', { name: 'Preferences' }).getByRole('button', { name: 'Close' }).click();
      }
      const collapsed = page.locator('.changes .row.folder[aria-expanded="false"]');
      while ((await collapsed.count()) > 0) await collapsed.first().click();
      await fileRow(page, 'src/app/main.ts', 'unstaged').click();
      await diffLine(page, 'add', '  const v4 = value \\* 44; // changed // keep 4').click();
      await diffLine(page, 'del', '  const v3 = value \\* 3; // keep 3').click({ modifiers: ['Shift'] });
      await shot(`${theme}-diff-selection`);
      await page.getByRole('button', { name: 'Split', exact: true }).click();
      await page.locator('.cm-mergeView').waitFor();
      await shot(`${theme}-split`);
      await page.getByRole('button', { name: 'Unified', exact: true }).click();
      await page.getByRole('button', { name: 'Edit', exact: true }).click();
      await page.locator('.cm-content').waitFor();
      await page.locator('.cm-content').click();
      await page.keyboard.type('// typing ');
      await shot(`${theme}-editor`);
      await page.keyboard.press('Control+f');
      await shot(`${theme}-find`);
      await page.keyboard.press('Escape');
      await page.locator('.cm-content').click();
      await page.keyboard.press('Control+g');
      await shot(`${theme}-goto`);
      await page.keyboard.press('Escape');
      await page.keyboard.press('Control+z');
      await page.getByRole('button', { name: 'Diff', exact: true }).click();
    }
  },
};

/** Benchmarks: time to the painted diff and frame times while scrolling (see bench/ui_diff_bench.mjs). */
export const benchJourneys = {
  async 'bench-diff'({ page, url, makeRepo, git }) {
    const repo = makeRepo('bench');
    const sizes = [1000, 10000]; // every line changed: diffs of 2,000 and 20,000 lines
    for (const n of sizes) write(repo, `f${n}.txt`, lines(n, (i) => `original line ${i} with some ordinary text`));
    git(repo, 'add', '.');
    git(repo, 'commit', '-q', '-m', 'Big files');
    for (const n of sizes) write(repo, `f${n}.txt`, lines(n, (i) => `changed line ${i} with some ordinary text`));
    await openWith(page, url, repo);
    const results = {};
    for (const n of sizes) {
      const times = [];
      const stages = [];
      for (let run = 0; run < 5; run++) {
        const back = page.locator('button[title="Back to graph"]');
        if (await back.count()) await back.click();
        await page.waitForTimeout(300);
        const t = await page.evaluate(async (path) => {
          const row = document.querySelector(`.changes .row.file[data-path="${path}"]`);
          performance.clearMarks();
          const t0 = performance.now();
          row.click();
          await new Promise((resolve) => {
            const tick = () => (document.querySelector('.diffview .row.line') ? resolve() : requestAnimationFrame(tick));
            tick();
          });
          await new Promise((r) => requestAnimationFrame(() => r()));
          const painted = performance.now() - t0;
          // The first of each mark: where the time between the click and the paint went.
          const at = (name) => (performance.getEntriesByName(name)[0]?.startTime ?? NaN) - t0;
          const marks = ['diff:request', 'diff:received', 'diff:parsed', 'diff:shown', 'diff:rendered'].map(at);
          return { painted, stages: [...marks, painted].map((m, k, all) => m - (k ? all[k - 1] : 0)) };
        }, `f${n}.txt`);
        times.push(t.painted);
        stages.push(t.stages);
      }
      times.sort((a, b) => a - b);
      const stageNames = ['click to request', 'request to received', 'parse', 'parsed to shown', 'shown to rendered', 'rendered to painted'];
      stageNames.forEach((name, k) => {
        const v = stages.map((s) => s[k]).sort((a, b) => a - b)[2];
        results[`  ${name}, ${n * 2}-line diff, median (ms)`] = Math.round(v);
      });
      const reads = await page.evaluate(() =>
        performance.getEntriesByType('resource').filter((e) => e.name.includes('get_diff')).map((e) => e.duration),
      );
      await page.evaluate(() => performance.clearResourceTimings());
      reads.sort((a, b) => a - b);
      results[`  of which the get_diff request, ${n * 2}-line diff, median (ms)`] = Math.round(reads[Math.floor(reads.length / 2)] ?? -1);
      results[`click to painted, ${n * 2}-line diff, median of 5 (ms)`] = Math.round(times[2]);
    }
    const frames = await page.evaluate(async () => {
      const sc = document.querySelector('.diffview .scroller');
      const gaps = [];
      let last = performance.now();
      const end = sc.scrollHeight - sc.clientHeight;
      for (let y = 0; y < end && gaps.length < 600; y += 180) {
        sc.scrollTop = y;
        await new Promise((r) => requestAnimationFrame(() => r()));
        const now = performance.now();
        gaps.push(now - last);
        last = now;
      }
      gaps.sort((a, b) => a - b);
      return { frames: gaps.length, p50: gaps[Math.floor(gaps.length * 0.5)], p95: gaps[Math.floor(gaps.length * 0.95)], max: gaps[gaps.length - 1] };
    });
    results['scroll 20000-line diff: frames'] = frames.frames;
    results['scroll frame ms p50'] = Math.round(frames.p50 * 10) / 10;
    results['scroll frame ms p95'] = Math.round(frames.p95 * 10) / 10;
    results['scroll frame ms max'] = Math.round(frames.max * 10) / 10;
    results['load average (1 min)'] = Number(os.loadavg()[0].toFixed(2));
    console.log(JSON.stringify(results, null, 2));
  },

  async 'bench-changes'({ page, url, makeRepo }) {
    const repo = makeRepo('many');
    for (let i = 0; i < 5000; i++) write(repo, `d${i % 50}/f${i}.txt`, `${i}\n`);
    await openWith(page, url, repo);
    await page.getByRole('button', { name: 'Flat', exact: true }).click();
    await waitForCount(page, 'changes', 5000);
    const frames = await page.evaluate(async () => {
      const sc = document.querySelector('.changes .list');
      const gaps = [];
      let last = performance.now();
      for (let y = 0; y < sc.scrollHeight - sc.clientHeight && gaps.length < 600; y += 150) {
        sc.scrollTop = y;
        await new Promise((r) => requestAnimationFrame(() => r()));
        const now = performance.now();
        gaps.push(now - last);
        last = now;
      }
      gaps.sort((a, b) => a - b);
      return { frames: gaps.length, rows: document.querySelectorAll('.changes .row').length, p50: gaps[Math.floor(gaps.length / 2)], p95: gaps[Math.floor(gaps.length * 0.95)] };
    });
    console.log(JSON.stringify({ 'scroll 5000 changed files (flat)': frames }, null, 2));
  },
};
