import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { answerRefresh, fake, settle } from '../../../../test/fake-bridge';

vi.mock('../../platform/bridge', async () => (await import('../../../../test/fake-bridge')).bridge);

import type { GhInfo, PrDetail } from '../../platform/types';
import { refreshGhAccounts, resetBaseAccountForTests } from '../../state/accounts';
import { registerExtensions, resetExtensionsForTests } from '../../state/extensions';
import { nav } from '../../state/repo.svelte';
import { activity, dismissToast, runNet } from '../../state/runners.svelte';
import { openExternal } from '../../state/shell';
import { resetSlicesForTests } from '../../state/slices.svelte';
import { pull, pushBranch } from '../../state/sync';
import { win } from '../../state/window.svelte';
import { resetDialogsForTests } from '../../ui/dialogs.svelte';
import { applyAccountFix, ask, ensureGhAccount, mergePR, selectPR, setRepoAccount } from './actions';
import { pullsExtensions } from './extensions';
import { pulls } from './state.svelte';

const accounts = (active: string, ...others: string[]): GhInfo => ({
  installed: true,
  accounts: [{ user: active, active: true }, ...others.map((user) => ({ user, active: false }))],
});
const called = (cmd: string) => fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const github = { provider: 'github', host: 'github.com', owner: 'acme', pr_url: null };

beforeEach(async () => {
  fake.reset();
  answerRefresh();
  resetSlicesForTests();
  resetExtensionsForTests();
  resetBaseAccountForTests();
  registerExtensions(pullsExtensions);
  win.repos = [{ id: 'a', path: '/work/a', display_name: 'a' }];
  win.activeRepoId = 'a';
  fake.handlers.set('gh_switch', () => null);
  fake.handlers.set('repo_provider', () => github);
});

afterEach(() => {
  dismissToast();
  resetDialogsForTests();
  vi.restoreAllMocks();
});

describe('ensureGhAccount', () => {
  it.each([
    ['the repository’s own account', { default: 'd', byRepo: { '/work/a': 'hubot' } }, 'octo', ['hubot']],
    ['the default account', { default: 'hubot', byRepo: {} }, 'octo', ['hubot']],
    ['the base account back', { default: null, byRepo: {} }, 'hubot', ['octo']],
    ['nothing when the wanted one is active', { default: 'octo', byRepo: {} }, 'octo', []],
    ['nothing for an account gh does not know', { default: 'stranger', byRepo: {} }, 'octo', []],
  ])('switches to %s', async (_, prefs, activeNow, switched) => {
    fake.handlers.set('gh_accounts', () => accounts('octo', 'hubot'));
    await refreshGhAccounts(); // the base account: octo
    win.ghInfo = accounts(activeNow, activeNow === 'octo' ? 'hubot' : 'octo');
    win.accountPrefs = prefs;
    await ensureGhAccount();
    expect(called('gh_switch').map((a) => a.user)).toEqual(switched);
  });

  it('goes on after a failed switch, saying so', async () => {
    fake.handlers.set('gh_switch', () => {
      throw { kind: 'git', message: 'no such account' };
    });
    win.ghInfo = accounts('octo', 'hubot');
    win.accountPrefs = { default: 'hubot', byRepo: {} };
    await ensureGhAccount();
    expect(activity.toast?.text).toBe("Couldn't switch to GitHub account “hubot”: no such account");
  });
});

describe('choosing an account', () => {
  it('reads the list again with it, and the store keeps it', async () => {
    fake.handlers.set('gh_accounts', () => accounts('octo', 'hubot'));
    fake.handlers.set('pr_list', () => []);
    nav.view = 'prs';
    setRepoAccount('/work/a', 'hubot');
    await settle();
    expect(called('gh_switch')).toEqual([{ user: 'hubot' }]);
    expect(called('pr_list')).toHaveLength(1);
    expect(fake.stored<{ byRepo: Record<string, string> }>('accountPrefs').byRepo).toEqual({ '/work/a': 'hubot' });
  });
});

describe('the account fix', () => {
  const notFound = () => {
    throw { kind: 'git', message: 'remote: Repository not found.' };
  };

  beforeEach(() => {
    // gh as it is: a switch changes which account the next listing marks active.
    let active = 'octo';
    fake.handlers.set('gh_accounts', () => (active === 'octo' ? accounts('octo', 'hubot') : accounts('hubot', 'octo')));
    fake.handlers.set('gh_switch', (a) => void (active = a.user as string));
    fake.handlers.set('push_branch', notFound);
  });

  it('retries the push of the very branch that failed, with the chosen account', async () => {
    await pushBranch('topic');
    expect(nav.accountFix).toMatchObject({ action: 'push', owner: 'acme', active: 'octo', candidates: ['hubot'] });
    expect(activity.toast).toBeNull();
    fake.handlers.set('push_branch', () => 'ok');
    fake.calls = [];
    await applyAccountFix('hubot');
    expect(win.accountPrefs.byRepo['/work/a']).toBe('hubot');
    expect(called('gh_switch')).toEqual([{ user: 'hubot' }]);
    expect(called('push_branch')).toEqual([{ repoPath: '/work/a', remote: 'origin', branch: 'topic', operationId: expect.stringMatching(/^op-/) }]);
    expect(called('push')).toEqual([]);
  });

  it('retries a pull with its own mode and autostash', async () => {
    fake.handlers.set('pull', notFound);
    await pull('rebase', true);
    fake.handlers.set('pull', () => '');
    fake.calls = [];
    await applyAccountFix('hubot');
    expect(called('pull')).toEqual([{ repoPath: '/work/a', mode: 'rebase', autostash: true, operationId: expect.stringMatching(/^op-/) }]);
  });

  it('offers no retry for an action that cannot be repeated, only the account', async () => {
    await runNet('continue', notFound);
    expect(nav.accountFix?.retry).toBeNull();
    await applyAccountFix('hubot');
    expect(win.accountPrefs.byRepo['/work/a']).toBe('hubot');
    expect(called('gh_switch')).toEqual([]);
  });

  it.each([
    ['another failure', { kind: 'git', message: 'non-fast-forward' }, accounts('octo', 'hubot'), github],
    ['a single account', { kind: 'auth', message: 'denied' }, accounts('octo'), github],
    ['a host other than GitHub', { kind: 'auth', message: 'denied' }, accounts('octo', 'hubot'), { ...github, provider: 'gitlab' }],
  ])('shows the plain error for %s', async (_, err, info, provider) => {
    fake.handlers.set('gh_accounts', () => info);
    fake.handlers.set('repo_provider', () => provider);
    await runNet('push', () => Promise.reject(err));
    expect(nav.accountFix).toBeNull();
    expect(activity.toast?.text).toBe(err.message);
  });
});

describe('merging', () => {
  const pr = (over: Partial<PrDetail> = {}): PrDetail => ({
    number: 42,
    title: 'T',
    body: '',
    author: 'a',
    head: 'feature',
    head_oid: 'aaa',
    base: 'main',
    state: 'OPEN',
    review_decision: null,
    mergeable: 'MERGEABLE',
    merge_state_status: 'CLEAN',
    checks: 'pass',
    ...over,
  });

  beforeEach(async () => {
    fake.handlers.set('gh_accounts', () => accounts('octo'));
    fake.handlers.set('pr_files', () => []);
    fake.handlers.set('pr_list', () => []);
    fake.handlers.set('pr_merge', () => null);
    fake.handlers.set('pr_view', () => pr());
    await selectPR(42);
  });

  it.each([
    ['new commits', pr({ head_oid: 'bbb' }), 'PR #42 has new commits since you opened it. Review them, then merge.'],
    ['checks that started failing', pr({ checks: 'fail' }), 'Cannot merge PR #42: Checks are failing.'],
  ])('stops on %s since the pull request was opened', async (_, now, text) => {
    fake.handlers.set('pr_view', () => now);
    const asked = vi.spyOn(ask, 'confirm');
    await mergePR('squash');
    expect(asked).not.toHaveBeenCalled();
    expect(called('pr_merge')).toEqual([]);
    expect(activity.toast?.text).toBe(text);
    expect(pulls.selectedPr).toEqual(now);
  });

  it('merges an unchanged pull request with the chosen method after asking', async () => {
    const asked = vi.spyOn(ask, 'confirm').mockResolvedValue(true);
    await mergePR('squash');
    expect(asked).toHaveBeenCalledWith('Merge PR #42 into main (squash)?');
    expect(called('pr_merge')).toEqual([{ repoPath: '/work/a', number: 42, method: 'squash' }]);
    expect(pulls.openPr).toBeNull();
  });
});

describe('openExternal', () => {
  it.each(['file:///etc/passwd', 'javascript:alert(1)', '-x https://a', 'ssh://host/x'])('refuses %s', async (url) => {
    await openExternal(url);
    expect(called('open_path')).toEqual([]);
    expect(activity.toast?.kind).toBe('error');
  });

  it('opens a web address', async () => {
    fake.handlers.set('open_path', () => null);
    await openExternal('https://ci.example/1');
    await settle();
    expect(called('open_path')).toEqual([{ path: 'https://ci.example/1' }]);
  });
});
