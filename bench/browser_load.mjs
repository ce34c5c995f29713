// Browser mode under a burst: N concurrent requests (reads and writes, each on a connection of its
// own) against `vellumora --serve` on loopback, then the server's descriptors, threads and zombie
// children against their level before the burst.
// Usage: node bench/browser_load.mjs [path/to/vellumora] [requests=200] [rounds=3]
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const binary = resolve(process.argv[2] ?? 'build/app/shell/vellumora');
const requests = Number(process.argv[3] ?? 200);
const rounds = Number(process.argv[4] ?? 3);
const ANSWER_LIMIT_MS = 60_000; // an answer later than this counts as a hang

const work = mkdtempSync(join(tmpdir(), 'vm-load-'));
const repo = join(work, 'repo');
const gitEnv = { ...process.env, GIT_CONFIG_GLOBAL: '/dev/null', GIT_AUTHOR_NAME: 'Load', GIT_AUTHOR_EMAIL: 'l@example.com',
  GIT_COMMITTER_NAME: 'Load', GIT_COMMITTER_EMAIL: 'l@example.com' };
execFileSync('git', ['init', '-q', '-b', 'main', repo], { env: gitEnv });
writeFileSync(join(repo, 'README.md'), '# load\n');
execFileSync('git', ['-C', repo, 'add', '.'], { env: gitEnv });
execFileSync('git', ['-C', repo, 'commit', '-q', '-m', 'First'], { env: gitEnv });

const server = spawn(binary, ['--serve'], {
  env: { ...gitEnv, VELLUMORA_DATA_DIR: join(work, 'store'), HOME: work },
  stdio: ['ignore', 'pipe', 'inherit'],
});
const address = await new Promise((done, fail) => {
  let out = '';
  server.stdout.on('data', (d) => {
    out += d;
    if (out.includes('\n')) done(out.split('\n')[0]);
  });
  server.on('exit', (code) => fail(new Error(`server exited (${code})`)));
});
const url = new URL(address);
const token = url.hash.replace('#token=', '');

function call(path, body) {
  const command = path.split('/').pop();
  return new Promise((done) => {
    const started = Date.now();
    const req = http.request(
      { host: '127.0.0.1', port: url.port, path, method: 'POST', agent: false,
        headers: { 'Content-Type': 'application/json', 'X-Vellumora-Token': token } },
      (res) => {
        res.resume();
        res.on('end', () => done({ status: `${res.statusCode}${res.statusCode === 200 ? '' : ` ${command}`}`, ms: Date.now() - started }));
        res.on('error', (e) => done({ error: e.code ?? String(e), ms: Date.now() - started }));
      },
    );
    req.setTimeout(ANSWER_LIMIT_MS, () => {
      req.destroy();
      done({ error: 'HANG', ms: Date.now() - started });
    });
    req.on('error', (e) => done({ error: e.code ?? String(e), ms: Date.now() - started }));
    req.end(JSON.stringify(body));
  });
}

// Reads of the repository, store writes and file writes with staging, in turn.
function request(i) {
  switch (i % 5) {
    case 0: return call('/api/invoke/get_status', { repoPath: repo });
    case 1: return call('/api/invoke/list_branches', { repoPath: repo });
    case 2: return call('/api/shell/store_set', { key: `load-${i % 7}`, value: { i } });
    case 3: return call('/api/invoke/write_file', { repoPath: repo, path: `load-${i}.txt`, content: `${i}\n` });
    default: return call('/api/invoke/stage_path', { repoPath: repo, path: `load-${i - 1}.txt`, force: false });
  }
}

function usage() {
  const pid = server.pid;
  const threads = Number(/Threads:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  const descriptors = readdirSync(`/proc/${pid}/fd`).length;
  let zombies = 0;
  for (const p of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(ppid) === pid && state === 'Z') zombies++;
    } catch {
      // gone meanwhile
    }
  }
  return { descriptors, threads, zombies };
}

function listenOverflows() {
  const lines = readFileSync('/proc/net/netstat', 'utf8').split('\n').filter((l) => l.startsWith('TcpExt:'));
  const names = lines[0].split(' ');
  return Number(lines[1].split(' ')[names.indexOf('ListenOverflows')]);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

await call('/api/invoke/get_status', { repoPath: repo }); // warm: the pools and the probe
await sleep(1500);
const baseline = usage();
console.log(`load average before: ${loadavg().map((l) => l.toFixed(2)).join(' ')} on ${cpus().length} cores`);
console.log(`baseline: ${JSON.stringify(baseline)}`);

for (let round = 1; round <= rounds; round++) {
  const overflowsBefore = listenOverflows();
  const started = Date.now();
  const results = await Promise.all(Array.from({ length: requests }, (_, i) => request(i)));
  const wall = Date.now() - started;
  const errors = {};
  for (const r of results.filter((x) => x.error)) errors[r.error] = (errors[r.error] ?? 0) + 1;
  const statuses = {};
  for (const r of results.filter((x) => x.status)) statuses[r.status] = (statuses[r.status] ?? 0) + 1;
  let after = usage();
  for (let i = 0; i < 40 && JSON.stringify(after) !== JSON.stringify(baseline); i++) {
    await sleep(250);
    after = usage();
  }
  console.log(
    `round ${round}: ${requests} concurrent in ${wall} ms (median answer ${median(results.map((r) => r.ms))} ms); ` +
      `statuses ${JSON.stringify(statuses)}; resets/hangs ${JSON.stringify(errors)}; ` +
      `listen overflows +${listenOverflows() - overflowsBefore}; after: ${JSON.stringify(after)}`,
  );
}
console.log(`load average after: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);

const quitting = Date.now();
server.kill('SIGTERM');
await new Promise((r) => server.on('exit', r));
console.log(`quit in ${Date.now() - quitting} ms`);
rmSync(work, { recursive: true, force: true });
