// Branch and remote actions started from the top bar: switching, creating, fetching, updating,
// pushing and stashing. Every changing action ends with a refresh, also after a failure.
import { api, asGitError } from '../platform/api';
import { extensions } from './extensions';
import { quietFetch, refresh } from './refresh';
import { notify, run, runNet, uiPrompt } from './runners.svelte';
import { storePullMode, settings } from './settings.svelte';
import type { BranchInfo, PullMode, StatusResult, Workspace } from '../platform/types';
import { nav, snapshot } from './repo.svelte';
import { activeRepo } from './window.svelte';
import { fetchSummary, localNameOf, pullSummary, pushBranchSummary, pushOutcome, pushPlan, type PushPlan } from './remote';

function repoPath(): string | null {
  return activeRepo()?.path ?? null;
}

async function thenRefresh<T>(p: Promise<T>): Promise<T> {
  try {
    return await p;
  } finally {
    await refresh();
  }
}

export function opLabel(kind: string): string {
  return kind === 'cherry_pick' ? 'cherry-pick' : kind;
}

export async function switchBranch(name: string): Promise<void> {
  if (extensions.switchBranch) return extensions.switchBranch(name);
  const p = repoPath();
  if (p) await thenRefresh(run(() => api.switchBranch(p, name)));
}

export const checkoutRemote = (name: string) => switchBranch(localNameOf(name));

export async function checkoutSelectedBranch(): Promise<void> {
  const sel = nav.selectedBranch;
  if (!sel) return;
  await (sel.remote ? checkoutRemote(sel.name) : switchBranch(sel.name));
}

export async function createBranch(name: string): Promise<void> {
  const p = repoPath();
  if (p) await thenRefresh(run(() => api.createBranch(p, name)));
}

export async function renameBranch(oldName: string): Promise<void> {
  const p = repoPath();
  if (!p) return;
  const answer = await uiPrompt({
    title: 'Rename branch',
    label: `Rename “${oldName}” to`,
    value: oldName,
    confirmLabel: 'Rename',
  });
  const name = answer?.trim();
  if (name && name !== oldName) await thenRefresh(run(() => api.renameBranch(p, oldName, name)));
}

export async function setBranchUpstream(branch: string, upstream: string | null): Promise<void> {
  const p = repoPath();
  if (!p) return;
  const answer = await uiPrompt({
    title: 'Set tracked branch',
    label: `Upstream for “${branch}”`,
    value: upstream ?? `origin/${branch}`,
    placeholder: 'origin/branch',
    confirmLabel: 'Set upstream',
  });
  const up = answer?.trim();
  if (up) await thenRefresh(run(() => api.setUpstream(p, branch, up)));
}

export async function fetchNow(): Promise<void> {
  const p = repoPath();
  if (!p) return;
  await extensions.ensureGhAccount();
  const out = await thenRefresh(runNet('fetch', (id) => api.fetch(p, id), fetchNow, p));
  if (out !== null) notify('info', fetchSummary(out));
}

export async function pull(mode: PullMode = settings.pull_mode, autostash = false): Promise<void> {
  const p = repoPath();
  if (!p) return;
  await extensions.ensureGhAccount();
  const out = await thenRefresh(runNet('pull', (id) => api.pull(p, mode, autostash, id), () => pull(mode, autostash), p));
  if (out !== null) notify('info', pullSummary(out));
}

export async function setPullMode(mode: PullMode, runNow = true): Promise<void> {
  storePullMode(mode);
  if (runNow) await pull(mode);
}

export async function update(): Promise<void> {
  const p = repoPath();
  if (!p) return;
  const s = snapshot.status;
  if (snapshot.opState) {
    return notify('error', `There's a ${opLabel(snapshot.opState.kind)} in progress. Finish or abort it before updating.`);
  }
  if (s?.detached) {
    return notify('error', "You're on a detached commit, not a branch — there's nothing to update. Check out a branch first.");
  }
  if (!s?.branch) return notify('error', 'No branch is checked out.');
  if (!s.upstream) {
    await quietFetch();
    await refresh();
    return notify('info', `${s.branch} isn't tracking a remote branch yet, so there's nothing to pull. Push it to create one.`);
  }
  await pull(settings.pull_mode, true);
}

export const NO_REMOTE = 'This repository has no remote to push to';
const NO_SUCH_REMOTE = /does not appear to be a git repository|no configured push destination/i;

/** Whether the repository shows a remote: an upstream or a remote-tracking branch. */
export function knowsRemote(s: { status: StatusResult | null; branches: BranchInfo[] }): boolean {
  return !!s.status?.upstream || s.branches.some((b) => b.is_remote);
}

/** git's "'origin' does not appear to be a git repository", said plainly. */
async function pushing(action: () => Promise<string>): Promise<string> {
  try {
    return await action();
  } catch (e) {
    const err = asGitError(e);
    throw NO_SUCH_REMOTE.test(err.message) && !knowsRemote(snapshot) ? { ...err, message: NO_REMOTE } : e;
  }
}

export async function push(): Promise<void> {
  const p = repoPath();
  if (!p) return;
  await extensions.ensureGhAccount();
  const plan = pushPlan(snapshot.status, snapshot.ab?.ahead ?? null);
  if (plan.nothing) return notify('info', 'Nothing to push — already up to date');
  await sendPush(p, plan);
}

/** Pushes as planned; a retry repeats the same plan, not whatever the current branch is by then. */
async function sendPush(p: string, plan: Extract<PushPlan, { nothing: false }>): Promise<void> {
  const out = await thenRefresh(
    runNet(
      'push',
      (id) =>
        pushing(() =>
          plan.setUpstream ? api.push(p, true, 'origin', plan.branch, id) : api.push(p, false, undefined, undefined, id),
        ),
      () => sendPush(p, plan),
      p,
    ),
  );
  if (out === null) return;
  const { kind, text } = pushOutcome(out, plan);
  notify(kind, text);
}

export async function pushBranch(branch: string): Promise<void> {
  const p = repoPath();
  if (!p) return;
  await extensions.ensureGhAccount();
  const out = await thenRefresh(runNet('push', (id) => api.pushBranch(p, 'origin', branch, id), () => pushBranch(branch), p));
  if (out !== null) notify('info', pushBranchSummary(out, branch));
}

export async function stashChanges(message: string | null): Promise<void> {
  const p = repoPath();
  if (!p) return;
  const done = await thenRefresh(run(async () => (await api.stashPush(p, message ?? undefined), true)));
  if (done) notify('info', 'Stashed changes');
}

export async function setView(view: Workspace): Promise<void> {
  nav.view = view;
  if (view !== 'prs') return;
  await extensions.enterPullRequests();
}
