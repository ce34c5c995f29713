// The comparison view's reading of one file's patch, its totals, and the rows of its virtual list.
import type { DiffFile } from '../../platform/types';
import type { ListLayout } from './layout';

export type LineKind = 'meta' | 'hunk' | 'add' | 'del' | 'ctx';

export interface PatchLine {
  kind: LineKind;
  text: string;
}

const HIDDEN_HEADER = /^(diff |index |--- |\+\+\+ )/;

/**
 * Header lines up to the first hunk are hidden (diff, index, ---, +++) or dimmed (new, deleted,
 * renamed, mode); from the first "@@" on, a line is read by its first character only, so a removed
 * line whose text begins with "-- " stays a removed line.
 */
export function patchLines(patch: string): PatchLine[] {
  const lines = patch.endsWith('\n') ? patch.slice(0, -1).split('\n') : patch.split('\n');
  const out: PatchLine[] = [];
  let inHunks = false;
  for (const line of lines) {
    if (line.startsWith('@@')) inHunks = true;
    if (!inHunks) {
      if (!HIDDEN_HEADER.test(line)) out.push({ kind: 'meta', text: line || ' ' });
      continue;
    }
    const kind: LineKind = line.startsWith('@@') ? 'hunk' : line[0] === '+' ? 'add' : line[0] === '-' ? 'del' : 'ctx';
    out.push({ kind, text: line || ' ' });
  }
  return out;
}

export function totals(files: readonly DiffFile[]): { additions: number; deletions: number } {
  let additions = 0;
  let deletions = 0;
  for (const f of files) (additions += f.additions), (deletions += f.deletions);
  return { additions, deletions };
}

export const filesChanged = (n: number) => `${n} ${n === 1 ? 'file' : 'files'} changed`;

export const FILE_HEAD_H = 33;
export const LINE_H = 18;
/** The card's bottom border and the space before the next file. */
export const FILE_END_H = 15;

export type CompareRow = { kind: 'head'; file: DiffFile } | { kind: 'line'; line: PatchLine } | { kind: 'end' };

export interface CompareLayout extends ListLayout<CompareRow> {
  /** The longest line in monospace columns (a tab counts as eight), for the horizontal extent. */
  columns: number;
}

/** Every file as a header, its patch lines and a closing row, each at a fixed height. */
export function compareLayout(files: readonly DiffFile[]): CompareLayout {
  const items: CompareRow[] = [];
  const tops: number[] = [];
  let y = 0;
  let columns = 0;
  const push = (row: CompareRow, h: number) => (items.push(row), tops.push(y), (y += h));
  for (const file of files) {
    push({ kind: 'head', file }, FILE_HEAD_H);
    for (const line of patchLines(file.patch)) {
      push({ kind: 'line', line }, LINE_H);
      columns = Math.max(columns, line.text.length + 7 * (line.text.split('\t').length - 1));
    }
    push({ kind: 'end' }, FILE_END_H);
  }
  tops.push(y);
  return { items, tops, columns };
}
