// Journeys of the history views against real git: the graph and its commit menu, the commit actions,
// file history across a rename, comparing a branch, and history beyond the first page with search.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { addRepo, open } from './journeys.mjs';

const write = (repo, rel, text) => {
  mkdirSync(dirname(join(repo, rel)), { recursive: true });
  writeFileSync(join(repo, rel), text);
};

function commitFile(git, repo, rel, text, message) {
  write(repo, rel, text);
  git(repo, 'add', '-A');
  git(repo, 'commit', '-q', '-m', message);
}

const graph = (page) => page.getByRole('region', { name: 'Commit graph' });
const row = (page, subject) => graph(page).getByRole('row').filter({ has: page.getByText(subject, { exact: true }) });
const menuItem = (page, label) => page.getByRole('menuitem', { name: label, exact: true });
const subjects = (git, repo, range = 'HEAD') => git(repo, 'log', '--format=%s', range).split('\n');

async function openGraph(page, url, repo, firstSubject) {
  await open(page, url);
  await addRepo(page, repo);
  await row(page, firstSubject).first().waitFor();
}

/** Answers the in-app confirmation now open with OK, returning its text. */
async function confirm(page) {
  const dialog = page.getByRole('alertdialog');
  await dialog.waitFor();
  const text = (await dialog.locator('p').allTextContents()).join('\n\n');
  await dialog.getByRole('button', { name: 'OK' }).click();
  await dialog.waitFor({ state: 'detached' });
  return text;
}

async function rowMenu(page, subject, label) {
  await row(page, subject).click({ button: 'right' });
  await menuItem(page, label).click();
}

const setTheme = (page, id) => page.evaluate((t) => (document.documentElement.dataset.theme = t), id);

export const historyJourneys = {
  async 'history-graph'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('graph');
    commitFile(git, repo, 'src/app.ts', 'export const answer = 42;\n', 'Add the app\n\nWhy: everything needs an answer.');
    git(repo, 'switch', '-q', '-c', 'feature');
    commitFile(git, repo, 'src/feature.ts', 'export const feature = true;\n', 'Feature work');
    git(repo, 'switch', '-q', 'main');
    commitFile(git, repo, 'README.md', '# graph\n\nMore.\n', 'Main work');
    git(repo, 'merge', '-q', '--no-ff', '-m', 'Merge feature', 'feature');
    git(repo, 'tag', 'v1.0');
    for (const t of ['release/2026-12-candidate-with-a-long-name', 'nightly', 'zz-last']) git(repo, 'tag', t, 'HEAD^1');
    write(repo, 'README.md', '# graph\n\nUncommitted.\n');
    await openGraph(page, url, repo, 'Merge feature');

    await graph(page).locator('[data-ref="main"][data-kind="head"]').waitFor();
    await graph(page).locator('[data-ref="v1.0"][data-kind="tag"]').waitFor();
    await graph(page).locator('[data-ref="feature"]').waitFor();
    // A crowded commit keeps two labels inside the label column and folds the rest into "+1".
    const crowded = row(page, 'Main work');
    assert.equal(await crowded.locator('[data-ref]').count(), 2);
    assert.equal(await crowded.locator('[data-more="1"]').textContent(), '+1');
    const left = (await crowded.boundingBox()).x;
    for (const box of await Promise.all((await crowded.locator('[data-ref]').all()).map((l) => l.boundingBox())))
      assert.ok(box.x >= left && box.width >= 30, `label at ${box.x} (row at ${left}), ${box.width} px wide`);
    assert.equal((await graph(page).locator('[data-wip] .count').textContent()).trim(), '1');

    // A commit, its files, and a file at that commit.
    await row(page, 'Add the app').click();
    const detail = page.getByRole('region', { name: 'Commit detail' });
    await detail.getByText('1 changed file').waitFor();
    await detail.getByText('Why: everything needs an answer.').waitFor();
    await shot('graph-dark');
    await detail.locator('[data-path="src/app.ts"]').click();
    await page.getByRole('region', { name: 'Main view' }).getByText('export const answer = 42;').waitFor();
    await page.getByTitle('Back to graph').click();

    // Create a branch at a commit: it is created there and checked out.
    await rowMenu(page, 'Main work', 'Create branch here…');
    await page.locator('#prompt-field').fill('topic');
    await page.locator('#prompt-field').press('Enter');
    await page.locator('.topbar .branch-name', { hasText: 'topic' }).waitFor();
    assert.equal(git(repo, 'rev-parse', 'topic'), git(repo, 'rev-parse', 'main^1'));

    await setTheme(page, 'light');
    await row(page, 'Add the app').click();
    await shot('graph-light');
    await page.getByRole('button', { name: 'List', exact: true }).click();
    await graph(page).getByRole('heading', { name: /^Commits on / }).first().waitFor();
    assert.equal(await graph(page).locator('svg.lanes').count(), 0, 'no lanes in list mode');
  },

  async 'history-actions'({ page, url, makeRepo, git }) {
    const repo = makeRepo('actions');
    const remote = join(dirname(repo), 'actions-remote.git');
    git(dirname(repo), 'init', '-q', '--bare', remote);
    git(repo, 'remote', 'add', 'origin', remote);
    git(repo, 'switch', '-q', '-c', 'pick');
    commitFile(git, repo, 'pick.txt', 'picked\n', 'Pickable change');
    git(repo, 'switch', '-q', 'main');
    commitFile(git, repo, 'second.txt', 'two\n', 'Second');
    git(repo, 'push', '-q', '-u', 'origin', 'main');
    commitFile(git, repo, 'local.txt', 'mine\n', 'Local only');
    await openGraph(page, url, repo, 'Local only');

    assert.equal(await row(page, 'Local only').locator('[data-unpushed]').count(), 1, 'badge on the unpushed commit');
    assert.equal(await row(page, 'Second').locator('[data-unpushed]').count(), 0);

    await page.getByRole('button', { name: 'All', exact: true }).click();
    await rowMenu(page, 'Pickable change', 'Cherry-pick commit');
    await page.locator('.toast').filter({ hasText: /Pickable change|Cherry-picked/ }).waitFor();
    assert.equal(subjects(git, repo)[0], 'Pickable change');

    await rowMenu(page, 'Second', 'Revert commit');
    assert.match(await confirm(page), /^Revert [0-9a-f]{7}\? This creates a new commit undoing its changes\.$/);
    await row(page, 'Revert "Second"').waitFor();
    assert.equal(subjects(git, repo)[0], 'Revert "Second"');

    await rowMenu(page, 'Local only', 'Drop commit');
    const question = await confirm(page);
    assert.ok(question.startsWith('Drop this commit?') && !question.includes('already pushed'), question);
    await row(page, 'Local only').waitFor({ state: 'detached' });
    assert.ok(!subjects(git, repo).includes('Local only'));

    write(repo, 'second.txt', 'edited\n');
    await rowMenu(page, 'Second', 'Reset main here — hard');
    assert.match(await confirm(page), /^Hard reset to [0-9a-f]{7}\? This DISCARDS all uncommitted changes/);
    await row(page, 'Second').locator('[data-ref="main"]').waitFor();
    assert.equal(subjects(git, repo)[0], 'Second');
    assert.equal(git(repo, 'status', '--porcelain'), '');
  },

  async 'history-file-compare'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('files');
    commitFile(git, repo, 'old.txt', 'one\n', 'Add old');
    commitFile(git, repo, 'old.txt', 'one\ntwo\n', 'Edit old');
    git(repo, 'mv', 'old.txt', 'new.txt');
    git(repo, 'commit', '-q', '-m', 'Rename to new');
    commitFile(git, repo, 'new.txt', 'one\ntwo\nthree\n', 'Edit new');
    commitFile(git, repo, 'notes.txt', 'keep\n-- note\n', 'Add notes');
    git(repo, 'switch', '-q', '-c', 'topic');
    commitFile(git, repo, 'notes.txt', 'keep\nadded\n', 'Rework notes');
    commitFile(git, repo, 'topic.txt', 'topic\n', 'Add topic');
    const bulk = Array.from({ length: 5000 }, (_, i) => `bulk line ${i + 1}`).join('\n');
    commitFile(git, repo, 'zz-bulk.txt', `${bulk}\n`, 'Add bulk');
    git(repo, 'switch', '-q', 'main');
    write(repo, 'new.txt', 'one\ntwo\nthree\nfour\n');
    await openGraph(page, url, repo, 'Add notes');

    await page.locator('[data-path="new.txt"][data-section="unstaged"]').click({ button: 'right' });
    await menuItem(page, 'File history…').click();
    const history = page.getByRole('region', { name: 'File history' });
    await history.getByText('4 commits · follows renames').waitFor();
    for (const s of ['Edit new', 'Rename to new', 'Edit old', 'Add old']) await history.getByRole('option').filter({ hasText: s }).waitFor();
    await history.getByRole('option').filter({ hasText: 'Edit new' }).click();
    const main = page.getByRole('region', { name: 'Main view' });
    await main.getByText('three').first().waitFor();
    // A commit from before the rename shows its change under the name the file had then.
    await history.getByRole('option').filter({ hasText: 'Edit old' }).click();
    await main.getByTitle('old.txt', { exact: true }).waitFor();
    await main.getByText('+two', { exact: true }).first().waitFor();
    assert.equal(await main.getByText('No changes to display.').count(), 0);
    // The commit that renamed the file shows the rename, not the whole file as new, from the file's
    // history and from the commit's detail alike.
    const showsRename = async () => {
      await main.getByTitle('old.txt → new.txt', { exact: true }).waitFor();
      await main.getByText('rename to new.txt', { exact: true }).waitFor();
      assert.equal(await main.getByText('+one', { exact: true }).count(), 0);
    };
    await history.getByRole('option').filter({ hasText: 'Rename to new' }).click();
    await showsRename();
    await shot('rename-diff');
    await page.getByRole('button', { name: 'Back to the working tree' }).click();
    await main.getByTitle('Back to graph').click();
    await row(page, 'Rename to new').click();
    await page.getByRole('listbox', { name: 'Changed files' }).locator('[data-path="new.txt"]').click();
    await showsRename();

    await page.locator('.topbar .branch-name').click();
    await page.getByRole('menuitem').filter({ hasText: 'topic' }).click({ button: 'right' });
    await menuItem(page, 'Compare with current').click();
    const compare = page.getByRole('region', { name: 'Compare' });
    await compare.getByText('changes topic adds since it diverged from main').waitFor();
    assert.match(await compare.locator('header').innerText(), /\+5002\s*−1\s*· 3 files changed/);
    await compare.locator('[data-kind="del"]', { hasText: '--- note' }).waitFor();
    // Thousands of lines: only the rows in view are drawn, and the last one is reached by scrolling.
    assert.ok((await compare.locator('[data-kind]').count()) < 200);
    await compare.locator('[data-patches]').evaluate((el) => (el.scrollTop = el.scrollHeight));
    await compare.getByText('+bulk line 5000', { exact: true }).waitFor();
    await compare.locator('[data-patches]').evaluate((el) => (el.scrollTop = 0));
    await shot('compare-dark');
    await setTheme(page, 'light');
    await shot('compare-light');
    await compare.getByRole('button', { name: 'Back' }).click();
    await graph(page).waitFor();
  },

  async 'history-pages-search'({ page, url, makeRepo, git }) {
    const repo = makeRepo('long');
    // 2,500 commits in one fast-import on top of the first: the oldest of them carries the word searched for.
    let stream = '';
    for (let i = 1; i <= 2500; i++) {
      const msg = i === 1 ? 'Genesis of the zebra format' : `Change ${i}`;
      stream += `commit refs/heads/main\nmark :${i}\ncommitter J <j@example.com> ${1600000000 + i * 60} +0000\n`;
      stream += `data ${Buffer.byteLength(msg)}\n${msg}\n${i > 1 ? `from :${i - 1}\n` : 'from refs/heads/main^0\n'}`;
      stream += `M 100644 inline f${i % 10}.txt\ndata ${String(i).length}\n${i}\n\n`;
    }
    execFileSync('git', ['fast-import', '--quiet'], { cwd: repo, input: stream });
    git(repo, 'reset', '-q', '--hard', 'main');
    await openGraph(page, url, repo, 'Change 2500');
    const loaded = () => graph(page).locator('[data-loaded]').getAttribute('data-loaded').then(Number);
    assert.equal(await loaded(), 1000);

    // Search finds the oldest commit by a word of its message and selects it in the graph.
    await row(page, 'Change 2500').click();
    await page.keyboard.press('Control+f');
    await page.getByRole('searchbox', { name: 'Search commits' }).fill('ZEBRA');
    await page.keyboard.press('Enter');
    const results = page.getByRole('listbox', { name: 'Search results' });
    await results.getByRole('option').filter({ hasText: 'Genesis of the zebra format' }).waitFor();
    await page.keyboard.press('Enter');
    await row(page, 'Genesis of the zebra format').and(page.locator('[aria-selected="true"]')).waitFor();
    await page.getByRole('region', { name: 'Commit detail' }).getByText('Genesis of the zebra format').waitFor();
    assert.ok((await loaded()) >= 2500);

    // A fresh page scrolled to the end reads the next pages down to the root commit.
    await page.reload();
    await row(page, 'Change 2500').waitFor();
    const scroller = graph(page).locator('[data-loaded]');
    for (let i = 0; i < 40 && !(await row(page, 'First commit').count()); i++) {
      await scroller.evaluate((el) => (el.scrollTop = el.scrollHeight));
      await page.waitForTimeout(150);
    }
    await row(page, 'First commit').waitFor();
    assert.equal(await loaded(), 2501);
  },
};

/**
 * Frames while the view is scrolled by `step` pixels a frame over `frames` frames: p50 and p95 of the
 * gaps between frames (paced by the display, so never under its interval) and of each frame's own work,
 * from its scroll event (the first thing a frame runs) to a task posted at its end, after style, layout
 * and paint; the work split into the view's update (the scroll event with its reactions) and rendering.
 */
async function scrollFrames(page, from, step, frames) {
  return page.evaluate(
    async ([from, step, frames]) => {
      const sc = document.querySelector('[aria-label="Commit graph"] [data-loaded]');
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      const afterPaint = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      sc.scrollTop = from;
      await afterPaint();
      const gaps = [];
      const work = [];
      const update = [];
      const render = [];
      let scrolled = 0;
      let updated = 0;
      const onScroll = () => (scrolled = performance.now());
      // After the view's own listener and the reactions it set off.
      const onUpdated = () => (updated = performance.now());
      window.addEventListener('scroll', onScroll, { capture: true });
      sc.addEventListener('scroll', onUpdated);
      let last = performance.now();
      for (let i = 0; i < frames; i++) {
        sc.scrollTop += step;
        await frame();
        const now = performance.now();
        gaps.push(now - last);
        last = now;
        await new Promise((r) => setTimeout(r, 0));
        const end = performance.now();
        work.push(end - scrolled);
        update.push(updated - scrolled);
        render.push(end - now);
      }
      window.removeEventListener('scroll', onScroll, { capture: true });
      sc.removeEventListener('scroll', onUpdated);
      const at = (xs, q) => Math.round([...xs].sort((a, b) => a - b)[Math.floor(xs.length * q)] * 10) / 10;
      const both = (xs) => ({ p50: at(xs, 0.5), p95: at(xs, 0.95) });
      return { gap: both(gaps), work: both(work), update: both(update), render: both(render) };
    },
    [from, step, frames],
  );
}

export const benchJourneys = {
  // The generated repository of bench/ui_graph_bench.mjs (VM_GRAPH_REPO); the graph shows all branches.
  async 'bench-graph'({ page, url, shot }) {
    const repo = process.env.VM_GRAPH_REPO;
    await page.addInitScript(() => {
      // The end of the first frame that shows graph rows, after its paint.
      const tick = () => {
        if (document.querySelector('[aria-label="Commit graph"] [role="row"]')) setTimeout(() => (globalThis.__firstRows = performance.now()));
        else requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await open(page, url);
    await addRepo(page, repo);
    await page.getByRole('button', { name: 'All', exact: true }).click();
    await row(page, 'Change 50000').waitFor();
    // Each figure is printed with the machine's load when it was taken: the machine is shared.
    const results = {};
    const loadavg = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    const note = (name, value) => (results[name] = { value, load: loadavg() });
    await page.reload();
    await row(page, 'Change 50000').waitFor();
    await page.waitForFunction(() => globalThis.__firstRows);
    // From the snapshot (the first page with the other reads of a refresh) handed to the interface,
    // and from the end of the first page's own response, which the snapshot waits beside the status.
    note('first page painted after its data was applied / after its response (ms)', await page.evaluate(() => {
      const applied = performance.getEntriesByName('vellumora:snapshot-applied')[0];
      const read = performance.getEntriesByType('resource').find((e) => e.name.includes('get_log'));
      return [Math.round(globalThis.__firstRows - applied.startTime), Math.round(globalThis.__firstRows - read.responseEnd)];
    }));
    note('scroll at 1,000 loaded: frame ms', await scrollFrames(page, 0, 120, 300));
    await shot('scrolled');
    const loaded = () => graph(page).locator('[data-loaded]').getAttribute('data-loaded').then(Number);
    const nextPage = () =>
      page.evaluate(async () => {
        const sc = document.querySelector('[aria-label="Commit graph"] [data-loaded]');
        const before = Number(sc.dataset.loaded);
        performance.clearResourceTimings();
        sc.scrollTop = sc.scrollHeight;
        const atRoot = () => [...sc.querySelectorAll('[role="row"]')].some((r) => r.textContent.includes('First commit'));
        while (Number(sc.dataset.loaded) === before && !atRoot()) await new Promise((r) => requestAnimationFrame(() => r()));
        await new Promise((r) => requestAnimationFrame(() => r()));
        const painted = performance.now();
        const read = performance.getEntriesByType('resource').filter((e) => e.name.includes('get_log')).at(-1);
        return read ? { append: painted - read.responseEnd, read: read.duration } : null;
      });
    const appends = [];
    while ((await loaded()) < 20000) appends.push(await nextPage());
    const sorted = (k) => appends.map((a) => a[k]).sort((a, b) => a - b);
    note('next page: appended and painted after its data arrived, median / max (ms)', [
      Math.round(sorted('append')[appends.length >> 1]),
      Math.round(sorted('append').at(-1)),
    ]);
    note('next page: get_log request, median (ms)', Math.round(sorted('read')[appends.length >> 1]));
    note('scroll at 20,000 loaded: frame ms', await scrollFrames(page, 42 * 10000, 120, 300));
    // On to the root commit, a page at a time as the end comes into view.
    const t0 = Date.now();
    while (!(await row(page, 'First commit').count())) await nextPage();
    note('scrolled to the root commit: commits loaded, seconds from 20,000', [await loaded(), Math.round((Date.now() - t0) / 100) / 10]);
    console.log(JSON.stringify(results, null, 2));
  },
};
