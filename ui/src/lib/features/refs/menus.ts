// The context menus of the refs list.
import type { BranchInfo, Stash, Tag } from '../../platform/types';
import { copyText } from '../../state/shell';
import { snapshot } from '../../state/repo.svelte';
import {
  checkoutRemote,
  fetchNow,
  pull,
  push,
  pushBranch,
  renameBranch,
  setBranchUpstream,
  switchBranch,
} from '../../state/sync';
import type { MenuItem } from '../../ui/ui.svelte';
import {
  askDeleteTag,
  askDropStash,
  checkoutTag,
  deleteBranch,
  mergeBranch,
  rebaseOnto,
  stashApply,
  updateBranch,
} from './actions';
import { compareWithCurrent, createBranchAt, resetTo } from '../history';

const SEP: MenuItem = { separator: true };

const copies = (b: BranchInfo): MenuItem[] => [
  { label: 'Copy name', icon: 'copy', action: () => copyText(b.name, 'Branch name') },
  { label: 'Copy SHA', icon: 'copy', action: () => copyText(b.oid, 'Commit SHA') },
];

/** Compare, merge, rebase and reset against the current branch, shared by local and remote rows. */
function againstCurrent(b: string, current: string): { compare: MenuItem; integrate: MenuItem[] } {
  return {
    compare: { label: `Compare '${b}' with '${current}'`, icon: 'files', action: () => compareWithCurrent(b) },
    integrate: [
      { label: `Merge '${b}' into '${current}'`, icon: 'git-merge', action: () => mergeBranch(b) },
      { label: `Rebase '${current}' onto '${b}'`, icon: 'git-commit', action: () => rebaseOnto(b) },
      { label: `Reset '${current}' to '${b}'…`, icon: 'rotate', danger: true, action: () => resetTo(b, 'hard') },
    ],
  };
}

const newBranchFrom = (b: string): MenuItem => ({
  label: 'New branch from here…',
  icon: 'plus',
  action: () => createBranchAt(b),
});
const fetchItem: MenuItem = { label: 'Fetch', icon: 'refresh', action: () => fetchNow() };

export function localBranchMenu(b: BranchInfo): MenuItem[] {
  const current = snapshot.status?.branch ?? null;
  const setUpstream: MenuItem = {
    label: 'Set tracked branch…',
    icon: 'git-merge',
    action: () => setBranchUpstream(b.name, b.upstream),
  };
  const rename: MenuItem = { label: 'Rename…', icon: 'edit', action: () => renameBranch(b.name) };
  if (b.name === current) {
    return [
      newBranchFrom(b.name),
      SEP,
      fetchItem,
      { label: 'Pull', icon: 'arrow-down', action: () => pull() },
      { label: 'Push', icon: 'arrow-up', action: () => push() },
      SEP,
      setUpstream,
      rename,
      SEP,
      ...copies(b),
    ];
  }
  const { compare, integrate } = againstCurrent(b.name, current ?? 'current');
  return [
    { label: `Check out ${b.name}`, icon: 'git-branch', action: () => switchBranch(b.name) },
    newBranchFrom(b.name),
    compare,
    SEP,
    ...integrate,
    SEP,
    { label: 'Push', icon: 'arrow-up', action: () => pushBranch(b.name) },
    { label: 'Update from origin', icon: 'arrow-down', action: () => updateBranch(b.name) },
    setUpstream,
    fetchItem,
    SEP,
    rename,
    { label: 'Delete branch', icon: 'trash', danger: true, action: () => deleteBranch(b.name) },
    SEP,
    ...copies(b),
  ];
}

export function remoteBranchMenu(b: BranchInfo): MenuItem[] {
  const { compare, integrate } = againstCurrent(b.name, snapshot.status?.branch ?? 'current');
  return [
    { label: 'Check out', icon: 'git-branch', action: () => checkoutRemote(b.name) },
    newBranchFrom(b.name),
    compare,
    SEP,
    ...integrate,
    fetchItem,
    SEP,
    ...copies(b),
  ];
}

export const stashMenu = (s: Stash): MenuItem[] => [
  { label: 'Apply', icon: 'check', action: () => stashApply(s, false) },
  { label: 'Pop', icon: 'undo', action: () => stashApply(s, true) },
  SEP,
  { label: 'Drop', icon: 'trash', danger: true, action: () => askDropStash(s) },
  { label: 'Copy message', icon: 'copy', action: () => copyText(s.message, 'Message') },
];

export const tagMenu = (t: Tag): MenuItem[] => [
  { label: 'Checkout', icon: 'tag', action: () => checkoutTag(t.name) },
  { label: 'Copy name', icon: 'copy', action: () => copyText(t.name, 'Tag name') },
  SEP,
  { label: 'Delete tag', icon: 'trash', danger: true, action: () => askDeleteTag(t.name) },
];
