import { beforeEach, describe, expect, it, vi } from 'vitest';
import { answerRefresh, fake, settle } from '../../../../test/fake-bridge';

vi.mock('../../platform/bridge', async () => (await import('../../../../test/fake-bridge')).bridge);

import { nav, snapshot } from '../../state/repo.svelte';
import { activity, dismissToast } from '../../state/runners.svelte';
import { resetSlicesForTests } from '../../state/slices.svelte';
import { win } from '../../state/window.svelte';
import type { Commit } from '../../platform/types';
import { ask, compareWithCurrent, dropCommit, showFileHistory } from './actions';
import { allCommits, followFirstPage, loadMore } from './pages';
import { commitSearch, log } from './state.svelte';
import { chooseResult } from './search';

const commit = (n: number): Commit => ({
  hash: `h${n}`, short: `h${n}`, parents: [`h${n + 1}`], author_name: 'A', author_email: 'a@x', author_time: 0,
  subject: `s${n}`, body: '', refs: [],
});
const range = (from: number, count: number) => Array.from({ length: count }, (_, i) => commit(from + i));
/** A log of `total` commits answered a page at a time. */
const serveLog = (total: number) =>
  fake.handlers.set('get_log', (a) => {
    const skip = (a.skip as number | undefined) ?? 0;
    return range(skip, Math.max(0, Math.min(a.limit as number, total - skip)));
  });
const logCalls = () => fake.calls.filter((c) => c.cmd === 'get_log').map((c) => [c.args.limit, c.args.skip]);

beforeEach(() => {
  fake.reset();
  answerRefresh();
  resetSlicesForTests();
  dismissToast();
  win.repos = [{ id: 'r', path: '/w/r', display_name: 'r' }];
  win.activeRepoId = 'r';
});

describe('older pages', () => {
  it('reads the next page after the loaded ones until the log ends', async () => {
    serveLog(2500);
    snapshot.commits = range(0, 1000);
    await loadMore();
    await loadMore();
    await loadMore();
    expect(logCalls()).toEqual([[1000, 1000], [1000, 2000]]);
    expect(allCommits().map((c) => c.hash).slice(998, 1002)).toEqual(['h998', 'h999', 'h1000', 'h1001']);
    expect(allCommits()).toHaveLength(2500);
    expect(log.complete).toBe(true);
  });

  it('reads nothing more when the first page holds the whole log', async () => {
    snapshot.commits = range(0, 10);
    await loadMore();
    expect(logCalls()).toEqual([]);
  });

  it('keeps older pages across a refresh that leaves the seam, re-reads them when it moved', async () => {
    serveLog(5000);
    snapshot.commits = range(0, 1000);
    await loadMore();
    await loadMore();
    snapshot.commits = range(0, 1000); // a refresh with the same log
    await followFirstPage();
    expect(logCalls()).toHaveLength(2);
    snapshot.commits = [commit(-1), ...range(0, 999)]; // a new commit on top moves the seam
    await followFirstPage();
    expect(logCalls().at(-1)).toEqual([2000, 1000]);
    expect(allCommits()).toHaveLength(3000);
    expect(new Set(allCommits().map((c) => c.hash)).size).toBe(3000); // h999 is not shown twice
  });

  it('choosing a search result reads pages until the commit is loaded, then selects it', async () => {
    serveLog(5000);
    fake.handlers.set('commit_files', () => []);
    snapshot.commits = range(0, 1000);
    commitSearch.results = [commit(3456)];
    await chooseResult(0);
    expect(logCalls()).toEqual([[1000, 1000], [1000, 2000], [1000, 3000]]);
    expect(nav.selectedCommit?.hash).toBe('h3456');
    expect(nav.panel).toBe('commit');
    expect(log.reveal).toBe('h3456');
    expect(commitSearch.results).toBeNull();
  });
});

describe('commit actions', () => {
  it('drops after asking, with the force-push warning only for a pushed commit', async () => {
    const asked: string[] = [];
    vi.spyOn(ask, 'confirm').mockImplementation(async (q) => (asked.push(q), true));
    fake.handlers.set('drop_commit', () => null);
    snapshot.unpushed = ['aaaaaaa1'];
    await dropCommit('aaaaaaa1', 'Local');
    await dropCommit('bbbbbbb2', 'Shared');
    expect(asked[0]).not.toContain('force-push');
    expect(asked[1]).toContain('already pushed');
    expect(fake.calls.filter((c) => c.cmd === 'drop_commit')).toHaveLength(2);
    expect(activity.toast?.text).toBe('Dropped bbbbbbb');
  });

  it('a declined question changes nothing', async () => {
    vi.spyOn(ask, 'confirm').mockResolvedValue(false);
    await dropCommit('aaaaaaa1', 'x');
    expect(fake.calls.filter((c) => c.cmd === 'drop_commit')).toHaveLength(0);
  });

  it('comparing the current branch with itself only says so', async () => {
    snapshot.status = { branch: 'main' } as never;
    await compareWithCurrent('main');
    expect(activity.toast?.text).toBe("That's the current branch.");
    expect(nav.centerView).toBe('graph');
    expect(fake.calls.some((c) => c.cmd === 'compare_refs')).toBe(false);
  });
});

describe('file history', () => {
  it('shows only the file asked for last while an earlier one is still loading', async () => {
    let releaseFirst!: (v: Commit[]) => void;
    fake.handlers.set('file_log', (a) =>
      a.path === 'a.txt' ? new Promise<Commit[]>((r) => (releaseFirst = r)) : [commit(7)],
    );
    const first = showFileHistory('a.txt');
    await showFileHistory('dir/b.txt');
    releaseFirst([commit(1)]);
    await first;
    await settle();
    expect(log.fileHistory).toEqual({ path: 'dir/b.txt', commits: [commit(7)], loading: false });
    expect(nav.panel).toBe('history');
  });

  it('a file without history says so by name', async () => {
    fake.handlers.set('file_log', () => []);
    await showFileHistory('src/new.ts');
    expect(activity.toast?.text).toBe('new.ts has no commit history yet');
  });
});
