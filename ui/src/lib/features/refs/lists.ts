// What the refs list shows: ordering, filtering, the sections' caps and the "show all" pickers.
import type { BranchInfo, Stash } from '../../platform/types';

/** Rows of local branches, remote branches and tags shown before a "Show all" button. */
export const RECENT = 12;
/** The most names a picker lists. */
export const PICKER_LIMIT = 300;
export const DOT_COLORS = ['#a78bfa', '#f472b6', '#60a5fa', '#2dd4bf', '#fbbf24', '#34d399'];

export const dotColor = (index: number): string => DOT_COLORS[index % DOT_COLORS.length];

/** The filter as it is matched: trimmed and lower-cased. */
export const filterKey = (text: string): string => text.trim().toLowerCase();

const newestFirst = (a: BranchInfo, b: BranchInfo) => b.committed - a.committed;

/** Local branches: the current one first, the others by their last commit, newest first. */
export function localBranches(branches: BranchInfo[], current: string | null): BranchInfo[] {
  const local = branches.filter((b) => !b.is_remote);
  const head = local.filter((b) => b.name === current);
  return [...head, ...local.filter((b) => b.name !== current).sort(newestFirst)];
}

export function remoteBranches(branches: BranchInfo[]): BranchInfo[] {
  return branches.filter((b) => b.is_remote).sort(newestFirst);
}

export interface SectionView<T> {
  /** Every entry that matches the filter. */
  matches: T[];
  /** The rows drawn: all matches while filtering, else at most `RECENT` for capped sections. */
  rows: T[];
  /** Whether rows were left out, so that the "Show all" button offers every match. */
  showAll: boolean;
  open: boolean;
}

/**
 * One section of the list. A filter opens every section and shows all its matches; without one a
 * section follows its collapsed state and a capped section shows the first `RECENT` entries.
 */
export function sectionView<T>(
  entries: T[],
  text: (entry: T) => string,
  filter: string,
  collapsed: boolean,
  capped: boolean,
): SectionView<T> {
  const key = filterKey(filter);
  const matches = key ? entries.filter((e) => text(e).toLowerCase().includes(key)) : entries;
  const rows = key || !capped ? matches : matches.slice(0, RECENT);
  return { matches, rows, showAll: rows.length < matches.length, open: !!key || !collapsed };
}

export interface PickerView {
  names: string[];
  /** Matches beyond the listed ones. */
  more: number;
}

/** A picker's names containing the search text (any case), at most `PICKER_LIMIT`. */
export function pickerMatches(names: string[], search: string): PickerView {
  const key = search.toLowerCase();
  const all = key ? names.filter((n) => n.toLowerCase().includes(key)) : names;
  return { names: all.slice(0, PICKER_LIMIT), more: Math.max(0, all.length - PICKER_LIMIT) };
}

/**
 * Stash commands take a position (stash@{1}), and positions shift when another stash is pushed or
 * dropped. The refusal, when the row's stash is no longer at its position, else null.
 */
export function stashMoved(shown: Stash, current: Stash[]): string | null {
  if (current.some((s) => s.id === shown.id && s.hash === shown.hash)) return null;
  return `The stash list has changed: “${shown.message}” is no longer ${shown.id}. Nothing was done — check the list and try again.`;
}
