// Actions of the pull-request workspace and of the GitHub account chosen for each repository.
import { api, asGitError } from '../../platform/api';
import type { AccountFix, GitError, PrDetail } from '../../platform/types';
import * as accounts from '../../state/accounts';
import { refresh } from '../../state/refresh';
import { nav } from '../../state/repo.svelte';
import { activity, notify, run } from '../../state/runners.svelte';
import { activeRepo, win } from '../../state/window.svelte';
import { askConfirm } from '../../ui/ask';
import { closeDialogsOf, openDialog } from '../../ui/dialogs.svelte';
import AccountFixDialog from './AccountFixDialog.svelte';
import CreatePrDialog from './CreatePrDialog.svelte';
import { looksLikeAccessProblem, notGitHubMessage, prMergeBlockReason, wantedAccount } from './rules';
import { pulls } from './state.svelte';

export type ReviewAction = 'approve' | 'request-changes' | 'comment';
export type MergeMethod = 'merge' | 'squash' | 'rebase';

/** The merge question, replaceable in tests. */
export const ask = { confirm: (question: string): Promise<boolean> => askConfirm(question) };

const repoPath = () => activeRepo()?.path ?? null;
/** An answer for a repository that is no longer active must not land in the next one's view. */
const stillActive = (p: string) => repoPath() === p;

/** The repository's own account choice, else the default one, else none. */
export const accountForRepo = (path: string): string | null => wantedAccount(win.accountPrefs, path, null);

/** Makes the repository's account (else the window's base account) gh's active one, when gh knows it. */
export async function ensureGhAccount(): Promise<void> {
  const want = wantedAccount(win.accountPrefs, repoPath(), accounts.getBaseAccount());
  if (!want || want === accounts.activeGhAccount()) return;
  if (win.ghInfo && !win.ghInfo.accounts.some((a) => a.user === want)) return;
  try {
    await api.ghSwitch(want);
    await accounts.refreshGhAccounts();
  } catch (e) {
    notify('error', `Couldn't switch to GitHub account “${want}”: ${asGitError(e).message}`);
  }
}

/** A choice that changes which account reads the list makes the list read again. */
function reloadForAccount(): void {
  if (nav.view === 'prs') void loadPRs(true);
  else pulls.prsLoaded = false;
}

export function setRepoAccount(path: string, user: string | null): void {
  accounts.setRepoAccount(path, user);
  if (stillActive(path)) reloadForAccount();
}

export function setDefaultAccount(user: string | null): void {
  accounts.setDefaultAccount(user);
  reloadForAccount();
}

export async function loadPRs(force = false): Promise<void> {
  const p = repoPath();
  if (!p || (!force && pulls.prsLoaded)) return;
  pulls.prsLoading = true;
  pulls.prsError = null;
  try {
    await ensureGhAccount();
    const provider = await api.repoProvider(p);
    if (!stillActive(p)) return;
    pulls.prProvider = provider;
    const prs = provider.provider === 'github' ? await api.prList(p) : [];
    if (!stillActive(p)) return;
    pulls.prs = prs;
    if (provider.provider !== 'github') pulls.prsError = notGitHubMessage(provider);
  } catch (e) {
    if (stillActive(p)) pulls.prsError = asGitError(e).message;
  } finally {
    if (stillActive(p)) {
      pulls.prsLoaded = true;
      pulls.prsLoading = false;
    }
  }
}

export async function enterPullRequests(): Promise<void> {
  closePR();
  await loadPRs();
}

export function closePR(): void {
  pulls.openPr = null;
  pulls.selectedPr = null;
  pulls.prFiles = [];
}

async function readPr(p: string, n: number): Promise<void> {
  const [detail, files] = await Promise.all([api.prView(p, n), api.prFiles(p, n)]);
  if (stillActive(p) && pulls.openPr === n) {
    pulls.selectedPr = detail;
    pulls.prFiles = files;
  }
}

export async function selectPR(n: number): Promise<void> {
  const p = repoPath();
  if (!p) return;
  nav.view = 'prs';
  pulls.openPr = n;
  pulls.selectedPr = null;
  pulls.prFiles = [];
  activity.busy = true;
  try {
    await ensureGhAccount();
    await readPr(p, n);
  } catch (e) {
    notify('error', asGitError(e).message);
    if (stillActive(p) && pulls.openPr === n) closePR();
  } finally {
    activity.busy = false;
  }
}

/** Reads the open pull request again; a failure keeps what is shown. */
async function reloadOpenPr(p: string): Promise<void> {
  const n = pulls.openPr;
  if (n !== null) await readPr(p, n).catch(() => {});
}

export function newPullRequest(): void {
  void openDialog(CreatePrDialog, {});
}

export async function createPR(title: string, body: string, base: string): Promise<void> {
  const p = repoPath();
  if (!p) return;
  const url = await run(async () => {
    await ensureGhAccount();
    return api.prCreate(p, title, body, base);
  });
  if (url !== null) notify('info', `Created PR ${url.trim()}`);
  await loadPRs(true);
}

const REVIEW_DONE: Record<ReviewAction, string> = {
  approve: 'Approved',
  'request-changes': 'Requested changes',
  comment: 'Comment posted',
};

/** Runs one change to the open pull request under the busy flag, then reads it again. */
async function onOpenPr(change: (p: string, n: number) => Promise<unknown>, done: string): Promise<boolean> {
  const p = repoPath();
  const n = pulls.openPr;
  if (!p || n === null) return false;
  const ok = await run(async () => {
    await ensureGhAccount();
    await change(p, n);
    return true;
  });
  if (ok) notify('info', done);
  await reloadOpenPr(p);
  return !!ok;
}

export async function submitReview(action: ReviewAction, body: string): Promise<boolean> {
  const ok = await onOpenPr((p, n) => api.prReview(p, n, action, body), REVIEW_DONE[action]);
  await loadPRs(true);
  return ok;
}

export async function addReviewer(name: string): Promise<boolean> {
  const who = name.trim();
  if (!who) return false;
  return onOpenPr((p, n) => api.prAddReviewer(p, n, who), `Requested review from ${who}`);
}

export function removeReviewer(name: string): Promise<boolean> {
  return onOpenPr((p, n) => api.prRemoveReviewer(p, n, name), `Removed ${name}`);
}

/**
 * Merges the open pull request as it is on GitHub now: the detail shown may be minutes old, so it is
 * read again, and new commits since it was opened stop the merge until they have been seen.
 */
export async function mergePR(method: MergeMethod): Promise<void> {
  const p = repoPath();
  const shown = pulls.selectedPr;
  if (!p || !shown) return;
  const n = shown.number;
  const shownReason = prMergeBlockReason(shown);
  if (shownReason) return notify('error', `Cannot merge PR #${n}: ${shownReason}`);
  const fresh = await rereadForMerge(p, n);
  if (!fresh) return;
  if ((fresh.head_oid ?? '') !== (shown.head_oid ?? '')) {
    return notify('error', `PR #${n} has new commits since you opened it. Review them, then merge.`);
  }
  const reason = prMergeBlockReason(fresh);
  if (reason) return notify('error', `Cannot merge PR #${n}: ${reason}`);
  if (!(await ask.confirm(`Merge PR #${n} into ${fresh.base} (${method})?`))) return;
  const merged = await run(async () => {
    await ensureGhAccount();
    await api.prMerge(p, n, method);
    return true;
  });
  if (merged) notify('info', `Merged PR #${n}`);
  closePR();
  await loadPRs(true);
  await refresh();
}

/** The pull request as GitHub has it now, also put on screen; none (and a toast) when unreadable. */
async function rereadForMerge(p: string, n: number): Promise<PrDetail | null> {
  activity.busy = true;
  try {
    await ensureGhAccount();
    const fresh = await api.prView(p, n);
    if (stillActive(p) && pulls.openPr === n) pulls.selectedPr = fresh;
    return fresh;
  } catch (e) {
    notify('error', `Cannot merge PR #${n}: ${asGitError(e).message}`);
    return null;
  } finally {
    activity.busy = false;
  }
}

/** Offers another signed-in account after a network action failed for lack of access; true when offered. */
export async function offerAccountFix(
  err: GitError,
  action: string,
  retry: (() => Promise<unknown>) | null,
): Promise<boolean> {
  const p = repoPath();
  if (!p || !looksLikeAccessProblem(err)) return false;
  try {
    const provider = await api.repoProvider(p);
    if (provider.provider !== 'github') return false;
    if (!win.ghInfo) await accounts.refreshGhAccounts();
    const candidates = (win.ghInfo?.accounts ?? []).filter((a) => !a.active).map((a) => a.user);
    if (!candidates.length || !stillActive(p)) return false;
    nav.accountFix = {
      repoPath: p,
      action: action as AccountFix['action'],
      owner: provider.owner,
      host: provider.host,
      active: accounts.activeGhAccount(),
      candidates,
      message: err.message,
      retry,
    };
    void openDialog(AccountFixDialog, {}).then(() => (nav.accountFix = null));
    return true;
  } catch {
    return false;
  }
}

export function dismissAccountFix(): void {
  nav.accountFix = null;
  closeDialogsOf(AccountFixDialog);
}

/** Records the account for the repository and runs the failed action again, exactly as it was. */
export async function applyAccountFix(account: string): Promise<void> {
  const fix = nav.accountFix;
  if (!fix) return;
  dismissAccountFix();
  accounts.setRepoAccount(fix.repoPath, account);
  if (!fix.retry) return;
  await ensureGhAccount();
  await fix.retry();
}
