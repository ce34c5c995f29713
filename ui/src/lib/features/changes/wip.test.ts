import { beforeEach, describe, expect, it, vi } from 'vitest';
import { answerRefresh, fake, settle } from '../../../../test/fake-bridge';

vi.mock('../../platform/bridge', async () => (await import('../../../../test/fake-bridge')).bridge);

import { dismissToast, activity } from '../../state/runners.svelte';
import type { FileEntry, StatusResult } from '../../platform/types';
import {
  applyHunk,
  ask,
  commit,
  mayAmend,
  stage,
  stageFolder,
  switchBranch,
  switchConflictForce,
  switchConflictStash,
} from './wip';
import { changes } from './state.svelte';
import { snapshot } from '../../state/repo.svelte';
import { win } from '../../state/window.svelte';
import { resetSlicesForTests } from '../../state/slices.svelte';
import { registerExtensions, resetExtensionsForTests } from '../../state/extensions';
import { changesExtensions } from './extensions';

const e = (path: string, status = 'M'): FileEntry => ({ path, status, orig_path: null });
const writes = () => fake.calls.filter((c) => !/^(get_status|list_|ahead_behind|get_log|unpushed_commits|operation_state)/.test(c.cmd));

function withStatus(over: Partial<StatusResult>) {
  const s: StatusResult = {
    branch: 'main', upstream: null, oid: 'head1', ahead: 0, behind: 0, detached: false,
    staged: [], unstaged: [], untracked: [], conflicts: [], ...over,
  };
  snapshot.status = s;
  fake.handlers.set('get_status', () => structuredClone(s));
}

beforeEach(() => {
  fake.reset();
  answerRefresh();
  resetSlicesForTests();
  resetExtensionsForTests();
  registerExtensions(changesExtensions);
  dismissToast();
  win.repos = [{ id: 'r', path: '/w/r', display_name: 'r' }];
  win.activeRepoId = 'r';
  for (const cmd of ['stage_path', 'unstage_path', 'discard_path', 'switch_branch', 'stash_push', 'stash_pop']) {
    fake.handlers.set(cmd, () => null);
  }
});

describe('after staging', () => {
  it.each([
    ['a file', () => stage('a.ts')],
    ['picked lines', () => applyHunk('patch', true, false)],
  ])('staging %s re-reads only the status and the file tree', async (_, act) => {
    fake.handlers.set('apply_patch', () => null);
    withStatus({ unstaged: [e('a.ts')] });
    fake.calls = [];
    await act();
    expect(fake.calls.map((c) => c.cmd).filter((c) => !/^(stage_path|apply_patch)$/.test(c)).sort()).toEqual(['get_status', 'list_tree_if_changed']);
  });
});

describe('commit', () => {
  it('reports the commit made before its refresh has finished', async () => {
    fake.handlers.set('commit', () => ({ summary: '[main abc] Fix' }));
    let releaseTree = () => {};
    fake.handlers.set('list_tree_if_changed', () => new Promise((r) => (releaseTree = () => r({ hash: 'h', files: [] }))));
    const committed = vi.fn();
    const done = commit('Fix', false, committed);
    await settle();
    expect(committed).toHaveBeenCalledOnce(); // the message box empties while the tree still loads
    releaseTree();
    expect(await done).toBe(true);
  });

  it('does not report a commit git refused', async () => {
    fake.handlers.set('commit', () => Promise.reject({ kind: 'git', message: 'nothing to commit' }));
    const committed = vi.fn();
    expect(await commit('Fix', false, committed)).toBe(false);
    expect(committed).not.toHaveBeenCalled();
  });
});

describe('folder staging', () => {
  it('stages the group entries beneath the folder one by one and never a conflicted file', async () => {
    withStatus({ unstaged: [e('src/a.ts'), e('other/b.ts')], untracked: [e('src/new.ts', '?')], conflicts: [e('src/c.ts', 'U')] });
    await stageFolder('changes', 'src');
    expect(writes()).toEqual([
      { cmd: 'stage_path', args: { repoPath: '/w/r', path: 'src/a.ts', force: false } },
      { cmd: 'stage_path', args: { repoPath: '/w/r', path: 'src/new.ts', force: false } },
    ]);
  });

  it('unstages only staged entries beneath the folder', async () => {
    withStatus({ staged: [e('src/a.ts'), e('srcx/b.ts')] });
    await stageFolder('staged', 'src');
    expect(writes()).toEqual([{ cmd: 'unstage_path', args: { repoPath: '/w/r', path: 'src/a.ts' } }]);
  });
});

describe('amend', () => {
  it.each([
    ['pushed to its upstream', true, [], true],
    ['published without an upstream', false, [], true],
    ['not yet pushed', false, ['head1'], false],
  ])('asks when HEAD is %s', async (_name, pushed, unpushed, asks) => {
    withStatus({});
    snapshot.branches = [{ name: 'origin/main', oid: 'x', upstream: null, track: null, is_remote: true, committed: 0 }];
    snapshot.unpushed = unpushed as string[];
    fake.handlers.set('head_is_pushed', () => pushed);
    const confirm = vi.spyOn(ask, 'confirm').mockResolvedValue(false);
    expect(await mayAmend()).toBe(!asks);
    expect(confirm).toHaveBeenCalledTimes(asks ? 1 : 0);
  });
});

const BLOCKED = 'error: Your local changes to the following files would be overwritten by checkout:\n\ta.txt\n\tb.txt\nPlease commit your changes or stash them before you switch branches.\nAborting';

describe('blocked switch', () => {
  it('opens the dialog with the listed files', async () => {
    fake.handlers.set('switch_branch', () => Promise.reject({ kind: 'git', message: BLOCKED }));
    await switchBranch('feature');
    expect(changes.switchConflict).toEqual({ branch: 'feature', files: ['a.txt', 'b.txt'], untracked: false });
    expect(activity.busy).toBe(false);
  });

  it('discard-and-switch discards exactly the listed files, then switches normally', async () => {
    withStatus({ unstaged: [e('a.txt'), e('keep.txt')], untracked: [e('b.txt', '?')] });
    changes.switchConflict = { branch: 'feature', files: ['a.txt', 'b.txt'] };
    await switchConflictForce();
    expect(writes()).toEqual([
      { cmd: 'discard_path', args: { repoPath: '/w/r', path: 'a.txt', untracked: false } },
      { cmd: 'discard_path', args: { repoPath: '/w/r', path: 'b.txt', untracked: true } },
      { cmd: 'switch_branch', args: { repoPath: '/w/r', name: 'feature' } },
    ]);
    expect(fake.calls.some((c) => c.cmd === 'switch_force')).toBe(false);
  });

  function stashes(...lists: { id: string; hash: string; message: string }[][]) {
    let n = 0;
    fake.handlers.set('list_stashes', () => lists[Math.min(n++, lists.length - 1)]);
  }
  const made = { id: 'stash@{0}', hash: 'new', message: 'On main: vellumora: auto-stash before switching to feature' };
  const old = { id: 'stash@{0}', hash: 'old', message: 'older' };

  it('stash-and-switch pops only the entry it created', async () => {
    stashes([old], [made, { ...old, id: 'stash@{1}' }]);
    changes.switchConflict = { branch: 'feature', files: ['a.txt'] };
    await switchConflictStash();
    expect(writes().map((c) => c.cmd)).toEqual(['stash_push', 'switch_branch', 'stash_pop']);
    expect(activity.toast?.text).toBe('Switched to feature — changes reapplied');
  });

  it('stash-and-switch with nothing stashed pops nothing', async () => {
    stashes([old], [old]);
    changes.switchConflict = { branch: 'feature', files: ['a.txt'] };
    await switchConflictStash();
    expect(writes().map((c) => c.cmd)).toEqual(['stash_push', 'switch_branch']);
    expect(activity.toast?.text).toBe('Switched to feature');
  });

  it('puts the changes back when the switch still fails', async () => {
    stashes([], [made]);
    fake.handlers.set('switch_branch', () => Promise.reject({ kind: 'git', message: 'still blocked' }));
    changes.switchConflict = { branch: 'feature', files: ['a.txt'] };
    await switchConflictStash();
    expect(writes().map((c) => [c.cmd, c.args.id])).toEqual([['stash_push', undefined], ['switch_branch', undefined], ['stash_pop', 'stash@{0}']]);
    expect(activity.toast).toMatchObject({ kind: 'error', text: 'still blocked' });
  });

  it('takes back a pop that conflicts, keeps the entry and says so', async () => {
    stashes([], [made]);
    fake.handlers.set('restore_path', () => ({ outcome: 'restored' }));
    fake.handlers.set('stash_pop', () => {
      withStatus({ conflicts: [e('a.txt', 'U')], staged: [e('b.txt'), e('new.txt', 'A')], untracked: [e('mine.txt', '?')] });
      return Promise.reject({ kind: 'conflict', message: 'CONFLICT' });
    });
    changes.switchConflict = { branch: 'feature', files: ['a.txt'] };
    await switchConflictStash();
    expect(writes().map((c) => [c.cmd, c.args.path ?? c.args.id])).toEqual([
      ['stash_push', undefined], ['switch_branch', undefined], ['stash_pop', 'stash@{0}'],
      ['restore_path', 'a.txt'], ['restore_path', 'b.txt'], ['restore_path', 'new.txt'],
    ]);
    expect(writes().some((c) => c.cmd === 'stash_drop')).toBe(false);
    expect(activity.toast).toMatchObject({
      kind: 'info',
      text: "Switched to feature. Your changes stayed in the stash (couldn't reapply cleanly). It is stash@{0}.",
    });
  });

  it('reports a pop it cannot take back as an error naming the stash and the files', async () => {
    stashes([], [made]);
    fake.handlers.set('restore_path', () => Promise.reject({ kind: 'git', message: 'locked' }));
    fake.handlers.set('stash_pop', () => {
      withStatus({ conflicts: [e('a.txt', 'U')] });
      return Promise.reject({ kind: 'conflict', message: 'CONFLICT' });
    });
    changes.switchConflict = { branch: 'feature', files: ['a.txt'] };
    await switchConflictStash();
    expect(activity.toast?.kind).toBe('error');
    expect(activity.toast?.text).toContain('stash@{0}');
    expect(activity.toast?.text).toContain('a.txt');
  });
});
