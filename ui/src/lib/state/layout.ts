// Pane sizes and visibility, the sidebar mode and the expanded folders; each persists only its own
// fields of the stored layout record.
import { app } from './app.svelte';
import { persistUI } from './persist';
import {
  clampPane,
  NAV_DEFAULT,
  NAV_MIN,
  paneCeiling,
  RIGHT_DEFAULT,
  RIGHT_MIN,
  windowWidth,
} from './panes';
import type { SidebarMode } from '../platform/types';

function layoutNow() {
  return {
    windowWidth: windowWidth(),
    navWidth: app.navWidth,
    navVisible: app.navVisible,
    rightWidth: app.rightWidth,
    rightVisible: app.rightVisible,
  };
}

export function setNavWidth(px: number): void {
  app.navWidth = clampPane(px, NAV_MIN, paneCeiling('nav', layoutNow()));
}

export function setRightWidth(px: number): void {
  app.rightWidth = clampPane(px, RIGHT_MIN, paneCeiling('right', layoutNow()));
}

export function persistPanes(): Promise<void> {
  const fields = {
    nav_width: app.navWidth,
    nav_visible: app.navVisible,
    right_width: app.rightWidth,
    right_visible: app.rightVisible,
  };
  Object.assign(app.ui, fields);
  return persistUI(fields);
}

export function toggleNav(on?: boolean): void {
  app.navVisible = on ?? !app.navVisible;
  void persistPanes();
}

export function toggleRight(on?: boolean): void {
  app.rightVisible = on ?? !app.rightVisible;
  void persistPanes();
}

export function resetNavWidth(): void {
  app.navWidth = NAV_DEFAULT;
  void persistPanes();
}

export function resetRightWidth(): void {
  app.rightWidth = RIGHT_DEFAULT;
  void persistPanes();
}

let remembered: { nav: boolean; right: boolean } | null = null;

export function focusModeOn(): boolean {
  return !app.navVisible && !app.rightVisible;
}

/** On restores what focus mode hid; from any other state it hides both panes. */
export function toggleFocusMode(): void {
  if (focusModeOn() && remembered) {
    app.navVisible = remembered.nav;
    app.rightVisible = remembered.right;
    remembered = null;
  } else {
    remembered = { nav: app.navVisible, right: app.rightVisible };
    app.navVisible = false;
    app.rightVisible = false;
  }
  void persistPanes();
}

export function setSidebarMode(mode: SidebarMode): void {
  app.sidebarMode = mode;
  app.ui.sidebar_mode = mode;
  void persistUI({ sidebar_mode: mode });
}

/** Shows the sidebar with the given list. */
export function showSidebar(mode: SidebarMode): void {
  if (!app.navVisible) toggleNav(true);
  setSidebarMode(mode);
}

function toggled(list: string[], key: string): string[] {
  return list.includes(key) ? list.filter((k) => k !== key) : [...list, key];
}

export function toggleExpandedDir(key: string): void {
  app.expandedDirs = toggled(app.expandedDirs, key);
  app.ui.expanded_dirs = [...app.expandedDirs];
  void persistUI({ expanded_dirs: app.expandedDirs });
}

export function toggleExplorerDir(path: string): void {
  app.explorerDirs = toggled(app.explorerDirs, path);
  app.ui.explorer_dirs = [...app.explorerDirs];
  void persistUI({ explorer_dirs: app.explorerDirs });
}
