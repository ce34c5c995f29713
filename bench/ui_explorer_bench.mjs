// Figures of the Files panel on a generated repository of 100,000 tracked files (one folder holds
// 5,000 of them) plus an ignored folder, in Debian's Chromium against browser mode:
//   - the panel shown after the tree listing arrived (first refresh, then on re-opening the panel),
//   - a filter keystroke until the list is updated and painted (p50 / p95),
//   - opening the folder of 5,000 files until its rows are updated and painted.
// Usage: node bench/ui_explorer_bench.mjs   Environment: VM_SHELL_BINARY, VM_BENCH_DIR.
import { join } from 'node:path';
import { benchDir, launchChromium, load, ms, quantile, serve, treeRepo } from './ui_support.mjs';

const repo = await treeRepo();
const { url, child } = await serve(join(benchDir, 'explorer-store'), repo, { sidebar_mode: 'files' });
const browser = await launchChromium();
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
  console.log(`load average before: ${load()}`);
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

  /**
   * Times one change made in the page: until the DOM shows it (`shown`, checked at each change of the
   * panel's DOM), and until the end of the frame that paints it (a task queued from that frame's
   * animation callback runs after its layout and paint).
   */
  const timed = (action, shown) =>
    page.evaluate(
      async ([action, shown]) => {
        const isShown = new Function(`return ${shown}`);
        const panel = document.querySelector('[data-panel="files"]');
        const t0 = performance.now();
        new Function(action)();
        await new Promise((resolve) => {
          if (isShown()) return resolve();
          const watch = new MutationObserver(() => isShown() && (watch.disconnect(), resolve()));
          watch.observe(panel, { subtree: true, childList: true, attributes: true, characterData: true });
        });
        const updated = performance.now() - t0;
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        return [updated, performance.now() - t0];
      },
      [action, shown],
    );

  const typed = ['f', 'fi', 'fil', 'file', 'file1', 'file12', 'file123', 'file12', 'file1', 'file', 'fil', 'fi', 'f', '',
    'm', 'mo', 'mod', 'mod1', 'mod1/', 'mod1/file', 'mod1/fil', 'mod', '', 'f', 'fl', 'fla', 'flat', 'flat/', 'flat/f4', 'flat/f49',
    'flat/f4', 'flat/', 'flat', '', 'x', 'xy', 'x', '', 'new', 'ne', 'n', ''];
  const update = [];
  const paint = [];
  for (const value of typed) {
    const [u, p] = await timed(
      `const i = document.querySelector('[aria-label="Filter files"]'); i.value = ${JSON.stringify(value)}; i.dispatchEvent(new Event('input', { bubbles: true }));`,
      `document.querySelector('[data-panel="files"] [data-filter]').dataset.filter === ${JSON.stringify(value)}`,
    );
    update.push(u);
    paint.push(p);
    await page.waitForTimeout(40);
  }
  await page.getByLabel('Filter files').fill('mod1/fil');
  await page.screenshot({ path: join(benchDir, 'explorer-bench-filtered.png') });
  await page.getByLabel('Filter files').fill('');
  results[`filter keystroke → list updated, p50 / p95 of ${typed.length}`] = `${ms(quantile(update, 0.5))} / ${ms(quantile(update, 0.95))}`;
  results['filter keystroke → next frame, p50 / p95'] = `${ms(quantile(paint, 0.5))} / ${ms(quantile(paint, 0.95))}`;

  const flat = `document.querySelector('[data-panel="files"] [data-path="flat"]')`;
  const open = [];
  const opened = [];
  for (let run = 0; run < 5; run++) {
    const [u, p] = await timed(`${flat}.click();`, `${flat}.ariaExpanded === 'true'`);
    open.push(u);
    opened.push(p);
    await page.waitForTimeout(200);
    await timed(`${flat}.click();`, `${flat}.ariaExpanded === 'false'`);
    await page.waitForTimeout(200);
  }
  results['open the folder of 5,000 files → updated / next frame, median of 5'] = `${ms(quantile(open, 0.5))} / ${ms(quantile(opened, 0.5))}`;
  for (const [k, v] of Object.entries(results)) console.log(`${k}: ${typeof v === 'number' ? ms(v) : v}`);
  console.log(`load average after: ${load()}`);
  console.log('targets: panel ≤ 200 ms after the listing, keystroke ≤ 16 ms p95, folder of 5,000 ≤ 50 ms');
  await page.screenshot({ path: join(benchDir, 'explorer-bench.png') });
} finally {
  await browser.close();
  child.kill('SIGTERM');
}
