// Pane sizes and visibility, the sidebar mode and the expanded folders; each setter persists only
// its own fields of the stored layout record.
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
import { windowSlice } from './slices.svelte';
import type { SidebarMode } from '../platform/types';
import { win } from './window.svelte';

export const layout = windowSlice(() => ({
  navWidth: NAV_DEFAULT,
  navVisible: true,
  rightWidth: RIGHT_DEFAULT,
  rightVisible: true,
  sidebarMode: 'refs' as SidebarMode,
  /** Folders open in the changes panel's tree, as section:path keys. */
  expandedDirs: [] as string[],
  /** Folders open in the file tree. */
  explorerDirs: [] as string[],
}));

function layoutNow() {
  return {
    windowWidth: windowWidth(),
    navWidth: layout.navWidth,
    navVisible: layout.navVisible,
    rightWidth: layout.rightWidth,
    rightVisible: layout.rightVisible,
  };
}

export function setNavWidth(px: number): void {
  layout.navWidth = clampPane(px, NAV_MIN, paneCeiling('nav', layoutNow()));
}

export function setRightWidth(px: number): void {
  layout.rightWidth = clampPane(px, RIGHT_MIN, paneCeiling('right', layoutNow()));
}

export function persistPanes(): Promise<void> {
  const fields = {
    nav_width: layout.navWidth,
    nav_visible: layout.navVisible,
    right_width: layout.rightWidth,
    right_visible: layout.rightVisible,
  };
  Object.assign(win.ui, fields);
  return persistUI(fields);
}

export function toggleNav(on?: boolean): void {
  layout.navVisible = on ?? !layout.navVisible;
  void persistPanes();
}

export function toggleRight(on?: boolean): void {
  layout.rightVisible = on ?? !layout.rightVisible;
  void persistPanes();
}

export function resetNavWidth(): void {
  layout.navWidth = NAV_DEFAULT;
  void persistPanes();
}

export function resetRightWidth(): void {
  layout.rightWidth = RIGHT_DEFAULT;
  void persistPanes();
}

let remembered: { nav: boolean; right: boolean } | null = null;

export function focusModeOn(): boolean {
  return !layout.navVisible && !layout.rightVisible;
}

/** On restores what focus mode hid; from any other state it hides both panes. */
export function toggleFocusMode(): void {
  if (focusModeOn() && remembered) {
    layout.navVisible = remembered.nav;
    layout.rightVisible = remembered.right;
    remembered = null;
  } else {
    remembered = { nav: layout.navVisible, right: layout.rightVisible };
    layout.navVisible = false;
    layout.rightVisible = false;
  }
  void persistPanes();
}

export function setSidebarMode(mode: SidebarMode): void {
  layout.sidebarMode = mode;
  win.ui.sidebar_mode = mode;
  void persistUI({ sidebar_mode: mode });
}

/** Shows the sidebar with the given list. */
export function showSidebar(mode: SidebarMode): void {
  if (!layout.navVisible) toggleNav(true);
  setSidebarMode(mode);
}

function toggled(list: string[], key: string): string[] {
  return list.includes(key) ? list.filter((k) => k !== key) : [...list, key];
}

export function toggleExpandedDir(key: string): void {
  layout.expandedDirs = toggled(layout.expandedDirs, key);
  win.ui.expanded_dirs = [...layout.expandedDirs];
  void persistUI({ expanded_dirs: layout.expandedDirs });
}

export function toggleExplorerDir(path: string): void {
  layout.explorerDirs = toggled(layout.explorerDirs, path);
  win.ui.explorer_dirs = [...layout.explorerDirs];
  void persistUI({ explorer_dirs: layout.explorerDirs });
}
