// The window's central state: one observable record that every view reads and only actions change.
import type {
  AccountFix,
  AccountPrefs,
  AheadBehind,
  BranchInfo,
  CenterView,
  ChangesLayout,
  Commit,
  CommitFile,
  DateFormat,
  DiffFile,
  DiffMode,
  ExplorerDensity,
  GhInfo,
  GrepOptions,
  GrepResult,
  MultiMode,
  OpState,
  OpenFile,
  PrDetail,
  PrFile,
  PromptState,
  Provider,
  PullMode,
  PullRequest,
  Repo,
  RightPanel,
  Selected,
  Settings,
  SidebarMode,
  Stash,
  StatusResult,
  SwitchConflict,
  Tag,
  Toast,
  TreeFile,
  UIState,
  ViewerMode,
  Workspace,
} from '../platform/types';
import { DEFAULT_THEME } from '../ui/themes';
import { NAV_DEFAULT, RIGHT_DEFAULT } from './panes';

export interface AppState {
  repos: Repo[];
  activeRepoId: string | null;
  openTabs: string[];
  settings: Settings;
  ui: UIState;
  accountPrefs: AccountPrefs;

  status: StatusResult | null;
  opState: OpState | null;
  tree: TreeFile[];
  branches: BranchInfo[];
  ab: AheadBehind | null;
  commits: Commit[];
  stashes: Stash[];
  tags: Tag[];
  unpushed: string[];

  prs: PullRequest[];
  prsLoaded: boolean;
  prsError: string | null;
  prsLoading: boolean;
  prProvider: Provider | null;
  selectedPr: PrDetail | null;
  prFiles: PrFile[];
  ghInfo: GhInfo | null;
  accountFix: AccountFix | null;

  view: Workspace;
  centerView: CenterView;
  selected: Selected | null;
  selectedBranch: { name: string; remote: boolean } | null;
  panel: RightPanel;
  selectedCommit: Commit | null;
  commitFiles: CommitFile[];
  fileHistory: { path: string; commits: Commit[]; loading: boolean } | null;
  compare: { base: string; target: string; files: DiffFile[] } | null;
  diffMode: DiffMode;
  viewerMode: ViewerMode;
  changesLayout: ChangesLayout;
  expandedDirs: string[];

  sidebarMode: SidebarMode;
  openFiles: OpenFile[];
  activeFile: string | null;
  explorerDirs: string[];
  explorerDensity: ExplorerDensity;
  showIgnored: boolean;
  pendingDirs: string[];
  searchQuery: string;
  searchOpts: GrepOptions;
  searchResult: GrepResult | null;
  searchLoading: boolean;
  searchError: string | null;
  quickOpen: boolean;
  editorReload: { path: string; n: number };

  theme: string;
  showGraph: boolean;
  dateFormat: DateFormat;
  showAvatars: boolean;
  showGravatar: boolean;
  multiMode: MultiMode;
  pullMode: PullMode;
  autoFetch: boolean;
  autoFetchMinutes: number;
  graphAllBranches: boolean;
  formatOnSave: boolean;
  indentWidth: number;
  indentSpaces: boolean;
  editorWrap: boolean;
  editorFontSize: number;

  navWidth: number;
  navVisible: boolean;
  rightWidth: number;
  rightVisible: boolean;

  ready: boolean;
  busy: boolean;
  busyAction: string | null;
  toast: Toast | null;
  prompt: PromptState | null;
  switchConflict: SwitchConflict | null;
}

export function initialState(): AppState {
  return {
    repos: [],
    activeRepoId: null,
    openTabs: [],
    settings: { theme: DEFAULT_THEME, view_mode: 'unified', changes_layout: 'tree' },
    ui: {},
    accountPrefs: { default: null, byRepo: {} },

    status: null,
    opState: null,
    tree: [],
    branches: [],
    ab: null,
    commits: [],
    stashes: [],
    tags: [],
    unpushed: [],

    prs: [],
    prsLoaded: false,
    prsError: null,
    prsLoading: false,
    prProvider: null,
    selectedPr: null,
    prFiles: [],
    ghInfo: null,
    accountFix: null,

    view: 'code',
    centerView: 'graph',
    selected: null,
    selectedBranch: null,
    panel: 'wip',
    selectedCommit: null,
    commitFiles: [],
    fileHistory: null,
    compare: null,
    diffMode: 'unified',
    viewerMode: 'diff',
    changesLayout: 'tree',
    expandedDirs: [],

    sidebarMode: 'refs',
    openFiles: [],
    activeFile: null,
    explorerDirs: [],
    explorerDensity: 'modern',
    showIgnored: true,
    pendingDirs: [],
    searchQuery: '',
    searchOpts: { caseSensitive: false, regex: false, wholeWord: false },
    searchResult: null,
    searchLoading: false,
    searchError: null,
    quickOpen: false,
    editorReload: { path: '', n: 0 },

    theme: DEFAULT_THEME,
    showGraph: true,
    dateFormat: 'relative',
    showAvatars: true,
    showGravatar: true,
    multiMode: 'windows',
    pullMode: 'ff',
    autoFetch: true,
    autoFetchMinutes: 10,
    graphAllBranches: false,
    formatOnSave: false,
    indentWidth: 2,
    indentSpaces: true,
    editorWrap: false,
    editorFontSize: 13,

    navWidth: NAV_DEFAULT,
    navVisible: true,
    rightWidth: RIGHT_DEFAULT,
    rightVisible: true,

    ready: false,
    busy: false,
    busyAction: null,
    toast: null,
    prompt: null,
    switchConflict: null,
  };
}

export const app: AppState = $state(initialState());

export function activeRepo(): Repo | null {
  return app.repos.find((r) => r.id === app.activeRepoId) ?? null;
}

/** Tests start every case from a fresh window. */
export function resetAppForTests(): void {
  Object.assign(app, initialState());
}
