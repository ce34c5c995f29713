import { describe, expect, it } from 'vitest';
import { colorFor, computeGraph, firstFree, LANE_COLORS, type Lane } from './graph';

// "M:P1,P2" is commit M with parents P1 and P2; "R:" is a root commit.
function log(spec: string) {
  return spec.split(' ').map((entry) => {
    const [hash, parents] = entry.split(':');
    return { hash, parents: parents ? parents.split(',') : [] };
  });
}

const [C0, C1, C2] = LANE_COLORS;
type EdgeTuple = [number, number, number, number, string];

const cases: { name: string; log: string; cols: number[]; edges: EdgeTuple[] }[] = [
  {
    name: 'linear history stays in lane 0',
    log: 'a:b b:c c:',
    cols: [0, 0, 0],
    edges: [
      [0, 0, 1, 0, C0],
      [1, 0, 2, 0, C0],
    ],
  },
  {
    name: 'merge: first parent continues the lane, second claims a new one and colours its edge',
    log: 'm:a,b a:c b:c c:',
    cols: [0, 0, 1, 0],
    edges: [
      [0, 0, 1, 0, C0],
      [0, 0, 2, 1, C1],
      [1, 0, 3, 0, C0],
      [2, 1, 3, 0, C1],
    ],
  },
  {
    name: 'second parent takes the lowest free lane, left of the merge',
    log: 'a:b c:m b: m:p1,p2 p1: p2:',
    cols: [0, 1, 0, 1, 1, 0],
    edges: [
      [0, 0, 2, 0, C0],
      [1, 1, 3, 1, C1],
      [3, 1, 4, 1, C1],
      [3, 1, 5, 0, C0],
    ],
  },
  {
    name: 'second parent already awaited claims no lane',
    log: 't:p2 m:p1,p2 p1:p2 p2:',
    cols: [0, 1, 1, 0],
    edges: [
      [0, 0, 3, 0, C0],
      [1, 1, 2, 1, C1],
      [1, 1, 3, 0, C0],
      [2, 1, 3, 0, C1],
    ],
  },
  {
    name: 'converging tips: the lower lane wins, the freed lane is reused',
    log: 't1:b t2:b t3:y b:c d:c y: c:',
    cols: [0, 1, 2, 0, 1, 2, 0],
    edges: [
      [0, 0, 3, 0, C0],
      [1, 1, 3, 0, C1],
      [2, 2, 5, 2, C2],
      [3, 0, 6, 0, C0],
      [4, 1, 6, 0, C1],
    ],
  },
  {
    name: 'a parent beyond the window keeps its lane reserved and draws no edge',
    log: 'a:x b:c c:d d:',
    cols: [0, 1, 1, 1],
    edges: [
      [1, 1, 2, 1, C1],
      [2, 1, 3, 1, C1],
    ],
  },
  {
    name: 'a root commit in the middle frees its lane for the next tip',
    log: 'a:b c:d b: e:d d:',
    cols: [0, 1, 0, 0, 0],
    edges: [
      [0, 0, 2, 0, C0],
      [1, 1, 4, 0, C1],
      [3, 0, 4, 0, C0],
    ],
  },
];

describe('computeGraph', () => {
  it('gives nothing for an empty log', () => {
    expect(computeGraph([])).toEqual({ rows: [], edges: [], maxCol: 0 });
  });

  it.each(cases)('$name', ({ log: spec, cols, edges }) => {
    const commits = log(spec);
    const graph = computeGraph(commits);
    expect(graph.rows.map((r) => r.col)).toEqual(cols);
    expect(graph.rows.map((r) => r.commit)).toEqual(commits);
    expect(graph.rows.map((r) => r.color)).toEqual(cols.map(colorFor));
    expect(graph.edges.map((e) => [e.fromRow, e.fromCol, e.toRow, e.toCol, e.color])).toEqual(edges);
    expect(graph.maxCol).toBe(Math.max(...cols));
  });

  it('gives the eleventh lane the colour of the first', () => {
    const tips = Array.from({ length: 11 }, (_, i) => `t${i}:gone${i}`).join(' ');
    const graph = computeGraph(log(tips));
    expect(graph.maxCol).toBe(10);
    expect(graph.rows[10]).toMatchObject({ col: 10, color: '#a78bfa' });
    expect(graph.edges).toEqual([]);
  });

  it('lets a later duplicate hash receive the edges', () => {
    const graph = computeGraph(log('a:b b: b:'));
    expect(graph.edges.map((e) => e.toRow)).toEqual([2]);
  });
});

// The layout rules written plainly, scanning every lane for every commit: the indexed layout must
// place every commit in the same lane.
function plainColumns(commits: { hash: string; parents: string[] }[]): number[] {
  const lanes: Lane[] = [];
  return commits.map(({ hash, parents }) => {
    let col = lanes.indexOf(hash);
    if (col < 0) col = firstFree(lanes);
    lanes.forEach((lane, i) => {
      if (lane === hash && i !== col) lanes[i] = null;
    });
    lanes[col] = parents[0] ?? null;
    for (const parent of parents.slice(1)) if (!lanes.includes(parent)) lanes[firstFree(lanes)] = parent;
    while (lanes.length > 0 && lanes[lanes.length - 1] === null) lanes.pop();
    return col;
  });
}

describe('computeGraph on random histories', () => {
  it('places every commit as the plain rules do', () => {
    let seed = 11;
    const random = (n: number) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
    for (let round = 0; round < 300; round++) {
      const size = 1 + random(40);
      // Parents among later commits, beyond the window ("x…"), repeated, or none.
      const commits = Array.from({ length: size }, (_, n) => ({
        hash: `c${n}`,
        parents: Array.from({ length: random(4) }, () => (random(4) === 0 ? `x${random(5)}` : `c${n + 1 + random(6)}`)),
      }));
      expect(computeGraph(commits).rows.map((r) => r.col)).toEqual(plainColumns(commits));
    }
  });
});

describe('firstFree', () => {
  it.each([
    { lanes: ['a', null, 'b', null], index: 1, after: 4 },
    { lanes: ['a', 'b'], index: 2, after: 3 },
    { lanes: [], index: 0, after: 1 },
  ] as { lanes: Lane[]; index: number; after: number }[])('$lanes → $index', ({ lanes, index, after }) => {
    expect(firstFree(lanes)).toBe(index);
    expect(lanes).toHaveLength(after);
  });
});

describe('colorFor', () => {
  it('cycles through the ten lane colours', () => {
    expect(LANE_COLORS).toHaveLength(10);
    expect([0, 1, 9, 10, 23].map(colorFor)).toEqual(['#a78bfa', '#f472b6', '#f59e0b', '#a78bfa', '#2dd4bf']);
  });
});
