// Launch figures of the interface on the generated large repository (100,000 files, 50,000 commits, 500 branches):
// from starting `vellumora --serve` to (1) the frame painted with the repository's branch and (2) all
// nine reads of the first refresh applied (the graph area reports the loaded commits).
// Usage: node bench/ui_launch.mjs [runs]   Environment: VM_SHELL_BINARY, VM_BENCH_DIR, VM_BENCH_REPO.
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { bigRepo } from './big_repo.mjs';
import { benchDir, launchChromium, serve } from './ui_support.mjs';

const runs = Number(process.argv[2] ?? 5);
const repo = await bigRepo(benchDir);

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
