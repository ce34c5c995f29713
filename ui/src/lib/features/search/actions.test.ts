import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fake, settle } from '../../../../test/fake-bridge';

vi.mock('../../platform/bridge', async () => (await import('../../../../test/fake-bridge')).bridge);

import { resetSlicesForTests } from '../../state/slices.svelte';
import { setActive } from '../../state/repos';
import { win } from '../../state/window.svelte';
import { applyHitBatch, runSearch, setSearchOption } from './actions';
import { search } from './state.svelte';
import type { GrepHit, GrepResult } from '../../platform/types';

const result = (path: string): GrepResult => ({ hits: [{ path, line: 1, text: 'x' }], files: 1, truncated: false });

/** grep_repo answers the test releases by hand, in the order it asks for them. */
function holdSearches() {
  const pending: { query: string; release: (r: GrepResult) => void; fail: (e: unknown) => void }[] = [];
  fake.handlers.set('grep_repo', (args) =>
    new Promise((release, fail) => pending.push({ query: String(args.query), release, fail })),
  );
  return pending;
}

beforeEach(() => {
  fake.reset();
  resetSlicesForTests();
  win.repos = [{ id: 'a', path: '/work/a', display_name: 'a' }, { id: 'b', path: '/work/b', display_name: 'b' }];
  win.activeRepoId = 'a';
});

describe('runSearch', () => {
  it('applies only the newest run, whichever answers last', async () => {
    const pending = holdSearches();
    const older = runSearch('one');
    const newer = runSearch('two');
    pending[1].release(result('new.ts'));
    await newer;
    pending[0].release(result('old.ts'));
    await older;
    expect(search.result?.hits[0].path).toBe('new.ts');
    expect(search.loading).toBe(false);
  });

  it('drops an older failure and keeps loading until the newest run ends', async () => {
    const pending = holdSearches();
    void runSearch('one');
    const newer = runSearch('two');
    pending[0].fail({ kind: 'parse', message: 'old failure' });
    await settle();
    expect([search.error, search.loading]).toEqual([null, true]);
    pending[1].fail({ kind: 'parse', message: 'fatal: bad pattern' });
    await newer;
    expect([search.error, search.result, search.loading]).toEqual(['fatal: bad pattern', null, false]);
  });

  it('drops an answer for a repository no longer shown', async () => {
    const pending = holdSearches();
    const run = runSearch('needle');
    await setActive('b');
    pending[0].release(result('a.ts'));
    await run;
    expect(search.result).toBeNull();
  });

  it('clears the result for a blank query without running, and sends every option with the window key', async () => {
    search.result = result('x.ts');
    await runSearch('   ');
    expect([search.result, fake.calls.filter((c) => c.cmd === 'grep_repo').length]).toEqual([null, 0]);
    fake.handlers.set('grep_repo', () => result('a.ts'));
    await runSearch('needle');
    await setSearchOption('wholeWord', true);
    const calls = fake.calls.filter((c) => c.cmd === 'grep_repo').map((c) => c.args);
    expect(calls[1]).toMatchObject({ repoPath: '/work/a', query: 'needle', caseSensitive: false, regex: false, wholeWord: true });
    expect(typeof calls[0].searchId).toBe('string');
    expect(calls[1].searchId).toBe(calls[0].searchId);
  });
});

describe('hits while the search runs', () => {
  const hit = (path: string, line: number): GrepHit => ({ path, line, text: 'x' });
  /** A batch maker for the n-th grep_repo call: its window id and run, as the core sends them. */
  const batchesOf = (n: number) => {
    const { searchId, searchRun } = fake.calls.filter((c) => c.cmd === 'grep_repo')[n].args;
    return (offset: number, hits: GrepHit[], files = 1) =>
      ({ search_id: String(searchId), run: Number(searchRun), offset, hits, files });
  };

  it('shows the batches in order, then the answer replaces them', async () => {
    const pending = holdSearches();
    search.result = result('old.ts');
    const running = runSearch('needle');
    const batch = batchesOf(0);
    expect(search.partial).toBeNull();
    applyHitBatch(batch(0, [hit('a.ts', 1)]));
    applyHitBatch(batch(2, [hit('a.ts', 9)])); // one missed: dropped
    applyHitBatch(batch(1, [hit('a.ts', 2), hit('b.ts', 1)], 2));
    expect(search.partial).toEqual({ hits: [hit('a.ts', 1), hit('a.ts', 2), hit('b.ts', 1)], files: 2, truncated: false });
    expect(search.loading).toBe(true);
    const shown = search.shownRun;

    pending[0].release(result('a.ts'));
    await running;
    applyHitBatch(batch(3, [hit('c.ts', 1)])); // after the answer: dropped
    expect([search.partial, search.result, search.loading, search.shownRun]).toEqual([null, result('a.ts'), false, shown]);
  });

  it("drops a superseded run's batches, another window's, and any after a repository switch", async () => {
    const pending = holdSearches();
    void runSearch('one');
    const older = batchesOf(0);
    void runSearch('two');
    const newer = batchesOf(1);
    applyHitBatch(older(0, [hit('old.ts', 1)]));
    applyHitBatch({ ...newer(0, [hit('other.ts', 1)]), search_id: 'search-of-another-window' });
    expect(search.partial).toBeNull();
    applyHitBatch(newer(0, [hit('new.ts', 1)]));
    expect(search.partial?.hits).toEqual([hit('new.ts', 1)]);

    await setActive('b');
    applyHitBatch(newer(1, [hit('new.ts', 2)]));
    expect(search.partial).toBeNull();
    pending.forEach((p) => p.release(result('late.ts')));
    await settle();
    expect(search.result).toBeNull();
  });
});
