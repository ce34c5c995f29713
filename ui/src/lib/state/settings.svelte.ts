// The persisted settings: one table of defaults, one observable record, and setters that write
// only their own key to the store.
import { persistSetting } from './persist';
import { refresh, startAutoFetch } from './refresh';
import { windowSlice } from './slices.svelte';
import { win } from './window.svelte';
import { applyTheme, DEFAULT_THEME, isDarkTheme } from '../ui/themes';
import type { Settings } from '../platform/types';

/** Every setting and its default, in the settings table's order. */
export const SETTING_DEFAULTS = {
  theme: DEFAULT_THEME,
  view_mode: 'unified',
  changes_layout: 'tree',
  show_graph: true,
  date_format: 'relative',
  show_avatars: true,
  show_gravatar: true,
  multi_mode: 'windows',
  pull_mode: 'ff',
  auto_fetch: true,
  autofetch_interval: 10,
  graph_all_branches: false,
  format_on_save: false,
  indent_width: 2,
  indent_spaces: true,
  editor_wrap: false,
  editor_font_size: 13,
  explorer_density: 'modern',
  show_ignored: true,
} as const satisfies Settings;

type SettingKey = keyof typeof SETTING_DEFAULTS;
export type SettingValues = { [K in SettingKey]: NonNullable<Settings[K]> };

export const settings: SettingValues = windowSlice((): SettingValues => ({ ...SETTING_DEFAULTS }));

/** Takes the stored record; a missing key (or one of the wrong type) takes its default. */
export function loadSettings(stored: unknown): void {
  const rec = (stored !== null && typeof stored === 'object' ? stored : {}) as Record<string, unknown>;
  const next: Record<string, unknown> = {};
  for (const [key, dflt] of Object.entries(SETTING_DEFAULTS)) {
    next[key] = typeof rec[key] === typeof dflt ? rec[key] : dflt;
  }
  Object.assign(settings, next);
}

function setSetting<K extends SettingKey>(key: K, value: SettingValues[K]): void {
  settings[key] = value;
  void persistSetting(key, value);
}

export function clampWhole(v: number, lo: number, hi: number): number {
  const n = Math.round(Number(v));
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : lo;
}

export function setTheme(id: string): void {
  setSetting('theme', id);
  applyTheme(id);
}

export function activeThemeIsDark(): boolean {
  return isDarkTheme(settings.theme);
}

export const setDiffMode = (v: SettingValues['view_mode']) => setSetting('view_mode', v);
export const setChangesLayout = (v: SettingValues['changes_layout']) => setSetting('changes_layout', v);
export const setShowGraph = (v: boolean) => setSetting('show_graph', v);
export const setDateFormat = (v: SettingValues['date_format']) => setSetting('date_format', v);
export const setShowAvatars = (v: boolean) => setSetting('show_avatars', v);
export const setShowGravatar = (v: boolean) => setSetting('show_gravatar', v);
export const setFormatOnSave = (v: boolean) => setSetting('format_on_save', v);
export const setIndentWidth = (v: number) => setSetting('indent_width', v);
export const setIndentSpaces = (v: boolean) => setSetting('indent_spaces', v);
export const setEditorWrap = (v: boolean) => setSetting('editor_wrap', v);
export const setExplorerDensity = (v: SettingValues['explorer_density']) => setSetting('explorer_density', v);
export const setShowIgnored = (v: boolean) => setSetting('show_ignored', v);

export function setMultiMode(mode: SettingValues['multi_mode']): void {
  setSetting('multi_mode', mode);
  const id = win.activeRepoId;
  if (mode === 'tabs' && id && !win.openTabs.includes(id)) win.openTabs.push(id);
}

export function setEditorFontSize(px: number): void {
  setSetting('editor_font_size', clampWhole(px, 10, 22));
}

export function setAutoFetch(on: boolean): void {
  setSetting('auto_fetch', on);
  startAutoFetch();
}

export function setAutoFetchMinutes(minutes: number): void {
  setSetting('autofetch_interval', clampWhole(minutes, 1, 240));
}

export async function setGraphAllBranches(on: boolean): Promise<void> {
  setSetting('graph_all_branches', on);
  await refresh();
}

/** Stores the mode; the pull itself is the caller's (the Update menu pulls at once). */
export function storePullMode(mode: SettingValues['pull_mode']): void {
  setSetting('pull_mode', mode);
}
