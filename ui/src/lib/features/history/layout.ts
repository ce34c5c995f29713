// The vertical layout of the graph view's virtual list: which item sits at which height, and which
// items a scroll position shows. Graph mode has rows only; list mode adds a header per author day.
import type { Commit } from '../../platform/types';
import { dayKey } from './dates';
import { ROW_H } from './geometry';

export const DAY_H = 30;

export type Item = { kind: 'wip' } | { kind: 'day'; time: number } | { kind: 'commit'; index: number };

export interface ListLayout<T = Item> {
  items: T[];
  /** The top of each item; one more entry for the end of the list. */
  tops: number[];
}

export function listLayout(commits: readonly Commit[], withDays: boolean, withWip: boolean): ListLayout {
  const items: Item[] = [];
  const tops: number[] = [];
  let y = 0;
  const push = (item: Item, h: number) => {
    items.push(item);
    tops.push(y);
    y += h;
  };
  if (withWip) push({ kind: 'wip' }, ROW_H);
  let day = '';
  commits.forEach((c, index) => {
    if (withDays) {
      const key = dayKey(c.author_time);
      if (key !== day) push({ kind: 'day', time: c.author_time }, DAY_H);
      day = key;
    }
    push({ kind: 'commit', index }, ROW_H);
  });
  tops.push(y);
  return { items, tops };
}

/** The last index whose top is at or above y (0 when none is). */
function itemAt(tops: readonly number[], y: number): number {
  let lo = 0;
  let hi = tops.length - 2;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (tops[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return Math.max(0, lo);
}

/** The items from first to end (exclusive) that cover the view, with some overscan either side. */
export function visibleRange(l: ListLayout<unknown>, scrollTop: number, viewH: number, overscan = 6): [number, number] {
  if (l.items.length === 0) return [0, 0];
  const first = Math.max(0, itemAt(l.tops, scrollTop) - overscan);
  const end = Math.min(l.items.length, itemAt(l.tops, scrollTop + viewH) + 1 + overscan);
  return [first, end];
}

/**
 * How many row slots a view of height viewH needs: more than the items visibleRange gives for it with
 * `overscan`, whatever the scroll position, so that item index modulo the count keys rows uniquely.
 */
export const slotCount = (viewH: number, overscan: number) => Math.ceil(viewH / DAY_H) + 2 * overscan + 4;

/** The index of an item's commit row, to scroll it into view. */
export function itemOfCommit(l: ListLayout, index: number): number {
  return l.items.findIndex((it) => it.kind === 'commit' && it.index === index);
}
