// The context menus of an explorer row and of an editor tab.
import { extensions } from '../../state/extensions';
import { snapshot } from '../../state/repo.svelte';
import { copyText, openFile, revealInFinder } from '../../state/shell';
import type { MenuItem } from '../../ui/ui.svelte';
import { stage, stageIgnored, unstage } from '../changes';
import { revertDraft } from '../viewer';
import {
  canRestoreFromGit,
  canRevertDraft,
  closeEditorTab,
  closeOtherEditorTabs,
  deleteEntry,
  duplicateEntry,
  folderHasChanges,
  newFile,
  newFolder,
  openInEditor,
  renameEntry,
  restoreFromGit,
} from './actions';
import { restoreSubject } from './rules';

const SEP: MenuItem = { separator: true };

export interface RowFacts {
  path: string;
  folder: boolean;
  ignored: boolean;
}

function tail(path: string): MenuItem[] {
  return [
    { label: 'Reveal in Finder', icon: 'folder-open', action: () => revealInFinder(path) },
    { label: 'Copy path', icon: 'copy', action: () => copyText(path, 'Path') },
  ];
}

export function rowMenu({ path, folder, ignored }: RowFacts): MenuItem[] {
  const draft = !folder && canRevertDraft(path);
  const changed = folder ? folderHasChanges(path) : canRestoreFromGit(path);
  const items: MenuItem[] = [];
  if (!folder) {
    items.push(
      { label: 'Open in editor', icon: 'edit', action: () => openInEditor(path) },
      { label: 'Open in default app', icon: 'external-link', action: () => openFile(path) },
      SEP,
      { label: 'File history…', action: () => extensions.showFileHistory?.(path) },
      SEP,
    );
  }
  if (draft) items.push({ label: 'Revert unsaved edits', icon: 'undo', action: () => revertDraft(path) });
  if (changed) {
    const committed = restoreSubject(path, folder, snapshot.tree, snapshot.status).committed;
    items.push({
      label: committed ? 'Discard changes…' : 'Delete (never committed)',
      icon: committed ? 'undo' : 'trash',
      danger: true,
      action: () => restoreFromGit(path, folder),
    });
  }
  if (ignored) {
    items.push({ label: 'Add to repository (override .gitignore)…', icon: 'plus', action: () => stageIgnored(path) }, SEP);
  } else if (!folder && changed) {
    items.push(
      SEP,
      { label: 'Stage', icon: 'plus', action: () => stage(path) },
      { label: 'Unstage', icon: 'minus', action: () => unstage(path) },
    );
  }
  if (!ignored && (draft || changed)) items.push(SEP);
  items.push(
    { label: 'New file…', icon: 'file-plus', action: () => newFile(path, folder) },
    { label: 'New folder…', icon: 'folder-plus', action: () => newFolder(path, folder) },
    SEP,
    { label: 'Rename…', icon: 'edit', action: () => renameEntry(path, folder) },
    { label: 'Duplicate', icon: 'copy', action: () => duplicateEntry(path) },
    { label: 'Delete', icon: 'trash', danger: true, action: () => deleteEntry(path, folder) },
    SEP,
    ...tail(path),
  );
  return items;
}

export function tabMenu(path: string): MenuItem[] {
  const items: MenuItem[] = [
    { label: 'Close', icon: 'x', action: () => closeEditorTab(path) },
    { label: 'Close others', action: () => closeOtherEditorTabs(path) },
  ];
  const draft = canRevertDraft(path);
  if (draft) items.push(SEP, { label: 'Revert unsaved edits', icon: 'undo', action: () => revertDraft(path) });
  if (canRestoreFromGit(path)) {
    if (!draft) items.push(SEP);
    items.push({ label: 'Discard changes…', icon: 'undo', danger: true, action: () => restoreFromGit(path) });
  }
  items.push(SEP, { label: 'File history…', action: () => extensions.showFileHistory?.(path) }, ...tail(path));
  return items;
}
