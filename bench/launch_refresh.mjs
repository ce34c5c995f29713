// Launch and refresh on the generated large repository, side by side with the raw floor in one run:
// - raw floor: the git commands of the nine refresh reads, all started at once. "naive" runs each
//   read's commands as that read alone would (the status twice, the untracked walk); "lean" runs
//   each distinct command once.
// - refresh batch: the nine reads sent at once to browser mode, with the tree unchanged (as on
//   every refresh after the first) and with the tree sent whole.
// - browser mode launch: `vellumora --serve` start to the frame with its branch, the snapshot
//   applied, the tree applied (the page's marks).
// - browser mode per answer: each of the nine reads through the server against the same command
//   through vellumora-cli plus the transfer of its answer over loopback.
// - window launch: bench/shell_bench under Xvfb (mapped, snapshot/tree/all applied, splash fade, PSS
//   by program) and its timeline: the shell's moments (VELLUMORA_TIMELINE), git's runs (trace2) and
//   the page's marks, from process start.
// - a 20,000-line diff, click to painted (bench/ui_diff_bench.mjs in Chromium).
// The load average is printed beside each figure (the machine may be shared), the target beside it.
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
const TARGETS = {
  'batch, tree unchanged': '<= 1.0x naive floor',
  'window: snapshot painted': '<= 1000 (frame with branch and history)',
  'window: snapshot applied': '<= 1500',
  'window: tree applied': '<= 2100',
  'window: all applied': '<= splash fade + 450',
  'diff click to painted, 20,000 lines': '<= 200',
};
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
  const target = TARGETS[key] ? `   target ${TARGETS[key]}` : '';
  console.log(`  ${key.padEnd(40)} ${ms.toFixed(0).padStart(6)} ms   load ${load()}${target}`);
};

const timeOf = (f) => { const t = performance.now(); f(); return performance.now() - t; };

/** Serves `bytes` once per request on loopback: the transfer a CLI answer would need to reach the page. */
async function transferTime(bytes) {
  const server = http.createServer((req, res) => res.end(bytes));
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const times = [];
  for (let i = 0; i < 3; i++) {
    const t0 = performance.now();
    await new Promise((done) => http.get({ host: '127.0.0.1', port: server.address().port, agent: false }, (res) => {
      res.on('data', () => {});
      res.on('end', done);
    }));
    times.push(performance.now() - t0);
  }
  server.close();
  return median(times);
}

/** Each read alone through browser mode (median of 3, past the sharing window) and through the CLI plus transfer. */
async function perAnswer(address) {
  for (const [name, args] of READS) {
    const cmd = name === 'list_tree' ? 'list_tree_if_changed' : name;
    const a = name === 'list_tree' ? { knownHash: null } : args;
    const served = [];
    for (let i = 0; i < 3; i++) {
      await sleep(300);
      const t0 = performance.now();
      await invoke(address, cmd, a);
      served.push(performance.now() - t0);
    }
    let out = Buffer.alloc(0);
    const cli = median([0, 1, 2].map(() => timeOf(() => {
      try {
        out = execFileSync(join(build, 'cli/vellumora-cli'), [cmd, JSON.stringify({ repoPath: repo, ...a })], { env, maxBuffer: 1 << 30, stdio: ['ignore', 'pipe', 'ignore'] });
      } catch (e) {
        out = e.stdout ?? Buffer.alloc(0);
      }
    })));
    const transfer = await transferTime(out);
    const ratio = median(served) / (cli + transfer);
    (figures[`browser/cli ${cmd}`] ??= []).push(ratio);
    console.log(`  browser ${cmd.padEnd(22)} ${median(served).toFixed(0).padStart(5)} ms | cli ${cli.toFixed(0).padStart(5)} + transfer ${transfer.toFixed(1).padStart(5)} ms | ${ratio.toFixed(2)}x   load ${load()}   target <= 1.1x`);
  }
}

// The launch's moments, in order: [label, where: 'tl' (shell), 'page' (mark), 'git' (trace2)].
const MOMENTS = [
  ['shell running (WindowShell::run)', 'tl', 'run'], ['GTK started', 'tl', 'gtk-started'], ['web context made', 'tl', 'web-context'],
  ['web view made', 'tl', 'web-view'], ['page load asked', 'tl', 'load-uri'], ['window mapped', 'tl', 'mapped'],
  ['early git runs: first started', 'git', 'first'], ['web process asks for the page', 'tl', 'asset /index.html'],
  ['page committed', 'tl', 'page-committed'], ['script sent', 'tl', 'asset-js'], ['bundle parsed and run', 'page', 'bundle-run'],
  ['interface mounted', 'page', 'mounted'], ['first contentful paint', 'page', 'first-contentful-paint'],
  ['stored state read', 'page', 'store-loaded'], ['first refresh sent', 'page', 'refresh-start'],
  ['early git runs: last ended', 'git', 'last'], ['log answered by the shell', 'tl', 'answer get_log'],
  ['status in the page', 'page', 'answer-status'], ['log in the page', 'page', 'answer-log'],
  ['snapshot applied', 'page', 'snapshot-applied'], ['snapshot painted', 'page', 'snapshot-painted'],
  ['tree answered by the shell', 'tl', 'answer list_tree_if_changed'], ['tree in the page', 'page', 'answer-tree'],
  ['tree applied', 'page', 'tree-applied'], ['tree painted', 'page', 'tree-painted'], ['splash fades', 'page', 'splash-fade'],
];
const timelines = [];

/** Milliseconds from launch of each moment of one window launch. */
function windowTimeline(report, shellLog, trace) {
  const launch = report.launch_epoch_ms;
  const tl = {};
  for (const line of shellLog.split('\n')) {
    const m = /^vellumora-timeline (\S+) (.*)$/.exec(line);
    if (!m) continue;
    const what = m[2].startsWith('asset /assets/') && m[2].endsWith('.js') ? 'asset-js' : m[2];
    tl[what] ??= Number(m[1]) - launch;
  }
  const refreshSent = report.page_marks?.['refresh-start'] ?? Infinity;
  const starts = new Map();
  const git = { first: Infinity, last: -Infinity };
  for (const line of trace.split('\n')) {
    if (!line) continue;
    const e = JSON.parse(line);
    const at = Date.parse(e.time) - launch;
    if (e.event === 'start') starts.set(e.sid, at);
    if (e.event === 'exit' && starts.has(e.sid) && starts.get(e.sid) < refreshSent) {
      git.first = Math.min(git.first, starts.get(e.sid));
      git.last = Math.max(git.last, at);
    }
  }
  const from = { tl, page: report.page_marks ?? {}, git };
  return Object.fromEntries(MOMENTS.map(([label, where, key]) => [label, from[where][key]]).filter(([, v]) => Number.isFinite(v)));
}

function printTimeline(t, heading) {
  console.log(heading);
  let before = 0;
  for (const [label, at] of Object.entries(t).sort((a, b) => a[1] - b[1])) {
    console.log(`    ${at.toFixed(0).padStart(6)} ms  (+${(at - before).toFixed(0).padStart(5)})  ${label}`);
    before = at;
  }
}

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
  await perAnswer(address);
  server.child.kill('SIGTERM');

  // The window: one cold start of the shell's benchmark program, its moments logged.
  const shellLog = join(dir, 'tmp', 'shell-timeline.txt');
  const trace = join(dir, 'tmp', 'trace2.json');
  rmSync(trace, { force: true });
  const line = execFileSync('sh', ['-c', 'xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" sh -c \'exec "$0" "$(date +%s%N)" 50 2>"$1"\' "$1" "$2" | tail -1',
    'sh', join(build, 'shell/shell_bench'), shellLog], { env: { ...env, VELLUMORA_DATA_DIR: storeFor(`w${i}`), GSETTINGS_BACKEND: 'memory', GTK_A11Y: 'none', NO_AT_BRIDGE: '1',
    VELLUMORA_TIMELINE: '1', GIT_TRACE2_EVENT: trace } }).toString();
  const w = JSON.parse(line);
  for (const [key, label] of [['mapped_ms', 'window: mapped'], ['snapshot_applied_ms', 'window: snapshot applied'],
    ['tree_applied_ms', 'window: tree applied'], ['all_applied_ms', 'window: all applied'], ['splash_fade_ms', 'window: splash fade starts']])
    if (typeof w[key] === 'number') note(label, w[key]);
  if (typeof w.page_marks?.['snapshot-painted'] === 'number') note('window: snapshot painted', w.page_marks['snapshot-painted']);
  if (typeof w.pss_1_window_mib === 'number') {
    (figures['window: PSS MiB'] ??= []).push(w.pss_1_window_mib);
    const parts = Object.entries(w.pss_1_window_by_program_mib ?? {}).map(([p, v]) => `${p} ${v.toFixed(0)}`).join(', ');
    console.log(`  window: PSS, one window                  ${w.pss_1_window_mib.toFixed(0)} MiB (${parts})   target <= 350`);
  }
  const t = windowTimeline(w, readFileSync(shellLog, 'utf8'), readFileSync(trace, 'utf8'));
  timelines.push(t);
  printTimeline(t, `  window timeline from process start (load ${load()}):`);
}
await browser.close();

// The 20,000-line diff, click to painted, in Chromium against browser mode.
try {
  const out = execFileSync('node', [join(root, 'bench/ui_diff_bench.mjs')], {
    env: { ...process.env, VM_SHELL_BINARY: join(build, 'shell/vellumora') }, stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 26,
  }).toString();
  const m = /"click to painted, 20000-line diff, median of 5 \(ms\)": (\d+)/.exec(out);
  if (m) note('diff click to painted, 20,000 lines', Number(m[1]));
} catch (e) {
  console.log(`  diff click benchmark failed: ${e.message.split('\n')[0]}`);
}

const m = Object.fromEntries(Object.entries(figures).map(([k, v]) => [k, median(v)]));
console.log(`\nmedians of ${runs} (load now ${loadavg().map((x) => x.toFixed(2)).join(' ')}):`);
for (const [k, v] of Object.entries(m)) {
  const unit = k.startsWith('browser/cli') ? 'x' : k.includes('MiB') ? ' MiB' : ' ms';
  const value = k.startsWith('browser/cli') ? v.toFixed(2) : v.toFixed(0);
  const target = k.startsWith('browser/cli') ? '   target <= 1.1x' : k.includes('MiB') ? '   target <= 350' : TARGETS[k] ? `   target ${TARGETS[k]}` : '';
  console.log(`  ${k.padEnd(40)} ${value.padStart(6)}${unit}${target}`);
}
const medianTimeline = Object.fromEntries(MOMENTS.map(([label]) => [label, timelines.map((t) => t[label]).filter((v) => v !== undefined)])
  .filter(([, v]) => v.length).map(([label, v]) => [label, median(v)]));
printTimeline(medianTimeline, '  window timeline, medians:');
const ratio = (a, b) => (m[a] / m[b]).toFixed(2);
console.log(`  batch (tree unchanged) / naive floor  ${ratio('batch, tree unchanged', 'raw floor, naive')}x   (target <= 1.0)`);
console.log(`  batch (tree sent) / naive floor       ${ratio('batch, tree sent', 'raw floor, naive')}x`);
console.log(`  batch (tree sent) / lean floor        ${ratio('batch, tree sent', 'raw floor, lean')}x`);
console.log('  targets (quiet machine, release build): the figures above; the main window carries the splash, which a repository window lacks');
