// Start-up of one window's state.
import { store } from '../platform/bridge';
import { refreshGhAccounts } from './accounts';
import { clampPane, NAV_DEFAULT, NAV_MAX, NAV_MIN, RIGHT_DEFAULT, RIGHT_MAX, RIGHT_MIN } from './panes';
import { installAutoRefresh, refresh, startAutoFetch } from './refresh';
import { session } from './session';
import { reviewActiveTrust } from './trust';
import { loadSettings, settings } from './settings.svelte';
import { applyTheme } from '../ui/themes';
import type { AccountPrefs, Repo, Settings, UIState } from '../platform/types';
import { layout } from './layout.svelte';
import { win } from './window.svelte';
import { launchMark } from './marks';

function isRecord(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function strings(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : [];
}

async function loadStored(): Promise<void> {
  // One round trip's wait instead of four.
  const [repos, stored, ui, prefs] = await Promise.all([
    store.get<Repo[]>('repos'),
    store.get<Settings>('settings'),
    store.get<UIState>('ui'),
    store.get<AccountPrefs>('accountPrefs'),
  ]);
  win.repos = Array.isArray(repos) ? repos.filter((r) => isRecord(r) && typeof r.id === 'string') : [];
  loadSettings(stored);
  if (isRecord(ui)) win.ui = ui;
  if (isRecord(prefs)) {
    win.accountPrefs = {
      default: typeof prefs.default === 'string' ? prefs.default : null,
      byRepo: isRecord(prefs.byRepo) ? (prefs.byRepo as Record<string, string>) : {},
    };
  }
}

function loadLayout(): void {
  const ui = win.ui;
  layout.expandedDirs = strings(ui.expanded_dirs);
  layout.explorerDirs = strings(ui.explorer_dirs);
  if (ui.sidebar_mode === 'refs' || ui.sidebar_mode === 'files' || ui.sidebar_mode === 'search') {
    layout.sidebarMode = ui.sidebar_mode;
  }
  layout.navVisible = typeof ui.nav_visible === 'boolean' ? ui.nav_visible : true;
  layout.rightVisible = typeof ui.right_visible === 'boolean' ? ui.right_visible : true;
  layout.navWidth = clampPane(ui.nav_width ?? NAV_DEFAULT, NAV_MIN, NAV_MAX);
  layout.rightWidth = clampPane(ui.right_width ?? RIGHT_DEFAULT, RIGHT_MIN, RIGHT_MAX);
}

/** The pinned repository of a repository window, else the last active one, else the first. */
function chooseRepo(search: string): void {
  const known = (id: unknown) => typeof id === 'string' && win.repos.some((r) => r.id === id);
  const pinned = new URLSearchParams(search).get('repo');
  let id: string | null = null;
  if (known(pinned)) {
    id = pinned;
    session.repoWindow = true;
  } else if (known(win.ui.last_active_repo_id)) {
    id = win.ui.last_active_repo_id as string;
  } else {
    id = win.repos[0]?.id ?? null;
  }
  win.activeRepoId = id;
  if (id) win.openTabs = [id];
}

export async function init(search = typeof location === 'undefined' ? '' : location.search): Promise<void> {
  try {
    await loadStored();
  } catch (e) {
    console.warn('persistence unavailable:', e);
  }
  launchMark('store-loaded');
  void refreshGhAccounts();
  loadLayout();
  applyTheme(settings.theme);
  chooseRepo(search);
  win.ready = true;
  if (win.activeRepoId) {
    await refresh();
    void reviewActiveTrust(); // a question, not part of start-up
  }
  startAutoFetch();
  installAutoRefresh();
}
