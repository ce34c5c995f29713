// Actions of the explorer and the editor tabs: opening and closing tabs, restoring from the last
// commit, and creating, renaming, deleting and duplicating files and folders. Each file operation
// ends with a refresh; a failure shows through the runner and leaves tabs and buffers as they were.
import { api } from '../../platform/api';
import { layout } from '../../state/layout.svelte';
import { persistUI } from '../../state/persist';
import { refresh, sectionOf } from '../../state/refresh';
import { nav, snapshot } from '../../state/repo.svelte';
import { notify, run, uiPrompt } from '../../state/runners.svelte';
import { activeRepo, win } from '../../state/window.svelte';
import { editorAsk, forgetBuffer, isDirty, openFileFor, renameBuffer, viewer } from '../viewer';
import { explorer } from './state.svelte';
import {
  baseName,
  closeQuestion,
  deleteQuestion,
  isAtOrBeneath,
  joinPath,
  movedPath,
  nextActiveTab,
  parentOf,
  restoreQuestion,
  restoreSubject,
  targetFolder,
} from './rules';
import type { OpenFile, Repo } from '../../platform/types';

/** The tabs of the active repository, in order. */
export function editorTabs(): OpenFile[] {
  return viewer.openFiles.filter((f) => (f.repoId ?? win.activeRepoId) === win.activeRepoId);
}

function selectWork(path: string): void {
  nav.selected = { kind: 'work', path, section: sectionOf(path, snapshot.status) };
}

export function openInEditor(path: string, line: number | null = null): void {
  if (!activeRepo()) return;
  const tab = openFileFor(path);
  if (!tab) viewer.openFiles.push({ path, draft: null, gotoLine: line, repoId: win.activeRepoId });
  else if (line !== null) tab.gotoLine = line;
  viewer.activeFile = path;
  selectWork(path);
  viewer.viewerMode = 'file';
  nav.centerView = 'file';
  nav.view = 'code';
}

/** Removes tabs and their buffers; when the active one goes, its neighbour takes over. */
function dropTabs(gone: (f: OpenFile) => boolean): void {
  const tabs = editorTabs();
  const active = tabs.findIndex((f) => f.path === viewer.activeFile);
  let next = viewer.activeFile;
  if (active >= 0 && gone(tabs[active])) {
    const kept = tabs.filter((f, i) => i === active || !gone(f)).map((f) => f.path);
    next = nextActiveTab(kept, kept.indexOf(tabs[active].path));
  }
  for (const f of tabs) if (gone(f)) forgetBuffer(f.path);
  viewer.openFiles = viewer.openFiles.filter((f) => !tabs.includes(f) || !gone(f));
  if (next === viewer.activeFile) return;
  viewer.activeFile = next;
  if (next !== null) selectWork(next);
  else {
    nav.selected = null;
    nav.centerView = 'graph';
  }
}

/** Closes one tab, asking first when it holds unsaved text; false when the user kept it. */
export async function closeEditorTab(path: string): Promise<boolean> {
  if (isDirty(path) && !(await editorAsk.confirm(closeQuestion(baseName(path))))) return false;
  dropTabs((f) => f.path === path);
  return true;
}

export async function closeOtherEditorTabs(path: string): Promise<void> {
  for (const f of editorTabs()) if (f.path !== path) await closeEditorTab(f.path);
}

export const canRevertDraft = (path: string) => isDirty(path);

export const canRestoreFromGit = (path: string) => snapshot.tree.some((f) => f.path === path && f.status !== 'clean');

/** Whether anything at or beneath a folder has a change git can undo. */
export const folderHasChanges = (path: string) =>
  snapshot.tree.some((f) => f.status !== 'clean' && f.path.startsWith(`${path}/`));

/** Puts a file (or everything in a folder) back to the last commit, or deletes what was never committed. */
export async function restoreFromGit(path: string, folder = false): Promise<void> {
  const repo = activeRepo();
  if (!repo) return;
  const affected = editorTabs().filter((f) => isAtOrBeneath(f.path, path));
  const subject = restoreSubject(path, folder, snapshot.tree, snapshot.status);
  const draft = affected.some((f) => f.draft !== null);
  if (!(await editorAsk.confirm(restoreQuestion(path, folder, subject, draft)))) return;
  const outcome = await run(() => api.restorePath(repo.path, path));
  if (!outcome) return;
  for (const f of affected) {
    forgetBuffer(f.path);
    f.draft = null;
  }
  if (outcome.action === 'removed') {
    dropTabs((f) => isAtOrBeneath(f.path, path));
    await refresh();
    notify('info', `Removed ${path}`);
    return;
  }
  await refresh();
  // The editor on screen re-reads its file when it is the one restored or lies in the folder.
  const shown = viewer.activeFile !== null && isAtOrBeneath(viewer.activeFile, path) ? viewer.activeFile : path;
  viewer.editorReload = { path: shown, n: viewer.editorReload.n + 1 };
  notify('info', `Restored ${baseName(path)} from the last commit`);
}

function setExplorerDirs(dirs: string[]): void {
  layout.explorerDirs = dirs;
  win.ui.explorer_dirs = [...dirs];
  void persistUI({ explorer_dirs: dirs });
}

/** Opens every folder on the way to a path. */
export function revealInExplorer(path: string): void {
  const wanted: string[] = [];
  for (let p = parentOf(path); p !== ''; p = parentOf(p)) if (!layout.explorerDirs.includes(p)) wanted.push(p);
  if (wanted.length > 0) setExplorerDirs([...layout.explorerDirs, ...wanted.reverse()]);
}

async function askName(kind: 'file' | 'folder', folder: string): Promise<string | null> {
  const name = await uiPrompt({
    title: kind === 'file' ? 'New file' : 'New folder',
    label: folder ? `Inside ${folder}/` : 'In the repository root',
    placeholder: kind === 'file' ? 'notes.md' : 'components',
    confirmLabel: 'Create',
  });
  return name?.trim() ? joinPath(folder, name.trim()) : null;
}

/**
 * Runs a file operation in the repository that was active when it was asked for (the window may
 * have switched meanwhile); true when it succeeded (a failure is already shown).
 */
async function change(repo: Repo | null, op: (repoPath: string) => Promise<unknown>): Promise<boolean> {
  return repo !== null && (await run(async () => (await op(repo.path), true))) === true;
}

export async function newFile(entry: string, folder: boolean): Promise<void> {
  const repo = activeRepo();
  const path = await askName('file', targetFolder(entry, folder));
  if (!path || !(await change(repo, (p) => api.createFile(p, path)))) return;
  await refresh();
  revealInExplorer(path);
  openInEditor(path);
}

export async function newFolder(entry: string, folder: boolean): Promise<void> {
  const repo = activeRepo();
  const path = await askName('folder', targetFolder(entry, folder));
  if (!path || !(await change(repo, (p) => api.createDir(p, path)))) return;
  // Git cannot see an empty folder: without this it would vanish at once.
  explorer.pendingDirs = [...explorer.pendingDirs, path];
  await refresh();
  revealInExplorer(path);
  if (!layout.explorerDirs.includes(path)) setExplorerDirs([...layout.explorerDirs, path]);
}

export async function renameEntry(path: string, folder: boolean): Promise<void> {
  const repo = activeRepo();
  const name = (
    await uiPrompt({
      title: folder ? 'Rename folder' : 'Rename file',
      label: path,
      value: baseName(path),
      confirmLabel: 'Rename',
    })
  )?.trim();
  if (!name || name === baseName(path)) return;
  const target = joinPath(parentOf(path), name);
  if (!(await change(repo, (p) => api.renamePath(p, path, target)))) return;
  followRename(path, target);
  await refresh();
  // A moved file's section changes (a tracked file becomes a staged rename).
  if (nav.selected?.kind === 'work' && isAtOrBeneath(nav.selected.path, target)) selectWork(nav.selected.path);
  notify('info', `Renamed to ${target}`);
}

/** Tabs, their buffers, the active file, the selection, open and pending folders move with a rename. */
export function followRename(from: string, to: string): void {
  const moved = (p: string) => movedPath(p, from, to) ?? p;
  for (const tab of editorTabs()) {
    const next = movedPath(tab.path, from, to);
    if (next === null) continue;
    renameBuffer(tab.path, next);
    tab.path = next;
  }
  if (viewer.activeFile !== null) viewer.activeFile = moved(viewer.activeFile);
  if (nav.selected?.kind === 'work' && movedPath(nav.selected.path, from, to) !== null) {
    // No section until the refresh tells where the moved file stands, so the selection survives it.
    nav.selected = { kind: 'work', path: moved(nav.selected.path), section: null };
  }
  explorer.pendingDirs = explorer.pendingDirs.map(moved);
  if (layout.explorerDirs.some((d) => isAtOrBeneath(d, from))) setExplorerDirs(layout.explorerDirs.map(moved));
}

export async function deleteEntry(path: string, folder: boolean): Promise<void> {
  const repo = activeRepo();
  if (!(await editorAsk.confirm(deleteQuestion(path, folder)))) return;
  if (!(await change(repo, (p) => api.deletePath(p, path)))) return;
  dropTabs((f) => isAtOrBeneath(f.path, path));
  explorer.pendingDirs = explorer.pendingDirs.filter((d) => !isAtOrBeneath(d, path));
  await refresh();
  notify('info', `Deleted ${path}`);
}

export async function duplicateEntry(path: string): Promise<void> {
  const repo = activeRepo();
  if (!repo) return;
  const copy = await run(() => api.duplicatePath(repo.path, path));
  if (copy === null) return;
  await refresh();
  revealInExplorer(copy);
  notify('info', `Created ${copy}`);
}
