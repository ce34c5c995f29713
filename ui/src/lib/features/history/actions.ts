// The commit actions of the history views and the selections they make. Every changing action
// asks first where it rewrites or discards, runs under the busy flag and ends with a refresh.
import { nav, snapshot } from '../../state/repo.svelte';
import { activeRepo } from '../../state/window.svelte';
import { log } from './state.svelte';
import { api, asGitError } from '../../platform/api';
import { askConfirm } from '../../ui/ask';
import { toggleRight, layout } from '../../state/layout.svelte';
import { beginLoad, loadCommitFiles, refresh } from '../../state/refresh';
import { notify, run, uiPrompt } from '../../state/runners.svelte';
import type { Commit } from '../../platform/types';
import { checkoutQuestion, dropQuestion, resetQuestion, revertQuestion, short7, type ResetMode } from './questions';

/** Questions go through here so tests can answer them. */
export const ask = {
  confirm: (question: string, danger = false): Promise<boolean> => askConfirm(question, { danger }),
};

const repoPath = () => activeRepo()?.path ?? null;

async function thenRefresh<T>(p: Promise<T>): Promise<T> {
  try {
    return await p;
  } finally {
    await refresh();
  }
}

export function selectWip(): void {
  nav.panel = 'wip';
  nav.selectedCommit = null;
}

export function selectCommit(commit: Commit): void {
  nav.panel = 'commit';
  if (nav.selectedCommit?.hash !== commit.hash) {
    nav.commitFiles = [];
    log.filesOf = null; // no "no files" while they are read
  }
  nav.selectedCommit = commit;
  void loadCommitFiles(commit.hash).then(() => {
    if (nav.selectedCommit?.hash === commit.hash) log.filesOf = commit.hash;
  });
}

/** `origPath`: the file's path before, when this commit renamed it. */
export function selectCommitFile(path: string, hash: string, status: string, origPath: string | null = null): void {
  nav.selected = { kind: 'commit', path, hash, status, origPath };
  nav.centerView = 'file';
}

export async function checkoutCommit(hash: string): Promise<void> {
  const p = repoPath();
  if (!p || !(await ask.confirm(checkoutQuestion(hash)))) return;
  await thenRefresh(run(() => api.checkoutCommit(p, hash)));
}

export async function createBranchAt(start: string): Promise<void> {
  const p = repoPath();
  if (!p) return;
  const answer = await uiPrompt({
    title: 'Create branch',
    label: `New branch from ${start} (checks it out)`,
    placeholder: 'feature/my-branch',
    confirmLabel: 'Create & switch',
  });
  const name = answer?.trim();
  if (name) await thenRefresh(run(() => api.createBranchAt(p, name, start)));
}

export async function createTagAt(commit: Commit): Promise<void> {
  const p = repoPath();
  if (!p) return;
  const answer = await uiPrompt({
    title: 'Create tag',
    label: `Tag at ${commit.short}`,
    placeholder: 'v1.0.0',
    confirmLabel: 'Create tag',
  });
  const name = answer?.trim();
  if (name) await thenRefresh(run(() => api.createTag(p, name, commit.hash)));
}

export async function cherryPick(hash: string): Promise<void> {
  const p = repoPath();
  if (!p) return;
  const out = await thenRefresh(run(() => api.cherryPick(p, hash)));
  if (out !== null) notify('info', out.trim() || 'Cherry-picked');
}

export async function revertCommit(hash: string): Promise<void> {
  const p = repoPath();
  if (!p || !(await ask.confirm(revertQuestion(hash)))) return;
  const out = await thenRefresh(run(() => api.revertCommit(p, hash)));
  if (out !== null) notify('info', out.trim() || 'Reverted');
}

export const isPushed = (hash: string) => !snapshot.unpushed.includes(hash);

export async function dropCommit(hash: string, subject: string): Promise<void> {
  const p = repoPath();
  if (!p || !(await ask.confirm(dropQuestion(hash, subject, isPushed(hash)), true))) return;
  // The command answers null, which run() also gives for a failure: answer true instead.
  const done = await thenRefresh(run(async () => (await api.dropCommit(p, hash), true)));
  if (done) notify('info', `Dropped ${short7(hash)}`);
}

export async function resetTo(target: string, mode: ResetMode): Promise<void> {
  const p = repoPath();
  if (!p || !(await ask.confirm(resetQuestion(target, mode), mode === 'hard'))) return;
  await thenRefresh(run(() => api.resetTo(p, target, mode)));
}

export const FILE_LOG_LIMIT = 200;

const fileName = (path: string) => path.slice(path.lastIndexOf('/') + 1);

/** The commits that touched a path, following renames, in the right panel. */
export async function showFileHistory(path: string): Promise<void> {
  const p = repoPath();
  if (!p) return;
  nav.panel = 'history';
  nav.selectedCommit = null;
  log.fileHistory = { path, commits: [], loading: true };
  if (!layout.rightVisible) toggleRight(true);
  const ticket = beginLoad('fileHistory');
  try {
    const commits = await api.fileLog(p, path, FILE_LOG_LIMIT);
    if (!ticket.current() || log.fileHistory?.path !== path) return;
    log.fileHistory = { path, commits, loading: false };
    if (!commits.length) notify('info', `${fileName(path)} has no commit history yet`);
  } catch (e) {
    if (!ticket.current() || log.fileHistory?.path !== path) return;
    log.fileHistory = { path, commits: [], loading: false };
    notify('error', asGitError(e).message);
  }
}

export function closeFileHistory(): void {
  log.fileHistory = null;
  nav.panel = 'wip';
}

/** What a branch adds over the current one (the base is "HEAD" when detached), in the centre. */
export async function compareWithCurrent(target: string): Promise<void> {
  const p = repoPath();
  if (!p) return;
  const base = snapshot.status?.branch ?? 'HEAD';
  if (base === target) return notify('info', "That's the current branch.");
  const files = await run(() => api.compareRefs(p, base, target));
  if (!files) return;
  nav.compare = { base, target, files };
  nav.view = 'code';
  nav.centerView = 'compare';
}

export function closeCompare(): void {
  nav.centerView = 'graph';
  nav.compare = null;
}

export function showGraph(): void {
  nav.centerView = 'graph';
}
