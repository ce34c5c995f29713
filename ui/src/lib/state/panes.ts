export const NAV_DEFAULT = 244;
export const NAV_MIN = 170;
export const NAV_MAX = 520;
export const RIGHT_DEFAULT = 360;
export const RIGHT_MIN = 260;
export const RIGHT_MAX = 680;
export const CENTER_MIN = 380;

/** Not-a-number gives the lower bound; otherwise bounded and rounded to a whole pixel. */
export function clampPane(value: unknown, lo: number, hi: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return lo;
  return Math.round(Math.min(hi, Math.max(lo, value)));
}

export interface PaneLayout {
  windowWidth: number;
  navWidth: number;
  navVisible: boolean;
  rightWidth: number;
  rightVisible: boolean;
}

/** Widest the pane may be now: the window less the other visible pane and the centre's minimum.
 *  The pane's own minimum wins over the centre's guarantee. */
export function paneCeiling(pane: 'nav' | 'right', l: PaneLayout): number {
  const other = pane === 'nav' ? (l.rightVisible ? l.rightWidth : 0) : l.navVisible ? l.navWidth : 0;
  const [min, max] = pane === 'nav' ? [NAV_MIN, NAV_MAX] : [RIGHT_MIN, RIGHT_MAX];
  return Math.max(min, Math.min(max, l.windowWidth - other - CENTER_MIN));
}

export function windowWidth(): number {
  return typeof window === 'undefined' ? 1280 : window.innerWidth;
}
