// Rules of the explorer, the editor tabs and the file operations: pure functions over the listing,
// the status and the tab list, which the actions and the views call.
import type { StatusResult, TreeFile } from '../../platform/types';

export const baseName = (path: string) => path.slice(path.lastIndexOf('/') + 1);
export const parentOf = (path: string) => path.slice(0, Math.max(0, path.lastIndexOf('/')));
export const isAtOrBeneath = (path: string, root: string) => path === root || path.startsWith(`${root}/`);

/** The tab that becomes active when the tab at `index` of `paths` closes: the one sliding into its place, else the one before. */
export function nextActiveTab(paths: readonly string[], index: number): string | null {
  const rest = paths.filter((_, i) => i !== index);
  return rest[index] ?? rest[index - 1] ?? null;
}

/** `path` after `from` was renamed to `to`, when it is `from` or lies beneath it; else null. */
export function movedPath(path: string, from: string, to: string): string | null {
  return isAtOrBeneath(path, from) ? to + path.slice(from.length) : null;
}

/** The folder a new entry goes into: the entry itself for a folder, else its parent ("" for the root). */
export const targetFolder = (path: string, folder: boolean) => (folder ? path : parentOf(path));

export const joinPath = (folder: string, name: string) => (folder ? `${folder}/${name}` : name);

/**
 * Paths the index holds that the last commit does not: added (intent-to-add included) and the new
 * side of a rename or copy. Such a file has never been committed, however the listing marks it.
 */
function newInIndex(status: StatusResult | null): Set<string> {
  const out = new Set<string>();
  for (const e of [...(status?.staged ?? []), ...(status?.unstaged ?? [])]) {
    if ('ARC'.includes(e.status[0] ?? '')) out.add(e.path);
  }
  return out;
}

export interface RestoreSubject {
  /** The last commit has something of the path to go back to. */
  committed: boolean;
  /** Ignored entries inside a never-committed folder, which deleting it takes along. */
  ignoredInside: string[];
}

/**
 * Whether restoring `path` goes back to a committed version or deletes something git never held.
 * A folder counts as committed only when a committed file lies beneath it: a file that was only
 * added to the index does not count, or discarding "changes" would delete the folder's untracked
 * and ignored files along with it.
 */
export function restoreSubject(path: string, folder: boolean, tree: readonly TreeFile[], status: StatusResult | null): RestoreSubject {
  const added = newInIndex(status);
  const committedEntry = (f: TreeFile) => f.status !== '?' && !f.ignored && !added.has(f.path);
  if (!folder) {
    const entry = tree.find((f) => f.path === path);
    return { committed: entry !== undefined && committedEntry(entry), ignoredInside: [] };
  }
  const inside = tree.filter((f) => f.path.startsWith(`${path}/`));
  const committed = inside.some(committedEntry);
  return { committed, ignoredInside: committed ? [] : inside.filter((f) => f.ignored).map((f) => f.path) };
}

const LISTED = 5;

/** The question before restoring, paragraph by paragraph. */
export function restoreQuestion(path: string, folder: boolean, subject: RestoreSubject, draft: boolean): string {
  const what = folder ? `everything in ${path}` : path;
  const paragraphs = [
    subject.committed
      ? `Discard all changes to ${what}?`
      : `${what} has never been committed, so there is no version to go back to.\n\nDelete it?`,
  ];
  const ignored = subject.ignoredInside;
  if (ignored.length > 0) {
    const more = ignored.length > LISTED ? ` and ${ignored.length - LISTED} more` : '';
    paragraphs.push(`Ignored files in it are deleted too: ${ignored.slice(0, LISTED).join(', ')}${more}.`);
  }
  if (draft) paragraphs.push('Unsaved edits in the editor will be discarded too.');
  paragraphs.push('This cannot be undone.');
  return paragraphs.join('\n\n');
}

export const closeQuestion = (name: string) => `${name} has unsaved changes.\n\nClose without saving?`;

export function deleteQuestion(path: string, folder: boolean): string {
  const what = folder ? 'folder and everything in it' : 'file';
  return `Delete ${path}?\n\nThis removes the ${what} from disk. It can be recovered with git only if it was already committed.`;
}

export interface StatusTag {
  label: string;
  tooltip: string;
  /** A CSS colour, or null for the muted text colour. */
  colour: string | null;
}

const TAGS: Record<string, [string, string | null]> = {
  M: ['Modified', '#d29922'],
  T: ['Type changed', '#d29922'],
  A: ['Added', 'var(--green)'],
  D: ['Deleted', 'var(--red)'],
  U: ['Conflicted', 'var(--red)'],
  R: ['Renamed', 'var(--accent)'],
  C: ['Copied', 'var(--accent)'],
  '?': ['Untracked', null],
};

/** The tag at the end of a file row: "ignored", the status letter, or none for a clean file. */
export function statusTag(entry: TreeFile): StatusTag | null {
  if (entry.ignored) return { label: 'ignored', tooltip: 'Ignored by .gitignore', colour: null };
  const tag = TAGS[entry.status];
  return tag ? { label: entry.status, tooltip: tag[0], colour: tag[1] } : null;
}

export type Density = 'compact' | 'modern';

export const DENSITY: Record<Density, { row: number; text: number; gap: number; pad: number; badge: number; icon: number; chevron: number }> = {
  compact: { row: 22, text: 12.5, gap: 6, pad: 6, badge: 15, icon: 14, chevron: 12 },
  modern: { row: 30, text: 13.5, gap: 8, pad: 7, badge: 17, icon: 16, chevron: 13 },
};

export const INDENT_PER_LEVEL = 13;
