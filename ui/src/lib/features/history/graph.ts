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

  const lanes: Lane[] = [];
  const rows: GraphRow<C>[] = [];
  let maxCol = 0;

  for (const commit of commits) {
    const col = claimLane(lanes, commit.hash);
    rows.push({ commit, col, color: colorFor(col) });
    if (col > maxCol) maxCol = col;
    waitForParents(lanes, col, commit.parents);
    while (lanes.length > 0 && lanes[lanes.length - 1] === null) lanes.pop();
  }

  return { rows, edges: edgesOf(rows, rowOf), maxCol };
}

/** The lowest lane waiting for `hash` takes the commit; other lanes waiting for it converge. */
function claimLane(lanes: Lane[], hash: string): number {
  const waiting = lanes.indexOf(hash);
  if (waiting < 0) return firstFree(lanes);
  for (let i = waiting + 1; i < lanes.length; i++) {
    if (lanes[i] === hash) lanes[i] = null;
  }
  return waiting;
}

function waitForParents(lanes: Lane[], col: number, parents: readonly string[]): void {
  if (parents.length === 0) {
    lanes[col] = null;
    return;
  }
  // The first parent continues the lane even if another lane waits for it too; they converge later.
  lanes[col] = parents[0];
  for (let k = 1; k < parents.length; k++) {
    if (!lanes.includes(parents[k])) lanes[firstFree(lanes)] = parents[k];
  }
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
