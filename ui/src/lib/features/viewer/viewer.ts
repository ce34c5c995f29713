// What the centre viewer shows for the selected file, decided from the selection and the core's reads.
import { api, asGitError } from '../../platform/api';
import { parsePatch, type ParsedFile } from './patch';
import type { FileContent, Section, Selected } from '../../platform/types';

export type Shown =
  | { kind: 'empty' }
  | { kind: 'notice'; text: string }
  | { kind: 'binary' }
  | { kind: 'too_large'; size: number }
  | { kind: 'error'; message: string }
  | { kind: 'media'; content: FileContent }
  | { kind: 'diff'; files: ParsedFile[]; section: Section | null; text: string }
  | { kind: 'unified'; patch: string }
  | { kind: 'split'; oldText: string; newText: string }
  | { kind: 'editor'; content: FileContent | null; conflicted: boolean };

export const NO_CHANGES = 'No changes to display.';

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export const tooLargeText = (size: number) => `This file is ${formatSize(size)} — too large to open in the editor.`;

/** An untracked file as one new-file hunk: every line added, numbered from 1. */
export function untrackedFile(path: string, text: string): ParsedFile {
  const lines = text.split('\n');
  if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return {
    path,
    header: [],
    binary: false,
    hunks: [
      {
        header: '@@ untracked (new file) @@',
        section: '',
        oldStart: 0,
        newStart: 1,
        index: 0,
        changes: lines.length,
        lines: lines.map((l, i) => ({ kind: 'add', text: l, oldNo: null, newNo: i + 1, i })),
      },
    ],
  };
}

export interface ViewKey {
  repoPath: string;
  sel: Selected;
  viewerMode: 'diff' | 'file';
  diffMode: 'unified' | 'split';
  conflicted: boolean;
  /** The old path of a staged rename, so the diff shows the rename rather than a new file. */
  origPath?: string | null;
}

/**
 * The reads and rules of one decision (the editor's own mounting is the view's). `shown` is what the
 * item shows now: a re-read that finds the same patch returns it as it is, so nothing is parsed or
 * drawn again.
 */
export async function decide(k: ViewKey, shown?: Shown): Promise<Shown> {
  const { repoPath: p, sel } = k;
  try {
    if (sel.kind === 'commit') {
      const out = await api.commitFileDiff(p, sel.hash, sel.path, sel.origPath ?? null);
      if (!out.trim()) return { kind: 'notice', text: NO_CHANGES };
      if (out.includes('Binary files')) return { kind: 'binary' };
      return { kind: 'unified', patch: out };
    }
    // A conflicted file is shown with its markers in the editor: its combined diff has no
    // two-sided lines to pick, and staging a piece would mark half a conflict resolved.
    if (k.viewerMode === 'file' || sel.section === null || k.conflicted) {
      const content = await api.getFileContent(p, sel.path);
      if (content.kind === 'binary') return { kind: 'binary' };
      if (content.kind === 'too_large') return { kind: 'too_large', size: content.size };
      if (content.kind !== 'text') return { kind: 'media', content };
      return { kind: 'editor', content, conflicted: k.conflicted };
    }
    if (sel.section === 'untracked') {
      const v = await api.getFileVersions(p, sel.path, 'untracked');
      if (v.binary) return { kind: 'binary' };
      if (k.diffMode === 'split') return { kind: 'split', oldText: '', newText: v.new };
      return { kind: 'diff', files: [untrackedFile(sel.path, v.new)], section: 'untracked', text: v.new };
    }
    if (k.diffMode === 'split') {
      const v = await api.getFileVersions(p, sel.path, sel.section, renamedFrom(k));
      if (v.binary) return { kind: 'binary' };
      return { kind: 'split', oldText: v.old, newText: v.new };
    }
    performance.mark('diff:request');
    const out = await api.getDiff(p, sel.path, sel.section === 'staged', renamedFrom(k));
    performance.mark('diff:received');
    if (!out.trim()) return { kind: 'notice', text: NO_CHANGES };
    if (out.includes('Binary files')) return { kind: 'binary' };
    if (shown?.kind === 'diff' && shown.text === out && shown.section === sel.section) return shown;
    const files = parsePatch(out);
    performance.mark('diff:parsed');
    return { kind: 'diff', files, section: sel.section, text: out };
  } catch (e) {
    return { kind: 'error', message: asGitError(e).message };
  }
}

const renamedFrom = (k: ViewKey) => (k.sel.kind === 'work' && k.sel.section === 'staged' ? (k.origPath ?? null) : null);

/** The item a result belongs to: the only result that may stay on screen while it is read again. */
export function itemKey(repoPath: string, sel: Selected): string {
  return JSON.stringify([repoPath, sel.kind, sel.path, sel.kind === 'commit' ? sel.hash : sel.section]);
}

export const extOf = (path: string) => {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
};
