import { describe, expect, it } from 'vitest';
import { movedPath, nextActiveTab, restoreQuestion, restoreSubject, statusTag, targetFolder } from './rules';
import type { FileEntry, StatusResult, TreeFile } from '../../platform/types';

const entries = (...specs: string[]): FileEntry[] =>
  specs.map((s) => ({ status: s.slice(0, 1), path: s.slice(2), orig_path: null }));
const status = (lists: Partial<Record<'staged' | 'unstaged' | 'untracked' | 'conflicts', FileEntry[]>>): StatusResult => ({
  branch: 'main', upstream: null, oid: 'abc', ahead: 0, behind: 0, detached: false,
  staged: [], unstaged: [], untracked: [], conflicts: [], ...lists,
});
const file = (path: string, st = 'clean', ignored = false): TreeFile => ({ path, status: st, ignored, is_dir: false });

describe('closing a tab', () => {
  it.each([
    [['a', 'b', 'c'], 0, 'b'],
    [['a', 'b', 'c'], 1, 'c'],
    [['a', 'b', 'c'], 2, 'b'],
    [['a'], 0, null],
  ])('in %j at %i activates %s', (paths, index, next) => {
    expect(nextActiveTab(paths, index)).toBe(next);
  });
});

describe('renaming', () => {
  it.each([
    ['src', 'src', 'lib', 'lib'],
    ['src/a/b.ts', 'src', 'lib', 'lib/a/b.ts'],
    ['srcx/b.ts', 'src', 'lib', null],
    ['other', 'src', 'lib', null],
  ])('%s after %s → %s is %s', (path, from, to, moved) => {
    expect(movedPath(path, from, to)).toBe(moved);
  });
  it('puts new entries into a folder itself or beside a file', () => {
    expect([targetFolder('a/b', true), targetFolder('a/b.ts', false), targetFolder('top.ts', false)]).toEqual(['a/b', 'a', '']);
  });
});

describe('restoring from the last commit', () => {
  const tree = [
    file('app/main.ts', 'M'),
    file('app/new.ts', '?'),
    file('fresh/a.ts', 'A'),
    file('fresh/b.ts', 'M'), // added, then edited again: the listing shows the stronger "M"
    file('fresh/notes.txt', '?'),
    file('fresh/.env', 'clean', true),
    file('moved.ts', 'R'),
    file('edited.ts', 'M'),
  ];
  const st = status({
    staged: entries('A fresh/a.ts', 'A fresh/b.ts', 'R moved.ts'),
    unstaged: entries('M fresh/b.ts', 'M app/main.ts', 'M edited.ts'),
    untracked: entries('? app/new.ts', '? fresh/notes.txt'),
  });

  it.each([
    ['app', true, true],
    ['fresh', true, false],
    ['fresh/b.ts', false, false],
    ['moved.ts', false, false],
    ['edited.ts', false, true],
    ['app/new.ts', false, false],
  ])('%s (folder %s) counts as committed: %s', (path, folder, committed) => {
    expect(restoreSubject(path, folder, tree, st).committed).toBe(committed);
  });

  it('asks to discard the changes of a committed file', () => {
    const q = restoreQuestion('edited.ts', false, restoreSubject('edited.ts', false, tree, st), true);
    expect(q).toBe('Discard all changes to edited.ts?\n\nUnsaved edits in the editor will be discarded too.\n\nThis cannot be undone.');
  });

  it('asks to delete a folder that only holds files never committed, naming its ignored files', () => {
    const q = restoreQuestion('fresh', true, restoreSubject('fresh', true, tree, st), false);
    expect(q.split('\n\n')).toEqual([
      'everything in fresh has never been committed, so there is no version to go back to.',
      'Delete it?',
      'Ignored files in it are deleted too: fresh/.env.',
      'This cannot be undone.',
    ]);
  });

  it('says discard for a committed folder without naming its untracked files', () => {
    expect(restoreQuestion('app', true, restoreSubject('app', true, tree, st), false)).toBe(
      'Discard all changes to everything in app?\n\nThis cannot be undone.',
    );
  });
});

describe('row tags', () => {
  it.each([
    [file('x', 'M'), 'M', 'Modified'],
    [file('x', 'T'), 'T', 'Type changed'],
    [file('x', 'U'), 'U', 'Conflicted'],
    [file('x', '?'), '?', 'Untracked'],
    [file('x', 'clean', true), 'ignored', 'Ignored by .gitignore'],
  ])('%o is tagged %s (%s)', (entry, label, tooltip) => {
    expect(statusTag(entry)).toMatchObject({ label, tooltip });
  });
  it('leaves a clean file untagged', () => {
    expect(statusTag(file('x'))).toBeNull();
  });
});
