// Shared pieces of the interface benchmarks: the bench folder, git's environment, repositories
// written through fast-import, browser mode started on a store of its own, and Chromium.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

export const root = resolve(import.meta.dirname, '..');
/** Generated repositories and stores are kept here between runs. */
export const benchDir = resolve(process.env.VM_BENCH_DIR ?? join(root, 'build/ui-bench'));
/** The release build measures what users run. */
export const shellBinary = process.env.VM_SHELL_BINARY ?? join(root, 'build/app/shell/vellumora');
mkdirSync(join(benchDir, 'tmp'), { recursive: true });
process.env.TMPDIR = join(benchDir, 'tmp');

export const gitEnv = {
  ...process.env,
  GIT_AUTHOR_NAME: 'Bench',
  GIT_AUTHOR_EMAIL: 'bench@example.com',
  GIT_COMMITTER_NAME: 'Bench',
  GIT_COMMITTER_EMAIL: 'bench@example.com',
  GIT_CONFIG_GLOBAL: '/dev/null',
};

export const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');

/**
 * A new repository at `repo` whose history `stream(write)` writes as fast-import commands (write
 * waits while git catches up), checked out on main.
 */
export async function fastImport(repo, stream) {
  rmSync(repo, { recursive: true, force: true });
  mkdirSync(repo, { recursive: true });
  execFileSync('git', ['init', '-q', '-b', 'main', repo], { env: gitEnv });
  const fi = spawn('git', ['fast-import', '--quiet'], { cwd: repo, env: gitEnv, stdio: ['pipe', 'inherit', 'inherit'] });
  let chunk = '';
  const write = async (s) => {
    chunk += s;
    if (chunk.length < 1 << 20) return;
    const full = chunk;
    chunk = '';
    if (!fi.stdin.write(full)) await new Promise((r) => fi.stdin.once('drain', r));
  };
  await stream(write);
  fi.stdin.end(chunk);
  await new Promise((r, j) => fi.on('exit', (code) => (code ? j(new Error(`fast-import ${code}`)) : r())));
  execFileSync('git', ['reset', '-q', '--hard', 'main'], { cwd: repo, env: gitEnv });
}

/** Browser mode on a new store in `store` holding `repo` as the active repository; its address. */
export async function serve(store, repo, ui = {}) {
  rmSync(store, { recursive: true, force: true });
  mkdirSync(store, { recursive: true });
  writeFileSync(
    join(store, 'vellumora.json'),
    JSON.stringify({ repos: [{ id: 'b1', path: repo, display_name: 'big' }], ui: { last_active_repo_id: 'b1', ...ui } }),
  );
  const child = spawn(shellBinary, ['--serve'], { env: { ...gitEnv, VELLUMORA_DATA_DIR: store }, stdio: ['ignore', 'pipe', 'ignore'] });
  const url = await new Promise((r) => child.stdout.on('data', (d) => r(String(d).split('\n')[0].trim())));
  return { url, child };
}

export async function launchChromium() {
  const { chromium } = await import(join(root, 'ui/node_modules/playwright-core/index.mjs'));
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
}

export const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
export const ms = (x) => `${x.toFixed(1)} ms`;

const NESTED = 95_000;
const FLAT = 5_000;

/**
 * The repository of the Files panel and quick-open figures: 100,000 tracked files (one folder holds
 * 5,000 of them), an ignored folder of 500 files, an ignored file and 50 untracked files.
 */
export async function treeRepo() {
  const repo = join(benchDir, 'explorer-big');
  if (existsSync(join(repo, 'generated'))) return repo;
  const t0 = performance.now();
  await fastImport(repo, async (write) => {
    await write('commit refs/heads/main\ncommitter Bench <bench@example.com> 1600000000 +0000\ndata 4\nbase\n');
    await write('M 100644 inline .gitignore\ndata 19\nnode_modules/\n*.log\n');
    const paths = [];
    for (let i = 0; i < NESTED; i++) paths.push(`pkg${Math.floor(i / 2000)}/mod${Math.floor(i / 100) % 20}/file${i}.txt`);
    for (let i = 0; i < FLAT; i++) paths.push(`flat/f${i}.ts`);
    for (const p of paths) await write(`M 100644 inline ${p}\ndata ${p.length + 1}\n${p}\n`);
  });
  for (let i = 0; i < 500; i++) {
    mkdirSync(join(repo, `node_modules/lib${i % 20}`), { recursive: true });
    writeFileSync(join(repo, `node_modules/lib${i % 20}/f${i}.js`), 'x\n');
  }
  writeFileSync(join(repo, 'debug.log'), 'log\n');
  for (let i = 0; i < 50; i++) writeFileSync(join(repo, `flat/new${i}.ts`), 'new\n');
  writeFileSync(join(repo, 'generated'), 'done\n');
  console.log(`generated ${NESTED + FLAT} files in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
  return repo;
}
