// Launch and refresh on the generated large repository, side by side with the raw floor in one run:
// - raw floor: the git commands of the nine refresh reads, all started at once. "naive" runs each
//   read's commands as that read alone would (the status twice, the untracked walk); "lean" runs
//   each distinct command once.
// - refresh batch: the nine reads sent at once to browser mode, with the tree unchanged (as on
//   every refresh after the first) and with the tree sent whole.
// - browser mode launch: `vellumora --serve` start to the frame with its branch, the snapshot
//   applied, the tree applied (the page's marks).
// - window launch: bench/shell_bench under Xvfb (mapped, snapshot/tree/all applied, splash fade, PSS).
// The load average is printed beside each figure: the machine may be shared.
// Usage: node bench/launch_refresh.mjs [runs=3]   Environment: VM_BUILD (default build/app), VM_BENCH_DIR.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { bigRepo } from './big_repo.mjs';
import { gitEnv as env } from './ui_support.mjs';

const root = resolve(import.meta.dirname, '..');
const build = resolve(process.env.VM_BUILD ?? join(root, 'build/app'));
const dir = resolve(process.env.VM_BENCH_DIR ?? join(root, 'build/ui-bench'));
const runs = Number(process.argv[2] ?? 3);
const { chromium } = await import(join(root, 'ui/node_modules/playwright-core/index.mjs'));
const repo = await bigRepo(dir);

const load = () => loadavg()[0].toFixed(2);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const READS = [
  ['get_status', {}], ['list_branches', {}], ['ahead_behind', {}], ['list_tree', {}],
  ['get_log', { limit: 1000, allBranches: false }], ['list_stashes', {}], ['list_tags', {}],
  ['unpushed_commits', {}], ['operation_state', {}],
];

/** The git commands one read runs, as git's trace names them (the config listing left out). */
function commandsOf(name, args) {
  const trace = join(dir, 'tmp', 'trace.txt');
  rmSync(trace, { force: true });
  try {
    execFileSync(join(build, 'cli/vellumora-cli'), [name, JSON.stringify({ repoPath: repo, ...args })], {
      env: { ...env, GIT_TRACE: trace }, stdio: 'ignore', maxBuffer: 1 << 30,
    });
  } catch {
    // a failing read (no upstream) still ran its commands
  }
  return readFileSync(trace, 'utf8').split('\n')
    .filter((l) => l.includes('trace: built-in: git ') && !l.includes(' config --null --show-origin'))
    .map((l) => l.replace(/.*trace: built-in: git /, ''));
}

const perRead = READS.map(([name, args]) => commandsOf(name, args));
// Before the tree joined the status: its untracked walk and a status of its own.
const naive = [...perRead.flat(), 'ls-files --others --exclude-standard -z'];
const lean = [...new Set(perRead.flat())];

/** All the commands at once through the shell (arguments hold no quoting), until the last one ends. */
async function floor(commands) {
  const t0 = performance.now();
  await Promise.all(commands.map((c) => new Promise((done) => {
    const child = spawn('sh', ['-c', `exec git --no-optional-locks ${c} >/dev/null 2>&1`], { cwd: repo, env, stdio: 'ignore' });
    child.on('exit', done);
  })));
  return performance.now() - t0;
}

function startServer(store) {
  const child = spawn(join(build, 'shell/vellumora'), ['--serve'], { env: { ...env, VELLUMORA_DATA_DIR: store }, stdio: ['ignore', 'pipe', 'ignore'] });
  const address = new Promise((r) => child.stdout.on('data', (d) => r(new URL(String(d).split('\n')[0].trim()))));
  return { child, address };
}

function invoke(address, name, args) {
  const token = address.hash.replace('#token=', '');
  return new Promise((done, fail) => {
    const req = http.request({ host: '127.0.0.1', port: address.port, path: `/api/invoke/${name}`, method: 'POST', agent: false,
      headers: { 'Content-Type': 'application/json', 'X-Vellumora-Token': token } }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => done(Buffer.concat(parts)));
    });
    req.on('error', fail);
    req.end(JSON.stringify({ repoPath: repo, ...args }));
  });
}

/** The nine reads at once as the page's refresh sends them; `knownHash` null sends the tree whole. */
async function batch(address, knownHash) {
  const t0 = performance.now();
  await Promise.all(READS.map(([name, args]) =>
    name === 'list_tree' ? invoke(address, 'list_tree_if_changed', { knownHash }) : invoke(address, name, args)));
  return performance.now() - t0;
}

function storeFor(i) {
  const store = join(dir, `store-${i}`);
  rmSync(store, { recursive: true, force: true });
  mkdirSync(store);
  writeFileSync(join(store, 'vellumora.json'),
    JSON.stringify({ repos: [{ id: 'b1', path: repo, display_name: 'big' }], ui: { last_active_repo_id: 'b1' } }));
  return store;
}

const figures = {};
const note = (key, ms) => {
  (figures[key] ??= []).push(ms);
  console.log(`  ${key.padEnd(34)} ${ms.toFixed(0).padStart(6)} ms   load ${load()}`);
};

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
for (let i = 0; i < runs; i++) {
  console.log(`run ${i + 1}`);
  note('raw floor, naive', await floor(naive));
  note('raw floor, lean', await floor(lean));

  // Browser mode: launch to the page's marks.
  const store = storeFor(i);
  const page = await browser.newPage({ viewport: { width: 1180, height: 760 } });
  const t0 = performance.now();
  const server = startServer(store);
  const address = await server.address;
  await page.goto(address.href);
  await page.locator('.topbar .branch-name', { hasText: 'main' }).waitFor({ timeout: 300_000 });
  note('browser: frame with branch', performance.now() - t0);
  await page.waitForFunction(() => performance.getEntriesByName('vellumora:refresh-applied').length > 0, null, { timeout: 300_000 });
  const marks = await page.evaluate(() => Object.fromEntries(['snapshot-applied', 'tree-applied'].map((n) =>
    [n, performance.timeOrigin + performance.getEntriesByName(`vellumora:${n}`)[0].startTime])));
  const origin = performance.timeOrigin + t0;
  note('browser: snapshot applied', marks['snapshot-applied'] - origin);
  note('browser: tree applied', marks['tree-applied'] - origin);
  await page.close();

  // The refresh batch against the same server, past the window in which identical reads share.
  const hash = JSON.parse(await invoke(address, 'list_tree_if_changed', { knownHash: null })).hash;
  await sleep(400);
  note('batch, tree unchanged', await batch(address, hash));
  await sleep(400);
  note('batch, tree sent', await batch(address, null));
  server.child.kill('SIGTERM');

  // The window: one cold start of the shell's benchmark program.
  const line = execFileSync('sh', ['-c', 'xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" sh -c \'exec "$0" "$(date +%s%N)" 50\' "$1" 2>/dev/null | tail -1',
    'sh', join(build, 'shell/shell_bench')], { env: { ...env, VELLUMORA_DATA_DIR: storeFor(`w${i}`), GSETTINGS_BACKEND: 'memory', GTK_A11Y: 'none', NO_AT_BRIDGE: '1' } }).toString();
  const w = JSON.parse(line);
  for (const [key, label] of [['mapped_ms', 'window: mapped'], ['snapshot_applied_ms', 'window: snapshot applied'],
    ['tree_applied_ms', 'window: tree applied'], ['all_applied_ms', 'window: all applied'], ['splash_fade_ms', 'window: splash fade starts']])
    if (typeof w[key] === 'number') note(label, w[key]);
  if (typeof w.pss_1_window_mib === 'number') console.log(`  window: PSS, one window              ${w.pss_1_window_mib.toFixed(0)} MiB`);
}
await browser.close();

const m = Object.fromEntries(Object.entries(figures).map(([k, v]) => [k, median(v)]));
console.log(`\nmedians of ${runs} (load now ${loadavg().map((x) => x.toFixed(2)).join(' ')}):`);
for (const [k, v] of Object.entries(m)) console.log(`  ${k.padEnd(34)} ${v.toFixed(0).padStart(6)} ms`);
const ratio = (a, b) => (m[a] / m[b]).toFixed(2);
console.log(`  batch (tree unchanged) / naive floor  ${ratio('batch, tree unchanged', 'raw floor, naive')}x   (target <= 1.0)`);
console.log(`  batch (tree sent) / naive floor       ${ratio('batch, tree sent', 'raw floor, naive')}x`);
console.log(`  batch (tree sent) / lean floor        ${ratio('batch, tree sent', 'raw floor, lean')}x`);
console.log('  window targets: snapshot <= 1000 ms (frame with branch and history), all snapshot reads <= 1500 ms, tree <= 2100 ms;');
console.log('  main window: all applied before the splash fade ends (fade start + 450 ms)');
