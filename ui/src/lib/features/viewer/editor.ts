// Editor tabs and buffers. The text being edited and the text last read from disk live outside the
// observable state, so typing never re-renders or re-mounts the editor; a tab's `draft` is the
// observable mirror that drives the unsaved dot and the close guard. Buffers are keyed by the
// repository a tab was opened in, so a tab never reads or saves in another repository.
import { api } from '../../platform/api';
import { formatText, canFormat } from './format';
import { refresh } from '../../state/refresh';
import { notify, run } from '../../state/runners.svelte';
import type { OpenFile, Repo } from '../../platform/types';
import { viewer } from './state.svelte';
import { askConfirm } from '../../ui/ask';
import { snapshot } from '../../state/repo.svelte';
import { settings } from '../../state/settings.svelte';
import { activeRepo, win } from '../../state/window.svelte';

const buffers = new Map<string, string>();
const disks = new Map<string, string>();

const keyOf = (repoId: string | null, path: string) => `${repoId ?? ''}\u0000${path}`;
const activeKey = (path: string) => keyOf(win.activeRepoId, path);
export const baseName = (path: string) => path.slice(path.lastIndexOf('/') + 1);

/** The ask of the save's on-disk check; tests replace it. */
export const editorAsk = {
  confirm: (question: string): Promise<boolean> => askConfirm(question, { danger: true }),
};

export function openFileFor(path: string): OpenFile | undefined {
  return viewer.openFiles.find((f) => f.path === path && (f.repoId ?? win.activeRepoId) === win.activeRepoId);
}

export function ensureOpenFile(path: string): void {
  if (!openFileFor(path)) viewer.openFiles.push({ path, draft: null, gotoLine: null, repoId: win.activeRepoId });
  viewer.activeFile = path;
}

export const isDirty = (path: string) => (openFileFor(path)?.draft ?? null) !== null;
export const anyDirty = () => viewer.openFiles.some((f) => f.draft !== null);

export const editorBuffer = (path: string) => buffers.get(activeKey(path));
export const editorDisk = (path: string) => disks.get(activeKey(path));

export function setEditorDisk(path: string, text: string): void {
  disks.set(activeKey(path), text);
}

export function forgetBuffer(path: string): void {
  buffers.delete(activeKey(path));
  disks.delete(activeKey(path));
}

export function setDraft(path: string, text: string): void {
  buffers.set(activeKey(path), text);
  const tab = openFileFor(path);
  if (!tab) return;
  const draft = text === disks.get(activeKey(path)) ? null : text;
  if (tab.draft !== draft) tab.draft = draft;
}

/**
 * The text an editor mounts with, given what was just read from disk. A tab holding unsaved text
 * keeps its stored disk copy (so the save still notices that the file changed meanwhile) and its
 * buffer; otherwise the fresh text becomes disk copy and buffer alike.
 */
export function adoptDiskText(path: string, fresh: string): string {
  const buffer = editorBuffer(path);
  if (isDirty(path) && buffer !== undefined && editorDisk(path) !== undefined) return buffer;
  setEditorDisk(path, fresh);
  setDraft(path, fresh);
  return fresh;
}

/** The unsaved text of a tab whose file could not be read (deleted by a checkout), if any. */
export function orphanDraft(path: string): string | null {
  return isDirty(path) ? (editorBuffer(path) ?? openFileFor(path)?.draft ?? null) : null;
}

export function takeGotoLine(path: string): number | null {
  const tab = openFileFor(path);
  const line = tab?.gotoLine ?? null;
  if (tab && line !== null) tab.gotoLine = null;
  return line;
}

function tabRepo(path: string): Repo | null {
  const id = openFileFor(path)?.repoId ?? win.activeRepoId;
  return win.repos.find((r) => r.id === id) ?? null;
}

export function changedOnDiskQuestion(name: string): string {
  return (
    `${name} has changed on disk since you opened it — probably a checkout, ` +
    'pull, or an edit from another program.\n\n' +
    "Saving now replaces those changes with what's in the editor.\n\nSave anyway?"
  );
}

export async function saveFile(path: string, text: string): Promise<boolean> {
  const repo = tabRepo(path);
  if (!repo || repo.id !== activeRepo()?.id) return false;
  const disk = editorDisk(path);
  if (disk !== undefined) {
    const now = await api.getFileContent(repo.path, path).catch(() => null);
    if (now?.kind === 'text' && now.text !== null && now.text !== disk && !(await editorAsk.confirm(changedOnDiskQuestion(baseName(path))))) {
      return false;
    }
  }
  const ok = await run(async () => (await api.writeFile(repo.path, path, text), true));
  if (!ok) return false;
  setEditorDisk(path, text);
  setDraft(path, text);
  await refresh();
  return true;
}

/** The Save button and ⌘S: format first when asked to, then save. `replace` puts formatted text in the editor. */
export async function saveFromEditor(path: string, text: string, replace: (t: string) => void): Promise<void> {
  let out = text;
  const ext = path.includes('.') ? path.slice(path.lastIndexOf('.') + 1) : '';
  if (settings.format_on_save && canFormat(ext)) {
    const r = formatText(text, ext, { indentWidth: settings.indent_width, useSpaces: settings.indent_spaces });
    if (r.changed) {
      out = r.text;
      replace(out);
    }
  }
  if (await saveFile(path, out)) notify('info', `Saved ${baseName(path)}`);
}

export function revertDraft(path: string): void {
  const disk = editorDisk(path);
  if (!isDirty(path) || disk === undefined) return;
  setDraft(path, disk);
  viewer.editorReload = { path, n: viewer.editorReload.n + 1 };
  notify('info', `Reverted unsaved edits to ${baseName(path)}`);
}

export async function saveAllFiles(): Promise<void> {
  const repo = activeRepo();
  const dirty = viewer.openFiles.filter((f) => f.draft !== null && (f.repoId ?? win.activeRepoId) === win.activeRepoId);
  if (!repo || dirty.length === 0) return;
  let saved = 0;
  await run(async () => {
    for (const tab of dirty) {
      const text = tab.draft!;
      await api.writeFile(repo.path, tab.path, text);
      setEditorDisk(tab.path, text);
      setDraft(tab.path, text);
      saved++;
    }
  });
  await refresh();
  if (saved === dirty.length) notify('info', `Saved ${saved} ${saved === 1 ? 'file' : 'files'}`);
}

/** Repo-relative paths of tabs holding unsaved text, in every repository. */
export function dirtyFiles(): string[] {
  return viewer.openFiles.filter((f) => f.draft !== null).map((f) => f.path);
}

/** Tests start from empty buffers. */
export function resetBuffersForTests(): void {
  buffers.clear();
  disks.clear();
}

export function canRestoreFromGit(path: string): boolean {
  return snapshot.tree.some((f) => f.path === path && f.status !== 'clean');
}

/** Rewrites a file and its index entry from HEAD (or deletes a never-committed one) after asking. */
export async function restoreFromGit(path: string): Promise<void> {
  const repo = activeRepo();
  if (!repo) return;
  const committed = snapshot.tree.some((f) => f.path === path && f.status !== '?');
  const paragraphs = [
    committed
      ? `Discard all changes to ${path}?`
      : `${path} has never been committed, so there is no version to go back to.\n\nDelete it?`,
  ];
  if (isDirty(path)) paragraphs.push('Unsaved edits in the editor will be discarded too.');
  paragraphs.push('This cannot be undone.');
  if (!(await editorAsk.confirm(paragraphs.join('\n\n')))) return;
  const outcome = await run(() => api.restorePath(repo.path, path));
  if (!outcome) return;
  forgetBuffer(path);
  const tab = openFileFor(path);
  if (tab) tab.draft = null;
  if (outcome.action === 'removed') {
    viewer.openFiles = viewer.openFiles.filter((f) => !(f.path === path || f.path.startsWith(`${path}/`)));
    await refresh();
    notify('info', `Removed ${path}`);
    return;
  }
  await refresh();
  viewer.editorReload = { path, n: viewer.editorReload.n + 1 };
  notify('info', `Restored ${baseName(path)} from the last commit`);
}
