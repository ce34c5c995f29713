// The pull-request workspace's rules: what the list, the detail, the merge box and the dialogs show.
import type { AccountFix, BranchInfo, GitError, PrDetail, Provider, PullRequest } from '../../platform/types';

const PROVIDER_LABELS: Record<string, string> = {
  gitlab: 'GitLab',
  bitbucket: 'Bitbucket',
  other: 'this host',
  none: 'this repository',
};

export const providerLabel = (provider: string) => PROVIDER_LABELS[provider] ?? 'this host';

export const NO_ORIGIN = 'No “origin” remote found for this repository.';

/** Why a repository not on GitHub has no in-app pull requests. */
export function notGitHubMessage(p: Provider): string {
  if (p.provider === 'none') return NO_ORIGIN;
  const host = p.host ? ` (${p.host})` : '';
  return `In-app pull requests currently support GitHub. This repo is hosted on ${providerLabel(p.provider)}${host}.`;
}

const ACCOUNT_TEXTS = ['resolve to a repository', 'could not resolve', 'not logged in', 'gh auth login', 'authentication'];

/** A list failure that reads as the wrong or a missing GitHub account for this owner. */
export function looksLikeAccountProblem(message: string, provider: Provider | null, active: string | null): boolean {
  const lower = message.toLowerCase();
  const matches =
    ACCOUNT_TEXTS.some((t) => lower.includes(t)) || /\bHTTP 404\b/.test(message) || lower.includes('not found');
  return matches && !!provider?.owner && active !== provider.owner;
}

const ACCESS_TEXTS = ['repository not found', 'could not read username', 'authentication failed', 'permission denied', 'access denied'];

/** A network failure that may come from using an account without access. */
export function looksLikeAccessProblem(err: GitError): boolean {
  const lower = err.message.toLowerCase();
  return err.kind === 'auth' || ACCESS_TEXTS.some((t) => lower.includes(t)) || /\b403\b/.test(err.message);
}

/** The pull requests whose title or number contains the search text. */
export function filterPrs(prs: PullRequest[], query: string): PullRequest[] {
  const q = query.trim().toLowerCase();
  if (!q) return prs;
  return prs.filter((p) => (p.title ?? '').toLowerCase().includes(q) || String(p.number).includes(q));
}

export const checksMark = (checks: string | null | undefined) =>
  checks === 'pass' ? '✓' : checks === 'fail' ? '✕' : checks === 'pending' ? '•' : null;

const REVIEW_BADGES: Record<string, string> = {
  APPROVED: 'Approved',
  CHANGES_REQUESTED: 'Changes requested',
  REVIEW_REQUIRED: 'Review required',
};

export const reviewBadge = (decision: string | null | undefined) => (decision && REVIEW_BADGES[decision]) || null;

/** "Open", "Closed", "Merged": the state's first letter upper-case, the rest lower-case. */
export const stateLabel = (state: string) => (state ? state[0].toUpperCase() + state.slice(1).toLowerCase() : '');

export const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

/** The checks row of the merge box, or none when the pull request has no checks. */
export function checksSummary(d: PrDetail): string | null {
  if (!d.checks) return null;
  const title =
    d.checks === 'fail'
      ? 'Some checks were not successful'
      : d.checks === 'pending'
        ? "Checks haven't completed yet"
        : 'All checks have passed';
  const counts = [
    [d.checks_pass, 'passed'],
    [d.checks_fail, 'failing'],
    [d.checks_pending, 'pending'],
  ]
    .filter(([n]) => !!n)
    .map(([n, word]) => `${n} ${word}`);
  return counts.length ? `${title} — ${counts.join(', ')}` : title;
}

export type RowTone = 'ok' | 'warn' | 'bad' | 'wait';

/** The mergeability row of an open pull request: its label, the line under it and its tone. */
export function mergeability(d: PrDetail): { label: string; line: string; tone: RowTone } | null {
  if (d.state !== 'OPEN') return null;
  if (d.mergeable === 'CONFLICTING')
    return { label: 'This branch has conflicts', line: 'Conflicts must be resolved before merging.', tone: 'bad' };
  if (d.mergeable !== 'MERGEABLE')
    return { label: 'Checking if this branch can be merged…', line: 'GitHub is still computing mergeability.', tone: 'wait' };
  switch (d.merge_state_status) {
    case 'BLOCKED':
      return { label: 'Merging is blocked', line: 'Required reviews or checks are not yet satisfied.', tone: 'bad' };
    case 'BEHIND':
      return { label: 'This branch is out of date', line: 'Update with the base branch before merging.', tone: 'warn' };
    case 'UNSTABLE':
      // Merging is refused while checks fail, so the row says so rather than inviting a merge.
      return { label: 'Mergeable, but checks are failing', line: 'Merging waits until the checks pass.', tone: 'warn' };
    case 'DRAFT':
      return { label: 'Draft pull request', line: 'Mark as ready for review to enable merging.', tone: 'warn' };
    default:
      return { label: 'No conflicts with the base branch', line: 'Merging can be performed automatically.', tone: 'ok' };
  }
}

const BLOCKED_BY_STATUS: Record<string, string> = {
  BLOCKED: 'Required checks or reviews are not satisfied.',
  BEHIND: 'This branch must be updated with the base branch first.',
  DIRTY: 'This branch has conflicts.',
  DRAFT: 'Draft pull requests cannot be merged.',
  UNSTABLE: 'Checks are failing.',
};

/** Why the pull request cannot be merged now, or none when it can. */
export function prMergeBlockReason(d: PrDetail | null): string | null {
  if (!d || d.state !== 'OPEN') return 'This pull request is not open.';
  if (d.checks === 'fail') return 'Checks are failing.';
  if (d.checks === 'pending') return 'Checks are still running.';
  if (d.mergeable === 'CONFLICTING') return 'This branch has conflicts.';
  return BLOCKED_BY_STATUS[d.merge_state_status ?? ''] ?? null;
}

/** Branch names a pull request can merge into: remote ones without their remote, once, not the head. */
export function baseCandidates(branches: BranchInfo[], current: string | null): string[] {
  const names = branches.map((b) => (b.is_remote ? b.name.split('/').slice(1).join('/') : b.name));
  return [...new Set(names)].filter((n) => n && n !== current && n !== 'HEAD');
}

const PREFERRED_BASES = ['main', 'master', 'develop', 'development'];

export function defaultBase(candidates: string[]): string {
  return PREFERRED_BASES.find((b) => candidates.includes(b)) ?? candidates[0] ?? '';
}

export function baseWarning(text: string, candidates: string[]): string | null {
  if (!text || candidates.includes(text)) return null;
  return `No branch named “${text}” — pick one from the list.`;
}

export const matchingBases = (candidates: string[], text: string) =>
  candidates.filter((c) => c.toLowerCase().includes(text.toLowerCase())).slice(0, 60);

const FIX_VERBS: Record<string, string> = { push: 'Push', pull: 'Pull', fetch: 'Fetch' };

export const accountFixTitle = (action: string) => `${FIX_VERBS[action] ?? 'Operation'} failed — wrong GitHub account?`;

export function accountFixText(fix: AccountFix): string {
  const host = fix.host && fix.host !== 'github.com' ? ` (${fix.host})` : '';
  const who = fix.active ? `is ${fix.active}, which` : "can't access it, so it";
  return `This repository is owned by ${fix.owner}${host}, but the active GitHub account ${who} can't reach it. Use a different signed-in account for this repo:`;
}

/** The choice's label: a retry is promised only when the failed action can be run again as it was. */
export const accountFixChoice = (fix: AccountFix, account: string) =>
  `Use ${account} for this repository${fix.retry ? ' & retry' : ''}`;

/** The account gh should have active for a repository: its own choice, the default, else the base. */
export function wantedAccount(
  prefs: { default: string | null; byRepo: Record<string, string> },
  repoPath: string | null,
  base: string | null,
): string | null {
  return (repoPath && prefs.byRepo[repoPath]) || prefs.default || base;
}

/** A review's state as a tooltip: lower case, its first underscore a space. */
export const reviewStateTip = (state: string) => state.toLowerCase().replace('_', ' ');

export const REVIEW_VERBS: Record<string, string> = { APPROVED: 'approved', CHANGES_REQUESTED: 'requested changes' };

/** Approving needs no text; a comment or a change request does. */
export const canSubmitReview = (choice: string, body: string, busy: boolean) =>
  !busy && (choice === 'approve' || body.trim() !== '');
