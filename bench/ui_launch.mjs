// Launch figures of the interface on a large generated repository (100,000 files, 50,000 commits):
// from starting `vellumora --serve` to (1) the frame painted with the repository's branch and (2) all
// nine reads of the first refresh applied (the graph area reports the loaded commits).
// Usage: node bench/ui_launch.mjs [runs]   Environment: VM_SHELL_BINARY, VM_BENCH_DIR, VM_BENCH_REPO.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const root = resolve(import.meta.dirname, '..');
const dir = resolve(process.env.VM_BENCH_DIR ?? join(root, 'build/ui-bench'));
const shell = process.env.VM_SHELL_BINARY ?? join(root, 'build/ui/shell/vellumora');
const runs = Number(process.argv[2] ?? 5);
mkdirSync(join(dir, 'tmp'), { recursive: true });
process.env.TMPDIR = join(dir, 'tmp');
const { chromium } = await import(join(root, 'ui/node_modules/playwright-core/index.mjs'));

const FILES = 100_000;
const COMMITS = 50_000;
const env = {
  ...process.env,
  GIT_AUTHOR_NAME: 'Bench',
  GIT_AUTHOR_EMAIL: 'bench@example.com',
  GIT_COMMITTER_NAME: 'Bench',
  GIT_COMMITTER_EMAIL: 'bench@example.com',
  GIT_CONFIG_GLOBAL: '/dev/null',
};

/** One root commit with every file, then one small change per commit, through fast-import. */
async function generate(repo) {
  mkdirSync(repo, { recursive: true });
  execFileSync('git', ['init', '-q', '-b', 'main', repo], { env });
  const fi = spawn('git', ['fast-import', '--quiet'], { cwd: repo, env, stdio: ['pipe', 'inherit', 'inherit'] });
  const write = (s) => (fi.stdin.write(s) ? Promise.resolve() : new Promise((r) => fi.stdin.once('drain', r)));
  const path = (i) => `src/m${i % 100}/d${Math.floor(i / 100) % 50}/file${i}.txt`;
  let t = 1_600_000_000;
  let chunk = `commit refs/heads/main\ncommitter Bench <bench@example.com> ${t} +0000\ndata 4\nroot\n`;
  for (let i = 0; i < FILES; i++) {
    const body = `file ${i}\n`;
    chunk += `M 100644 inline ${path(i)}\ndata ${body.length}\n${body}`;
    if (chunk.length > 1 << 20) await write(chunk), (chunk = '');
  }
  for (let c = 1; c < COMMITS; c++) {
    const body = `file ${c} v${c}\n`;
    const msg = `change ${c}`;
    chunk += `commit refs/heads/main\ncommitter Bench <bench@example.com> ${++t} +0000\ndata ${msg.length}\n${msg}\n`;
    chunk += `M 100644 inline ${path((c * 7919) % FILES)}\ndata ${body.length}\n${body}`;
    if (chunk.length > 1 << 20) await write(chunk), (chunk = '');
  }
  await write(chunk);
  fi.stdin.end();
  await new Promise((r, j) => fi.on('exit', (code) => (code ? j(new Error(`fast-import ${code}`)) : r())));
  execFileSync('git', ['reset', '-q', '--hard', 'main'], { cwd: repo, env });
}

// VM_BENCH_REPO measures an existing repository instead of the generated one.
const repo = process.env.VM_BENCH_REPO ?? join(dir, 'big');
if (!existsSync(join(repo, '.git'))) {
  const t0 = performance.now();
  await generate(repo);
  console.log(`generated ${FILES} files / ${COMMITS} commits in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
const topbar = [];
const framed = [];
const applied = [];
for (let i = 0; i < runs; i++) {
  const store = join(dir, `store-${i}`);
  rmSync(store, { recursive: true, force: true });
  mkdirSync(store);
  // The main window with the large repository as the last active one; the frame renders under the
  // splash, so the figures do not include its animation.
  writeFileSync(
    join(store, 'vellumora.json'),
    JSON.stringify({ repos: [{ id: 'b1', path: repo, display_name: 'big' }], ui: { last_active_repo_id: 'b1' } }),
  );
  const page = await browser.newPage({ viewport: { width: 1180, height: 760 } });
  const t0 = performance.now();
  const child = spawn(shell, ['--serve'], { env: { ...env, VELLUMORA_DATA_DIR: store }, stdio: ['ignore', 'pipe', 'ignore'] });
  const url = await new Promise((r) => child.stdout.on('data', (d) => r(String(d).split('\n')[0].trim())));
  await page.goto(url);
  await page.locator('.topbar').waitFor({ timeout: 60_000 });
  topbar.push(performance.now() - t0);
  try {
    await page.locator('.topbar .branch-name', { hasText: 'main' }).waitFor({ timeout: 300_000 });
  } catch (e) {
    await page.screenshot({ path: join(dir, 'timeout.png') });
    child.kill('SIGTERM');
    throw e;
  }
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
  framed.push(performance.now() - t0);
  await page.waitForFunction(() => performance.getEntriesByName('vellumora:refresh-applied').length > 0, null, {
    timeout: 300_000,
  });
  applied.push(performance.now() - t0);
  await page.close();
  child.kill('SIGTERM');
  console.log(`run ${i + 1}: frame ${topbar.at(-1).toFixed(0)} ms, frame with branch ${framed.at(-1).toFixed(0)} ms, first refresh applied ${applied.at(-1).toFixed(0)} ms`);
}
await browser.close();
console.log(`median of ${runs}: frame ${median(topbar).toFixed(0)} ms, frame with branch ${median(framed).toFixed(0)} ms (target 1000), all nine reads applied ${median(applied).toFixed(0)} ms (target 2100)`);
