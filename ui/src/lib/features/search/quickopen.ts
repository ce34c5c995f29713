// Quick open: ranking as the query is typed, and the palette's keys.
import { LIMIT, normalizeQuery, rankPaths, type FuzzyMatch } from './fuzzy';

type Listing = readonly { path: string; is_dir: boolean }[];

/** True when every character of `short` occurs in `long` in order. */
export function isSubsequence(short: string, long: string): boolean {
  let at = 0;
  for (const ch of short) {
    at = long.indexOf(ch, at);
    if (at < 0) return false;
    at += ch.length;
  }
  return true;
}

/** Answers kept for going back a character. */
const KEPT_ANSWERS = 12;

interface Answer {
  top: FuzzyMatch[];
  /** Listing indices of every match, which a longer query searches instead of the whole listing. */
  matched: number[];
}

const rankers = new WeakMap<Listing, QuickOpenRanker>();

/**
 * Ranks one listing for a query being typed. A path that matches a query also matches every query
 * whose characters it contains in order, so a longer query only searches what the shorter one
 * matched; deleting a character finds the shorter query's answer kept.
 */
export class QuickOpenRanker {
  private last: Answer | null = null;
  private lastQuery = '';
  private readonly answers = new Map<string, Answer>();
  readonly fileCount: number;

  /** The ranker of a listing, kept while the listing lives: opening the palette again keeps its answers. */
  static of(entries: Listing): QuickOpenRanker {
    let ranker = rankers.get(entries);
    if (!ranker) rankers.set(entries, (ranker = new QuickOpenRanker(entries)));
    return ranker;
  }

  constructor(private readonly entries: Listing) {
    this.fileCount = entries.reduce((n, e) => (e.is_dir ? n : n + 1), 0);
  }

  rank(query: string): FuzzyMatch[] {
    const q = normalizeQuery(query);
    let answer = this.answers.get(q);
    if (!answer) {
      const among = this.last && isSubsequence(this.lastQuery, q) ? this.last.matched : undefined;
      answer = { top: [], matched: [] };
      answer.top = rankPaths(q, this.entries, LIMIT, among, answer.matched);
      if (this.answers.size >= KEPT_ANSWERS) this.answers.delete(this.answers.keys().next().value!);
      this.answers.set(q, answer);
    }
    this.last = answer;
    this.lastQuery = q;
    return answer.top;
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
