// What the window shows of the active repository: the snapshot each refresh replaces as a whole,
// and the navigation (workspace, centre view, right panel) with the selection every area shares.
import { repoSlice, replacedRepoSlice } from './slices.svelte';
import type {
  AccountFix,
  AheadBehind,
  BranchInfo,
  CenterView,
  Commit,
  CommitFile,
  DiffFile,
  OpState,
  RightPanel,
  Selected,
  Stash,
  StatusResult,
  Tag,
  TreeFile,
  Workspace,
} from '../platform/types';

export const snapshot = replacedRepoSlice(() => ({
  status: null as StatusResult | null,
  opState: null as OpState | null,
  tree: [] as TreeFile[],
  /** The hash of `tree` as read; null until the repository's tree has arrived. */
  treeHash: null as string | null,
  branches: [] as BranchInfo[],
  ab: null as AheadBehind | null,
  commits: [] as Commit[],
  stashes: [] as Stash[],
  tags: [] as Tag[],
  unpushed: [] as string[],
}));

export const nav = repoSlice(() => ({
  view: 'code' as Workspace,
  centerView: 'graph' as CenterView,
  panel: 'wip' as RightPanel,
  selected: null as Selected | null,
  selectedBranch: null as { name: string; remote: boolean } | null,
  selectedCommit: null as Commit | null,
  commitFiles: [] as CommitFile[],
  compare: null as { base: string; target: string; files: DiffFile[] } | null,
  accountFix: null as AccountFix | null,
}));
