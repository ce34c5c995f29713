import { describe, expect, it } from 'vitest';
import type { AccountFix, BranchInfo, PrDetail, Provider } from '../../platform/types';
import {
  accountFixChoice,
  accountFixText,
  accountFixTitle,
  baseCandidates,
  baseWarning,
  canSubmitReview,
  checksSummary,
  defaultBase,
  filterPrs,
  looksLikeAccessProblem,
  looksLikeAccountProblem,
  mergeability,
  notGitHubMessage,
  prMergeBlockReason,
  reviewStateTip,
  wantedAccount,
} from './rules';

const detail = (over: Partial<PrDetail> = {}): PrDetail => ({
  number: 7,
  title: 'T',
  body: '',
  author: 'a',
  head: 'feature',
  base: 'main',
  state: 'OPEN',
  review_decision: null,
  mergeable: 'MERGEABLE',
  merge_state_status: 'CLEAN',
  checks: 'pass',
  ...over,
});

const github: Provider = { provider: 'github', host: 'github.com', owner: 'acme', pr_url: null };

describe('merging', () => {
  it.each([
    [null, 'This pull request is not open.'],
    [detail({ state: 'MERGED' }), 'This pull request is not open.'],
    [detail({ checks: 'fail', mergeable: 'CONFLICTING' }), 'Checks are failing.'],
    [detail({ checks: 'pending' }), 'Checks are still running.'],
    [detail({ mergeable: 'CONFLICTING', merge_state_status: 'BEHIND' }), 'This branch has conflicts.'],
    [detail({ merge_state_status: 'BLOCKED' }), 'Required checks or reviews are not satisfied.'],
    [detail({ merge_state_status: 'BEHIND' }), 'This branch must be updated with the base branch first.'],
    [detail({ merge_state_status: 'DIRTY' }), 'This branch has conflicts.'],
    [detail({ merge_state_status: 'DRAFT' }), 'Draft pull requests cannot be merged.'],
    [detail({ merge_state_status: 'UNSTABLE', checks: null }), 'Checks are failing.'],
    [detail(), null],
    [detail({ checks: null, merge_state_status: null }), null],
  ])('block reason %#', (d, reason) => expect(prMergeBlockReason(d)).toBe(reason));

  it.each([
    [{ mergeable: 'CONFLICTING' }, 'This branch has conflicts', 'Conflicts must be resolved before merging.'],
    [{ merge_state_status: 'BLOCKED' }, 'Merging is blocked', 'Required reviews or checks are not yet satisfied.'],
    [{ merge_state_status: 'BEHIND' }, 'This branch is out of date', 'Update with the base branch before merging.'],
    // Merging is refused while checks fail, so the row must not invite it.
    [{ merge_state_status: 'UNSTABLE' }, 'Mergeable, but checks are failing', 'Merging waits until the checks pass.'],
    [{ merge_state_status: 'DRAFT' }, 'Draft pull request', 'Mark as ready for review to enable merging.'],
    [{ merge_state_status: 'HAS_HOOKS' }, 'No conflicts with the base branch', 'Merging can be performed automatically.'],
    [{ mergeable: 'UNKNOWN' }, 'Checking if this branch can be merged…', 'GitHub is still computing mergeability.'],
  ])('mergeability row %#', (over, label, line) => {
    expect(mergeability(detail(over as Partial<PrDetail>))).toMatchObject({ label, line });
  });

  it('shows no mergeability row for a pull request that is not open', () => {
    expect(mergeability(detail({ state: 'CLOSED' }))).toBeNull();
  });

  it.each([
    [{ checks: null }, null],
    [{ checks: 'fail', checks_pass: 2, checks_fail: 1, checks_pending: 0 }, 'Some checks were not successful — 2 passed, 1 failing'],
    [{ checks: 'pending', checks_pass: 0, checks_fail: 0, checks_pending: 3 }, "Checks haven't completed yet — 3 pending"],
    [{ checks: 'pass' }, 'All checks have passed'],
  ])('checks summary %#', (over, text) => expect(checksSummary(detail(over as Partial<PrDetail>))).toBe(text));
});

describe('the list', () => {
  it('searches titles without case and numbers', () => {
    const prs = [
      { number: 12, title: 'Fix Login' },
      { number: 7, title: 'Docs' },
    ] as never[];
    expect(filterPrs(prs, 'login').map((p: { number: number }) => p.number)).toEqual([12]);
    expect(filterPrs(prs, '7').map((p: { number: number }) => p.number)).toEqual([7]);
    expect(filterPrs(prs, '  ')).toHaveLength(2);
  });

  it.each([
    ['Could not resolve to a Repository with the name acme/tool', 'octo', true],
    ['HTTP 404: Not Found', 'octo', true],
    ['gh auth login required', null, true],
    ['Could not resolve to a Repository', 'acme', false],
    ['HTTP 500: server error', 'octo', false],
  ])('account problem: %s with %s active', (msg, active, yes) => {
    expect(looksLikeAccountProblem(msg, github, active)).toBe(yes);
  });

  it.each([
    [{ provider: 'none', host: '', owner: '', pr_url: null }, 'No “origin” remote found for this repository.'],
    [
      { provider: 'gitlab', host: 'gitlab.com', owner: 'g', pr_url: null },
      'In-app pull requests currently support GitHub. This repo is hosted on GitLab (gitlab.com).',
    ],
    [{ provider: 'other', host: '', owner: '', pr_url: null }, 'In-app pull requests currently support GitHub. This repo is hosted on this host.'],
  ])('not GitHub %#', (p, text) => expect(notGitHubMessage(p as Provider)).toBe(text));
});

describe('the create dialog', () => {
  const br = (name: string, is_remote = false) => ({ name, is_remote }) as BranchInfo;
  const branches = [br('feature'), br('develop'), br('main'), br('origin/main', true), br('origin/fix/a', true)];

  it('offers every branch once, remote ones without their remote, never the head', () => {
    expect(baseCandidates(branches, 'feature')).toEqual(['develop', 'main', 'fix/a']);
  });

  it.each([
    [['develop', 'main'], 'main'],
    [['x', 'development', 'master'], 'master'],
    [['x', 'y'], 'x'],
    [[], ''],
  ])('defaults the base of %j to %s', (c, base) => expect(defaultBase(c)).toBe(base));

  it('warns until the text is exactly a branch', () => {
    expect(baseWarning('mai', ['main'])).toBe('No branch named “mai” — pick one from the list.');
    expect(baseWarning('main', ['main'])).toBeNull();
    expect(baseWarning('', ['main'])).toBeNull();
  });
});

describe('the review form', () => {
  it.each([
    ['approve', '', false, true],
    ['comment', '  ', false, false],
    ['request-changes', 'why', false, true],
    ['approve', '', true, false],
  ])('%s with %j (busy %s) can submit: %s', (choice, body, busy, yes) => {
    expect(canSubmitReview(choice, body, busy)).toBe(yes);
  });

  it('names a review state in words', () => expect(reviewStateTip('CHANGES_REQUESTED')).toBe('changes requested'));
});

describe('accounts', () => {
  it.each([
    [{ default: 'd', byRepo: { '/r': 'mine' } }, '/r', 'base', 'mine'],
    [{ default: 'd', byRepo: {} }, '/r', 'base', 'd'],
    [{ default: null, byRepo: {} }, '/r', 'base', 'base'],
    [{ default: null, byRepo: {} }, '/r', null, null],
  ])('wants %j for %s (base %s): %s', (prefs, path, base, want) => expect(wantedAccount(prefs, path, base)).toBe(want));

  it.each([
    [{ kind: 'auth', message: 'x' }, true],
    [{ kind: 'git', message: 'remote: Repository not found.' }, true],
    [{ kind: 'git', message: 'The requested URL returned error: 403' }, true],
    [{ kind: 'git', message: 'error 4031 in line' }, false],
    [{ kind: 'git', message: 'non-fast-forward' }, false],
  ])('access problem %#', (err, yes) => expect(looksLikeAccessProblem(err)).toBe(yes));

  const fix = (over: Partial<AccountFix> = {}): AccountFix => ({
    repoPath: '/r',
    action: 'push',
    owner: 'acme',
    host: 'github.com',
    active: 'octo',
    candidates: ['hubot'],
    message: 'm',
    retry: async () => {},
    ...over,
  });

  it('titles the offer by the failed action and promises a retry only when there is one', () => {
    expect(accountFixTitle('push')).toBe('Push failed — wrong GitHub account?');
    expect(accountFixTitle('skip')).toBe('Operation failed — wrong GitHub account?');
    expect(accountFixChoice(fix(), 'hubot')).toBe('Use hubot for this repository & retry');
    expect(accountFixChoice(fix({ retry: null }), 'hubot')).toBe('Use hubot for this repository');
  });

  it('names the owner, a host other than GitHub, and the active account', () => {
    expect(accountFixText(fix())).toBe(
      'This repository is owned by acme, but the active GitHub account is octo, which can\'t reach it. Use a different signed-in account for this repo:',
    );
    expect(accountFixText(fix({ host: 'ghe.example.com', active: null }))).toBe(
      "This repository is owned by acme (ghe.example.com), but the active GitHub account can't access it, so it can't reach it. Use a different signed-in account for this repo:",
    );
  });
});
