import { describe, expect, it } from 'vitest';
import { canPickLines, diffRows, headerRowOf, pickLine, planApply, wordLookup } from './diffrows';
import { parsePatch } from './patch';
import { formatSize, itemKey, tooLargeText, untrackedFile } from './viewer';
import type { Selected } from '../../platform/types';

const PATCH = [
  'diff --git a/f.txt b/f.txt',
  'index 1111111..2222222 100644',
  '--- a/f.txt',
  '+++ b/f.txt',
  '@@ -1,6 +1,6 @@ fn main',
  ' one',
  '-two',
  '+TWO',
  ' three',
  '-four',
  '+FOUR',
  ' five',
  '',
].join('\n');

const [file] = parsePatch(PATCH);
const hunk = file.hunks[0];

describe('line picking', () => {
  it('toggles on click and makes the line the anchor', () => {
    const p1 = pickLine(hunk, { selected: new Set(), anchor: null }, 1, false);
    expect([...p1.selected]).toEqual([1]);
    const p2 = pickLine(hunk, p1, 1, false);
    expect([...p2.selected]).toEqual([]);
  });

  it('shift-click adds only the changed lines between anchor and click', () => {
    const start = pickLine(hunk, { selected: new Set(), anchor: null }, 5, false);
    const range = pickLine(hunk, start, 0, true);
    expect([...range.selected].sort()).toEqual([1, 2, 4, 5]);
    expect(range.anchor).toBe(5);
  });

  it('offers picking only for staged and unstaged diffs', () => {
    expect(['staged', 'unstaged', 'untracked', null].map((s) => canPickLines(s as never))).toEqual([true, true, false, false]);
  });
});

describe('apply plans', () => {
  it('stages two picked lines cached and forward', () => {
    const plan = planApply(file, hunk, 'stage', new Set([1, 2]), 'f.txt');
    expect(plan).toMatchObject({ cached: true, reverse: false, question: null });
    expect((plan as { patch: string }).patch).toContain('-two\n+TWO\n three\n four');
  });

  it('asks before discarding, naming the lines or the hunk', () => {
    expect(planApply(file, hunk, 'discard', new Set([2]), 'f.txt')).toMatchObject({
      cached: false,
      reverse: true,
      question: 'Discard 1 line from f.txt?\n\nThis rewrites the file and cannot be undone.',
    });
    expect((planApply(file, hunk, 'discard', null, 'f.txt') as { question: string }).question).toMatch(/^Discard this hunk from f.txt\?/);
    expect(planApply(file, hunk, 'unstage', null, 'f.txt')).toMatchObject({ cached: true, reverse: true });
  });

  it('refuses an empty selection', () => {
    expect(planApply(file, hunk, 'stage', new Set(), 'f.txt')).toEqual({ error: 'Select at least one changed line first.' });
  });
});

describe('rows', () => {
  it('flattens hunks into header and line rows and finds the header above a row', () => {
    const rows = diffRows([file, file]);
    expect(rows.length).toBe(2 * (1 + hunk.lines.length));
    expect(headerRowOf(rows, 3)).toBe(0);
    expect(headerRowOf(rows, rows.length - 1)).toBe(1 + hunk.lines.length);
    expect([rows.at(0).kind, rows.at(1).kind, rows.at(rows.length - 1)]).toMatchObject(['hunk', 'line', { line: hunk.lines.at(-1) }]);
  });

  it('gives a binary file one row, with no hunk header above it', () => {
    const rows = diffRows([{ ...file, hunks: [], binary: true }, file]);
    expect([rows.length, rows.at(0).kind, rows.at(1).kind]).toEqual([2 + hunk.lines.length, 'binary', 'hunk']);
    expect([headerRowOf(rows, 0), headerRowOf(rows, 2)]).toEqual([-1, 1]);
  });
});

describe('viewer texts', () => {
  it('formats sizes', () => {
    expect([0, 1023, 1024, 1536, 1048575, 3 * 1048576].map(formatSize)).toEqual(['0 B', '1023 B', '1.0 KB', '1.5 KB', '1024.0 KB', '3.0 MB']);
    expect(tooLargeText(3 * 1048576)).toBe('This file is 3.0 MB — too large to open in the editor.');
  });

  it('shows an untracked file as one hunk of added lines numbered from 1', () => {
    const f = untrackedFile('n.txt', 'a\n\nb\n');
    expect(f.hunks[0].header).toBe('@@ untracked (new file) @@');
    expect(f.hunks[0].lines.map((l) => [l.kind, l.text, l.newNo])).toEqual([['add', 'a', 1], ['add', '', 2], ['add', 'b', 3]]);
  });
});

describe('which result may stay on screen while the next read runs', () => {
  const work = (path: string, section: 'staged' | 'unstaged' | null): Selected => ({ kind: 'work', path, section });
  const commit = (path: string, hash: string): Selected => ({ kind: 'commit', path, hash, status: 'M' });
  it.each([
    ['the same file re-read', '/r', work('a.txt', 'unstaged'), '/r', work('a.txt', 'unstaged'), true],
    ['another file', '/r', work('README.md', 'unstaged'), '/r', work('huge.log', 'unstaged'), false],
    ['the other section', '/r', work('a.txt', 'unstaged'), '/r', work('a.txt', 'staged'), false],
    ['another commit', '/r', commit('a.txt', 'aaa'), '/r', commit('a.txt', 'bbb'), false],
    ['another repository', '/r', work('a.txt', null), '/s', work('a.txt', null), false],
  ])('%s', (_, r1, s1, r2, s2, same) => {
    expect(itemKey(r1, s1) === itemKey(r2, s2)).toBe(same);
  });
});

describe('wordLookup', () => {
  it('marks the changed words of a removed line and the added line after it, past a missing line feed', () => {
    const [file] = parsePatch(['@@ -1,2 +1,2 @@', ' keep', '-let total = 1;', '\\ No newline at end of file', '+let total = 2;', ''].join('\n'));
    const words = wordLookup([file]);
    const [ctx, del, , add] = file.hunks[0].lines;
    expect([words(ctx), words(del), words(add)]).toEqual([[], [{ from: 12, to: 13 }], [{ from: 12, to: 13 }]]);
  });
});
