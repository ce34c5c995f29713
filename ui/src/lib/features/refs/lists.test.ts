import { describe, expect, it } from 'vitest';
import type { BranchInfo, Stash } from '../../platform/types';
import { dotColor, localBranches, pickerMatches, remoteBranches, sectionView, stashMoved } from './lists';

const br = (name: string, committed: number, is_remote = false): BranchInfo => ({
  name,
  oid: 'abc1234',
  upstream: null,
  track: null,
  is_remote,
  committed,
});

describe('branch order', () => {
  const all = [br('a', 10), br('main', 5), br('b', 30), br('origin/a', 20, true), br('origin/b', 40, true)];

  it('puts the current branch first, the others newest first', () => {
    expect(localBranches(all, 'main').map((b) => b.name)).toEqual(['main', 'b', 'a']);
    expect(localBranches(all, null).map((b) => b.name)).toEqual(['b', 'a', 'main']);
  });

  it('lists remote branches newest first', () => {
    expect(remoteBranches(all).map((b) => b.name)).toEqual(['origin/b', 'origin/a']);
  });

  it('colours dots by position, cycling', () => {
    expect([0, 5, 6].map(dotColor)).toEqual(['#a78bfa', '#34d399', '#a78bfa']);
  });
});

describe('sections', () => {
  const names = Array.from({ length: 13 }, (_, i) => `fix-${i}`).concat(['main']);
  const id = (s: string) => s;

  it.each([
    ['13 of 14 capped: 12 rows and a button', names.slice(0, 13), '', false, true, { rows: 12, matches: 13, showAll: true, open: true }],
    ['exactly 12: no button', names.slice(0, 12), '', false, true, { rows: 12, matches: 12, showAll: false, open: true }],
    ['collapsed stays closed', names, '', true, true, { rows: 12, matches: 14, showAll: true, open: false }],
    ['a filter opens and shows every match', names, ' FIX ', true, true, { rows: 13, matches: 13, showAll: false, open: true }],
    ['stashes are never capped', names, '', false, false, { rows: 14, matches: 14, showAll: false, open: true }],
    ['no match', names, 'zzz', true, true, { rows: 0, matches: 0, showAll: false, open: true }],
  ])('%s', (_n, entries, filter, collapsed, capped, want) => {
    const v = sectionView(entries, id, filter, collapsed, capped);
    expect({ rows: v.rows.length, matches: v.matches.length, showAll: v.showAll, open: v.open }).toEqual(want);
  });

  it('matches stashes by message', () => {
    const stashes: Stash[] = [
      { id: 'stash@{0}', hash: 'h0', message: 'On main: wip' },
      { id: 'stash@{1}', hash: 'h1', message: 'On main: Fix login' },
    ];
    expect(sectionView(stashes, (s) => s.message, 'fix', true, false).rows.map((s) => s.id)).toEqual(['stash@{1}']);
  });
});

describe('pickers', () => {
  const many = Array.from({ length: 1000 }, (_, i) => `branch-${i}`);

  it.each([
    ['all when empty, capped at 300', '', 300, 700],
    ['any case', 'BRANCH-99', 11, 0],
    ['none', 'nope', 0, 0],
  ])('%s', (_n, search, shown, more) => {
    const v = pickerMatches(many, search);
    expect([v.names.length, v.more]).toEqual([shown, more]);
  });
});

describe('stash identity', () => {
  const s0: Stash = { id: 'stash@{0}', hash: 'aaa', message: 'On main: one' };
  const s1: Stash = { id: 'stash@{1}', hash: 'bbb', message: 'On main: two' };

  it('accepts a stash still at its position', () => {
    expect(stashMoved(s1, [s0, s1])).toBeNull();
  });

  it.each([
    ['after the one above was dropped', [{ ...s1, id: 'stash@{0}' }]],
    ['after a new stash was pushed', [{ ...s0, hash: 'new' }, { ...s0, id: 'stash@{1}' }, { ...s1, id: 'stash@{2}' }]],
    ['after it was dropped', [s0]],
  ])('refuses %s', (_n, current) => {
    expect(stashMoved(s1, current)).toBe(
      'The stash list has changed: “On main: two” is no longer stash@{1}. Nothing was done — check the list and try again.',
    );
  });
});
