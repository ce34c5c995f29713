// Languages by file extension and the syntax palettes per theme, for every code surface.
import { HighlightStyle, StreamLanguage, type LanguageSupport, type StreamParser } from '@codemirror/language';
import type { Extension } from '@codemirror/state';
import { tags as t } from '@lezer/highlight';
import { javascript } from '@codemirror/lang-javascript';
import { json } from '@codemirror/lang-json';
import { html } from '@codemirror/lang-html';
import { css } from '@codemirror/lang-css';
import { markdown } from '@codemirror/lang-markdown';
import { python } from '@codemirror/lang-python';
import { rust } from '@codemirror/lang-rust';
import { yaml } from '@codemirror/lang-yaml';
import { go } from '@codemirror/legacy-modes/mode/go';
import { ruby } from '@codemirror/legacy-modes/mode/ruby';
import { shell } from '@codemirror/legacy-modes/mode/shell';
import { toml } from '@codemirror/legacy-modes/mode/toml';
import { c, cpp, java, csharp, kotlin, scala, objectiveC } from '@codemirror/legacy-modes/mode/clike';
import { swift } from '@codemirror/legacy-modes/mode/swift';
import { lua } from '@codemirror/legacy-modes/mode/lua';
import { perl } from '@codemirror/legacy-modes/mode/perl';
import { standardSQL } from '@codemirror/legacy-modes/mode/sql';
import { xml } from '@codemirror/legacy-modes/mode/xml';
import { isDarkTheme } from '../themes';

type Make = () => LanguageSupport | StreamLanguage<unknown>;
const line = (parser: StreamParser<unknown>): Make => () => StreamLanguage.define(parser);

const LANGS: [string, Make][] = [
  ['js mjs cjs jsx', () => javascript({ jsx: true })],
  ['ts mts cts', () => javascript({ typescript: true })],
  ['tsx', () => javascript({ typescript: true, jsx: true })],
  ['json jsonc', json],
  ['html htm vue', html],
  ['css scss less', css],
  ['md markdown', markdown],
  ['py', python],
  ['rs', rust],
  ['yaml yml', yaml],
  ['go', line(go)],
  ['rb', line(ruby)],
  ['sh bash zsh', line(shell)],
  ['toml', line(toml)],
  ['c h', line(c)],
  ['cpp cc cxx hpp hh', line(cpp)],
  ['java', line(java)],
  ['cs', line(csharp)],
  ['kt kts', line(kotlin)],
  ['scala', line(scala)],
  ['m mm', line(objectiveC)],
  ['swift', line(swift)],
  ['lua', line(lua)],
  ['pl pm', line(perl)],
  ['sql', line(standardSQL)],
  ['xml svg', line(xml)],
];

const BY_EXT = new Map<string, Make>(LANGS.flatMap(([exts, make]) => exts.split(' ').map((e) => [e, make] as const)));

/** The language of an extension, or null for plain text. */
export function languageFor(ext: string): Extension | null {
  return BY_EXT.get(ext.toLowerCase())?.() ?? null;
}

/** The name of the language an extension selects ("plain" without one); for tests and tooltips. */
export function languageName(ext: string): string {
  const e = ext.toLowerCase();
  return LANGS.find(([exts]) => exts.split(' ').includes(e))?.[0].split(' ')[0] ?? 'plain';
}

export const PALETTE_KEYS = ['comment', 'keyword', 'string', 'number', 'func', 'type', 'prop', 'variable', 'tag', 'operator', 'invalid'] as const;
export type Palette = Record<(typeof PALETTE_KEYS)[number], string>;

const ROWS: Record<string, string> = {
  vellumora: '#5f7468 #d18cf0 #9be7b6 #f0a868 #6fb1ff #ffcb6b #5fd0c5 #e8efe9 #f08c8c #9fb0a6 #f87171',
  obsidian: '#6e7a8a #c792ea #a5d6a7 #f78c6c #82aaff #ffcb6b #80cbc4 #e9ebf0 #f07178 #9aa7b8 #ff5370',
  tidepool: '#6e7a8a #c792ea #a5d6a7 #f78c6c #82aaff #ffcb6b #80cbc4 #e7edf5 #f07178 #9aa7b8 #ff5370',
  mariana: '#a6acb9 #c594c5 #99c794 #f9ae58 #6699cc #fac863 #5fb3b3 #d8dee9 #ec5f67 #5fb3b3 #ec5f67',
  monokai: '#75715e #f92672 #e6db74 #ae81ff #a6e22e #66d9ef #a6e22e #f8f8f2 #f92672 #f92672 #f92672',
  dracula: '#6272a4 #ff79c6 #f1fa8c #bd93f9 #50fa7b #8be9fd #50fa7b #f8f8f2 #ff79c6 #ff79c6 #ff5555',
  'one-dark': '#5c6370 #c678dd #98c379 #d19a66 #61afef #e5c07b #e06c75 #abb2bf #e06c75 #56b6c2 #e06c75',
  nord: '#616e88 #81a1c1 #a3be8c #b48ead #88c0d0 #8fbcbb #d8dee9 #d8dee9 #81a1c1 #81a1c1 #bf616a',
  'tokyo-night': '#565f89 #bb9af7 #9ece6a #ff9e64 #7aa2f7 #2ac3de #73daca #c0caf5 #f7768e #89ddff #f7768e',
  'solarized-dark': '#586e75 #859900 #2aa198 #d33682 #268bd2 #b58900 #2aa198 #93a1a1 #268bd2 #859900 #dc322f',
  light: '#6e7781 #cf222e #0a3069 #0550ae #8250df #953800 #116329 #1f2328 #116329 #57606a #cf222e',
  'solarized-light': '#93a1a1 #859900 #2aa198 #d33682 #268bd2 #b58900 #2aa198 #657b83 #268bd2 #859900 #dc322f',
};

export function paletteFor(themeId: string, dark = isDarkTheme(themeId)): Palette {
  const row = ROWS[themeId] ?? ROWS[dark ? 'vellumora' : 'light'];
  const colours = row.split(' ');
  return Object.fromEntries(PALETTE_KEYS.map((k, i) => [k, colours[i]])) as Palette;
}

export function highlightFor(p: Palette): HighlightStyle {
  return HighlightStyle.define([
    { tag: [t.comment, t.lineComment, t.blockComment, t.docComment], color: p.comment, fontStyle: 'italic' },
    {
      tag: [t.keyword, t.modifier, t.controlKeyword, t.operatorKeyword, t.definitionKeyword, t.moduleKeyword, t.self],
      color: p.keyword,
    },
    { tag: [t.string, t.special(t.string), t.regexp, t.character], color: p.string },
    { tag: [t.number, t.bool, t.null, t.atom], color: p.number },
    {
      tag: [t.function(t.variableName), t.function(t.propertyName), t.function(t.definition(t.variableName))],
      color: p.func,
    },
    { tag: t.heading, color: p.func, fontWeight: 'bold' },
    { tag: [t.typeName, t.className, t.namespace], color: p.type },
    { tag: [t.propertyName, t.attributeName], color: p.prop },
    { tag: [t.link, t.url], color: p.prop, textDecoration: 'underline' },
    { tag: [t.variableName, t.definition(t.variableName)], color: p.variable },
    { tag: [t.tagName, t.angleBracket], color: p.tag },
    { tag: [t.operator, t.punctuation, t.separator], color: p.operator },
    { tag: t.invalid, color: p.invalid },
  ]);
}
