import { describe, expect, it } from 'vitest';
import { bodyText, groupHits, groupKey, resultSummary, searchRows } from './results';

const hit = (path: string, line: number) => ({ path, line, text: `line ${line}` });

describe('search results', () => {
  const hits = [hit('a.ts', 1), hit('a.ts', 4), hit('b/c.ts', 2), hit('a.ts', 9)];
  const groups = groupHits(hits);

  it('groups consecutive hits of one path in the core order', () => {
    expect(groups.map((g) => [g.path, g.hits.length])).toEqual([['a.ts', 2], ['b/c.ts', 1], ['a.ts', 1]]);
  });

  it('leaves out the hits of a collapsed group and ends with the truncation line', () => {
    const result = { hits, files: 2, truncated: true };
    const rows = searchRows(result, groups, new Set([groupKey(groups[0], 0)]));
    expect(rows.map((r) => r.kind)).toEqual(['group', 'group', 'hit', 'group', 'hit', 'truncated']);
    expect(rows[5]).toEqual({ kind: 'truncated', text: 'Showing the first 4 matches — narrow the search to see the rest.' });
  });

  it('counts hits and files', () => {
    expect(resultSummary({ hits, files: 2, truncated: false })).toBe('4 in 2 files');
    expect(resultSummary({ hits: [hits[0]], files: 1, truncated: false })).toBe('1 in 1 file');
  });

  const none = { hits: [], files: 0, truncated: false };
  it.each([
    ['', null, false, null, 'Search every tracked and untracked file in this repository.'],
    ['x', null, true, null, 'Searching…'],
    ['x', none, false, null, 'No matches for “x”.'],
    ['x', none, true, 'fatal: bad pattern', 'fatal: bad pattern'],
    ['x', { hits, files: 2, truncated: false }, true, null, null],
  ])('query %j shows %j', (query, result, loading, error, text) => {
    expect(bodyText(query, result, loading, error)).toBe(text);
  });
});
