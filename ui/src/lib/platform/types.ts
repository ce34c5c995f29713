// Records the core answers with (member names exactly as the core writes them) and the
// interface's own enumerations.

export type ErrorKind =
  | 'auth'
  | 'no_upstream'
  | 'not_fast_forward'
  | 'conflict'
  | 'not_a_repo'
  | 'git'
  | 'toolchain'
  | 'spawn'
  | 'timeout'
  | 'parse'
  | 'cancelled';

/** One update of git's progress for an operation the interface named. */
export interface Progress {
  operation_id: string;
  phase: string;
  percent: number | null;
  current: number;
  total: number | null;
  speed: string | null;
  remote: boolean;
}

export interface GitError {
  kind: ErrorKind | string;
  message: string;
}

export interface Repo {
  id: string;
  path: string;
  display_name: string;
  /** Added by the interface: registration or latest activation, ms since the epoch. */
  last_opened_at?: number;
}

/** A setting of a repository's own config that makes git run a program. */
export interface ProgramSetting {
  key: string;
  value: string;
}

export interface FileEntry {
  path: string;
  status: string;
  orig_path: string | null;
}

export interface StatusResult {
  branch: string | null;
  upstream: string | null;
  oid: string | null;
  ahead: number;
  behind: number;
  detached: boolean;
  staged: FileEntry[];
  unstaged: FileEntry[];
  untracked: FileEntry[];
  conflicts: FileEntry[];
}

export interface FileVersions {
  old: string;
  new: string;
  binary: boolean;
}

export interface DiffFile {
  path: string;
  additions: number;
  deletions: number;
  patch: string;
}

export interface CommitResult {
  summary: string;
}

export interface RestoreOutcome {
  action: 'restored' | 'removed';
}

export interface TreeFile {
  path: string;
  status: string;
  ignored: boolean;
  is_dir: boolean;
}

export interface FileContent {
  kind: 'text' | 'image' | 'pdf' | 'video' | 'audio' | 'binary' | 'too_large';
  text: string | null;
  data_url: string | null;
  mime: string | null;
  ext: string;
  size: number;
  no_final_newline: boolean;
}

export interface GrepHit {
  path: string;
  line: number;
  text: string;
}

export interface GrepResult {
  hits: GrepHit[];
  truncated: boolean;
  files: number;
}

/** Hits a window's search run sends while git still runs ("search-hits"): `offset` hits came before. */
export interface HitBatch {
  search_id: string;
  run: number;
  offset: number;
  hits: GrepHit[];
  /** Files with hits so far. */
  files: number;
}

export interface RefLabel {
  name: string;
  kind: 'head' | 'tag' | 'local' | 'remote';
}

export interface Commit {
  hash: string;
  short: string;
  parents: string[];
  author_name: string;
  author_email: string;
  author_time: number;
  subject: string;
  body: string;
  refs: RefLabel[];
  /** In a file's history: the path the file had in this commit (before a rename, its old one). */
  path?: string;
  /** In a file's history: the path before, when this commit renamed the file. */
  orig_path?: string;
}

export interface CommitFile {
  path: string;
  status: string;
  orig_path: string | null;
}

export interface BranchInfo {
  name: string;
  oid: string;
  upstream: string | null;
  track: string | null;
  is_remote: boolean;
  committed: number;
}

export interface AheadBehind {
  ahead: number;
  behind: number;
  has_upstream: boolean;
}

export interface Tag {
  name: string;
  oid: string;
  subject: string;
}

export interface Stash {
  id: string;
  hash: string;
  message: string;
}

export type OpKind = 'merge' | 'rebase' | 'cherry-pick' | 'revert';

export interface OpState {
  kind: OpKind;
  branch: string | null;
  step: number | null;
  total: number | null;
  can_skip: boolean;
}

export interface Provider {
  provider: 'github' | 'gitlab' | 'bitbucket' | 'other' | 'none';
  host: string;
  owner: string;
  pr_url: string | null;
}

export interface GhAccount {
  user: string;
  active: boolean;
}

export interface GhInfo {
  installed: boolean;
  accounts: GhAccount[];
}

export interface PullRequest {
  number: number;
  title: string;
  author: string;
  head: string;
  base: string;
  state: string;
  is_draft: boolean;
  review_decision: string | null;
  checks: 'pass' | 'fail' | 'pending' | null;
  [member: string]: unknown;
}

export interface PrCheck {
  name: string;
  status: string;
  url: string | null;
}

export interface PrReview {
  author: string;
  state: string;
  body: string;
}

export interface PrComment {
  author: string;
  body: string;
}

export interface PrDetail {
  number: number;
  title: string;
  body: string;
  author: string;
  head: string;
  base: string;
  state: string;
  review_decision: string | null;
  mergeable: string | null;
  merge_state_status?: string | null;
  /** The head commit the detail describes. */
  head_oid?: string;
  url?: string;
  commits?: number;
  additions?: number;
  deletions?: number;
  checks?: 'pass' | 'fail' | 'pending' | null;
  checks_pass?: number;
  checks_fail?: number;
  checks_pending?: number;
  checks_list?: PrCheck[];
  review_requests?: string[];
  reviews?: PrReview[];
  comments?: PrComment[];
  [member: string]: unknown;
}

export interface PrFile {
  path: string;
  additions: number;
  deletions: number;
  patch: string;
}

// ---- Interface enumerations ----

export type Section = 'staged' | 'unstaged' | 'untracked';
export type CenterView = 'graph' | 'file' | 'compare';
export type RightPanel = 'wip' | 'commit' | 'history';
export type DiffMode = 'unified' | 'split';
export type ViewerMode = 'diff' | 'file';
export type ChangesLayout = 'tree' | 'flat';
export type SidebarMode = 'refs' | 'files' | 'search';
export type MultiMode = 'windows' | 'tabs';
export type PullMode = 'ff' | 'ff-only' | 'rebase';
export type DateFormat = 'relative' | 'absolute';
export type ExplorerDensity = 'compact' | 'modern';
export type Workspace = 'code' | 'prs';

export type Selected =
  | { kind: 'work'; path: string; section: Section | null }
  /** `origPath`: the old path of a file the commit renamed, so its diff shows the rename. */
  | { kind: 'commit'; path: string; hash: string; status: string; origPath?: string | null };

export interface OpenFile {
  path: string;
  draft: string | null;
  gotoLine: number | null;
  /** The repository the tab was opened in; it never reads or saves in another one. */
  repoId?: string | null;
}

export interface GrepOptions {
  caseSensitive: boolean;
  regex: boolean;
  wholeWord: boolean;
}

export interface AccountFix {
  repoPath: string;
  action: 'fetch' | 'pull' | 'push' | 'continue' | 'abort' | 'skip';
  owner: string;
  host: string;
  active: string | null;
  candidates: string[];
  message: string;
  /** Runs the failed action again with its own arguments; none when it cannot be repeated as it was. */
  retry: (() => Promise<unknown>) | null;
}

export interface Toast {
  kind: 'info' | 'error';
  text: string;
  /** Raised with every toast so an equal text still slides in anew. */
  serial: number;
}

export interface PromptOptions {
  title: string;
  label?: string;
  value?: string;
  placeholder?: string;
  confirmLabel?: string;
  allowEmpty?: boolean;
}

export interface PromptState {
  title: string;
  label: string | null;
  value: string;
  placeholder: string | null;
  confirmLabel: string;
  allowEmpty: boolean;
  serial: number;
}

export interface SwitchConflict {
  branch: string;
  files: string[];
  /** Untracked files block the switch: a stash (tracked changes only) cannot clear the way. */
  untracked?: boolean;
}

// ---- Persisted records ----

/** Every member optional; unknown members are kept and written back. */
export interface Settings {
  theme?: string;
  view_mode?: DiffMode;
  changes_layout?: ChangesLayout;
  show_graph?: boolean;
  date_format?: DateFormat;
  show_avatars?: boolean;
  show_gravatar?: boolean;
  multi_mode?: MultiMode;
  pull_mode?: PullMode;
  auto_fetch?: boolean;
  autofetch_interval?: number;
  graph_all_branches?: boolean;
  format_on_save?: boolean;
  indent_width?: number;
  indent_spaces?: boolean;
  editor_wrap?: boolean;
  editor_font_size?: number;
  explorer_density?: ExplorerDensity;
  show_ignored?: boolean;
  [key: string]: unknown;
}

export interface UIState {
  last_active_repo_id?: string;
  sidebar_mode?: SidebarMode;
  expanded_dirs?: string[];
  explorer_dirs?: string[];
  nav_width?: number;
  nav_visible?: boolean;
  right_width?: number;
  right_visible?: boolean;
  [key: string]: unknown;
}

export interface AccountPrefs {
  default: string | null;
  byRepo: Record<string, string>;
}
