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

/** Moves a file's buffer and disk copy to its new path (a rename), so unsaved text follows the file. */
export function renameBuffer(from: string, to: string): void {
  for (const map of [buffers, disks]) {
    const text = map.get(activeKey(from));
    map.delete(activeKey(from));
    if (text !== undefined) map.set(activeKey(to), text);
  }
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

/** The question before overwriting files that changed on disk since they were read: one file by name, several listed. */
export function changedOnDiskQuestion(paths: readonly string[]): string {
  const [subject, pronoun, list] =
    paths.length === 1 ? [`${baseName(paths[0])} has`, 'it', ''] : ['These files have', 'them', `\n\n${paths.join('\n')}`];
  return (
    `${subject} changed on disk since you opened ${pronoun} — probably a checkout, ` +
    `pull, or an edit from another program.${list}\n\n` +
    "Saving now replaces those changes with what's in the editor.\n\nSave anyway?"
  );
}

/** Whether the file now differs from the disk copy it was read as (a checkout, a pull, another program). */
async function changedOnDisk(repoPath: string, path: string): Promise<boolean> {
  const disk = editorDisk(path);
  if (disk === undefined) return false;
  const now = await api.getFileContent(repoPath, path).catch(() => null);
  return now?.kind === 'text' && now.text !== null && now.text !== disk;
}

/**
 * The file now holds `text`. What was typed while it was being written stays unsaved: marking the
 * saved text as the buffer would let the next re-read from disk take those keystrokes away.
 */
function markSaved(path: string, text: string): void {
  setEditorDisk(path, text);
  setDraft(path, editorBuffer(path) ?? text);
}

export async function saveFile(path: string, text: string): Promise<boolean> {
  const repo = tabRepo(path);
  if (!repo || repo.id !== activeRepo()?.id) return false;
  if ((await changedOnDisk(repo.path, path)) && !(await editorAsk.confirm(changedOnDiskQuestion([path])))) return false;
  const ok = await run(async () => (await api.writeFile(repo.path, path, text), true));
  if (!ok) return false;
  markSaved(path, text);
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

/**
 * Writes every tab's unsaved text. Like a single save it never replaces a file that changed on disk
 * since it was read without asking: once, naming every such file; declined, nothing is written.
 */
export async function saveAllFiles(): Promise<void> {
  const repo = activeRepo();
  const dirty = viewer.openFiles.filter((f) => f.draft !== null && (f.repoId ?? win.activeRepoId) === win.activeRepoId);
  if (!repo || dirty.length === 0) return;
  const checks = await Promise.all(dirty.map((tab) => changedOnDisk(repo.path, tab.path)));
  const changed = dirty.filter((_, i) => checks[i]).map((tab) => tab.path);
  if (changed.length > 0 && !(await editorAsk.confirm(changedOnDiskQuestion(changed)))) return;
  let saved = 0;
  await run(async () => {
    for (const tab of dirty) {
      const text = tab.draft;
      // Typed back to the disk text while the question was open: nothing left to write.
      if (text === null) {
        saved++;
        continue;
      }
      await api.writeFile(repo.path, tab.path, text);
      markSaved(tab.path, text);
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
