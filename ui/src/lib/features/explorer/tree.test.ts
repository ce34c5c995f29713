import { describe, expect, it } from 'vitest';
import { ExplorerIndex, type ExplorerOptions } from './tree';
import type { TreeFile } from '../../platform/types';

const file = (path: string, status = 'clean', ignored = false): TreeFile => ({ path, status, ignored, is_dir: false });
const ignoredDir = (path: string): TreeFile => ({ path, status: 'clean', ignored: true, is_dir: true });

/** The visible rows as indented names; folders end in "/" and carry their file count. */
function shown(index: ExplorerIndex, opts: Partial<ExplorerOptions> = {}): string[] {
  const { rows, fileCount } = index.rows({ filter: '', showIgnored: true, openDirs: new Set(), ...opts });
  return [...rows].map((i) => {
    const n = index.node(i);
    const tail = n.ignoredDir ? '/ (ignored)' : n.whole ? '/ (whole)' : n.folder ? `/ ${fileCount(i)}` : '';
    return `${'  '.repeat(n.depth)}${n.name}${tail}`;
  });
}

const repo = [
  file('README.md'),
  file('b.txt', 'M'),
  file('.env', 'clean', true),
  ignoredDir('node_modules'),
  file('src/main.ts'),
  file('src/Util.ts', '?'),
  file('src/lib/a.ts'),
  file('Zeta/x.md'),
  file('apple.txt'),
];

describe('explorer tree', () => {
  it('shows an untracked nested repository as one closed folder that is not ignored', () => {
    const nested: TreeFile = { path: 'vendor/lib', status: '?', ignored: false, is_dir: true };
    const index = new ExplorerIndex([file('a.ts'), nested]);
    expect(shown(index, { openDirs: new Set(['vendor', 'vendor/lib']), showIgnored: false })).toEqual(['vendor/ 0', '  lib/ (whole)', 'a.ts']);
  });

  it('puts folders first, then files, each by name ignoring case; closed folders hide their content', () => {
    expect(shown(new ExplorerIndex(repo))).toEqual([
      'node_modules/ (ignored)',
      'src/ 3',
      'Zeta/ 1',
      '.env',
      'apple.txt',
      'b.txt',
      'README.md',
    ]);
  });

  it('opens the folders that are listed as open, but never a wholly ignored one', () => {
    const openDirs = new Set(['src', 'src/lib', 'node_modules']);
    expect(shown(new ExplorerIndex(repo), { openDirs, showIgnored: false })).toEqual([
      'src/ 3',
      '  lib/ 1',
      '    a.ts',
      '  main.ts',
      '  Util.ts',
      'Zeta/ 1',
      'apple.txt',
      'b.txt',
      'README.md',
    ]);
  });

  it.each([
    ['ts', ['src/ 3', '  lib/ 1', '    a.ts', '  main.ts', '  Util.ts']],
    ['  SRC/L ', ['src/ 1', '  lib/ 1', '    a.ts']],
    ['node', ['node_modules/ (ignored)']],
    ['nothing-like-this', []],
  ])('filtering by %j keeps matching paths with every folder open', (filter, rows) => {
    expect(shown(new ExplorerIndex(repo), { filter })).toEqual(rows);
  });

  it('finds each path at its place when lower case changes the length of a name', () => {
    const index = new ExplorerIndex([file('İzmir/a.ts'), file('b.ts'), file('c.ts')]);
    expect(shown(index, { filter: 'c.' })).toEqual(['c.ts']);
    expect(shown(index, { filter: 'zmir/a' })).toEqual(['İzmir/ 1', '  a.ts']);
  });

  it('narrows a longer query from the last answer and widens again for a shorter one', () => {
    const index = new ExplorerIndex(repo);
    expect(shown(index, { filter: 'a' })).toHaveLength(8);
    expect(shown(index, { filter: 'ap' })).toEqual(['apple.txt']);
    expect(shown(index, { filter: 'm' })).toEqual(['node_modules/ (ignored)', 'src/ 1', '  main.ts', 'Zeta/ 1', '  x.md', 'README.md']);
  });

  it.each([
    ['typing and deleting', ['s', 'sr', 'src', 'src/', 'src/l', 'src/', 'sr', 's', '', 'a', 'ap', 'app', 'ap', 'a']],
    ['case and spaces', ['U', 'Ut', ' uTIL ', 'util.', 'UTIL.TS', 'util', 'ZETA/', 'zeta', 'Z']],
    ['a query inside a longer one kept earlier', ['ma', 'mai', 'main', 'in', 'i', 'ain', 'main.ts', 'n.t']],
    ['ignored files shown and hidden', ['e', '+e', 'en', '+en', '.env', '+.env', '+', '']],
    ['paths whose lower case is longer', ['i', 'İ', 'iz', 'zm', 'mir', 'zmir/a', 'zmir/', 'a.']],
  ])('answers %s as a new index would, with answers kept from earlier keystrokes', (_, queries) => {
    const listing = [...repo, file('İzmir/a.ts'), file('src/lib/deep/Util.md')];
    const pending = ['src/pending-util', 'docs'];
    const index = new ExplorerIndex(listing, pending);
    index.prepareSearch();
    for (const typed of queries) {
      // A leading "+" shows ignored files.
      const opts = { filter: typed.replace(/^\+/, ''), showIgnored: typed.startsWith('+') };
      expect(shown(index, opts), typed).toEqual(shown(new ExplorerIndex(listing, pending), opts));
    }
  });

  it('shows pending folders until a filter leaves them out, and counts only files', () => {
    const index = new ExplorerIndex([file('src/main.ts')], ['src/empty', 'docs/guides', 'src']);
    const openDirs = new Set(['src', 'docs']);
    expect(shown(index, { openDirs })).toEqual(['docs/ 0', '  guides/ 0', 'src/ 1', '  empty/ 0', '  main.ts']);
    expect(shown(index, { filter: 'guide' })).toEqual(['docs/ 0', '  guides/ 0']);
    expect(shown(index, { filter: 'main' })).toEqual(['src/ 1', '  main.ts']);
  });

  it('says nothing for an empty listing and survives odd paths', () => {
    expect(shown(new ExplorerIndex([]))).toEqual([]);
    const odd = new ExplorerIndex([file('a'), file('a/b'), file('/'), ignoredDir('build'), file('build/keep')]);
    expect(shown(odd, { openDirs: new Set(['a', 'build']) })).toEqual(['a/ 1', '  b', 'build/ 1', '  keep', 'a']);
  });

  it('keeps its structure for a listing of the same paths, taking the new statuses', () => {
    const first = new ExplorerIndex(repo);
    const again = ExplorerIndex.of(repo.map((f) => ({ ...f, status: 'M' })), [], first);
    expect(again).not.toBe(first);
    expect(again.paths).toBe(first.paths);
    expect(again.entries.filter((e) => e && !e.is_dir).every((e) => e!.status === 'M')).toBe(true);
    expect(ExplorerIndex.of([...repo, file('zz')], [], first).paths).not.toBe(first.paths);
    expect(ExplorerIndex.of(repo, ['new'], first).paths).not.toBe(first.paths);
  });
});
