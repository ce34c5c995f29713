// The body of an async function run in the page (Chromium through playwright, the real WebKit
// window through shell_bench): once the first refresh has applied, opens the quick-open palette and
// types a series of queries through the editor; per keystroke, the time from the edit to the list
// updated (the interface's flush) and to the frame after it. Returns the figures in milliseconds.
const settle = (ms) => new Promise((r) => setTimeout(r, ms));
const until = async (test) => {
  for (let waited = 0; !test(); waited += 50) {
    if (waited > 300_000) throw new Error('the page never got ready');
    await settle(50);
  }
};
await until(() => performance.getEntriesByName('vellumora:refresh-applied').length > 0);
await settle(1000);
window.dispatchEvent(new KeyboardEvent('keydown', { key: 'p', code: 'KeyP', ctrlKey: true, bubbles: true }));
await until(() => document.querySelector('[data-quick-open] [contenteditable]'));
const typed = [];
for (const word of ['file123', 'pkg3/mod1', 'flat/f49', 'ft', 'xq', 'mdfl']) {
  for (let n = 1; n <= word.length; n++) typed.push(word.slice(0, n));
  for (let n = word.length - 1; n >= 0; n--) typed.push(word.slice(0, n));
}
const update = [];
const frame = [];
let shown = '';
for (const value of typed) {
  const t0 = performance.now();
  // Through the editor, as a key press edits the field.
  if (value.length > shown.length) document.execCommand('insertText', false, value.at(-1));
  else document.execCommand('delete');
  shown = value;
  await settle(0);
  update.push(performance.now() - t0);
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  frame.push(performance.now() - t0);
  await settle(40);
}
return { update, frame, count: document.querySelector('[data-quick-open-count]')?.textContent ?? '' };
