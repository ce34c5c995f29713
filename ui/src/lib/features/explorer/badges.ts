// File-type badges: a small square with a label and a colour chosen by the file's extension.

export interface Badge {
  label: string;
  bg: string;
  fg: string;
}

const KNOWN: [string, string, string][] = [
  ['ts tsx mts cts', 'TS', '#3178c6'],
  ['js jsx mjs cjs', 'JS', '#f1dd35'],
  ['vue', 'VUE', '#42b883'],
  ['json jsonc', '{}', '#cbcb41'],
  ['html htm', '<>', '#e34c26'],
  ['css', 'CSS', '#519aba'],
  ['scss sass', 'SC', '#cc6699'],
  ['less', 'LE', '#2a4d69'],
  ['py', 'PY', '#4b8bbe'],
  ['rs', 'RS', '#dea584'],
  ['go', 'GO', '#00add8'],
  ['rb', 'RB', '#cc342d'],
  ['java', 'JV', '#b07219'],
  ['kt kts', 'KT', '#a97bff'],
  ['c', 'C', '#5a93c7'],
  ['h', 'H', '#5a93c7'],
  ['cpp cc', 'C+', '#f34b7d'],
  ['hpp', 'H+', '#f34b7d'],
  ['cs', 'C#', '#68217a'],
  ['php', 'PHP', '#777bb3'],
  ['swift', 'SW', '#f05138'],
  ['sh bash zsh', 'SH', '#89e051'],
  ['yaml yml', 'YML', '#cb171e'],
  ['toml', 'TOM', '#9c4221'],
  ['md markdown', 'MD', '#519aba'],
  ['sql', 'SQL', '#e38c00'],
  ['xml', 'XML', '#0060ac'],
  ['lua', 'LUA', '#000080'],
  ['lock', 'LK', '#7a7a7a'],
  ['gitignore', 'GIT', '#f14e32'],
  ['env', 'ENV', '#e3b341'],
  ['png jpg jpeg gif webp ico avif', 'IMG', '#a259ff'],
  ['svg', 'SVG', '#ffb13b'],
];

const DARK_LABEL = '#15171c';
const LIGHT_LABEL = '#ffffff';

/** The perceived brightness of a #rrggbb colour, 0 to 255. */
export function luminance(hex: string): number {
  const n = parseInt(hex.slice(1), 16);
  return 0.299 * ((n >> 16) & 255) + 0.587 * ((n >> 8) & 255) + 0.114 * (n & 255);
}

export const labelColour = (bg: string) => (luminance(bg) > 150 ? DARK_LABEL : LIGHT_LABEL);

const BY_EXT = new Map<string, Badge>();
for (const [exts, label, bg] of KNOWN) {
  for (const ext of exts.split(' ')) BY_EXT.set(ext, { label, bg, fg: labelColour(bg) });
}

/** The text after the last ".", lower-cased, or the whole lower-cased name without one. */
export function badgeExt(name: string): string {
  const base = name.slice(name.lastIndexOf('/') + 1).toLowerCase();
  const dot = base.lastIndexOf('.');
  return dot < 0 ? base : base.slice(dot + 1);
}

export function fileBadge(name: string): Badge {
  const ext = badgeExt(name);
  return BY_EXT.get(ext) ?? { label: ext.slice(0, 3).toUpperCase() || '•', bg: '#3a3f4b', fg: '#c9ced8' };
}

/** The label's text size in px for a badge of the given size. */
export const badgeTextSize = (size: number) => (size <= 18 ? 8 : 9);
