// Quick open: ranking as the query is typed, and the palette's keys.
import {
  finalScore,
  hitPoints,
  keepBest,
  LIMIT,
  lowerSameLength,
  normalizeQuery,
  runAfter,
  withPositions,
  type FuzzyMatch,
} from './fuzzy';

type Listing = readonly { path: string; is_dir: boolean }[];

/**
 * The greedy alignment of a query on every path that matches it. Each query character is looked up
 * after the previous one's hit, so the alignment of a longer query starts with the shorter one's:
 * typing a character only looks that character up, once per path still matching.
 */
interface Stage {
  query: string;
  /** Listing indices of the matching paths, and per path its last hit, run and points so far. */
  ids: Int32Array;
  prev: Int32Array;
  run: Int32Array;
  points: Float64Array;
  top?: FuzzyMatch[];
}

const rankers = new WeakMap<Listing, QuickOpenRanker>();

/**
 * Ranks one listing for a query being typed, as `rankPaths` does. The stages of the query's prefixes
 * are kept, so typing extends the last one and deleting goes back to an earlier one's answer.
 */
export class QuickOpenRanker {
  private readonly paths: string[];
  private readonly lower: string[];
  private readonly nameStart: Int32Array;
  private readonly stages: Stage[];
  readonly fileCount: number;

  /** The ranker of a listing, kept while the listing lives: opening the palette again keeps its answers. */
  static of(entries: Listing): QuickOpenRanker {
    let ranker = rankers.get(entries);
    if (!ranker) rankers.set(entries, (ranker = new QuickOpenRanker(entries)));
    return ranker;
  }

  constructor(entries: Listing) {
    const files = entries.filter((e) => !e.is_dir);
    this.fileCount = files.length;
    this.paths = files.map((e) => e.path);
    this.lower = this.paths.map(lowerSameLength);
    this.nameStart = Int32Array.from(this.paths, (p) => p.lastIndexOf('/') + 1);
    const all = Int32Array.from(this.paths, (_, i) => i);
    const n = all.length;
    const empty: Stage = { query: '', ids: all, prev: new Int32Array(n).fill(-1), run: new Int32Array(n), points: new Float64Array(n) };
    // An empty query scores every file 0, so it lists them in the locale's order: once, not per keystroke.
    empty.top = [];
    for (const path of this.paths) keepBest(empty.top, LIMIT, path, 0);
    this.stages = [empty];
  }

  rank(query: string): FuzzyMatch[] {
    const q = normalizeQuery(query);
    let kept = 1;
    while (kept < this.stages.length && kept <= q.length && this.stages[kept].query[kept - 1] === q[kept - 1]) kept++;
    this.stages.length = kept;
    while (this.stages.length <= q.length) this.stages.push(this.extend(this.stages[this.stages.length - 1], q));
    const stage = this.stages[q.length];
    return (stage.top ??= this.best(stage));
  }

  /** The next stage: the next character of `query` looked up in each path that matched so far. */
  private extend(from: Stage, query: string): Stage {
    const k = from.query.length;
    const ch = query[k];
    // Locals, not fields, in the loop: one engine reads a field again on every turn.
    const { paths, lower, nameStart } = this;
    const { ids: fromIds, prev: fromPrev, run: fromRun, points: fromPoints } = from;
    const size = fromIds.length;
    const ids = new Int32Array(size);
    const prev = new Int32Array(size);
    const run = new Int32Array(size);
    const points = new Float64Array(size);
    let count = 0;
    for (let i = 0; i < size; i++) {
      const id = fromIds[i];
      const hit = lower[id].indexOf(ch, fromPrev[i] + 1);
      if (hit < 0) continue;
      const r = runAfter(k, hit, fromPrev[i], fromRun[i]);
      ids[count] = id;
      prev[count] = hit;
      run[count] = r;
      points[count] = fromPoints[i] + hitPoints(paths[id], hit, r, nameStart[id]);
      count++;
    }
    return {
      query: query.slice(0, k + 1),
      ids: ids.subarray(0, count),
      prev: prev.subarray(0, count),
      run: run.subarray(0, count),
      points: points.subarray(0, count),
    };
  }

  private best(stage: Stage): FuzzyMatch[] {
    const top: FuzzyMatch[] = [];
    for (let i = 0; i < stage.ids.length; i++) {
      const path = this.paths[stage.ids[i]];
      keepBest(top, LIMIT, path, finalScore(stage.points[i], path));
    }
    return withPositions(top, stage.query);
  }
}

/** The footer's count: results shown, "+" at the limit, and the number of files. */
export function resultCount(shown: number, files: number): string {
  return `${shown}${shown >= LIMIT ? '+' : ''} of ${files}`;
}

export type PaletteMove = 'up' | 'down' | 'open' | 'close' | null;

/** What a key does in the palette's field. Ctrl+P moves up here rather than closing the palette. */
export function paletteKey(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): PaletteMove {
  const plain = !e.ctrlKey && !e.metaKey && !e.altKey;
  if (e.key === 'ArrowUp' && plain) return 'up';
  if (e.key === 'ArrowDown' && plain) return 'down';
  if (e.key === 'Enter' && plain && !e.shiftKey) return 'open';
  if (e.key === 'Escape') return 'close';
  if (e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey) {
    const k = e.key.toLowerCase();
    if (k === 'p') return 'up';
    if (k === 'n') return 'down';
  }
  return null;
}

/** The highlighted row after a move, staying within the list. */
export function moveHighlight(current: number, move: 'up' | 'down', count: number): number {
  if (count === 0) return 0;
  return move === 'up' ? Math.max(0, current - 1) : Math.min(count - 1, current + 1);
}
