// Quick open over 100,000 files, per keystroke (p50 / p95 of typing and deleting a few queries, at the
// palette's first opening and at a later one):
// in Debian's Chromium against browser mode, and in the real WebKitGTK window under Xvfb (shell_bench
// running the same page script). Usage: node bench/ui_quick_open_bench.mjs
//   Environment: VM_SHELL_BINARY, VM_BENCH_DIR; VM_SHELL_BENCH names shell_bench (built on demand).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { benchDir, gitEnv, launchChromium, load, ms, quantile, root, serve, treeRepo } from './ui_support.mjs';

const script = join(import.meta.dirname, 'quick_open_page.js');
const repo = await treeRepo();


function report(where, { first, again }) {
  const line = (xs) => `${ms(quantile(xs, 0.5))} / ${ms(quantile(xs, 0.95))}`;
  for (const [opening, f] of [['first opening', first], ['opened again', again]]) {
    console.log(
      `${where}, ${opening}: list shown ${ms(f.listed)} after Ctrl+P; keystroke → list shows its answer, p50 / p95 of ` +
        `${f.update.length}: ${line(f.update)}; → next frame: ${line(f.frame)}; frame gaps while typing: ${line(f.gaps)} ` +
        `(${f.count}); load ${load()}`,
    );
  }
}

async function inChromium() {
  const { url, child } = await serve(join(benchDir, 'quick-open-store'), repo);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1180, height: 760 } });
    await page.goto(url);
    report('Chromium', await page.evaluate(`(async () => {${readFileSync(script, 'utf8')}})()`));
    await page.screenshot({ path: join(benchDir, 'quick-open-bench.png') });
  } finally {
    await browser.close();
    child.kill('SIGTERM');
  }
}

function inWebKit() {
  const bench = process.env.VM_SHELL_BENCH ?? join(root, 'build/app/shell/shell_bench');
  if (!process.env.VM_SHELL_BENCH) execFileSync('cmake', ['--build', join(root, 'build/app'), '--target', 'shell_bench'], { stdio: 'ignore' });
  const store = join(benchDir, 'quick-open-window');
  rmSync(store, { recursive: true, force: true });
  mkdirSync(store, { recursive: true });
  writeFileSync(
    join(store, 'vellumora.json'),
    JSON.stringify({ repos: [{ id: 'b1', path: repo, display_name: 'big' }], ui: { last_active_repo_id: 'b1' } }),
  );
  const out = execFileSync(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1280x800x24 -nolisten tcp', bench, String(Date.now() * 1e6)],
    {
      env: { ...gitEnv, VELLUMORA_DATA_DIR: store, SHELL_BENCH_SCRIPT: script, GSETTINGS_BACKEND: 'memory', GTK_A11Y: 'none', NO_AT_BRIDGE: '1' },
      stdio: ['ignore', 'pipe', 'ignore'],
      timeout: 600_000,
    },
  );
  report('WebKit window', JSON.parse(String(out).trim().split('\n').at(-1)));
}

console.log(`load average before: ${load()}`);
await inChromium();
if (existsSync('/usr/bin/xvfb-run')) inWebKit();
else console.log('WebKit window: not measured (no xvfb-run)');
console.log('target: ≤ 16 ms per keystroke p95 in both');
