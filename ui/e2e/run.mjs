// End-to-end journeys in Debian's Chromium against browser mode (`vellumora --serve`), each with a
// fresh store folder and real git repositories. Usage: node e2e/run.mjs [journey ...]
// Environment: VM_SHELL_BINARY (the vellumora program), VM_E2E_OUT (artifacts: screenshots, temp).
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { journeys } from './journeys.mjs';
import { changeJourneys } from './changes.mjs';
import { explorerJourneys } from './explorer.mjs';
import { searchJourneys } from './search.mjs';
import { refsJourneys } from './refs.mjs';
import { historyJourneys } from './history.mjs';
import { trustJourneys } from './trust.mjs';
import { pullJourneys } from './pulls.mjs';
import { progressJourneys } from './progress.mjs';

Object.assign(journeys, changeJourneys, explorerJourneys, searchJourneys, refsJourneys, historyJourneys, trustJourneys, pullJourneys,
  progressJourneys);

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const out = resolve(process.env.VM_E2E_OUT ?? join(root, 'build/ui-e2e'));
mkdirSync(join(out, 'tmp'), { recursive: true });
// Chromium's profile and Playwright's temp files stay inside the build folder.
process.env.TMPDIR = join(out, 'tmp');
const { chromium } = await import('playwright-core');

function findShell() {
  if (process.env.VM_SHELL_BINARY) return process.env.VM_SHELL_BINARY;
  const builds = join(root, 'build');
  for (const d of existsSync(builds) ? readdirSync(builds) : []) {
    const p = join(builds, d, 'shell/vellumora');
    if (existsSync(p)) return p;
  }
  throw new Error('vellumora not found: set VM_SHELL_BINARY');
}

function git(cwd, ...args) {
  return execFileSync('git', args, { cwd, encoding: 'utf8', env: { ...process.env, ...GIT_ENV } }).trim();
}

const GIT_ENV = {
  GIT_AUTHOR_NAME: 'Journey',
  GIT_AUTHOR_EMAIL: 'journey@example.com',
  GIT_COMMITTER_NAME: 'Journey',
  GIT_COMMITTER_EMAIL: 'journey@example.com',
  GIT_CONFIG_GLOBAL: '/dev/null',
};

/** A repository with one commit on main. */
function makeRepo(dir, name) {
  const path = join(dir, name);
  mkdirSync(path, { recursive: true });
  git(path, 'init', '-q', '-b', 'main');
  writeFileSync(join(path, 'README.md'), `# ${name}\n`);
  git(path, 'add', '.');
  git(path, 'commit', '-q', '-m', 'First commit');
  return path;
}

/**
 * The tests' fake gh on the login PATH (a login shell that answers the PATH probe), logging each run
 * to `log` and answering from `answers` where the journey put its own replies.
 */
function fakeGh(work) {
  const fixtures = join(root, 'tests/fixtures/hosting');
  const bin = join(work, 'bin');
  const answers = join(work, 'gh-answers');
  mkdirSync(bin);
  mkdirSync(answers);
  symlinkSync(join(fixtures, 'gh'), join(bin, 'gh'));
  const log = join(work, 'gh.log');
  const env = {
    SHELL: join(fixtures, 'fake-shell'),
    FAKE_LOGIN_PATH: `${bin}:${process.env.PATH}`,
    FAKE_GH_LOG: log,
    FAKE_GH_ANSWERS: answers,
  };
  /** Each gh run so far, as its argument vector. */
  const runs = () => (existsSync(log) ? readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l).argv) : []);
  return { env, answers, log, runs };
}

/** Starts browser mode and resolves with its address (the line carrying the secret). */
function startServer(storeDir, home, extraEnv = {}) {
  const child = spawn(findShell(), ['--serve'], {
    // Remotes addressed by ssh:// go through slow-ssh: long network work to watch and cancel.
    env: { ...process.env, ...GIT_ENV, VELLUMORA_DATA_DIR: storeDir, HOME: home,
      GIT_SSH_COMMAND: join(root, 'tests/fixtures/network/slow-ssh'), GIT_SSH_VARIANT: 'simple', ...extraEnv },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  return new Promise((resolveUrl, reject) => {
    let buf = '';
    child.stdout.on('data', (d) => {
      buf += d;
      const line = buf.split('\n').find((l) => l.startsWith('http://127.0.0.1:'));
      if (line) resolveUrl({ child, url: line.trim() });
    });
    child.on('exit', (code) => reject(new Error(`vellumora --serve exited (${code}): ${stderr}`)));
    setTimeout(() => reject(new Error('vellumora --serve printed no address')), 15000);
  });
}

async function runJourney(name, browser) {
  const work = mkdtempSync(join(out, 'tmp', `${name}-`));
  const storeDir = join(work, 'store');
  mkdirSync(storeDir);
  const gh = journeys[name].fakeGh ? fakeGh(work) : null;
  const { child, url } = await startServer(storeDir, work, gh?.env);
  const context = await browser.newContext({ viewport: { width: 1180, height: 760 } });
  const page = await context.newPage();
  // Generous limits: on a busy 2-core machine browser mode can take many seconds to serve the bundle.
  page.setDefaultNavigationTimeout(120_000);
  page.setDefaultTimeout(60_000);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // A rejected command answers with an HTTP error status, which the console reports as a failed load.
  page.on('console', (m) => m.type() === 'error' && !m.text().startsWith('Failed to load resource') && errors.push(m.text()));
  try {
    const env = {
      page,
      url,
      makeRepo: (n) => makeRepo(work, n),
      gh,
      git,
      readStore: () => readStore(storeDir),
      /** A screenshot of an intermediate step, beside the journey's final one. */
      shot: (step) => page.screenshot({ path: join(out, `${name}-${step}.png`) }),
    };
    await journeys[name](env);
    if (errors.length) throw new Error(`page errors:\n${errors.join('\n')}`);
  } finally {
    await page.screenshot({ path: join(out, `${name}.png`) }).catch(() => {});
    await context.close();
    // The server writes its store as it stops: remove the work folder only once it has gone.
    const gone = child.exitCode !== null || child.signalCode !== null ? null : new Promise((done) => child.once('exit', done));
    child.kill('SIGTERM');
    if (gone) await Promise.race([gone, new Promise((done) => setTimeout(done, 10_000))]);
    rmSync(work, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
}

function readStore(storeDir) {
  const file = readdirSync(storeDir).find((f) => f.endsWith('.json'));
  return file ? JSON.parse(readFileSync(join(storeDir, file), 'utf8')) : {};
}

const CHROMIUM = '/usr/bin/chromium';
if (!existsSync(CHROMIUM)) {
  console.error(`${CHROMIUM} is missing: install Debian's "chromium" package (scripts/install-deps installs it)`);
  process.exit(1);
}
const wanted = process.argv.slice(2).length ? process.argv.slice(2) : Object.keys(journeys);
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
let failed = 0;
for (const name of wanted) {
  if (!journeys[name]) throw new Error(`unknown journey ${name}`);
  const t0 = Date.now();
  try {
    await runJourney(name, browser);
    console.log(`ok   ${name} (${Date.now() - t0} ms) → ${join(out, `${name}.png`)}`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${name}: ${e?.stack ?? e}`);
  }
}
await browser.close();
console.log(`${wanted.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
