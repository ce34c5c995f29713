import { describe, expect, it } from 'vitest';
import { compareMatches, fuzzyMatch, LIMIT, normalizeQuery, rankPaths } from './fuzzy';

const files = (...paths: string[]) => paths.map((path) => ({ path, is_dir: false }));

describe('fuzzyMatch', () => {
  it.each([
    // query, path, score: each hit's points, less 0.05 per character of the path
    ['ab', 'ab', 10 + 13 - 0.1], // first character, then a run, both in the file name
    ['abcd', 'abcd', 10 + 13 + 15 + 17 - 0.2], // a growing run scores 10, 12, 14 (+3 in the name)
    ['b', 'aBc', 4 + 3 - 0.15], // upper-case letter as written
    ['c', 'abc', 1 + 3 - 0.15], // plain character
    ['s', 'src/x', 7 - 0.25], // first character, outside the file name
    ['ac', 'abc', 10 + 4 - 0.15], // a gap resets the run
    ['aa', 'a/xa', 7 + 4 - 0.2], // each character is looked up after the previous hit
    ['b', 'a-b', 10 - 0.15],
    ['b', 'a_b', 10 - 0.15],
    ['b', 'a.b', 10 - 0.15],
    ['b', 'a b', 10 - 0.15],
    ['api', 'src/api.ts', 38 - 0.5],
    ['api', 'lib/capital.ts', 32 - 0.7],
  ])('%j in %j scores %d', (query, path, score) => {
    expect(fuzzyMatch(query, path)?.score).toBeCloseTo(score, 10);
  });

  it('gives no match unless the query is a subsequence', () => {
    expect(fuzzyMatch('ba', 'ab')).toBeNull();
    expect(fuzzyMatch('x', 'abc')).toBeNull();
  });

  it('reports the matched positions for highlighting', () => {
    expect(fuzzyMatch('api', 'src/api.ts')?.positions).toEqual([4, 5, 6]);
    expect(fuzzyMatch('ii', 'İi/i')?.positions).toEqual([1, 3]);
  });

  it('scores every path 0 for an empty query', () => {
    expect(fuzzyMatch('', 'some/long/path.ts')).toEqual({ path: 'some/long/path.ts', score: 0, positions: [] });
  });
});

describe('normalizeQuery', () => {
  it('trims, lower-cases and strips white space', () => {
    expect(normalizeQuery('  A p\tI ')).toBe('api');
  });
});

describe('rankPaths', () => {
  it('ranks a short file-name match over a deep one over a scattered one', () => {
    const ranked = rankPaths('api', files('lib/capital.ts', 'src/deep/nest/api.ts', 'src/api.ts', 'docs/readme.md'));
    expect(ranked.map((m) => m.path)).toEqual(['src/api.ts', 'src/deep/nest/api.ts', 'lib/capital.ts']);
  });

  it('breaks ties by the locale’s order and skips folders', () => {
    const entries = [...files('b/x', 'B/x', 'a/x'), { path: 'c/x', is_dir: true }];
    expect(rankPaths(' X ', entries).map((m) => m.path)).toEqual(['a/x', 'b/x', 'B/x']);
  });

  it('keeps the best 60 in order', () => {
    const paths = Array.from({ length: 300 }, (_, n) => `dir${n % 7}/${'x'.repeat(n % 13)}file${n}.ts`);
    const all = paths.map((p) => fuzzyMatch('file', p)!).sort(compareMatches);
    const ranked = rankPaths('file', files(...paths));
    expect(ranked).toHaveLength(LIMIT);
    expect(ranked).toEqual(all.slice(0, LIMIT));
  });

  it('follows a listing changed in place', () => {
    const entries = files('src/api.ts', 'lib/x.ts');
    expect(rankPaths('api', entries).map((m) => m.path)).toEqual(['src/api.ts']);
    entries[1] = { path: 'lib/API.md', is_dir: false };
    expect(rankPaths('api', entries).map((m) => [m.path, m.positions])).toEqual([
      ['lib/API.md', [4, 5, 6]],
      ['src/api.ts', [4, 5, 6]],
    ]);
  });

  it('lists files in the locale’s order for an empty query', () => {
    const ranked = rankPaths('  ', files('b', 'A', 'a'));
    expect(ranked.map((m) => m.path)).toEqual(['a', 'A', 'b']);
  });

  it.each([
    ['ΟΔΟΣ', 'docs/ΟΔΟΣ.txt'],
    ['οδος', 'docs/ΟΔΟΣ.txt'],
    ['ΟΔΟΣ', 'docs/οδοσ.txt'],
  ])('matches a final sigma however it is typed: %s in %s', (query, path) => {
    expect(rankPaths(query, files(path)).map((m) => m.positions)).toEqual([[5, 6, 7, 8]]);
  });
});
