// The comparison view's reading of one file's patch and its totals.
import type { DiffFile } from '../../platform/types';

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
