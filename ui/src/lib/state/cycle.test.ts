import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { answerRefresh, fake, settle } from '../../../test/fake-bridge';

vi.mock('../platform/bridge', async () => (await import('../../../test/fake-bridge')).bridge);

import { resetSlicesForTests } from './slices.svelte';
import { focusTick, loadCommitFiles, maybeAutoFetch, quietFetch, refresh, refreshWorkingTree } from './refresh';
import { BLANK_ERROR, dismissToast, notify, resolvePrompt, run, runNet, uiPrompt, activity } from './runners.svelte';
import { api } from '../platform/api';
import { setActive } from './repos';
import type { Repo } from '../platform/types';
import { nav, snapshot } from './repo.svelte';
import { settings } from './settings.svelte';
import { win } from './window.svelte';

const repo = (id: string): Repo => ({ id, path: `/work/${id}`, display_name: id });

/** A command whose answer the test releases by hand. */
function held<T>() {
  let release!: (v: T) => void;
  let fail!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((release = res), (fail = rej)));
  return { promise, release, fail };
}

beforeEach(() => {
  fake.reset();
  answerRefresh();
  resetSlicesForTests();
  win.repos = [repo('a'), repo('b')];
  win.activeRepoId = 'a';
  win.ready = true;
});

afterEach(() => {
  vi.useRealTimers();
  dismissToast();
});

describe('refresh', () => {
  it('stores all nine reads; a failing unpushed list and operation state do not fail it', async () => {
    fake.handlers.set('unpushed_commits', () => Promise.reject({ kind: 'no_upstream', message: 'x' }));
    fake.handlers.set('operation_state', () => Promise.reject('boom'));
    snapshot.unpushed = ['old'];
    await refresh();
    expect(snapshot.status?.branch).toBe('main');
    expect(snapshot.unpushed).toEqual([]);
    expect(snapshot.opState).toBeNull();
    expect(fake.calls.find((c) => c.cmd === 'get_log')?.args).toEqual({ repoPath: '/work/a', limit: 1000, allBranches: false });
  });

  it('a partly failed refresh changes nothing and shows the failure', async () => {
    await refresh();
    const before = JSON.parse(JSON.stringify(snapshot.status));
    fake.handlers.set('list_tags', () => Promise.reject({ kind: 'git', message: 'tags broke' }));
    fake.handlers.set('get_status', () => ({ ...before, branch: 'other' }));
    await refresh();
    expect(snapshot.status).toEqual(before);
    expect(activity.toast?.text).toBe('tags broke');
  });

  it("drops a refresh that finishes after the window switched repositories", async () => {
    const slow = held<unknown>();
    fake.handlers.set('get_status', (args) =>
      args.repoPath === '/work/a' ? slow.promise : { ...statusOf('b') },
    );
    const first = refresh();
    await setActive('b');
    slow.release(statusOf('a'));
    await first;
    expect(snapshot.status?.branch).toBe('b');
  });

  it('drops an older refresh that finishes after a newer one was applied', async () => {
    const slow = held<unknown>();
    let n = 0;
    fake.handlers.set('get_status', () => (++n === 1 ? slow.promise : statusOf('newer')));
    const older = refresh();
    await refresh();
    slow.release(statusOf('older'));
    await older;
    expect(snapshot.status?.branch).toBe('newer');
  });

  it('an older whole refresh that ends after a newer working-tree read keeps that status but stores its other reads', async () => {
    const slow = held<unknown>();
    let n = 0;
    fake.handlers.set('get_status', () => (++n === 1 ? slow.promise : statusOf('newer')));
    fake.handlers.set('list_tags', () => [{ name: 'v1' }]);
    const older = refresh();
    await refreshWorkingTree();
    slow.release(statusOf('older'));
    await older;
    expect([snapshot.status?.branch, snapshot.tags.length]).toEqual(['newer', 1]);
  });

  it('falls back to the working tree when the selected commit left the log, and drops a vanished file', async () => {
    Object.assign(nav, {
      panel: 'commit',
      selectedCommit: { hash: 'gone' },
      selected: { kind: 'work', path: 'a.txt', section: 'staged' },
      centerView: 'file',
    });
    await refresh();
    expect([nav.panel, nav.selectedCommit, nav.selected, nav.centerView]).toEqual(['wip', null, null, 'graph']);
  });
});

describe('the tree apart from the snapshot', () => {
  const file = (path: string) => ({ path, status: 'clean', ignored: false, is_dir: false });

  it('applies the snapshot without waiting for the tree, and keeps an unchanged tree without its files', async () => {
    const slow = held<unknown>();
    fake.handlers.set('list_tree_if_changed', () => slow.promise);
    const first = refresh();
    await settle();
    expect([snapshot.status?.branch, snapshot.treeHash]).toEqual(['main', null]);
    slow.release({ hash: 'h1', files: [file('a.txt')] });
    await first;
    expect([snapshot.tree, snapshot.treeHash]).toEqual([[file('a.txt')], 'h1']);

    fake.handlers.set('list_tree_if_changed', (args) => ({ hash: 'h1', files: args.knownHash === 'h1' ? null : [] }));
    await refresh();
    expect(fake.calls.filter((c) => c.cmd === 'list_tree_if_changed').at(-1)?.args).toEqual({ repoPath: '/work/a', knownHash: 'h1' });
    expect([snapshot.tree, snapshot.treeHash]).toEqual([[file('a.txt')], 'h1']);
  });

  it("shows a failed tree's message and leaves the snapshot applied", async () => {
    fake.handlers.set('list_tree_if_changed', () => Promise.reject({ kind: 'git', message: 'tree broke' }));
    await refresh();
    expect(snapshot.status?.branch).toBe('main');
    expect(activity.toast?.text).toBe('tree broke');
  });
});

describe('commit files', () => {
  it("drops a repository's commit files that arrive after the switch, and reads none on failure", async () => {
    const slow = held<unknown>();
    fake.handlers.set('commit_files', () => slow.promise);
    const load = loadCommitFiles('abc');
    await setActive('b');
    slow.release([{ path: 'a.txt', status: 'M', orig_path: null }]);
    await load;
    expect(nav.commitFiles).toEqual([]);
    fake.handlers.set('commit_files', () => Promise.reject({ kind: 'git', message: 'bad revision' }));
    nav.commitFiles = [{ path: 'old', status: 'M', orig_path: null }];
    await loadCommitFiles('zzz');
    expect(nav.commitFiles).toEqual([]);
    expect(activity.toast).toBeNull();
  });
});

function statusOf(branch: string) {
  return { branch, upstream: null, oid: 'x', ahead: 0, behind: 0, detached: false, staged: [], unstaged: [], untracked: [], conflicts: [] };
}

describe('toast', () => {
  it.each([
    ['error', '  \n', BLANK_ERROR],
    ['info', '', 'Done'],
    ['error', 'git said no', 'git said no'],
  ] as const)('a %s toast of %j shows %j', (kind, text, shown) => {
    notify(kind, text);
    expect(activity.toast?.text).toBe(shown);
  });

  it('a new toast replaces the old one and gets its own full lifetime', () => {
    vi.useFakeTimers();
    notify('error', 'first');
    vi.advanceTimersByTime(7000);
    notify('info', 'second');
    vi.advanceTimersByTime(4400);
    expect(activity.toast?.text).toBe('second');
    vi.advanceTimersByTime(200);
    expect(activity.toast).toBeNull();
  });

  it('run reports a plain-text rejection as its text and clears busy', async () => {
    const result = await run(() => Promise.reject('Command x not found'));
    expect(result).toBeNull();
    expect(activity.busy).toBe(false);
    expect(activity.toast).toMatchObject({ kind: 'error', text: 'Command x not found' });
  });
});

describe('prompt', () => {
  it('opening a second prompt answers the first with none', async () => {
    const first = uiPrompt({ title: 'One' });
    const second = uiPrompt({ title: 'Two', value: 'x' });
    expect(await first).toBeNull();
    expect(activity.prompt).toMatchObject({ title: 'Two', value: 'x', confirmLabel: 'OK', allowEmpty: false });
    resolvePrompt('  typed ');
    expect(await second).toBe('  typed ');
    expect(activity.prompt).toBeNull();
  });
});

describe('background activity', () => {
  it('focus and visibility events 100 ms apart cause one refresh', async () => {
    focusTick(10_000);
    focusTick(10_100);
    await settle();
    expect(fake.calls.filter((c) => c.cmd === 'get_status')).toHaveLength(1);
    focusTick(11_000);
    await settle();
    expect(fake.calls.filter((c) => c.cmd === 'get_status')).toHaveLength(2);
  });

  it('fetches only when the interval has passed since the last successful background fetch', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(100 * 60_000);
    settings.autofetch_interval = 30;
    let fail = true;
    fake.handlers.set('fetch', () => (fail ? Promise.reject('offline') : ''));
    const fetches = () => fake.calls.filter((c) => c.cmd === 'fetch').length;

    await maybeAutoFetch(); // fails: nothing shown, retried next tick
    expect(activity.toast).toBeNull();
    fail = false;
    await maybeAutoFetch();
    expect(fetches()).toBe(2);
    vi.setSystemTime(100 * 60_000 + 29 * 60_000);
    await maybeAutoFetch();
    expect(fetches()).toBe(2);
    vi.setSystemTime(100 * 60_000 + 30 * 60_000);
    await maybeAutoFetch();
    expect(fetches()).toBe(3);
  });

  it('a foreground network action cancels the background fetch of its own repository only', async () => {
    const background = held<string>();
    fake.handlers.set('fetch', () => background.promise);
    fake.handlers.set('push', () => '');
    fake.handlers.set('cancel_operation', () => null);
    const fetching = quietFetch();
    await settle();
    const fetchId = fake.calls.find((c) => c.cmd === 'fetch')?.args.operationId;
    expect(fetchId).toEqual(expect.any(String));
    const cancelled = () => fake.calls.filter((c) => c.cmd === 'cancel_operation').map((c) => c.args.operationId);
    const push = (path: string) => runNet('push', (id) => api.push(path, false, undefined, undefined, id), null, path);

    await push('/work/b');
    expect(cancelled()).toEqual([]);
    await push('/work/a');
    expect(cancelled()).toEqual([fetchId]);
    background.fail({ kind: 'cancelled', message: 'Cancelled' });
    expect(await fetching).toBe(false);
    expect(activity.toast).toBeNull();
  });
});
