import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { answerRefresh, fake } from '../../../../test/fake-bridge';

vi.mock('../../platform/bridge', async () => (await import('../../../../test/fake-bridge')).bridge);

import { nav, snapshot } from '../../state/repo.svelte';
import { activity, dismissToast } from '../../state/runners.svelte';
import { resetSlicesForTests } from '../../state/slices.svelte';
import { push } from '../../state/sync';
import { win } from '../../state/window.svelte';
import { ask, deleteBranch, selectBranch, stashApply, stashDrop } from './actions';

const commands = () => fake.calls.map((c) => c.cmd).filter((c) => !READS.has(c));
const READS = new Set(['get_status', 'list_branches', 'ahead_behind', 'list_tree_if_changed', 'get_log', 'list_stashes', 'list_tags', 'unpushed_commits', 'operation_state']);

beforeEach(() => {
  fake.reset();
  answerRefresh();
  resetSlicesForTests();
  win.repos = [{ id: 'a', path: '/work/a', display_name: 'a' }];
  win.activeRepoId = 'a';
});

afterEach(() => {
  dismissToast();
  vi.restoreAllMocks();
});

describe('selection', () => {
  it('toggles: the same branch clears it, another replaces it', () => {
    selectBranch('a', false);
    expect(nav.selectedBranch).toEqual({ name: 'a', remote: false });
    selectBranch('origin/a', true);
    expect(nav.selectedBranch).toEqual({ name: 'origin/a', remote: true });
    selectBranch('origin/a', true);
    expect(nav.selectedBranch).toBeNull();
  });
});

describe('push', () => {
  it('runs no git when the branch is 0 ahead of its own upstream', async () => {
    snapshot.status = statusOf('main', 'origin/main');
    snapshot.ab = { ahead: 0, behind: 0, has_upstream: true };
    await push();
    expect(commands()).toEqual([]);
    expect(activity.toast?.text).toBe('Nothing to push — already up to date');
  });

  it('repoints a stray upstream and names it', async () => {
    snapshot.status = statusOf('feature', 'origin/main');
    snapshot.ab = { ahead: 0, behind: 0, has_upstream: true };
    fake.handlers.set('push', () => 'To ../r.git\n * [new branch]      feature -> feature');
    await push();
    expect(fake.calls.find((c) => c.cmd === 'push')?.args).toEqual({ repoPath: '/work/a', setUpstream: true, remote: 'origin', branch: 'feature', operationId: expect.stringMatching(/^op-/) });
    expect(activity.toast?.text).toBe('Pushed to feature and set it as upstream (this branch was tracking origin/main)');
  });
});

describe('stashes act on the stash the row shows', () => {
  const shown = { id: 'stash@{0}', hash: 'aaa', message: 'On main: mine' };

  it.each([
    ['apply', () => stashApply(shown, false), 'stash_apply', 'Applied stash'],
    ['pop', () => stashApply(shown, true), 'stash_pop', 'Popped stash'],
    ['drop', () => stashDrop(shown), 'stash_drop', 'Dropped stash'],
  ])('%s while it is still there', async (_n, act, cmd, toast) => {
    fake.handlers.set('list_stashes', () => [shown]);
    fake.handlers.set(cmd, () => null);
    await act();
    expect(fake.calls.find((c) => c.cmd === cmd)?.args).toEqual({ repoPath: '/work/a', id: 'stash@{0}' });
    expect(activity.toast?.text).toBe(toast);
  });

  it('refuses, runs nothing and refreshes when another stash took its place', async () => {
    fake.handlers.set('list_stashes', () => [{ id: 'stash@{0}', hash: 'new', message: 'On main: other' }, { ...shown, id: 'stash@{1}' }]);
    await stashDrop(shown);
    expect(commands()).toEqual([]);
    expect(activity.toast).toMatchObject({ kind: 'error', text: expect.stringContaining('is no longer stash@{0}') });
    expect(fake.calls.filter((c) => c.cmd === 'get_status')).toHaveLength(1);
  });
});

describe('deleting a branch', () => {
  const unmerged = { kind: 'git', message: "error: the branch 'topic' is not fully merged." };

  it.each([
    ['merged', [true], [null], ['delete_branch:false'], 'Deleted topic'],
    ['unmerged, force confirmed', [true, true], [unmerged, null], ['delete_branch:false', 'delete_branch:true'], 'Force-deleted topic'],
    ['unmerged, force declined', [true, false], [unmerged], ['delete_branch:false'], unmerged.message],
    ['declined at once', [false], [], [], undefined],
  ])('%s', async (_n, answers, results, calls, toast) => {
    const queue = [...answers];
    vi.spyOn(ask, 'confirm').mockImplementation(async () => queue.shift() ?? false);
    const replies = [...results];
    fake.handlers.set('delete_branch', () => {
      const r = replies.shift();
      return r ? Promise.reject(r) : null;
    });
    await deleteBranch('topic');
    expect(fake.calls.filter((c) => c.cmd === 'delete_branch').map((c) => `${c.cmd}:${c.args.force}`)).toEqual(calls);
    expect(activity.toast?.text).toBe(toast);
    expect(activity.busy).toBe(false);
  });
});

function statusOf(branch: string, upstream: string | null) {
  return { branch, upstream, oid: 'x', ahead: 0, behind: 0, detached: false, staged: [], unstaged: [], untracked: [], conflicts: [] };
}
