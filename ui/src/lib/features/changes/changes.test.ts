import { describe, expect, it } from 'vitest';
import {
  bannerDetail,
  bannerTitle,
  blockedByUntracked,
  blockedSwitchFiles,
  buildTree,
  changeRows,
  commitMessage,
  amendMessage,
  descriptionTooWide,
  headLooksPublished,
  statusGlyph,
  summaryLevel,
  type TreeNode,
} from './changes';
import type { FileEntry, OpState, StatusResult } from '../../platform/types';

const e = (path: string, status = 'M'): FileEntry => ({ path, status, orig_path: null });
const shape = (nodes: TreeNode[]): unknown =>
  nodes.map((n) => (n.folder ? { [`${n.name} (${n.count})`]: shape(n.children) } : n.name));

describe('folder tree', () => {
  it.each([
    [['a/b/c/x.txt', 'a/b/d.txt'], [{ 'a/b (2)': [{ 'c (1)': ['x.txt'] }, 'd.txt'] }]],
    [['a/b/c/x.txt'], [{ 'a/b/c (1)': ['x.txt'] }]],
    [['z.txt', 'src/b.ts', 'src/a.ts', 'lib/q/r.ts', 'lib/s.ts'], [{ 'lib (2)': [{ 'q (1)': ['r.ts'] }, 's.ts'] }, { 'src (2)': ['a.ts', 'b.ts'] }, 'z.txt']],
    [['top.md'], ['top.md']],
    // An untracked nested repository is one entry, not a folder holding a nameless file.
    [['lib/nested/', 'lib/a.ts'], [{ 'lib (2)': ['a.ts', 'nested'] }]],
  ])('%j', (paths, expected) => {
    expect(shape(buildTree(paths.map((p) => e(p))))).toEqual(expected);
  });

  it('keeps the full path of a merged folder for its key', () => {
    const [ab] = buildTree([e('a/b/c/x.txt'), e('a/b/d.txt')]);
    expect([ab.path, ab.children[0].path]).toEqual(['a/b', 'a/b/c']);
  });
});

const status = (over: Partial<StatusResult>): StatusResult => ({
  branch: 'main', upstream: null, oid: 'abc', ahead: 0, behind: 0, detached: false,
  staged: [], unstaged: [], untracked: [], conflicts: [], ...over,
});

describe('change rows', () => {
  it('groups conflicts, staged and changes, each row in its section; an open folder shows its files', () => {
    const s = status({ conflicts: [e('c.txt', 'U')], staged: [e('s/x.ts', 'A')], unstaged: [e('s/x.ts')], untracked: [e('n.txt', '?')] });
    const rows = changeRows(s, 'tree', new Set(['unstaged:s']));
    expect(rows.map((r) => (r.kind === 'group' ? `${r.label}:${r.count}` : r.kind === 'file' ? `${r.entry.path}@${r.section}` : r.kind === 'folder' ? `[${r.node.name}${r.open ? ' open' : ''}]` : r.text))).toEqual([
      'Conflicts:1', 'c.txt@unstaged',
      'Staged:1', '[s]',
      'Changes:2', '[s open]', 's/x.ts@unstaged', 'n.txt@untracked',
    ]);
  });

  it('shows the empty texts and no Conflicts group without conflicts', () => {
    const rows = changeRows(status({}), 'flat', new Set());
    expect(rows.map((r) => (r.kind === 'empty' ? r.text : r.kind))).toEqual(['group', 'Nothing staged', 'group', 'No changes']);
  });
});

describe('status glyphs', () => {
  it.each([['?', '+', 'untracked (new file)', '--green'], ['U', 'U', 'conflict', '--red'], ['X', 'X', 'X', null]])('%s', (s, glyph, tooltip, colour) => {
    expect(statusGlyph(s)).toEqual({ glyph, tooltip, colour });
  });
});

describe('commit box', () => {
  it('builds the message from the trimmed parts', () => {
    expect(commitMessage('  Fix it ', '\n body line \n')).toBe('Fix it\n\nbody line');
    expect(commitMessage('Fix it', '   ')).toBe('Fix it');
    expect(amendMessage('  ', 'a description alone')).toBe('');
  });

  it('colours the counter at 51 and beyond 72 characters', () => {
    expect([50, 51, 72, 73].map((n) => summaryLevel('x'.repeat(n)))).toEqual(['ok', 'warn', 'warn', 'over']);
    expect(descriptionTooWide(`ok\n${'y'.repeat(73)}`)).toBe(true);
  });

  it('treats HEAD as published on its upstream or when not among the unpushed commits', () => {
    expect(headLooksPublished(true, 'abc', ['abc'], true)).toBe(true);
    expect(headLooksPublished(false, 'abc123', ['abc123'], true)).toBe(false);
    expect(headLooksPublished(false, 'abc123', [], true)).toBe(true);
    expect(headLooksPublished(false, 'abc123', [], false)).toBe(false);
    expect(headLooksPublished(false, null, [], true)).toBe(false);
  });
});

describe('operation banner', () => {
  const op = (over: Partial<OpState>): OpState => ({ kind: 'merge', branch: null, step: null, total: null, can_skip: false, ...over });
  it.each([
    [op({}), 'Merge in progress'],
    [op({ kind: 'rebase', branch: 'main', step: 3, total: 7 }), 'Rebase of main in progress — commit 3 of 7'],
    [op({ kind: 'rebase', step: 1, total: 2 }), 'Rebase in progress — commit 1 of 2'],
    [op({ kind: 'cherry_pick' as OpState['kind'] }), 'Cherry-pick in progress'],
  ])('title %#', (o, title) => expect(bannerTitle(o)).toBe(title));

  it('details', () => {
    expect(bannerDetail(op({}), 1)).toBe('1 file still conflicted. Resolve it and stage the result, then continue.');
    expect(bannerDetail(op({}), 2)).toBe('2 files still conflicted. Resolve them and stage the result, then continue.');
    expect(bannerDetail(op({ kind: 'revert' }), 0)).toBe('Conflicts are resolved. Continue to finish the revert.');
  });
});

describe('blocked switch', () => {
  it('lists the indented paths of a blocked switch', () => {
    const msg =
      'error: Your local changes to the following files would be overwritten by checkout:\n\ta.txt\n\tdir/b.txt\nPlease commit your changes or stash them before you switch branches.\nAborting';
    expect(blockedSwitchFiles(msg)).toEqual(['a.txt', 'dir/b.txt']);
    expect(blockedByUntracked(msg)).toBe(false);
  });

  it('recognises untracked blockers and ignores other failures', () => {
    const msg = 'error: The following untracked working tree files would be overwritten by checkout:\n\tnew.txt\nPlease move or remove them before you switch branches.';
    expect(blockedSwitchFiles(msg)).toEqual(['new.txt']);
    expect(blockedByUntracked(msg)).toBe(true);
    expect(blockedSwitchFiles("fatal: invalid reference: nope")).toBeNull();
  });
});
