// Word-level changes between a removed line and the added line that replaced it, so a reader sees
// which words changed rather than two whole coloured lines. Kept cheap: lines are paired only within a
// run of removals followed by additions, big runs and long lines are skipped, and a pair that shares
// too little is a rewrite, shown by its line colour alone.

/** A changed stretch of one line, in UTF-16 offsets of its text. */
export interface Span {
  from: number;
  to: number;
}

export interface WordChanges {
  old: Span[];
  new: Span[];
}

/** Runs with more changed lines than this are not paired (a rewritten block says nothing word by word). */
export const MAX_RUN_LINES = 200;
const MAX_TOKENS = 240;
/** Pairs marked in one document at most: beyond, its lines keep their line colour alone. */
export const MAX_PAIRS = 2000;
/** Below this share of unchanged text the pair counts as rewritten. */
const MIN_SHARED = 0.4;

const TOKEN = /[\p{L}\p{N}_]+|\s+|[^\p{L}\p{N}_\s]/gu;

interface Token {
  text: string;
  from: number;
}

function tokens(line: string): Token[] {
  return [...line.matchAll(TOKEN)].map((m) => ({ text: m[0], from: m.index }));
}

/** Which tokens of `a` and `b` belong to their longest common subsequence. */
function commonTokens(a: Token[], b: Token[]): [boolean[], boolean[]] {
  const inA = new Array<boolean>(a.length).fill(false);
  const inB = new Array<boolean>(b.length).fill(false);
  // A shared beginning and end are common as they are; only the middle needs the table.
  let start = 0;
  while (start < a.length && start < b.length && a[start].text === b[start].text) {
    inA[start] = inB[start] = true;
    start++;
  }
  let n = a.length;
  let m = b.length;
  while (n > start && m > start && a[n - 1].text === b[m - 1].text) {
    n--;
    m--;
    inA[n] = inB[m] = true;
  }
  const len = Array.from({ length: n + 1 }, () => new Uint16Array(m + 1));
  for (let i = n - 1; i >= start; i--)
    for (let j = m - 1; j >= start; j--)
      len[i][j] = a[i].text === b[j].text ? len[i + 1][j + 1] + 1 : Math.max(len[i + 1][j], len[i][j + 1]);
  for (let i = start, j = start; i < n && j < m; ) {
    if (a[i].text === b[j].text) {
      inA[i++] = true;
      inB[j++] = true;
    } else if (len[i + 1][j] >= len[i][j + 1]) i++;
    else j++;
  }
  return [inA, inB];
}

/** The changed tokens as spans; changes separated only by white space read as one. */
function spansOf(line: string, toks: Token[], common: boolean[]): Span[] {
  const spans: Span[] = [];
  let lastChanged = -1;
  toks.forEach((t, k) => {
    if (common[k]) return;
    const end = t.from + t.text.length;
    const onlySpaceBetween = lastChanged >= 0 && toks.slice(lastChanged + 1, k).every((g) => /^\s+$/.test(g.text));
    if (onlySpaceBetween) spans[spans.length - 1].to = end;
    else spans.push({ from: t.from, to: end });
    lastChanged = k;
  });
  return spans.map((span) => trimmed(line, span));
}

/** A span without white space at its ends, unless white space is all it holds (re-indented text). */
function trimmed(line: string, span: Span): Span {
  const text = line.slice(span.from, span.to);
  if (text.trim() === '') return span;
  const from = span.from + (text.length - text.trimStart().length);
  return { from, to: span.to - (text.length - text.trimEnd().length) };
}

/** The changed words of one pair of lines, or null when they are too long or share too little. */
export function wordChanges(oldLine: string, newLine: string): WordChanges | null {
  const a = tokens(oldLine);
  const b = tokens(newLine);
  if (a.length > MAX_TOKENS || b.length > MAX_TOKENS) return null;
  const [inA, inB] = commonTokens(a, b);
  const shared = a.reduce((n, t, k) => (inA[k] && /\S/.test(t.text) ? n + t.text.length : n), 0);
  const longest = Math.max(oldLine.trim().length, newLine.trim().length);
  if (longest === 0 || shared / longest < MIN_SHARED) return null;
  return { old: spansOf(oldLine, a, inA), new: spansOf(newLine, b, inB) };
}

export type PairKind = 'add' | 'del' | string;

/**
 * Pairs each run of removed lines with the added lines right after it, first with first: the
 * positions [removed, added] in `kinds`. Runs longer than MAX_RUN_LINES are left unpaired.
 */
export function pairChangedLines(kinds: PairKind[]): [number, number][] {
  const pairs: [number, number][] = [];
  let k = 0;
  while (k < kinds.length) {
    if (kinds[k] !== 'del') {
      k++;
      continue;
    }
    const delFrom = k;
    while (kinds[k] === 'del') k++;
    const addFrom = k;
    while (kinds[k] === 'add') k++;
    const dels = addFrom - delFrom;
    const adds = k - addFrom;
    if (dels + adds > MAX_RUN_LINES) continue;
    for (let n = 0; n < Math.min(dels, adds); n++) pairs.push([delFrom + n, addFrom + n]);
  }
  return pairs.slice(0, MAX_PAIRS);
}

/** A line's text cut at its spans, in order. */
export function pieces(text: string, spans: Span[]): { text: string; changed: boolean }[] {
  const out: { text: string; changed: boolean }[] = [];
  let at = 0;
  for (const s of spans) {
    if (s.from > at) out.push({ text: text.slice(at, s.from), changed: false });
    out.push({ text: text.slice(s.from, s.to), changed: true });
    at = s.to;
  }
  if (at < text.length) out.push({ text: text.slice(at), changed: false });
  return out;
}
