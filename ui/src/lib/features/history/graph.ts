// Lane layout of the commit graph: a pure function of the loaded log.
import type { Commit } from '../../platform/types';

/** The fields of a log entry the layout reads; the full `Commit` record fits. */
export interface GraphCommit {
  hash: string;
  parents: string[];
}

export interface GraphRow<C extends GraphCommit = Commit> {
  commit: C;
  col: number;
  color: string;
}

export interface GraphEdge {
  fromRow: number;
  fromCol: number;
  toRow: number;
  toCol: number;
  color: string;
}

export interface GraphData<C extends GraphCommit = Commit> {
  rows: GraphRow<C>[];
  edges: GraphEdge[];
  maxCol: number;
}

export const LANE_COLORS: readonly string[] = [
  '#a78bfa',
  '#f472b6',
  '#60a5fa',
  '#2dd4bf',
  '#fbbf24',
  '#34d399',
  '#fb7185',
  '#38bdf8',
  '#c084fc',
  '#f59e0b',
];

export function colorFor(col: number): string {
  return LANE_COLORS[col % LANE_COLORS.length];
}

/** A lane holds the hash it waits for, or null when free. */
export type Lane = string | null;

/** Lowest free lane; appends one when every lane is taken. */
export function firstFree(lanes: Lane[]): number {
  const free = lanes.indexOf(null);
  if (free >= 0) return free;
  lanes.push(null);
  return lanes.length - 1;
}

export function computeGraph<C extends GraphCommit>(commits: readonly C[]): GraphData<C> {
  const rowOf = new Map<string, number>();
  commits.forEach((c, i) => rowOf.set(c.hash, i));

  const lanes = new ActiveLanes();
  const rows: GraphRow<C>[] = [];
  let maxCol = 0;

  for (const commit of commits) {
    const col = lanes.claim(commit.hash);
    rows.push({ commit, col, color: colorFor(col) });
    if (col > maxCol) maxCol = col;
    lanes.waitForParents(col, commit.parents);
    lanes.trim();
  }

  return { rows, edges: edgesOf(rows, rowOf), maxCol };
}

/**
 * The lanes, indexed by the hash each waits for and with a heap of free lanes, so that the layout
 * stays linear in commits however many lanes wait for parents beyond the loaded window.
 */
class ActiveLanes {
  private readonly lanes: Lane[] = [];
  /** The lanes waiting for each hash; usually one. */
  private readonly waiting = new Map<string, number[]>();
  /** A min-heap of lanes freed at some point; an entry taken since, or trimmed away, is skipped. */
  private readonly freed: number[] = [];

  /** The lowest lane waiting for `hash` takes the commit; other lanes waiting for it converge. */
  claim(hash: string): number {
    const waiting = this.waiting.get(hash);
    if (waiting === undefined) return this.firstFree();
    let col = Infinity;
    for (const lane of waiting) col = Math.min(col, lane);
    for (const lane of waiting) if (lane !== col) this.free(lane);
    this.waiting.set(hash, [col]);
    return col;
  }

  waitForParents(col: number, parents: readonly string[]): void {
    this.leave(col);
    if (parents.length === 0) {
      this.free(col);
      return;
    }
    // The first parent continues the lane even if another lane waits for it too; they converge later.
    this.wait(col, parents[0]);
    for (let k = 1; k < parents.length; k++) {
      if (!this.waiting.has(parents[k])) this.wait(this.firstFree(), parents[k]);
    }
  }

  /** No trailing free lanes, so new lanes are appended as far left as possible. */
  trim(): void {
    while (this.lanes.length > 0 && this.lanes[this.lanes.length - 1] === null) this.lanes.pop();
  }

  private firstFree(): number {
    while (this.freed.length > 0) {
      const lane = heapPop(this.freed);
      if (lane < this.lanes.length && this.lanes[lane] === null) return lane;
    }
    this.lanes.push(null);
    return this.lanes.length - 1;
  }

  private wait(lane: number, hash: string): void {
    this.lanes[lane] = hash;
    const waiting = this.waiting.get(hash);
    if (waiting === undefined) this.waiting.set(hash, [lane]);
    else waiting.push(lane);
  }

  /** Takes the lane out of the index of the hash it waits for. */
  private leave(lane: number): void {
    const hash = this.lanes[lane];
    if (hash === null) return;
    const waiting = this.waiting.get(hash)!;
    if (waiting.length === 1) this.waiting.delete(hash);
    else waiting.splice(waiting.indexOf(lane), 1);
  }

  private free(lane: number): void {
    this.lanes[lane] = null;
    heapPush(this.freed, lane);
  }
}

function heapPush(heap: number[], value: number): void {
  let i = heap.push(value) - 1;
  while (i > 0) {
    const parent = (i - 1) >> 1;
    if (heap[parent] <= value) break;
    heap[i] = heap[parent];
    i = parent;
  }
  heap[i] = value;
}

function heapPop(heap: number[]): number {
  const top = heap[0];
  const last = heap.pop()!;
  if (heap.length === 0) return top;
  let i = 0;
  for (;;) {
    const left = 2 * i + 1;
    if (left >= heap.length) break;
    const child = left + 1 < heap.length && heap[left + 1] < heap[left] ? left + 1 : left;
    if (heap[child] >= last) break;
    heap[i] = heap[child];
    i = child;
  }
  heap[i] = last;
  return top;
}

function edgesOf<C extends GraphCommit>(rows: GraphRow<C>[], rowOf: Map<string, number>): GraphEdge[] {
  const edges: GraphEdge[] = [];
  rows.forEach((row, fromRow) => {
    row.commit.parents.forEach((parent, k) => {
      const toRow = rowOf.get(parent);
      if (toRow === undefined) return; // beyond the loaded window
      const toCol = rows[toRow].col;
      edges.push({
        fromRow,
        fromCol: row.col,
        toRow,
        toCol,
        color: k === 0 ? row.color : colorFor(toCol),
      });
    });
  });
  return edges;
}
