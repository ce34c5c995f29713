// Run on purpose with `npx vitest bench --run src/algorithms.bench.ts`; never part of the tests.
// Targets: graph of 1,000 commits ≤ 2 ms, parse of 20,000 lines ≤ 20 ms, format of 10,000 lines
// ≤ 50 ms, any format of 100 KB ≤ 1 s, quick-open over 100,000 paths ≤ 16 ms per keystroke. The
// smaller sizes show linearity.
import { bench, describe } from 'vitest';
import { formatText } from './lib/features/viewer/format';
import { filePaths, QuickOpenRanker } from './lib/features/search/quickopen';
import { computeGraph, type GraphCommit } from './lib/features/history/graph';
import { parsePatch } from './lib/features/viewer/patch';

/** A history with a main line and a few feature branches merged back now and then, newest first. */
function history(count: number): GraphCommit[] {
  const commits: GraphCommit[] = [];
  const tips = ['', '', '', ''];
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let n = 0; n < count; n++) {
    const hash = `c${n}`;
    const branch = Math.floor(random() * tips.length);
    // A branch without a tip starts from the main line.
    const base = tips[branch] || tips[0];
    const parents = base ? [base] : [];
    if (branch === 0 && random() < 0.3) {
      const merged = 1 + Math.floor(random() * (tips.length - 1));
      if (tips[merged]) parents.push(tips[merged]);
      tips[merged] = '';
    }
    tips[branch] = hash;
    commits.push({ hash, parents });
  }
  return commits.reverse();
}

function patchOf(lineCount: number): string {
  const out: string[] = [];
  for (let file = 0; out.length < lineCount; file++) {
    out.push(`diff --git a/src/f${file}.ts b/src/f${file}.ts`, 'index 1234567..89abcde 100644', `--- a/src/f${file}.ts`, `+++ b/src/f${file}.ts`);
    for (let h = 0; h < 10; h++) {
      out.push(`@@ -${h * 40 + 1},12 +${h * 40 + 1},12 @@ function f${h}() {`);
      for (let l = 0; l < 3; l++) out.push(` const a${l} = ${l};`);
      for (let l = 0; l < 3; l++) out.push(`-  old(${l});`);
      for (let l = 0; l < 3; l++) out.push(`+  fresh(${l});`);
      for (let l = 0; l < 3; l++) out.push(` return a${l};`);
    }
  }
  return out.join('\n') + '\n';
}

function typescriptOf(lineCount: number): string {
  const block = [
    'export function handler(items: Item[], options: Options): Result {',
    'const out: Result = { ok: true, list: [] };',
    'for (const item of items) {',
    'if (item.kind === "a" &&',
    'item.size > 10) {',
    'out.list.push({ name: `item ${item.name}`, size: item.size });',
    '} else {',
    'switch (item.kind) {',
    'case "b":',
    'out.ok = false; // not yet',
    'break;',
    'default:',
    'continue;',
    '}',
    '}',
    '}',
    'return out;',
    '}',
    '',
  ];
  const lines: string[] = [];
  while (lines.length < lineCount) lines.push(...block);
  return lines.join('\n') + '\n';
}

function paths(count: number): { path: string; is_dir: boolean }[] {
  const dirs = ['src', 'src/lib', 'src/components', 'tests', 'docs', 'packages/core/src', 'packages/api/src/handlers'];
  return Array.from({ length: count }, (_, n) => ({
    path: `${dirs[n % dirs.length]}/module${Math.floor(n / 7)}/${['index', 'api', 'util', 'types', 'view'][n % 5]}${n}.ts`,
    is_dir: false,
  }));
}

/** Octopus merges whose extra parents lie beyond the window: each keeps lanes reserved to the end. */
function octopusesWithMissingParents(count: number): GraphCommit[] {
  return Array.from({ length: count }, (_, n) => ({
    hash: `o${n}`,
    parents: [n + 1 < count ? `o${n + 1}` : 'root', `gone${n}a`, `gone${n}b`, `gone${n}c`],
  }));
}

/** Branch tips, each waiting for a parent beyond the window. */
function tipsWithMissingParents(count: number): GraphCommit[] {
  return Array.from({ length: count }, (_, n) => ({ hash: `t${n}`, parents: [`gone${n}`] }));
}

const logs = [1_000, 10_000, 50_000].map((n) => [n, history(n)] as const);
describe('computeGraph', () => {
  for (const [n, log] of logs) bench(`${n.toLocaleString('en')} commits`, () => void computeGraph(log));
});

// Cost shape with many reserved lanes: the time must grow with the commits, not with commits × lanes.
const octopuses = [500, 2_000].map((n) => [n, octopusesWithMissingParents(n)] as const);
const tips = [12_500, 50_000].map((n) => [n, tipsWithMissingParents(n)] as const);
describe('computeGraph with reserved lanes', () => {
  for (const [n, log] of octopuses) bench(`${n.toLocaleString('en')} octopus merges, parents missing`, () => void computeGraph(log));
  for (const [n, log] of tips) bench(`${n.toLocaleString('en')} tips, parents missing`, () => void computeGraph(log));
});

const patch2k = patchOf(2_000);
const patch20k = patchOf(20_000);
describe('parsePatch', () => {
  bench('2,000 lines', () => void parsePatch(patch2k));
  bench('20,000 lines', () => void parsePatch(patch20k));
});

const ts10k = typescriptOf(10_000);
describe('formatText', () => {
  bench('10,000 lines of TypeScript', () => void formatText(ts10k, 'ts'));
});

// Lines that made a scan retry at every position: each of these, at 60 KB or more, must stay far
// below a second; the half-size rows show that the time grows linearly.
const adversarial = [30_000, 60_000].flatMap((n) => [
  [`${n.toLocaleString('en')} spaces, then a letter`, ' '.repeat(n) + 'a', 'txt'],
  [`a JSON number of ${n.toLocaleString('en')} zeros`, '[1' + '0'.repeat(n) + '1]', 'json'],
  [`"<a " × ${(n / 2).toLocaleString('en')} without ">"`, '<a '.repeat(n / 2), 'html'],
  [`${(n / 4).toLocaleString('en')} nested brace lines`, 'f({\n'.repeat(n / 4) + '})\n'.repeat(n / 4), 'ts'],
]);
describe('formatText, adversarial lines', () => {
  for (const [name, text, ext] of adversarial) bench(name, () => void formatText(text, ext));
});

const tree = filePaths(paths(100_000));
const ranker = new QuickOpenRanker(tree);
describe('quick-open', () => {
  // Each keystroke extends the stage of the query before it, which the ranker keeps.
  bench('100,000 paths, one keystroke ("apits")', () => {
    ranker.rank('apit');
    ranker.rank('apits');
  });
  bench('100,000 paths, one keystroke ("a")', () => {
    ranker.rank('');
    ranker.rank('a');
  });
  bench('100,000 paths, a new listing', () => void new QuickOpenRanker(tree));
});
