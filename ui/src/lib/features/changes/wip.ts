// Actions of the working-tree panel: staging, discarding, committing, finishing an interrupted
// operation and switching branches past local changes. Each ends with a refresh where it changed
// anything.
import { api, asGitError } from '../../platform/api';
import { blockedByUntracked, blockedSwitchFiles, entriesBeneath, groupsOf, headLooksPublished, plural } from './changes';
import { refresh, refreshWorkingTree } from '../../state/refresh';
import { notify, run, runAction, runNet, activity } from '../../state/runners.svelte';
import { opLabel } from '../../state/sync';
import type { Section, SwitchConflict } from '../../platform/types';
import { askConfirm } from '../../ui/ask';
import { closeDialogsOf, openDialog } from '../../ui/dialogs.svelte';
import SwitchConflictDialog from './SwitchConflictDialog.svelte';
import { changes } from './state.svelte';
import { viewer } from '../viewer';
import { nav, snapshot } from '../../state/repo.svelte';
import { activeRepo } from '../../state/window.svelte';

/** The OK/Cancel question, in the window's own dialog; tests replace it. */
export const ask = {
  confirm: (question: string, danger = true): Promise<boolean> => askConfirm(question, { danger }),
};

function repoPath(): string | null {
  return activeRepo()?.path ?? null;
}

const baseName = (path: string) => path.slice(path.lastIndexOf('/') + 1);

export function selectFile(path: string, section: Section): void {
  if (!activeRepo()) return;
  nav.selected = { kind: 'work', path, section };
  viewer.viewerMode = 'diff';
  nav.centerView = 'file';
}

async function changeThenRefresh(action: (p: string) => Promise<unknown>): Promise<boolean> {
  const p = repoPath();
  if (!p) return false;
  const ok = (await run(async () => (await action(p), true))) === true;
  await refreshWorkingTree();
  return ok;
}

export const stage = (path: string, force = false) => changeThenRefresh((p) => api.stagePath(p, path, force));
export const unstage = (path: string) => changeThenRefresh((p) => api.unstagePath(p, path));
export const discard = (path: string, untracked: boolean) =>
  changeThenRefresh((p) => api.discardPath(p, path, untracked));

export function discardQuestion(path: string, section: Section): string {
  const head = section === 'untracked' ? 'Delete untracked file' : 'Discard changes to';
  return `${head}\n\n${path}\n\nThis cannot be undone.`;
}

export async function confirmDiscard(path: string, section: Section): Promise<void> {
  if (await ask.confirm(discardQuestion(path, section))) await discard(path, section === 'untracked');
}

export async function stageIgnored(path: string): Promise<void> {
  const name = baseName(path);
  const q =
    `${path} is excluded by .gitignore.\n\n` +
    `Adding it will commit ${name} to the repository, overriding that rule. ` +
    'Files are often ignored because they contain local settings or secrets — ' +
    'check its contents first.\n\nAdd it anyway?';
  if (!(await ask.confirm(q, false))) return;
  if (await stage(path, true)) notify('info', `Added ${name} (overriding .gitignore)`);
}

/** Runs `each` over the paths under one runner, stopping at the first failure; then refreshes. */
async function eachPath(paths: string[], each: (p: string, path: string) => Promise<unknown>): Promise<void> {
  const p = repoPath();
  if (!p || paths.length === 0) return;
  await run(async () => {
    for (const path of paths) await each(p, path);
  });
  await refreshWorkingTree();
}

/**
 * A folder row acts on the group's own entries beneath it, one by one: staging the folder as one
 * path would also stage (and so mark resolved) conflicted files with their markers still in.
 */
export async function stageFolder(group: 'conflicts' | 'staged' | 'changes', folder: string): Promise<void> {
  if (!snapshot.status || group === 'conflicts') return;
  const items = groupsOf(snapshot.status).find((g) => g.id === group)?.items ?? [];
  const paths = entriesBeneath(items, folder);
  if (group === 'staged') await eachPath(paths, (p, path) => api.unstagePath(p, path));
  else await eachPath(paths, (p, path) => api.stagePath(p, path, false));
}

export async function stageAll(): Promise<void> {
  const s = snapshot.status;
  if (!s) return;
  await eachPath([...s.unstaged, ...s.untracked].map((e) => e.path), (p, path) => api.stagePath(p, path, false));
}

export function changeCount(): number {
  const s = snapshot.status;
  return s ? s.staged.length + s.unstaged.length + s.untracked.length + s.conflicts.length : 0;
}

export async function discardAll(): Promise<void> {
  const n = changeCount();
  const p = repoPath();
  if (!p || n === 0) return;
  const q =
    `Discard ALL ${plural(n, 'change')} in the working tree?\n\n` +
    'This resets tracked files to HEAD and deletes untracked files. It cannot be undone.';
  if (!(await ask.confirm(q))) return;
  const done = await run(async () => (await api.discardAll(p), true));
  if (done) notify('info', 'Discarded all changes');
  await refreshWorkingTree();
}

/** `committed` runs as soon as git has made the commit, before the refresh that follows it. */
export async function commit(message: string, amend: boolean, committed?: () => void): Promise<boolean> {
  const p = repoPath();
  if (!p) return false;
  const result = await runAction('commit', () => api.commit(p, message, amend));
  if (result) {
    committed?.();
    notify('info', result.summary.split('\n')[0] || 'Committed');
  }
  await refresh();
  return result !== null;
}

export async function headIsPushed(): Promise<boolean> {
  const p = repoPath();
  if (!p) return false;
  try {
    return (await api.headIsPushed(p)) === true;
  } catch {
    return false;
  }
}

export const AMEND_PUSHED_QUESTION =
  'The current commit (HEAD) appears to be already pushed.\n\n' +
  'Amending rewrites it and will require a force-push, which can disrupt anyone who has pulled it.\n\nAmend anyway?';

/** Asks before rewriting a published HEAD; true when the amend may go ahead. */
export async function mayAmend(): Promise<boolean> {
  const hasRemote = snapshot.branches.some((b) => b.is_remote);
  const published = headLooksPublished(await headIsPushed(), snapshot.status?.oid ?? null, snapshot.unpushed, hasRemote);
  return !published || (await ask.confirm(AMEND_PUSHED_QUESTION));
}

/** Applies a partial patch; refreshes only when git took it. */
export async function applyHunk(patch: string, cached: boolean, reverse: boolean): Promise<boolean> {
  const p = repoPath();
  if (!p) return false;
  const ok = (await run(async () => (await api.applyPatch(p, patch, cached, reverse), true))) === true;
  if (ok) await refreshWorkingTree();
  return ok;
}

// ---- Interrupted operations ----

export async function continueOperation(): Promise<void> {
  const op = snapshot.opState;
  const p = repoPath();
  if (!op || !p) return;
  const label = opLabel(op.kind);
  const n = snapshot.status?.conflicts.length ?? 0;
  if (n > 0) {
    notify('error', `Still ${n} conflicted file(s) to resolve and stage before the ${label} can continue.`);
    return;
  }
  const out = await runNet('continue', () => api.continueOperation(p, op.kind));
  if (out !== null) notify('info', `Continued the ${label}`);
  await refresh();
}

export async function abortOperation(): Promise<void> {
  const op = snapshot.opState;
  const p = repoPath();
  if (!op || !p) return;
  const label = opLabel(op.kind);
  const q =
    `Abort the ${label}?\n\nThe repository goes back to where it was before the ${label} started. ` +
    "Any conflict resolutions you've made will be lost.";
  if (!(await ask.confirm(q))) return;
  const out = await runNet('abort', () => api.abortOperation(p, op.kind));
  if (out !== null) notify('info', `Aborted the ${label}`);
  await refresh();
}

export async function skipOperation(): Promise<void> {
  const op = snapshot.opState;
  const p = repoPath();
  if (!op || !p) return;
  const label = opLabel(op.kind);
  const q =
    "Skip this commit?\n\nThe commit that's currently stuck will be dropped from the " +
    `${label} and its changes will not be applied.`;
  if (!(await ask.confirm(q))) return;
  const out = await runNet('skip', () => api.skipOperation(p, op.kind));
  if (out !== null) notify('info', `Skipped a commit in the ${label}`);
  await refresh();
}

// ---- Switching branches ----

export async function switchBranch(name: string): Promise<void> {
  const p = repoPath();
  if (!p) return;
  activity.busy = true;
  try {
    await api.switchBranch(p, name);
  } catch (e) {
    const message = asGitError(e).message;
    const files = blockedSwitchFiles(message);
    activity.busy = false;
    if (files) setSwitchConflict({ branch: name, files, untracked: blockedByUntracked(message) });
    else notify('error', message);
    return;
  }
  activity.busy = false;
  nav.selectedBranch = null;
  await refresh();
}

let conflictShown = 0;

/** Shows the dialog for a blocked switch, or closes it; dismissing the dialog cancels the switch. */
function setSwitchConflict(conflict: SwitchConflict | null): void {
  const shown = ++conflictShown;
  closeDialogsOf(SwitchConflictDialog);
  changes.switchConflict = conflict;
  if (!conflict) return;
  void openDialog(SwitchConflictDialog, {}).then(() => {
    if (shown === conflictShown) changes.switchConflict = null;
  });
}

export function cancelSwitchConflict(): void {
  setSwitchConflict(null);
}

const newestStash = async (p: string) => (await api.listStashes(p))[0] ?? null;

/**
 * Stashes, switches and pops back only the entry made here. A failed switch pops the entry again so
 * the work is not left in a stash nobody mentions; a pop that conflicts is taken back, the entry kept.
 */
export async function switchConflictStash(): Promise<void> {
  const sc = changes.switchConflict;
  const p = repoPath();
  if (!sc || !p) return;
  setSwitchConflict(null);
  const branch = sc.branch;
  await run(async () => {
    const before = await newestStash(p);
    await api.stashPush(p, `vellumora: auto-stash before switching to ${branch}`);
    const after = await newestStash(p);
    const created = after && after.hash !== before?.hash ? after : null;
    try {
      await api.switchBranch(p, branch);
    } catch (e) {
      if (created) await api.stashPop(p, created.id).catch(() => {});
      throw e;
    }
    if (!created) {
      notify('info', `Switched to ${branch}`);
      return;
    }
    try {
      await api.stashPop(p, created.id);
      notify('info', `Switched to ${branch} — changes reapplied`);
    } catch {
      if (await undoPop(p)) {
        notify('info', `Switched to ${branch}. Your changes stayed in the stash (couldn't reapply cleanly). It is ${created.id}.`);
      } else notify('error', await popFailure(p, branch, created.id));
    }
  });
  await refresh();
}

/**
 * Takes back a pop that stopped half-way, leaving the switched branch clean. The tree held no
 * tracked changes before the pop and the entry is kept, so restoring what it touched loses nothing;
 * untracked files predate it and stay.
 */
async function undoPop(p: string): Promise<boolean> {
  try {
    const s = await api.getStatus(p);
    const touched = new Set([...s.conflicts, ...s.staged, ...s.unstaged].map((f) => f.path));
    for (const path of touched) await api.restorePath(p, path);
    return true;
  } catch {
    return false;
  }
}

async function popFailure(p: string, branch: string, stash: string): Promise<string> {
  const conflicts = await api
    .getStatus(p)
    .then((s) => s.conflicts.map((c) => c.path))
    .catch(() => [] as string[]);
  const where = conflicts.length ? ` Conflicts in: ${conflicts.join(', ')}.` : '';
  return `Switched to ${branch}, but your changes couldn't be reapplied cleanly; they stay in ${stash}.${where}`;
}

/** Discards exactly the files the dialog listed, then switches normally. */
export async function switchConflictForce(): Promise<void> {
  const sc = changes.switchConflict;
  const p = repoPath();
  if (!sc || !p) return;
  setSwitchConflict(null);
  const done = await run(async () => {
    const status = await api.getStatus(p);
    const untracked = new Set(status.untracked.map((e) => e.path));
    for (const f of sc.files) await api.discardPath(p, f, untracked.has(f));
    await api.switchBranch(p, sc.branch);
    return true;
  });
  if (done) notify('info', `Switched to ${sc.branch}`);
  await refresh();
}
