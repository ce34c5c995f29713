// Quick-open: fuzzy matching of a query against the worktree's paths, entirely in memory.

/** The most results the palette shows. */
export const LIMIT = 60;

export interface FuzzyMatch {
  path: string;
  score: number;
  /** Indices in `path` of the matched characters, for highlighting. */
  positions: number[];
}

/** Trimmed, lower-cased, without any white space. */
export function normalizeQuery(query: string): string {
  return lowerSameLength(query.replace(/\s+/g, ''));
}

const PATH_LENGTH_PENALTY = 0.05;
const NAME_BONUS = 3;

/** Scores `path` against a normalised query; null when the query is not a subsequence of it. */
export function fuzzyMatch(query: string, path: string): FuzzyMatch | null {
  const positions: number[] = [];
  const score = scoreOf(query, path, lowerSameLength(path), positions);
  return score === null ? null : { path, score, positions };
}

/** The score alone, without allocating, unless `positions` is given to collect the hits. */
function scoreOf(query: string, path: string, lower: string, positions?: number[]): number | null {
  if (query === '') return 0;
  const nameStart = path.lastIndexOf('/') + 1;
  let score = 0;
  let run = 0;
  let prev = -1;
  for (let q = 0; q < query.length; q++) {
    const hit = lower.indexOf(query[q], prev + 1);
    if (hit < 0) return null;
    run = runAfter(q, hit, prev, run);
    score += hitPoints(path, hit, run, nameStart);
    positions?.push(hit);
    prev = hit;
  }
  return finalScore(score, path.length);
}

/** The run after query character `q` is found at `hit`: one longer when it follows the previous hit. */
export function runAfter(q: number, hit: number, prev: number, run: number): number {
  return q > 0 && hit === prev + 1 ? run + 1 : 0;
}

/** The points of a hit that extends a run: 10, 12, 14… as it grows, 3 more within the file name. */
export function runPoints(run: number, inName: boolean): number {
  return 8 + 2 * run + (inName ? NAME_BONUS : 0);
}

/**
 * The points of a query character found at `hit`: a growing run scores as `runPoints`; otherwise 7
 * after a separator or at the start, 4 on an upper-case letter, else 1; 3 more within the file name.
 */
export function hitPoints(path: string, hit: number, run: number, nameStart: number): number {
  const inName = hit >= nameStart;
  if (run > 0) return runPoints(run, inName);
  const points = hit === 0 || isBoundary(path.charCodeAt(hit - 1)) ? 7 : isUpperAscii(path.charCodeAt(hit)) ? 4 : 1;
  return inName ? points + NAME_BONUS : points;
}

/** A path's score from its points and its length: shorter paths win near-ties. */
export function finalScore(points: number, length: number): number {
  return points - PATH_LENGTH_PENALTY * length;
}

const collator = new Intl.Collator();

/** Paths in the locale's order. */
export function comparePaths(a: string, b: string): number {
  return collator.compare(a, b);
}

/** Higher score first; equal scores by path in the locale's order. */
export function compareMatches(a: FuzzyMatch, b: FuzzyMatch): number {
  return b.score - a.score || comparePaths(a.path, b.path);
}

/**
 * The best `limit` matches of the query among the files of the tree listing (folders skipped), every
 * path scored afresh: the ranking the palette's incremental one must agree with.
 */
export function rankPaths(query: string, entries: readonly { path: string; is_dir: boolean }[], limit = LIMIT): FuzzyMatch[] {
  const q = normalizeQuery(query);
  const top: FuzzyMatch[] = [];
  for (const entry of entries) {
    if (entry.is_dir) continue;
    const score = scoreOf(q, entry.path, lowerSameLength(entry.path));
    if (score !== null) keepBest(top, limit, entry.path, score);
  }
  return withPositions(top, q);
}

/** Offers a match to the best `limit`, kept sorted in `top`; a full list only takes what beats its last. */
export function keepBest(top: FuzzyMatch[], limit: number, path: string, score: number): void {
  const last = top[limit - 1];
  if (top.length === limit && (score < last.score || (score === last.score && collator.compare(path, last.path) >= 0))) return;
  insertSorted(top, { path, score, positions: [] });
  if (top.length > limit) top.pop();
}

/** The matched characters of the few matches shown, found once the best are known. */
export function withPositions(top: FuzzyMatch[], query: string): FuzzyMatch[] {
  for (const m of top) scoreOf(query, m.path, lowerSameLength(m.path), m.positions);
  return top;
}

function insertSorted(list: FuzzyMatch[], m: FuzzyMatch): void {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (compareMatches(list[mid], m) <= 0) lo = mid + 1;
    else hi = mid;
  }
  list.splice(lo, 0, m);
}

// "/", "-", "_", "." and the space.
function isBoundary(code: number): boolean {
  return code === 47 || code === 45 || code === 95 || code === 46 || code === 32;
}

function isUpperAscii(code: number): boolean {
  return code >= 65 && code <= 90;
}

/**
 * Lower case that keeps every index in place (a few letters grow when lower-cased, such as "İ") and
 * does not depend on the neighbours: "Σ" at a word's end lower-cases to "ς" but inside a path to "σ",
 * so a typed "ΟΔΟΣ" would never match "ΟΔΟΣ.txt"; both sigmas compare as "σ".
 */
export function lowerSameLength(text: string): string {
  let lower = text.toLowerCase();
  if (lower.length !== text.length) {
    lower = Array.from(text, (ch) => {
      const l = ch.toLowerCase();
      return l.length === ch.length ? l : ch;
    }).join('');
  }
  return lower.replaceAll('ς', 'σ');
}
