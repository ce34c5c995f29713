// Actions on branches, stashes and tags started from the refs list. Each needs an active repository
// and ends with a refresh, also after a failure.
import { api, asGitError } from '../../platform/api';
import type { GitError, Stash } from '../../platform/types';
import { extensions } from '../../state/extensions';
import { refresh } from '../../state/refresh';
import { nav } from '../../state/repo.svelte';
import { activity, notify, run, runNet, uiPrompt } from '../../state/runners.svelte';
import { activeRepo } from '../../state/window.svelte';
import { askConfirm } from '../../ui/ask';
import { stashMoved } from './lists';

/** The OK/Cancel question, in the window's own dialog; tests replace it. */
export const ask = {
  confirm: (question: string, danger = true): Promise<boolean> => askConfirm(question, { danger }),
};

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

/** The same name clears the selection, another sets it. */
export function selectBranch(name: string, remote: boolean): void {
  const sel = nav.selectedBranch;
  nav.selectedBranch = sel && sel.name === name && sel.remote === remote ? null : { name, remote };
}

const NOT_FULLY_MERGED = /not fully merged/i;

/** Deletes a branch, asking once more before force-deleting one whose commits are merged nowhere. */
export async function deleteBranch(name: string): Promise<void> {
  const p = repoPath();
  if (!p || !(await ask.confirm(`Delete branch “${name}”?`))) return;
  activity.busy = true;
  try {
    const first = await api.deleteBranch(p, name, false).then(
      () => null,
      (e: unknown) => asGitError(e),
    );
    if (!first) return notify('info', `Deleted ${name}`);
    if (!NOT_FULLY_MERGED.test(first.message)) return notify('error', first.message);
    if (!(await ask.confirm(`“${name}” isn't fully merged. Force-delete and discard its unmerged commits?`))) {
      return notify('error', first.message);
    }
    await api.deleteBranch(p, name, true).then(
      () => notify('info', `Force-deleted ${name}`),
      (e: unknown) => notify('error', asGitError(e).message),
    );
  } finally {
    activity.busy = false;
    await refresh();
  }
}

export async function mergeBranch(name: string): Promise<void> {
  const p = repoPath();
  if (!p) return;
  const out = await thenRefresh(run(() => api.mergeBranch(p, name)));
  if (out !== null) notify('info', out.trim() || 'Merged');
}

export async function rebaseOnto(ref: string): Promise<void> {
  const p = repoPath();
  if (!p || !(await ask.confirm(`Rebase the current branch onto “${ref}”?`))) return;
  const out = await thenRefresh(run(() => api.rebaseOnto(p, ref)));
  if (out !== null) notify('info', out.trim() || 'Rebased');
}

/** Fast-forwards a branch that is not checked out from its namesake on origin. */
export async function updateBranch(branch: string): Promise<void> {
  const p = repoPath();
  if (!p) return;
  await extensions.ensureGhAccount();
  const out = await thenRefresh(
    runNet('fetch', (id) => api.updateBranch(p, 'origin', branch, id), () => updateBranch(branch), p),
  );
  if (out !== null) notify('info', `Updated ${branch} from origin`);
}

/** Runs a stash command on the stash the row showed, refusing when the list moved under it. */
async function onShownStash(stash: Stash, command: (p: string, id: string) => Promise<unknown>, done: string) {
  const p = repoPath();
  if (!p) return;
  const ok = await thenRefresh(
    run(async () => {
      const moved = stashMoved(stash, await api.listStashes(p));
      if (moved) throw { kind: 'git', message: moved } satisfies GitError;
      await command(p, stash.id);
      return true;
    }),
  );
  if (ok) notify('info', done);
}

export const stashApply = (stash: Stash, pop: boolean) =>
  pop ? onShownStash(stash, api.stashPop, 'Popped stash') : onShownStash(stash, api.stashApply, 'Applied stash');

export const stashDrop = (stash: Stash) => onShownStash(stash, api.stashDrop, 'Dropped stash');

/** Asks before dropping, from the row's button and from the menu alike. */
export async function askDropStash(stash: Stash): Promise<void> {
  if (await ask.confirm(`Drop ${stash.id}?`)) await stashDrop(stash);
}

export async function createTag(name: string, at: string | null = null): Promise<void> {
  const p = repoPath();
  if (!p) return;
  const ok = await thenRefresh(run(async () => (await api.createTag(p, name, at), true)));
  if (ok) notify('info', `Tagged ${name}`);
}

export async function askCreateTag(): Promise<void> {
  const name = (
    await uiPrompt({ title: 'Create tag', label: 'Tag on HEAD', placeholder: 'v1.0.0', confirmLabel: 'Create tag' })
  )?.trim();
  if (name) await createTag(name);
}

export async function checkoutTag(name: string): Promise<void> {
  const p = repoPath();
  if (p) await thenRefresh(run(() => api.checkoutTag(p, name)));
}

export async function deleteTag(name: string): Promise<void> {
  const p = repoPath();
  if (p) await thenRefresh(run(() => api.deleteTag(p, name)));
}

/** Asks before deleting, from the row's button and from the menu alike. */
export async function askDeleteTag(name: string): Promise<void> {
  if (await ask.confirm(`Delete tag ${name}?`)) await deleteTag(name);
}
