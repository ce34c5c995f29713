// One method per core command, arguments positional in the command table's order. Rejections are
// passed through untouched; callers normalise them with `asGitError`.
import { invoke, invokeUnparsed } from './bridge';
import type {
  AheadBehind,
  BranchInfo,
  Commit,
  CommitFile,
  CommitResult,
  DiffFile,
  FileContent,
  FileVersions,
  GhInfo,
  GitError,
  GrepResult,
  OpState,
  PrDetail,
  PrFile,
  ProgramSetting,
  Provider,
  PullRequest,
  Repo,
  RestoreOutcome,
  Section,
  Stash,
  StatusResult,
  Tag,
  TreeFile,
} from './types';

/** Any rejection as a GitError: objects with kind and message pass as they are. */
export function asGitError(e: unknown): GitError {
  if (e !== null && typeof e === 'object' && 'kind' in e && 'message' in e) {
    return e as GitError;
  }
  return { kind: 'git', message: String(e) };
}

/** Leaves out optional parameters that were not given. */
function args(obj: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(obj)) if (v !== undefined) out[k] = v;
  return out;
}

type P = string; // repoPath

export const api = {
  addRepo: (path: string) => invoke<Repo>('add_repo', { path }),
  cloneRepo: (url: string, destParent: string, operationId?: string) =>
    invoke<Repo>('clone_repo', args({ url, destParent, operationId })),
  initRepo: (path: string) => invoke<Repo>('init_repo', { path }),
  repoProgramSettings: (repoPath: P) => invoke<ProgramSetting[]>('repo_program_settings', { repoPath }),
  openRepoWindow: (repoId: string, displayName: string) =>
    invoke<null>('open_repo_window', { repoId, displayName }),
  revealPath: (path: string) => invoke<null>('reveal_path', { path }),
  openPath: (path: string) => invoke<null>('open_path', { path }),

  getStatus: (repoPath: P) => invoke<StatusResult>('get_status', { repoPath }),
  getDiff: (repoPath: P, path: string, staged: boolean, origPath: string | null = null) =>
    invoke<string>('get_diff', { repoPath, path, staged, origPath }),
  getFileVersions: (repoPath: P, path: string, mode: Section, origPath: string | null = null) =>
    invoke<FileVersions>('get_file_versions', { repoPath, path, mode, origPath }),
  compareRefs: (repoPath: P, base: string, target: string) =>
    invoke<DiffFile[]>('compare_refs', { repoPath, base, target }),
  listTree: (repoPath: P) => invoke<TreeFile[]>('list_tree', { repoPath }),
  /**
   * The tree only when it differs from the one whose hash the caller holds, else `files` is null;
   * read from the answer (megabytes of JSON in a large repository) when the caller is ready for it.
   */
  listTreeIfChanged: (repoPath: P, knownHash: string | null) =>
    invokeUnparsed<{ hash: string; files: TreeFile[] | null }>('list_tree_if_changed', { repoPath, knownHash }),
  getFileContent: (repoPath: P, path: string) =>
    invoke<FileContent>('get_file_content', { repoPath, path }),
  writeFile: (repoPath: P, path: string, content: string) =>
    invoke<null>('write_file', { repoPath, path, content }),
  createFile: (repoPath: P, path: string) => invoke<null>('create_file', { repoPath, path }),
  createDir: (repoPath: P, path: string) => invoke<null>('create_dir', { repoPath, path }),
  renamePath: (repoPath: P, from: string, to: string) =>
    invoke<null>('rename_path', { repoPath, from, to }),
  deletePath: (repoPath: P, path: string) => invoke<null>('delete_path', { repoPath, path }),
  duplicatePath: (repoPath: P, path: string) =>
    invoke<string>('duplicate_path', { repoPath, path }),
  restorePath: (repoPath: P, path: string) =>
    invoke<RestoreOutcome>('restore_path', { repoPath, path }),
  /**
   * A later search with the same `searchId` ends this one's git run in the core; with a `searchRun`,
   * the hits found so far arrive as "search-hits" events while git runs.
   */
  grepRepo: (
    repoPath: P,
    query: string,
    caseSensitive: boolean,
    regex: boolean,
    wholeWord: boolean,
    searchId: string | null = null,
    searchRun: number | null = null,
  ) => invoke<GrepResult>('grep_repo', { repoPath, query, caseSensitive, regex, wholeWord, searchId, searchRun }),
  applyPatch: (repoPath: P, patch: string, cached: boolean, reverse: boolean) =>
    invoke<null>('apply_patch', { repoPath, patch, cached, reverse }),
  stagePath: (repoPath: P, path: string, force = false) =>
    invoke<null>('stage_path', { repoPath, path, force }),
  unstagePath: (repoPath: P, path: string) => invoke<null>('unstage_path', { repoPath, path }),
  discardPath: (repoPath: P, path: string, untracked: boolean) =>
    invoke<null>('discard_path', { repoPath, path, untracked }),
  discardAll: (repoPath: P) => invoke<null>('discard_all', { repoPath }),
  commit: (repoPath: P, message: string, amend: boolean) =>
    invoke<CommitResult>('commit', { repoPath, message, amend }),
  headIsPushed: (repoPath: P) => invoke<boolean>('head_is_pushed', { repoPath }),
  listBranches: (repoPath: P) => invoke<BranchInfo[]>('list_branches', { repoPath }),
  switchBranch: (repoPath: P, name: string) => invoke<null>('switch_branch', { repoPath, name }),
  createBranch: (repoPath: P, name: string) => invoke<null>('create_branch', { repoPath, name }),
  aheadBehind: (repoPath: P) => invoke<AheadBehind>('ahead_behind', { repoPath }),
  fetch: (repoPath: P, operationId?: string) => invoke<string>('fetch', args({ repoPath, operationId })),
  pull: (repoPath: P, mode: string, autostash = false, operationId?: string) =>
    invoke<string>('pull', args({ repoPath, mode, autostash, operationId })),
  operationState: (repoPath: P) => invoke<OpState | null>('operation_state', { repoPath }),
  continueOperation: (repoPath: P, kind: string) =>
    invoke<string>('continue_operation', { repoPath, kind }),
  abortOperation: (repoPath: P, kind: string) =>
    invoke<string>('abort_operation', { repoPath, kind }),
  skipOperation: (repoPath: P, kind: string) =>
    invoke<string>('skip_operation', { repoPath, kind }),
  push: (repoPath: P, setUpstream: boolean, remote?: string | null, branch?: string | null, operationId?: string) =>
    invoke<string>('push', args({ repoPath, setUpstream, remote, branch, operationId })),
  pushBranch: (repoPath: P, remote: string, branch: string, operationId?: string) =>
    invoke<string>('push_branch', args({ repoPath, remote, branch, operationId })),
  updateBranch: (repoPath: P, remote: string, branch: string, operationId?: string) =>
    invoke<string>('update_branch', args({ repoPath, remote, branch, operationId })),
  cancelOperation: (operationId: string) => invoke<null>('cancel_operation', { operationId }),
  setUpstream: (repoPath: P, branch: string, upstream: string) =>
    invoke<null>('set_upstream', { repoPath, branch, upstream }),
  getLog: (repoPath: P, limit: number, allBranches: boolean, skip?: number) =>
    // An absent `skip` (the first page) leaves the key out of the request.
    invoke<Commit[]>('get_log', { repoPath, limit, allBranches, skip: skip || undefined }),
  searchCommits: (repoPath: P, query: string, field: string, allBranches: boolean) =>
    invoke<Commit[]>('search_commits', { repoPath, query, field, allBranches }),
  fileLog: (repoPath: P, path: string, limit: number) =>
    invoke<Commit[]>('file_log', { repoPath, path, limit }),
  unpushedCommits: (repoPath: P) => invoke<string[]>('unpushed_commits', { repoPath }),
  commitFiles: (repoPath: P, hash: string) =>
    invoke<CommitFile[]>('commit_files', { repoPath, hash }),
  commitFileDiff: (repoPath: P, hash: string, path: string, origPath: string | null = null) =>
    invoke<string>('commit_file_diff', { repoPath, hash, path, origPath }),
  listStashes: (repoPath: P) => invoke<Stash[]>('list_stashes', { repoPath }),
  stashPush: (repoPath: P, message?: string | null) =>
    invoke<null>('stash_push', args({ repoPath, message })),
  stashApply: (repoPath: P, id: string) => invoke<null>('stash_apply', { repoPath, id }),
  stashPop: (repoPath: P, id: string) => invoke<null>('stash_pop', { repoPath, id }),
  stashDrop: (repoPath: P, id: string) => invoke<null>('stash_drop', { repoPath, id }),
  listTags: (repoPath: P) => invoke<Tag[]>('list_tags', { repoPath }),
  createTag: (repoPath: P, name: string, at?: string | null) =>
    invoke<null>('create_tag', args({ repoPath, name, at })),
  checkoutTag: (repoPath: P, name: string) => invoke<null>('checkout_tag', { repoPath, name }),
  deleteTag: (repoPath: P, name: string) => invoke<null>('delete_tag', { repoPath, name }),
  checkoutCommit: (repoPath: P, hash: string) =>
    invoke<null>('checkout_commit', { repoPath, hash }),
  createBranchAt: (repoPath: P, name: string, start: string) =>
    invoke<null>('create_branch_at', { repoPath, name, start }),
  cherryPick: (repoPath: P, hash: string) => invoke<string>('cherry_pick', { repoPath, hash }),
  revertCommit: (repoPath: P, hash: string) => invoke<string>('revert_commit', { repoPath, hash }),
  resetTo: (repoPath: P, hash: string, mode: string) =>
    invoke<null>('reset_to', { repoPath, hash, mode }),
  mergeBranch: (repoPath: P, name: string) => invoke<string>('merge_branch', { repoPath, name }),
  rebaseOnto: (repoPath: P, onto: string) => invoke<string>('rebase_onto', { repoPath, onto }),
  switchBranchForce: (repoPath: P, name: string) => invoke<null>('switch_force', { repoPath, name }),
  dropCommit: (repoPath: P, hash: string) => invoke<null>('drop_commit', { repoPath, hash }),
  renameBranch: (repoPath: P, oldName: string, newName: string) =>
    invoke<null>('rename_branch', { repoPath, old: oldName, new: newName }),
  deleteBranch: (repoPath: P, name: string, force: boolean) =>
    invoke<null>('delete_branch', { repoPath, name, force }),

  prList: (repoPath: P) => invoke<PullRequest[]>('pr_list', { repoPath }),
  prView: (repoPath: P, number: number) => invoke<PrDetail>('pr_view', { repoPath, number }),
  prFiles: (repoPath: P, number: number) => invoke<PrFile[]>('pr_files', { repoPath, number }),
  prCreate: (repoPath: P, title: string, body: string, base: string) =>
    invoke<string>('pr_create', { repoPath, title, body, base }),
  prReview: (repoPath: P, number: number, action: string, body: string) =>
    invoke<null>('pr_review', { repoPath, number, action, body }),
  prComment: (repoPath: P, number: number, body: string) =>
    invoke<null>('pr_comment', { repoPath, number, body }),
  prMerge: (repoPath: P, number: number, method: string) =>
    invoke<null>('pr_merge', { repoPath, number, method }),
  prAddReviewer: (repoPath: P, number: number, reviewer: string) =>
    invoke<null>('pr_add_reviewer', { repoPath, number, reviewer }),
  prRemoveReviewer: (repoPath: P, number: number, reviewer: string) =>
    invoke<null>('pr_remove_reviewer', { repoPath, number, reviewer }),
  repoProvider: (repoPath: P) => invoke<Provider>('repo_provider', { repoPath }),
  ghAccounts: () => invoke<GhInfo>('gh_accounts', {}),
  ghSwitch: (user: string) => invoke<null>('gh_switch', { user }),
};

export type Api = typeof api;
