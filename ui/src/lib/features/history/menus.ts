// The context menus of the history views.
import { copyText } from '../../state/shell';
import type { Commit, CommitFile } from '../../platform/types';
import type { MenuItem } from '../../ui/ui.svelte';
import {
  checkoutCommit,
  cherryPick,
  createBranchAt,
  createTagAt,
  dropCommit,
  resetTo,
  revertCommit,
  selectCommit,
  selectCommitFile,
} from './actions';
import { resetMenuLabel, type ResetMode } from './questions';

const SEPARATOR: MenuItem = { separator: true };

/** Every commit action; `branch` is the current branch, named in the reset items. */
export function commitMenu(c: Commit, branch: string | null): MenuItem[] {
  const reset = (mode: ResetMode): MenuItem => ({
    label: resetMenuLabel(branch, mode),
    icon: mode === 'hard' ? 'alert' : 'rotate',
    danger: mode === 'hard',
    action: () => resetTo(c.hash, mode),
  });
  return [
    { label: 'Checkout commit', icon: 'git-commit', action: () => checkoutCommit(c.hash) },
    { label: 'Create branch here…', icon: 'git-branch', action: () => createBranchAt(c.hash) },
    { label: 'Create tag here…', icon: 'tag', action: () => createTagAt(c) },
    SEPARATOR,
    { label: 'Cherry-pick commit', icon: 'git-commit', action: () => cherryPick(c.hash) },
    { label: 'Revert commit', icon: 'undo', action: () => revertCommit(c.hash) },
    { label: 'Drop commit', icon: 'trash', danger: true, action: () => dropCommit(c.hash, c.subject) },
    SEPARATOR,
    reset('soft'),
    reset('mixed'),
    reset('hard'),
    SEPARATOR,
    { label: 'Copy SHA', icon: 'copy', action: () => copyText(c.hash, 'SHA') },
    { label: 'Copy message', icon: 'copy', action: () => copyText(c.subject, 'Message') },
  ];
}

/** A file row of the commit detail: it opens at the commit in any case. */
export function commitFileMenu(f: CommitFile, hash: string, reveal: (p: string) => void): MenuItem[] {
  return [
    { label: 'Open file', icon: 'external-link', action: () => selectCommitFile(f.path, hash, f.status, f.orig_path) },
    { label: 'Reveal in Finder', icon: 'folder-open', action: () => reveal(f.path) },
    { label: 'Copy path', icon: 'copy', action: () => copyText(f.path, 'Path') },
  ];
}

export function fileHistoryMenu(path: string, c: Commit): MenuItem[] {
  return [
    { label: 'Show this version of the file', icon: 'file', action: () => selectCommitFile(path, c.hash, 'M', c.orig_path) },
    { label: 'Show the whole commit', icon: 'git-commit', action: () => selectCommit(c) },
    SEPARATOR,
    { label: 'Copy SHA', icon: 'copy', action: () => copyText(c.hash, 'Commit SHA') },
    { label: 'Copy subject', icon: 'copy', action: () => copyText(c.subject, 'Subject') },
  ];
}
