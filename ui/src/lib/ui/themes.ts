export interface ThemeDef {
  id: string;
  name: string;
  dark: boolean;
  /** Background, accent, second accent: the picker's swatch. */
  swatch: [string, string, string];
}

export const DEFAULT_THEME = 'vellumora';

/** In the picker's order. Each id names a palette in app.css. */
export const THEMES: readonly ThemeDef[] = [
  { id: 'vellumora', name: 'Vellumora', dark: true, swatch: ['#0d1310', '#34c56e', '#9be7b6'] },
  { id: 'obsidian', name: 'Obsidian', dark: true, swatch: ['#08090c', '#7c8cff', '#a78bfa'] },
  { id: 'tidepool', name: 'Tidepool', dark: true, swatch: ['#0a0e16', '#2dd4bf', '#818cf8'] },
  { id: 'monokai', name: 'Monokai', dark: true, swatch: ['#1e1f1c', '#a6e22e', '#fd971f'] },
  { id: 'mariana', name: 'Mariana', dark: true, swatch: ['#2b333b', '#6699cc', '#5fb3b3'] },
  { id: 'dracula', name: 'Dracula', dark: true, swatch: ['#21222c', '#bd93f9', '#ff79c6'] },
  { id: 'one-dark', name: 'One Dark', dark: true, swatch: ['#21252b', '#61afef', '#c678dd'] },
  { id: 'nord', name: 'Nord', dark: true, swatch: ['#2e3440', '#88c0d0', '#81a1c1'] },
  { id: 'tokyo-night', name: 'Tokyo Night', dark: true, swatch: ['#1a1b26', '#7aa2f7', '#bb9af7'] },
  { id: 'solarized-dark', name: 'Solarized Dark', dark: true, swatch: ['#002b36', '#2aa198', '#6c71c4'] },
  { id: 'light', name: 'GitHub Light', dark: false, swatch: ['#ffffff', '#0d9488', '#6366f1'] },
  { id: 'solarized-light', name: 'Solarized Light', dark: false, swatch: ['#fdf6e3', '#2aa198', '#6c71c4'] },
];

/** Unknown ids show the default (dark) palette, so they count as dark. */
export function isDarkTheme(id: string): boolean {
  return THEMES.find((t) => t.id === id)?.dark ?? true;
}

/** The style sheet picks the palette by this attribute; an unknown id falls back to the default. */
export function applyTheme(id: string): void {
  if (typeof document !== 'undefined') document.documentElement.setAttribute('data-theme', id);
}
