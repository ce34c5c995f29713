import { describe, expect, it } from 'vitest';
import type { DiffFile } from '../../platform/types';
import { compareLayout, FILE_END_H, FILE_HEAD_H, LINE_H, patchLines } from './compare';
import { visibleRange } from './layout';

const file = (path: string, patch: string): DiffFile => ({ path, additions: 1, deletions: 1, patch }) as DiffFile;
const PATCH = 'diff --git a/x b/x\nnew file mode 100644\n--- /dev/null\n+++ b/x\n@@ -0,0 +1,2 @@\n+a\tb\n--- removed\n\n';

describe('comparison rows', () => {
  it('hides the header lines git prints, dims the rest, and reads hunks by their first character', () => {
    expect(patchLines(PATCH).map((l) => `${l.kind}:${l.text}`)).toEqual([
      'meta:new file mode 100644',
      'hunk:@@ -0,0 +1,2 @@',
      'add:+a\tb',
      'del:--- removed',
      'ctx: ',
    ]);
  });

  it('lays every file out as a header, its lines and a closing row at fixed heights', () => {
    const l = compareLayout([file('x', PATCH), file('y', '')]);
    expect(l.items.map((r) => r.kind)).toEqual(['head', 'line', 'line', 'line', 'line', 'line', 'end', 'head', 'line', 'end']);
    expect(l.tops.slice(0, 3)).toEqual([0, FILE_HEAD_H, FILE_HEAD_H + LINE_H]);
    expect(l.tops.at(-1)).toBe(2 * (FILE_HEAD_H + FILE_END_H) + 6 * LINE_H);
    expect(l.columns).toBe('new file mode 100644'.length);
  });

  it('draws a bounded window of a large comparison', () => {
    const big = '@@ -1,20000 +1,20000 @@\n' + Array.from({ length: 20000 }, (_, i) => `+line ${i}`).join('\n');
    const l = compareLayout([file('big', big)]);
    const [first, end] = visibleRange(l, 150_000, 800, 20);
    expect(end - first).toBeLessThan(100);
    expect(l.items[first].kind).toBe('line');
  });
});
