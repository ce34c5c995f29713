// Launch figures of the interface on a large generated repository (100,000 files, 50,000 commits):
// from starting `vellumora --serve` to (1) the frame painted with the repository's branch and (2) all
// nine reads of the first refresh applied (the graph area reports the loaded commits).
// Usage: node bench/ui_launch.mjs [runs]   Environment: VM_SHELL_BINARY, VM_BENCH_DIR, VM_BENCH_REPO.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { benchDir, fastImport, launchChromium, serve } from './ui_support.mjs';

const runs = Number(process.argv[2] ?? 5);
const FILES = 100_000;
const COMMITS = 50_000;

/** One root commit with every file, then one small change per commit. */
function generate(repo) {
  return fastImport(repo, async (write) => {
    const path = (i) => `src/m${i % 100}/d${Math.floor(i / 100) % 50}/file${i}.txt`;
    let t = 1_600_000_000;
    await write(`commit refs/heads/main\ncommitter Bench <bench@example.com> ${t} +0000\ndata 4\nroot\n`);
    for (let i = 0; i < FILES; i++) {
      const body = `file ${i}\n`;
      await write(`M 100644 inline ${path(i)}\ndata ${body.length}\n${body}`);
    }
    for (let c = 1; c < COMMITS; c++) {
      const body = `file ${c} v${c}\n`;
      const msg = `change ${c}`;
      await write(`commit refs/heads/main\ncommitter Bench <bench@example.com> ${++t} +0000\ndata ${msg.length}\n${msg}\n`);
      await write(`M 100644 inline ${path((c * 7919) % FILES)}\ndata ${body.length}\n${body}`);
    }
  });
}

// VM_BENCH_REPO measures an existing repository instead of the generated one.
const repo = process.env.VM_BENCH_REPO ?? join(benchDir, 'big');
if (!existsSync(join(repo, '.git'))) {
  const t0 = performance.now();
  await generate(repo);
  console.log(`generated ${FILES} files / ${COMMITS} commits in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

const browser = await launchChromium();
const topbar = [];
const framed = [];
const applied = [];
for (let i = 0; i < runs; i++) {
  const page = await browser.newPage({ viewport: { width: 1180, height: 760 } });
  const t0 = performance.now();
  // The main window with the large repository as the last active one; the frame renders under the
  // splash, so the figures do not include its animation.
  const { url, child } = await serve(join(benchDir, `store-${i}`), repo);
  await page.goto(url);
  await page.locator('.topbar').waitFor({ timeout: 60_000 });
  topbar.push(performance.now() - t0);
  try {
    await page.locator('.topbar .branch-name', { hasText: 'main' }).waitFor({ timeout: 300_000 });
  } catch (e) {
    await page.screenshot({ path: join(benchDir, 'timeout.png') });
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
