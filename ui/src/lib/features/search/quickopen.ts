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
  /**
   * Per matching path, four numbers: its listing index, its last hit, its run and its points so
   * far. One array made at its exact size: large stages are what the collector has to deal with.
   */
  entries: Int32Array;
  top?: FuzzyMatch[];
}

/** Room to build the next stage in, grown as needed and shared: stages are made one at a time. */
let scratch = new Int32Array(0);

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
    const all = new Int32Array(4 * this.paths.length);
    for (let i = 0; i < this.paths.length; i++) {
      all[4 * i] = i;
      all[4 * i + 1] = -1;
    }
    const empty: Stage = { query: '', entries: all };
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
    const source = from.entries;
    if (scratch.length < source.length) scratch = new Int32Array(source.length);
    const out = scratch;
    let n = 0;
    for (let i = 0; i < source.length; i += 4) {
      const id = source[i];
      const prev = source[i + 1];
      const hit = lower[id].indexOf(ch, prev + 1);
      if (hit < 0) continue;
      const r = runAfter(k, hit, prev, source[i + 2]);
      out[n] = id;
      out[n + 1] = hit;
      out[n + 2] = r;
      out[n + 3] = source[i + 3] + hitPoints(paths[id], hit, r, nameStart[id]);
      n += 4;
    }
    return { query: query.slice(0, k + 1), entries: out.slice(0, n) };
  }

  private best(stage: Stage): FuzzyMatch[] {
    const top: FuzzyMatch[] = [];
    const { entries } = stage;
    for (let i = 0; i < entries.length; i += 4) {
      const path = this.paths[entries[i]];
      keepBest(top, LIMIT, path, finalScore(entries[i + 3], path));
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
