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

const BOUNDARY_BEFORE = '/-_. ';
const PATH_LENGTH_PENALTY = 0.05;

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
    if (q > 0 && hit === prev + 1) {
      run++;
      score += 8 + 2 * run;
    } else {
      run = 0;
      score += hit === 0 || BOUNDARY_BEFORE.includes(path[hit - 1]) ? 7 : isUpperAscii(path[hit]) ? 4 : 1;
    }
    if (hit >= nameStart) score += 3;
    positions?.push(hit);
    prev = hit;
  }
  return score - PATH_LENGTH_PENALTY * path.length;
}

const collator = new Intl.Collator();

/** Higher score first; equal scores by path in the locale's order. */
export function compareMatches(a: FuzzyMatch, b: FuzzyMatch): number {
  return b.score - a.score || collator.compare(a.path, b.path);
}

interface LoweredListing {
  paths: string[];
  lower: string[];
}

// The lower-cased paths of a listing, computed once instead of on every keystroke.
const loweredListings = new WeakMap<readonly unknown[], LoweredListing>();

function loweredPaths(entries: readonly { path: string }[]): LoweredListing {
  let lowered = loweredListings.get(entries);
  if (lowered === undefined) {
    const paths = entries.map((e) => e.path);
    lowered = { paths, lower: paths.map(lowerSameLength) };
    loweredListings.set(entries, lowered);
  }
  return lowered;
}

/**
 * The best `limit` matches of the query among the files of the tree listing (folders skipped).
 * `among` restricts the search to those entry indices; `matched` collects the index of every match,
 * so a longer query can search only what the shorter one matched.
 */
export function rankPaths(
  query: string,
  entries: readonly { path: string; is_dir: boolean }[],
  limit = LIMIT,
  among?: readonly number[],
  matched?: number[],
): FuzzyMatch[] {
  const q = normalizeQuery(query);
  const lowered = loweredPaths(entries);
  const top: FuzzyMatch[] = [];
  const count = among ? among.length : entries.length;
  for (let i = 0; i < count; i++) {
    const n = among ? among[i] : i;
    const entry = entries[n];
    if (entry.is_dir) continue;
    // A listing changed in place still scores right: a changed entry is lower-cased on the spot.
    const lower = lowered.paths[n] === entry.path ? lowered.lower[n] : lowerSameLength(entry.path);
    const score = scoreOf(q, entry.path, lower);
    if (score === null) continue;
    matched?.push(n);
    // A full list only takes what beats its last entry; only those pay for their positions.
    const last = top[limit - 1];
    if (top.length === limit && (score < last.score || (score === last.score && collator.compare(entry.path, last.path) >= 0))) {
      continue;
    }
    const candidate: FuzzyMatch = { path: entry.path, score, positions: [] };
    scoreOf(q, entry.path, lower, candidate.positions);
    insertSorted(top, candidate);
    if (top.length > limit) top.pop();
  }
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

function isUpperAscii(ch: string): boolean {
  return ch >= 'A' && ch <= 'Z';
}

/**
 * Lower case that keeps every index in place (a few letters grow when lower-cased, such as "İ") and
 * does not depend on the neighbours: "Σ" at a word's end lower-cases to "ς" but inside a path to "σ",
 * so a typed "ΟΔΟΣ" would never match "ΟΔΟΣ.txt"; both sigmas compare as "σ".
 */
function lowerSameLength(text: string): string {
  let lower = text.toLowerCase();
  if (lower.length !== text.length) {
    lower = Array.from(text, (ch) => {
      const l = ch.toLowerCase();
      return l.length === ch.length ? l : ch;
    }).join('');
  }
  return lower.replaceAll('ς', 'σ');
}
