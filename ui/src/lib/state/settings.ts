// Setters of the persisted settings: mirror field, in-memory record, and only this key in the store.
import { app, type AppState } from './app.svelte';
import { persistSetting } from './persist';
import { refresh, startAutoFetch } from './refresh';
import { applyTheme, DEFAULT_THEME, isDarkTheme } from '../ui/themes';
import type { Settings } from '../platform/types';

/** Store key → mirror field and default, in the settings table's order. */
export const SETTING_FIELDS = {
  theme: ['theme', DEFAULT_THEME],
  view_mode: ['diffMode', 'unified'],
  changes_layout: ['changesLayout', 'tree'],
  show_graph: ['showGraph', true],
  date_format: ['dateFormat', 'relative'],
  show_avatars: ['showAvatars', true],
  show_gravatar: ['showGravatar', true],
  multi_mode: ['multiMode', 'windows'],
  pull_mode: ['pullMode', 'ff'],
  auto_fetch: ['autoFetch', true],
  autofetch_interval: ['autoFetchMinutes', 10],
  graph_all_branches: ['graphAllBranches', false],
  format_on_save: ['formatOnSave', false],
  indent_width: ['indentWidth', 2],
  indent_spaces: ['indentSpaces', true],
  editor_wrap: ['editorWrap', false],
  editor_font_size: ['editorFontSize', 13],
  explorer_density: ['explorerDensity', 'modern'],
  show_ignored: ['showIgnored', true],
} as const satisfies Record<string, readonly [keyof AppState, unknown]>;

type SettingKey = keyof typeof SETTING_FIELDS;

/** Sets every mirror from `app.settings`; a missing key (or one of the wrong type) takes its default. */
export function loadSettingMirrors(): void {
  const rec = app.settings as Record<string, unknown>;
  for (const [key, [field, dflt]] of Object.entries(SETTING_FIELDS)) {
    const v = rec[key];
    (app as unknown as Record<string, unknown>)[field] = typeof v === typeof dflt ? v : dflt;
  }
}

function setSetting<K extends SettingKey>(key: K, value: Settings[K]): void {
  const [field] = SETTING_FIELDS[key];
  (app as unknown as Record<string, unknown>)[field] = value;
  app.settings[key] = value;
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
  return isDarkTheme(app.theme);
}

export const setDiffMode = (v: Settings['view_mode']) => setSetting('view_mode', v);
export const setChangesLayout = (v: Settings['changes_layout']) => setSetting('changes_layout', v);
export const setShowGraph = (v: boolean) => setSetting('show_graph', v);
export const setDateFormat = (v: Settings['date_format']) => setSetting('date_format', v);
export const setShowAvatars = (v: boolean) => setSetting('show_avatars', v);
export const setShowGravatar = (v: boolean) => setSetting('show_gravatar', v);
export const setFormatOnSave = (v: boolean) => setSetting('format_on_save', v);
export const setIndentWidth = (v: number) => setSetting('indent_width', v);
export const setIndentSpaces = (v: boolean) => setSetting('indent_spaces', v);
export const setEditorWrap = (v: boolean) => setSetting('editor_wrap', v);
export const setExplorerDensity = (v: Settings['explorer_density']) => setSetting('explorer_density', v);
export const setShowIgnored = (v: boolean) => setSetting('show_ignored', v);

export function setMultiMode(mode: Settings['multi_mode']): void {
  setSetting('multi_mode', mode);
  const id = app.activeRepoId;
  if (mode === 'tabs' && id && !app.openTabs.includes(id)) app.openTabs.push(id);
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
export function storePullMode(mode: Settings['pull_mode']): void {
  setSetting('pull_mode', mode);
}

export function setViewerMode(mode: AppState['viewerMode']): void {
  app.viewerMode = mode;
}
