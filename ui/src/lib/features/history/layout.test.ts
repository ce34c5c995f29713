import { describe, expect, it } from 'vitest';
import type { Commit } from '../../platform/types';
import { listLayout, slotCount, visibleRange } from './layout';

describe('graph row slots', () => {
  // Every commit on a day of its own: list mode at its densest, a day header before each row.
  const commits = Array.from({ length: 400 }, (_, i) => ({ author_time: 1_600_000_000 - i * 86_400 }) as Commit);
  it.each([
    [false, 0],
    [true, 120],
    [true, 600],
    [false, 1333],
  ])('outnumber the items of any window (days %s, view %i px)', (withDays, viewH) => {
    const l = listLayout(commits, withDays, true);
    for (let top = 0; top < l.tops.at(-1)!; top += 17) {
      const [first, end] = visibleRange(l, top, viewH, 6);
      expect(end - first).toBeLessThanOrEqual(slotCount(viewH, 6));
    }
  });
});
