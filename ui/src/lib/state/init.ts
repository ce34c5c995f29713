// Start-up of one window's state.
import { app } from './app.svelte';
import { store } from '../platform/bridge';
import { refreshGhAccounts } from './accounts';
import { clampPane, NAV_DEFAULT, NAV_MAX, NAV_MIN, RIGHT_DEFAULT, RIGHT_MAX, RIGHT_MIN } from './panes';
import { installAutoRefresh, refresh, startAutoFetch } from './refresh';
import { session } from './session';
import { loadSettingMirrors } from './settings';
import { applyTheme } from '../ui/themes';
import type { AccountPrefs, Repo, Settings, UIState } from '../platform/types';

function isRecord(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function strings(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : [];
}

async function loadStored(): Promise<void> {
  // One round trip's wait instead of four.
  const [repos, settings, ui, prefs] = await Promise.all([
    store.get<Repo[]>('repos'),
    store.get<Settings>('settings'),
    store.get<UIState>('ui'),
    store.get<AccountPrefs>('accountPrefs'),
  ]);
  app.repos = Array.isArray(repos) ? repos.filter((r) => isRecord(r) && typeof r.id === 'string') : [];
  if (isRecord(settings)) app.settings = settings;
  if (isRecord(ui)) app.ui = ui;
  if (isRecord(prefs)) {
    app.accountPrefs = {
      default: typeof prefs.default === 'string' ? prefs.default : null,
      byRepo: isRecord(prefs.byRepo) ? (prefs.byRepo as Record<string, string>) : {},
    };
  }
}

function loadLayout(): void {
  const ui = app.ui;
  app.expandedDirs = strings(ui.expanded_dirs);
  app.explorerDirs = strings(ui.explorer_dirs);
  if (ui.sidebar_mode === 'refs' || ui.sidebar_mode === 'files' || ui.sidebar_mode === 'search') {
    app.sidebarMode = ui.sidebar_mode;
  }
  app.navVisible = typeof ui.nav_visible === 'boolean' ? ui.nav_visible : true;
  app.rightVisible = typeof ui.right_visible === 'boolean' ? ui.right_visible : true;
  app.navWidth = clampPane(ui.nav_width ?? NAV_DEFAULT, NAV_MIN, NAV_MAX);
  app.rightWidth = clampPane(ui.right_width ?? RIGHT_DEFAULT, RIGHT_MIN, RIGHT_MAX);
}

/** The pinned repository of a repository window, else the last active one, else the first. */
function chooseRepo(search: string): void {
  const known = (id: unknown) => typeof id === 'string' && app.repos.some((r) => r.id === id);
  const pinned = new URLSearchParams(search).get('repo');
  let id: string | null = null;
  if (known(pinned)) {
    id = pinned;
    session.repoWindow = true;
  } else if (known(app.ui.last_active_repo_id)) {
    id = app.ui.last_active_repo_id as string;
  } else {
    id = app.repos[0]?.id ?? null;
  }
  app.activeRepoId = id;
  if (id) app.openTabs = [id];
}

export async function init(search = typeof location === 'undefined' ? '' : location.search): Promise<void> {
  try {
    await loadStored();
  } catch (e) {
    console.warn('persistence unavailable:', e);
  }
  void refreshGhAccounts();
  loadSettingMirrors();
  loadLayout();
  applyTheme(app.theme);
  chooseRepo(search);
  app.ready = true;
  if (app.activeRepoId) await refresh();
  startAutoFetch();
  installAutoRefresh();
}
