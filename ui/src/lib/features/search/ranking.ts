// Quick open's queries, ranked by workers when the page can start them, else on the page's thread.
import { compareMatches, LIMIT, type FuzzyMatch } from './fuzzy';
import { filePaths, QuickOpenRanker, type Listing } from './quickopen';

export type RankRequest = { kind: 'listing'; paths: string } | { kind: 'rank'; seq: number; query: string };

export interface RankAnswer {
  /** Grows with every query asked: a later answer is for a later query. */
  seq: number;
  query: string;
  results: FuzzyMatch[];
  fileCount: number;
}

/** Listings this large are split between the workers, each ranking its part on its own core. */
const SPLIT_FROM = 20_000;
const WORKERS = 2;

/**
 * Asks for rankings and hands each answer to the caller's callback. The workers keep the stages of
 * the query typed so far, so the page holds only the few results it shows.
 */
export class QuickOpenRanking {
  private workers: Worker[] = [];
  private broken = false;
  /** The listing the workers hold, not kept alive for them: a closed repository's tree can go. */
  private listing: WeakRef<Listing> | null = null;
  /** How many workers share the listing sent last. */
  private parts = 1;
  /** Per query asked of the workers, the parts' answers so far. */
  private answers = new Map<number, (RankAnswer | undefined)[]>();
  /** The query asked last, until its answer comes. */
  private last: { listing: Listing; query: string; seq: number } | null = null;
  private seq = 0;
  private receiver: ((answer: RankAnswer) => void) | null = null;

  /** Where answers go from now on; earlier receivers hear nothing more. Returns the way to stop. */
  listen(receiver: (answer: RankAnswer) => void): () => void {
    this.receiver = receiver;
    return () => {
      if (this.receiver === receiver) this.receiver = null;
    };
  }

  /** Asks for the ranking of `query` over `listing`; returns the answer's `seq`. */
  rank(listing: Listing, query: string): number {
    const seq = ++this.seq;
    if (this.broken || (listing !== this.listing?.deref() && !this.send(listing))) {
      this.answerHere(listing, query, seq);
      return seq;
    }
    this.last = { listing, query, seq };
    this.answers.set(seq, new Array(this.parts));
    for (let part = 0; part < this.parts; part++) this.workers[part].postMessage({ kind: 'rank', seq, query } satisfies RankRequest);
    return seq;
  }

  /** Hands the listing to as many workers as it needs, starting them; false where none can run. */
  private send(listing: Listing): boolean {
    const paths = filePaths(listing);
    this.parts = paths.length >= SPLIT_FROM ? WORKERS : 1;
    while (this.workers.length < this.parts) if (!this.startWorker()) return false;
    this.listing = new WeakRef(listing);
    const size = Math.ceil(paths.length / this.parts);
    this.workers.forEach((worker, part) => {
      // One string rather than an array of strings: it crosses to the worker as a single copy. A
      // worker left without a part lets go of its old one.
      const mine = part < this.parts ? paths.slice(part * size, (part + 1) * size).join('\0') : '';
      worker.postMessage({ kind: 'listing', paths: mine } satisfies RankRequest);
    });
    return true;
  }

  private receive(part: number, answer: RankAnswer): void {
    const parts = this.answers.get(answer.seq);
    if (!parts) return;
    parts[part] = answer;
    if (parts.includes(undefined)) return;
    this.answers.delete(answer.seq);
    if (this.last?.seq === answer.seq) this.last = null;
    this.receiver?.(joinAnswers(parts as RankAnswer[]));
  }

  private answerHere(listing: Listing, query: string, seq: number): void {
    const ranker = QuickOpenRanker.of(listing);
    const answer = { seq, query, results: ranker.rank(query), fileCount: ranker.fileCount };
    queueMicrotask(() => this.receiver?.(answer));
  }

  private startWorker(): boolean {
    if (typeof Worker !== 'function') return this.stop();
    try {
      const part = this.workers.length;
      const worker = new Worker(new URL('./rank.worker.ts', import.meta.url), { type: 'module' });
      worker.onmessage = (e: MessageEvent<RankAnswer>) => this.receive(part, e.data);
      // One that cannot load or run: rank here from now on, answering the query left waiting.
      worker.onerror = () => {
        if (this.broken) return;
        this.stop();
        if (this.last) this.answerHere(this.last.listing, this.last.query, this.last.seq);
      };
      this.workers.push(worker);
      return true;
    } catch {
      return this.stop();
    }
  }

  /** Ranks on the page's thread from now on. */
  private stop(): false {
    for (const worker of this.workers) worker.terminate();
    this.workers = [];
    this.broken = true;
    this.answers.clear();
    return false;
  }
}

/** The parts' answers as one: their best merged, ties going to the earlier part as in one listing. */
export function joinAnswers(parts: RankAnswer[]): RankAnswer {
  let results: FuzzyMatch[] = [];
  for (const part of parts) {
    const merged: FuzzyMatch[] = [];
    let a = 0;
    let b = 0;
    while (merged.length < LIMIT && (a < results.length || b < part.results.length)) {
      const takeA = b >= part.results.length || (a < results.length && compareMatches(results[a], part.results[b]) <= 0);
      merged.push(takeA ? results[a++] : part.results[b++]);
    }
    results = merged;
  }
  return { ...parts[0], results, fileCount: parts.reduce((sum, p) => sum + p.fileCount, 0) };
}

/**
 * A worker's side: the ranker of its part of the listing. Answers a ranking request; once the first
 * list has been shown, warms the scan up for the typing that follows.
 */
export class RankService {
  private ranker = new QuickOpenRanker([]);
  private warm = false;

  handle(request: RankRequest, later: (work: () => void) => void): RankAnswer | null {
    if (request.kind === 'listing') {
      this.ranker = new QuickOpenRanker(request.paths === '' ? [] : request.paths.split('\0'));
      return null;
    }
    if (!this.warm) {
      this.warm = true;
      const steps = QuickOpenRanker.warmUp();
      const step = () => {
        if (!steps.next().done) later(step);
      };
      later(step);
    }
    const { ranker } = this;
    return { seq: request.seq, query: request.query, results: ranker.rank(request.query), fileCount: ranker.fileCount };
  }
}

/** One set of workers for the page: they keep the listing's stages between openings of the palette. */
export const quickOpenRanking = new QuickOpenRanking();
