// The diff view's rows and line selection, apart from the view so the rules can be tested.
import { buildPatch, changedLineIndices, type DiffLine, type Hunk, type ParsedFile } from './patch';
import { pairChangedLines, wordChanges, type Span } from '../../ui/code/intraline';
import type { Section } from '../../platform/types';

export type DiffRow =
  | { kind: 'hunk'; file: number; hunk: Hunk; key: string }
  | { kind: 'line'; file: number; hunk: Hunk; key: string; line: DiffLine }
  | { kind: 'binary'; file: number };

export const hunkKey = (file: number, hunk: Hunk) => `${file}:${hunk.index}`;

/** A run of rows: a binary file's one row, or a hunk's header followed by its lines. */
interface Block {
  start: number;
  file: number;
  hunk: Hunk | null;
}

/**
 * The rows of a diff, made on demand: a long diff shows a window of rows, so only the hunks are
 * walked up front, never every line.
 */
export class DiffRows {
  readonly length: number;
  private readonly blocks: Block[] = [];

  constructor(files: ParsedFile[]) {
    let start = 0;
    files.forEach((f, file) => {
      if (f.binary) this.blocks.push({ start: start++, file, hunk: null });
      for (const hunk of f.hunks) {
        this.blocks.push({ start, file, hunk });
        start += 1 + hunk.lines.length;
      }
    });
    this.length = start;
  }

  at(n: number): DiffRow {
    const b = this.blocks[this.blockOf(n)];
    if (!b.hunk) return { kind: 'binary', file: b.file };
    const key = hunkKey(b.file, b.hunk);
    if (n === b.start) return { kind: 'hunk', file: b.file, hunk: b.hunk, key };
    return { kind: 'line', file: b.file, hunk: b.hunk, key, line: b.hunk.lines[n - b.start - 1] };
  }

  /** Index of the header row of the hunk that row `n` belongs to, or -1. */
  headerOf(n: number): number {
    if (this.length === 0) return -1;
    for (let k = this.blockOf(Math.min(n, this.length - 1)); k >= 0; k--) if (this.blocks[k].hunk) return this.blocks[k].start;
    return -1;
  }

  /** The last block starting at or before row `n`. */
  private blockOf(n: number): number {
    let lo = 0;
    let hi = this.blocks.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.blocks[mid].start <= n) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }
}

export const diffRows = (files: ParsedFile[]) => new DiffRows(files);

/** Index of the header row of the hunk that row `n` belongs to, or -1. */
export const headerRowOf = (rows: DiffRows, n: number) => rows.headerOf(n);

export const canPickLines = (section: Section | null) => section === 'staged' || section === 'unstaged';
export const isChange = (l: DiffLine) => l.kind === 'add' || l.kind === 'del';

export interface Pick {
  selected: Set<number>;
  anchor: number | null;
}

/** A click (or Enter/Space) on a changed line; with shift and an anchor, the range between them. */
export function pickLine(hunk: Hunk, pick: Pick, i: number, shift: boolean): Pick {
  const selected = new Set(pick.selected);
  if (shift && pick.anchor !== null) {
    const [lo, hi] = pick.anchor < i ? [pick.anchor, i] : [i, pick.anchor];
    for (const c of changedLineIndices(hunk)) if (c >= lo && c <= hi) selected.add(c);
    return { selected, anchor: pick.anchor };
  }
  if (selected.has(i)) selected.delete(i);
  else selected.add(i);
  return { selected, anchor: i };
}

export type ApplyMode = 'stage' | 'unstage' | 'discard';

export interface ApplyPlan {
  patch: string;
  cached: boolean;
  reverse: boolean;
  /** The confirmation to ask first, for a discard. */
  question: string | null;
}

/** The patch and flags of one apply, or an error text when nothing is picked. */
export function planApply(
  file: ParsedFile,
  hunk: Hunk,
  mode: ApplyMode,
  selection: Set<number> | null,
  path: string,
): ApplyPlan | { error: string } {
  const reverse = mode !== 'stage';
  const patch = buildPatch(file, hunk, selection ?? undefined, reverse);
  if (patch === null) return { error: 'Select at least one changed line first.' };
  const n = selection?.size ?? 0;
  const what = selection ? `${n} ${n === 1 ? 'line' : 'lines'}` : 'this hunk';
  const question =
    mode === 'discard' ? `Discard ${what} from ${path}?\n\nThis rewrites the file and cannot be undone.` : null;
  return { patch, cached: mode !== 'discard', reverse, question };
}

/**
 * The changed words of each line that replaced, or was replaced by, one line of its hunk. Pairs are
 * found up front (cheap); the words of a pair only when one of its lines is first shown.
 */
export function wordLookup(files: ParsedFile[]): (line: DiffLine) => Span[] {
  const partner = new Map<DiffLine, DiffLine>();
  for (const f of files)
    for (const h of f.hunks) {
      const lines = h.lines.filter((l) => l.kind !== 'nonewline');
      for (const [d, a] of pairChangedLines(lines.map((l) => l.kind))) {
        partner.set(lines[d], lines[a]);
        partner.set(lines[a], lines[d]);
      }
    }
  const found = new Map<DiffLine, Span[]>();
  return (line) => {
    const other = partner.get(line);
    if (!other) return [];
    if (!found.has(line)) {
      const [del, add] = line.kind === 'del' ? [line, other] : [other, line];
      const w = wordChanges(del.text, add.text);
      found.set(del, w?.old ?? []);
      found.set(add, w?.new ?? []);
    }
    return found.get(line)!;
  };
}
