import { describe, expect, it } from 'vitest';
import { rankPaths } from './fuzzy';
import { markedPath, moveHighlight, paletteKey, QuickOpenRanker, resultCount } from './quickopen';

const listing = (...paths: string[]) => paths.map((path) => ({ path, is_dir: path.endsWith('/') }));

describe('QuickOpenRanker', () => {
  const entries = listing('src/', 'src/api.ts', 'src/deep/nest/api.ts', 'lib/capital.ts', 'README.md', 'docs/apis.md');

  it('ranks as a fresh search does for every query typed in turn, including deletions', () => {
    const ranker = QuickOpenRanker.of(entries);
    for (const q of ['', 'a', 'ap', 'api', 'apis', 'api', 'a p i', 'sapi', 'x', 'r']) {
      expect(ranker.rank(q), q).toEqual(rankPaths(q, entries));
    }
    expect(ranker.rank('ap')).toBe(ranker.rank('ap'));
    expect(QuickOpenRanker.of(entries)).toBe(QuickOpenRanker.of(entries));
  });

  it('agrees with a fresh search on letters that change length or form when lower-cased', () => {
    const odd = listing('docs/ΟΔΟΣ.md', 'İzmir/Iİi.txt', 'plain.txt');
    const ranker = QuickOpenRanker.of(odd);
    for (const q of ['ΟΔΟΣ', 'οδος', 'ς', 'i', 'İ', 'ii', '\u0000', 'a\u0000', 'txt']) {
      expect(ranker.rank(q), q).toEqual(rankPaths(q, odd));
    }
  });

  it('agrees with a fresh search over a listing larger than the limit, with ties and case', () => {
    const many = listing(
      ...Array.from({ length: 400 }, (_, i) => `pkg${i % 7}/Mod_${i % 13}/file-${i}.${i % 3 ? 'ts' : 'md'}`),
    );
    const ranker = QuickOpenRanker.of(many);
    for (const q of ['f', 'fi', 'fil', 'file', 'file1', 'file', 'pm', 'pmf', 'p m f 1', 'mod', 'md', 'mdx', 'm', 'ts']) {
      expect(ranker.rank(q), q).toEqual(rankPaths(q, many));
    }
  });

  it('ranks src/api.ts first for "api" and counts files only', () => {
    const ranker = QuickOpenRanker.of(entries);
    const order = ranker.rank('api').map((m) => m.path);
    expect(order[0]).toBe('src/api.ts');
    expect(order.indexOf('src/deep/nest/api.ts')).toBeLessThan(order.indexOf('lib/capital.ts'));
    expect(ranker.fileCount).toBe(5);
  });
});

describe('markedPath', () => {
  it.each([
    ['src/api.ts', [4, 5, 6], 'src/<b>api</b>.ts'],
    ['api', [0, 1, 2], '<b>api</b>'],
    ['a<b>&"\'.ts', [1, 5], 'a<b>&lt;</b>b&gt;&amp;<b>&quot;</b>&#39;.ts'],
    ['<img src=x onerror=alert(1)>', [], '&lt;img src=x onerror=alert(1)&gt;'],
    ['', [], ''],
  ])('%s', (path, positions, html) => {
    expect(markedPath(path, positions)).toBe(html);
  });
});

describe('palette rules', () => {
  it.each([
    [{ key: 'ArrowUp' }, 'up'],
    [{ key: 'ArrowDown' }, 'down'],
    [{ key: 'p', ctrlKey: true }, 'up'],
    [{ key: 'n', ctrlKey: true }, 'down'],
    [{ key: 'Enter' }, 'open'],
    [{ key: 'Escape' }, 'close'],
    [{ key: 'p' }, null],
    [{ key: 'p', ctrlKey: true, shiftKey: true }, null],
    [{ key: 'ArrowDown', altKey: true }, null],
  ])('%j moves %s', (keys, move) => {
    expect(paletteKey({ ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...keys })).toBe(move);
  });

  it('keeps the highlight within the list', () => {
    expect(moveHighlight(0, 'up', 3)).toBe(0);
    expect(moveHighlight(2, 'down', 3)).toBe(2);
    expect(moveHighlight(1, 'down', 3)).toBe(2);
    expect(moveHighlight(5, 'up', 0)).toBe(0);
  });

  it('marks a full list with "+"', () => {
    expect(resultCount(12, 300)).toBe('12 of 300');
    expect(resultCount(60, 300)).toBe('60+ of 300');
  });
});
