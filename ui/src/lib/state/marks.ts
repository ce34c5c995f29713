// Moments of the window's life, read by the launch benchmark through the Performance API. The
// launch's own moments are marked only until its first refresh is applied, so marks never pile up.
let launching = true;

export function mark(name: string): void {
  globalThis.performance?.mark?.(`vellumora:${name}`);
}

export function launchMark(name: string): void {
  if (launching) mark(name);
}

/** Marks `name` once the browser has painted what was just applied (a frame, then a task after it). */
export function launchPaintMark(name: string): void {
  if (!launching || typeof requestAnimationFrame === 'undefined') return;
  requestAnimationFrame(() => setTimeout(() => mark(name), 0));
}

export function launchDone(): void {
  launching = false;
}
