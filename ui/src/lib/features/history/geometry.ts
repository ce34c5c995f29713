// Drawing geometry of the lane graph, in logical pixels.
import type { GraphEdge } from './graph';

export const ROW_H = 42;
export const LANE_W = 16;
export const PAD_X = 16;
export const NODE_R = 5;
export const HEAD_R = 6;
export const AV = 24;
export const BR_W = 200;

export const laneX = (col: number) => BR_W + PAD_X + col * LANE_W;
export const rowY = (row: number) => row * ROW_H + ROW_H / 2;
export const laneAreaWidth = (maxCol: number) => PAD_X + (maxCol + 1) * LANE_W + PAD_X;

/**
 * One edge from the child's node to the parent's. Across lanes: down 0.32 of a row, a cubic bend that
 * reaches the parent's lane one row below the child (or at the parent, if nearer), then down to it.
 */
export function edgePath(e: GraphEdge, offsetY = 0): string {
  const x1 = laneX(e.fromCol);
  const x2 = laneX(e.toCol);
  const y1 = rowY(e.fromRow) - offsetY;
  const y2 = rowY(e.toRow) - offsetY;
  if (x1 === x2) return `M${x1} ${y1}V${y2}`;
  const end = Math.min(y1 + ROW_H, y2);
  const bendStart = y1 + 0.32 * ROW_H;
  const c2 = y1 + 0.68 * ROW_H;
  const tail = end < y2 ? `V${y2}` : '';
  return `M${x1} ${y1}V${bendStart}C${x1} ${end} ${x2} ${c2} ${x2} ${end}${tail}`;
}

const BUCKET = 64;

/**
 * The edges that cross a window of rows, found through fixed buckets of rows so that the work per
 * frame depends on what is visible, not on how many commits are loaded.
 */
export class EdgeIndex {
  private readonly buckets: GraphEdge[][] = [];

  constructor(edges: readonly GraphEdge[]) {
    for (const e of edges) {
      for (let b = Math.floor(e.fromRow / BUCKET); b <= Math.floor(e.toRow / BUCKET); b++) (this.buckets[b] ??= []).push(e);
    }
  }

  /** Each edge that touches rows first..last, once. */
  between(first: number, last: number): GraphEdge[] {
    const seen = new Set<GraphEdge>();
    for (let b = Math.floor(first / BUCKET); b <= Math.floor(last / BUCKET); b++) {
      for (const e of this.buckets[b] ?? []) if (e.toRow >= first && e.fromRow <= last) seen.add(e);
    }
    return [...seen];
  }
}
