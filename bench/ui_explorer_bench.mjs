// Figures of the Files panel on a generated repository of 100,000 tracked files (one folder holds
// 5,000 of them) plus an ignored folder, in Debian's Chromium against browser mode:
//   - the panel shown after the tree listing arrived (first refresh, then on re-opening the panel),
//   - a filter keystroke until the list is updated and painted (p50 / p95),
//   - opening the folder of 5,000 files until its rows are updated and painted.
// Usage: node bench/ui_explorer_bench.mjs   Environment: VM_SHELL_BINARY, VM_BENCH_DIR.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const root = resolve(import.meta.dirname, '..');
const dir = resolve(process.env.VM_BENCH_DIR ?? join(root, 'build/ui-bench'));
const shell = process.env.VM_SHELL_BINARY ?? join(root, 'build/test/shell/vellumora');
mkdirSync(join(dir, 'tmp'), { recursive: true });
process.env.TMPDIR = join(dir, 'tmp');
const { chromium } = await import(join(root, 'ui/node_modules/playwright-core/index.mjs'));

const FLAT = 5_000;
const NESTED = 95_000;
const env = {
  ...process.env,
  GIT_AUTHOR_NAME: 'Bench',
  GIT_AUTHOR_EMAIL: 'bench@example.com',
  GIT_COMMITTER_NAME: 'Bench',
  GIT_COMMITTER_EMAIL: 'bench@example.com',
  GIT_CONFIG_GLOBAL: '/dev/null',
};

/** One commit with every file through fast-import, checked out; then ignored and untracked files. */
async function generate(repo) {
  rmSync(repo, { recursive: true, force: true });
  mkdirSync(repo, { recursive: true });
  execFileSync('git', ['init', '-q', '-b', 'main', repo], { env });
  const fi = spawn('git', ['fast-import', '--quiet'], { cwd: repo, env, stdio: ['pipe', 'inherit', 'inherit'] });
  const write = (s) => (fi.stdin.write(s) ? Promise.resolve() : new Promise((r) => fi.stdin.once('drain', r)));
  const paths = [];
  for (let i = 0; i < NESTED; i++) paths.push(`pkg${Math.floor(i / 2000)}/mod${Math.floor(i / 100) % 20}/file${i}.txt`);
  for (let i = 0; i < FLAT; i++) paths.push(`flat/f${i}.ts`);
  let chunk = 'commit refs/heads/main\ncommitter Bench <bench@example.com> 1600000000 +0000\ndata 4\nbase\n';
  chunk += 'M 100644 inline .gitignore\ndata 19\nnode_modules/\n*.log\n';
  for (const p of paths) {
    const body = `${p}\n`;
    chunk += `M 100644 inline ${p}\ndata ${body.length}\n${body}`;
    if (chunk.length > 1 << 20) await write(chunk), (chunk = '');
  }
  await write(chunk);
  fi.stdin.end();
  await new Promise((r, j) => fi.on('exit', (code) => (code ? j(new Error(`fast-import ${code}`)) : r())));
  execFileSync('git', ['reset', '-q', '--hard', 'main'], { cwd: repo, env });
  for (let i = 0; i < 500; i++) {
    mkdirSync(join(repo, `node_modules/lib${i % 20}`), { recursive: true });
    writeFileSync(join(repo, `node_modules/lib${i % 20}/f${i}.js`), 'x\n');
  }
  writeFileSync(join(repo, 'debug.log'), 'log\n');
  for (let i = 0; i < 50; i++) writeFileSync(join(repo, `flat/new${i}.ts`), 'new\n');
  writeFileSync(join(repo, 'generated'), 'done\n');
}

const repo = join(dir, 'explorer-big');
if (!existsSync(join(repo, 'generated'))) {
  const t0 = performance.now();
  await generate(repo);
  console.log(`generated ${NESTED + FLAT} files in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
}

const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const ms = (x) => `${x.toFixed(1)} ms`;

const store = join(dir, 'explorer-store');
rmSync(store, { recursive: true, force: true });
mkdirSync(store);
writeFileSync(
  join(store, 'vellumora.json'),
  JSON.stringify({
    repos: [{ id: 'b1', path: repo, display_name: 'big' }],
    ui: { last_active_repo_id: 'b1', sidebar_mode: 'files' },
  }),
);
const child = spawn(shell, ['--serve'], { env: { ...env, VELLUMORA_DATA_DIR: store }, stdio: ['ignore', 'pipe', 'ignore'] });
const url = await new Promise((r) => child.stdout.on('data', (d) => r(String(d).split('\n')[0].trim())));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1180, height: 760 } });
page.setDefaultTimeout(300_000);
// The first frame with explorer rows, seen from the frame loop (rows found there are painted in it).
await page.addInitScript(() => {
  const poll = () => {
    if (document.querySelector('[data-panel="files"] [role="treeitem"]')) window.__rowsAt = performance.now();
    else requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);
});
const results = {};
try {
  console.log(`load average before: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  await page.goto(url);
  await page.waitForFunction(() => window.__rowsAt !== undefined);
  results['first refresh applied → rows painted'] = await page.evaluate(
    () => window.__rowsAt - performance.getEntriesByName('vellumora:refresh-applied')[0].startTime,
  );

  const reopen = [];
  for (let run = 0; run < 5; run++) {
    await page.getByRole('tab', { name: 'Refs' }).click();
    await page.waitForTimeout(300);
    reopen.push(
      await page.evaluate(async () => {
        const t0 = performance.now();
        document.querySelector('[role="tab"][aria-label="Files"]').click();
        await new Promise((resolve) => {
          const tick = () => (document.querySelector('[data-panel="files"] [role="treeitem"]') ? resolve() : requestAnimationFrame(tick));
          tick();
        });
        return performance.now() - t0;
      }),
    );
  }
  results['panel re-opened → rows painted, median of 5'] = quantile(reopen, 0.5);

  /** Times one change made in the page: until the DOM is updated, and until the frame after it. */
  const timed = (action) =>
    page.evaluate(async (source) => {
      const t0 = performance.now();
      new Function(source)();
      await new Promise((r) => setTimeout(r, 0));
      const updated = performance.now() - t0;
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      return [updated, performance.now() - t0];
    }, action);

  const typed = ['f', 'fi', 'fil', 'file', 'file1', 'file12', 'file123', 'file12', 'file1', 'file', 'fil', 'fi', 'f', '',
    'm', 'mo', 'mod', 'mod1', 'mod1/', 'mod1/file', 'mod1/fil', 'mod', '', 'f', 'fl', 'fla', 'flat', 'flat/', 'flat/f4', 'flat/f49',
    'flat/f4', 'flat/', 'flat', '', 'x', 'xy', 'x', '', 'new', 'ne', 'n', ''];
  const update = [];
  const paint = [];
  for (const value of typed) {
    const [u, p] = await timed(
      `const i = document.querySelector('[aria-label="Filter files"]'); i.value = ${JSON.stringify(value)}; i.dispatchEvent(new Event('input', { bubbles: true }));`,
    );
    update.push(u);
    paint.push(p);
    await page.waitForTimeout(40);
  }
  results[`filter keystroke → list updated, p50 / p95 of ${typed.length}`] = `${ms(quantile(update, 0.5))} / ${ms(quantile(update, 0.95))}`;
  results['filter keystroke → next frame, p50 / p95'] = `${ms(quantile(paint, 0.5))} / ${ms(quantile(paint, 0.95))}`;

  const open = [];
  const opened = [];
  for (let run = 0; run < 5; run++) {
    const [u, p] = await timed(`document.querySelector('[data-panel="files"] [data-path="flat"]').click();`);
    open.push(u);
    opened.push(p);
    await page.waitForTimeout(200);
    await timed(`document.querySelector('[data-panel="files"] [data-path="flat"]').click();`);
    await page.waitForTimeout(200);
  }
  results['open the folder of 5,000 files → updated / next frame, median of 5'] = `${ms(quantile(open, 0.5))} / ${ms(quantile(opened, 0.5))}`;
  for (const [k, v] of Object.entries(results)) console.log(`${k}: ${typeof v === 'number' ? ms(v) : v}`);
  console.log(`load average after: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  console.log('targets: panel ≤ 200 ms after the listing, keystroke ≤ 16 ms p95, folder of 5,000 ≤ 50 ms');
  await page.screenshot({ path: join(dir, 'explorer-bench.png') });
} finally {
  await browser.close();
  child.kill('SIGTERM');
}
