import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fake, settle } from '../../../../test/fake-bridge';

vi.mock('../../platform/bridge', async () => (await import('../../../../test/fake-bridge')).bridge);

import { resetSlicesForTests } from '../../state/slices.svelte';
import { setActive } from '../../state/repos';
import { win } from '../../state/window.svelte';
import { runSearch, setSearchOption } from './actions';
import { search } from './state.svelte';
import type { GrepResult } from '../../platform/types';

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
