// The body of an async function run in the page (Chromium through playwright, the real WebKit
// window through shell_bench): once the first refresh has applied and the window has settled, opens
// the quick-open palette and types a series of queries through the editor; then closes it, opens it
// again and types them once more. Per keystroke, the time from the edit to the list showing its
// answer and to the frame after it, and the gaps between frames while typing. Returns the figures
// in milliseconds, per opening.
const settle = (ms) => new Promise((r) => setTimeout(r, ms));
const until = async (test) => {
  for (let waited = 0; !test(); waited += 50) {
    if (waited > 300_000) throw new Error('the page never got ready');
    await settle(50);
  }
};
const typed = [];
for (const word of ['file123', 'pkg3/mod1', 'flat/f49', 'ft', 'xq', 'mdfl']) {
  for (let n = 1; n <= word.length; n++) typed.push(word.slice(0, n));
  for (let n = word.length - 1; n >= 0; n--) typed.push(word.slice(0, n));
}

const key = (target, init) => target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, ...init }));

async function typeInPalette() {
  const opened = performance.now();
  key(window, { key: 'p', code: 'KeyP', ctrlKey: true });
  await until(() => document.querySelector('[data-quick-open] [contenteditable]'));
  // The list shows a query's answer once the count names that query.
  const count = document.querySelector('[data-quick-open-count]');
  const answered = (value) =>
    new Promise((resolve) => {
      if (count.dataset.query === value) return resolve(performance.now());
      const watch = new MutationObserver(() => {
        if (count.dataset.query !== value) return;
        watch.disconnect();
        resolve(performance.now());
      });
      watch.observe(count, { attributes: true });
    });
  const listed = (await answered('')) - opened;
  // A person starts typing a moment after the list appears.
  await settle(250);
  // Frame gaps while typing: a keystroke that holds the page's thread shows as a long gap.
  const gaps = [];
  let typing = true;
  let last = performance.now();
  const tick = (now) => {
    gaps.push(now - last);
    last = now;
    if (typing) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const update = [];
  const frame = [];
  let shown = '';
  for (const value of typed) {
    const t0 = performance.now();
    // Through the editor, as a key press edits the field.
    if (value.length > shown.length) document.execCommand('insertText', false, value.at(-1));
    else document.execCommand('delete');
    shown = value;
    update.push((await answered(value)) - t0);
    await new Promise((r) => requestAnimationFrame(r));
    frame.push(performance.now() - t0);
    await settle(40);
  }
  typing = false;
  const result = { listed, update, frame, gaps: gaps.slice(1), count: count.textContent ?? '' };
  key(document.querySelector('[data-quick-open] [contenteditable]'), { key: 'Escape' });
  await until(() => !document.querySelector('[data-quick-open]'));
  return result;
}

await until(() => performance.getEntriesByName('vellumora:refresh-applied').length > 0);
// The window's own work after launch (the explorer's filter text, the collector) takes a few
// seconds on this repository and would be counted against the palette.
await settle(5000);
const first = await typeInPalette();
await settle(500);
return { first, again: await typeInPalette() };
