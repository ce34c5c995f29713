// Quick open: ranking as the query is typed, and the palette's keys.
import {
  comparePaths,
  finalScore,
  hitPoints,
  LIMIT,
  lowerSameLength,
  normalizeQuery,
  runAfter,
  runPoints,
  withPositions,
  type FuzzyMatch,
} from './fuzzy';

export type Listing = readonly { path: string; is_dir: boolean }[];

/** The files of a listing, folders left out. */
export function filePaths(entries: Listing): string[] {
  const paths: string[] = [];
  for (const e of entries) if (!e.is_dir) paths.push(e.path);
  return paths;
}

/**
 * The greedy alignment of a query on every path that matches it. Each query character is looked up
 * after the previous one's hit, so the alignment of a longer query starts with the shorter one's:
 * typing a character only looks that character up, once per path still matching.
 */
interface Stage {
  query: string;
  /**
   * Per matching path, four numbers: its listing index, its last hit (a place in the ranker's
   * `text`), its run and its points so far. A view of the ranker's room for stages of its length.
   */
  entries: Int32Array;
  /** The best matches, found during the scan that made the stage. */
  top: FuzzyMatch[];
  /**
   * Whether `top` has its matched characters yet: only stages that are shown need them. Set from
   * the start, so that every stage has one shape for the engine.
   */
  shown: boolean;
}

const rankers = new WeakMap<Listing, QuickOpenRanker>();

/**
 * Ranks one listing for a query being typed, as `rankPaths` does. The stages of the query's prefixes
 * are kept, so typing extends the last one and deleting goes back to an earlier one's answer.
 */
export class QuickOpenRanker {
  private readonly paths: string[];
  /**
   * The lower-cased paths as one run of character codes, each path ended by a 0 (no path holds
   * one): the scan compares numbers in one array instead of calling into strings, several times
   * faster in one of our engines. Hits are indices into it.
   */
  private readonly text: Uint16Array;
  /** Per character, the points a hit there scores outside a run. */
  private readonly points: Uint8Array;
  /** Per path, where its characters and its file name start in `text`; one more for the end. */
  private readonly start: Int32Array;
  private readonly nameStart: Int32Array;
  /** Each path's place in the locale's order, which breaks ties between equal scores. */
  private readonly order: Int32Array;
  private readonly stages: Stage[];
  /**
   * Per query length, the room its stage is built in, grown as needed and reused: only one stage of
   * each length lives at a time, and making large arrays anew on every keystroke (zeroed fresh
   * memory, then the collector) costs more than the scan itself.
   */
  private readonly rooms: Int32Array[] = [];
  /** One for every scan: a fresh one per scan also sent the engine's optimised scan back to slow code. */
  private readonly best: Best;
  readonly fileCount: number;

  /** The ranker of a listing, kept while the listing lives: opening the palette again keeps its answers. */
  static of(entries: Listing): QuickOpenRanker {
    let ranker = rankers.get(entries);
    if (!ranker) rankers.set(entries, (ranker = new QuickOpenRanker(filePaths(entries))));
    return ranker;
  }

  /** `paths`: the listing's files. */
  constructor(paths: string[]) {
    this.fileCount = paths.length;
    this.paths = paths;
    this.start = new Int32Array(paths.length + 1);
    this.nameStart = new Int32Array(paths.length);
    let size = 0;
    for (const path of paths) size += path.length + 1;
    this.text = new Uint16Array(size);
    this.points = new Uint8Array(size);
    let at = 0;
    paths.forEach((path, id) => {
      const lower = lowerSameLength(path);
      const name = path.lastIndexOf('/') + 1;
      this.start[id] = at;
      this.nameStart[id] = at + name;
      for (let i = 0; i < path.length; i++) {
        this.text[at + i] = lower.charCodeAt(i);
        this.points[at + i] = hitPoints(path, i, 0, name);
      }
      at += path.length + 1;
    });
    this.start[paths.length] = at;
    // Each path's search begins at its first character: its "last hit" is the place before it.
    const all = new Int32Array(4 * this.paths.length);
    for (let i = 0; i < this.paths.length; i++) {
      all[4 * i] = i;
      all[4 * i + 1] = this.start[i] - 1;
    }
    // A stable sort: paths the locale counts as equal keep the listing's order, as the fresh search does.
    const byLocale = Array.from(paths.keys()).sort((a, b) => comparePaths(paths[a], paths[b]));
    this.order = new Int32Array(paths.length);
    this.best = new Best(this.order);
    byLocale.forEach((id, place) => (this.order[id] = place));
    // An empty query scores every file 0, so it lists the first files in the locale's order.
    const top = byLocale.slice(0, LIMIT).map((id) => match(paths[id], 0));
    this.stages = [{ query: '', entries: all, top, shown: false }];
  }

  rank(query: string): FuzzyMatch[] {
    const q = normalizeQuery(query);
    let kept = 1;
    while (kept < this.stages.length && kept <= q.length && this.stages[kept].query[kept - 1] === q[kept - 1]) kept++;
    this.stages.length = kept;
    while (this.stages.length <= q.length) this.stages.push(this.extend(this.stages[this.stages.length - 1], q));
    const stage = this.stages[q.length];
    if (!stage.shown) withPositions(stage.top, stage.query);
    stage.shown = true;
    return stage.top;
  }

  /**
   * Ranks a made-up listing for a few throwaway queries, so that the first real keystrokes find the
   * scan compiled. It leads the scan through its every branch (runs, separators, upper case, file
   * names, misses, ties): a branch the engine has never seen taken sends the whole scan back to
   * unoptimised code the first time it is, whatever the real listing holds. A step at a time, a few
   * milliseconds each, so that a query asked meanwhile waits for one step at most.
   */
  static *warmUp(): Generator<void> {
    const paths: string[] = [];
    for (let i = 0; i < 1000; i++) paths.push(`src/Core_${i % 40}/main-${i}.test.ts`, `docs/index${i % 300}.md`);
    const ranker = new QuickOpenRanker(paths);
    for (let round = 0; round < 6; round++) {
      for (const query of ['src', 'main', 'cmt', 'index', 'xyz', 'smts', 'c_1', 'dx7']) {
        yield;
        ranker.rank('');
        ranker.rank(query);
      }
    }
  }

  /** The next stage: the next character of `query` looked up in each path that matched so far. */
  private extend(from: Stage, query: string): Stage {
    const k = from.query.length;
    const code = query.charCodeAt(k);
    // Locals, not fields, in the loop: one engine reads a field again on every turn.
    const { text, points, start, nameStart, best } = this;
    const source = from.entries;
    let out = this.rooms[k + 1];
    if (!out || out.length < source.length) out = this.rooms[k + 1] = new Int32Array(source.length);
    let n = 0;
    best.clear();
    let floor = -Infinity;
    for (let i = 0; i < source.length; i += 4) {
      const id = source[i];
      const prev = source[i + 1];
      let hit = prev + 1;
      let c = text[hit];
      while (c !== code && c !== 0) c = text[++hit];
      // The path's end: a 0 typed in the query is never a hit either.
      if (c === 0) continue;
      const run = runAfter(k, hit, prev, source[i + 2]);
      const gained = run > 0 ? runPoints(run, hit >= nameStart[id]) : points[hit];
      const total = source[i + 3] + gained;
      out[n] = id;
      out[n + 1] = hit;
      out[n + 2] = run;
      out[n + 3] = total;
      n += 4;
      const score = finalScore(total, start[id + 1] - start[id] - 1);
      if (score >= floor) floor = best.offer(id, score);
    }
    return { query: query.slice(0, k + 1), entries: out.subarray(0, n), top: best.matches(this.paths), shown: false };
  }
}

function match(path: string, score: number): FuzzyMatch {
  return { path, score, positions: [] };
}

/** The best `LIMIT` matches of one scan, by score and then the locale's order, kept as numbers. */
class Best {
  private readonly ids = new Int32Array(LIMIT);
  private readonly scores = new Float64Array(LIMIT);
  private size = 0;

  constructor(private readonly order: Int32Array) {}

  clear(): void {
    this.size = 0;
  }

  /** Offers a match; returns the score a later match must reach to be worth offering. */
  offer(id: number, score: number): number {
    const { ids, scores, order } = this;
    let at = this.size;
    while (at > 0 && (scores[at - 1] < score || (scores[at - 1] === score && order[ids[at - 1]] > order[id]))) at--;
    if (at < LIMIT) {
      const end = Math.min(this.size, LIMIT - 1);
      ids.copyWithin(at + 1, at, end);
      scores.copyWithin(at + 1, at, end);
      ids[at] = id;
      scores[at] = score;
      this.size = Math.min(this.size + 1, LIMIT);
    }
    return this.size < LIMIT ? -Infinity : scores[LIMIT - 1];
  }

  matches(paths: string[]): FuzzyMatch[] {
    return Array.from(this.ids.subarray(0, this.size), (id, k) => match(paths[id], this.scores[k]));
  }
}

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

/** The path as markup, its matched characters in bold: everything else of it is escaped text. */
export function markedPath(path: string, positions: readonly number[]): string {
  const hit = new Set(positions);
  let out = '';
  for (let i = 0; i < path.length; ) {
    const bold = hit.has(i);
    let end = i + 1;
    while (end < path.length && hit.has(end) === bold) end++;
    const text = escapeHtml(path.slice(i, end));
    out += bold ? `<b>${text}</b>` : text;
    i = end;
  }
  return out;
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
