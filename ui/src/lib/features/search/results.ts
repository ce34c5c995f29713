// The search panel's rows: hits grouped by file, with collapsed groups left out.
import type { GrepHit, GrepResult, HitBatch } from '../../platform/types';

export interface HitGroup {
  path: string;
  hits: GrepHit[];
}

export type SearchRow =
  | { kind: 'group'; group: HitGroup; collapsed: boolean }
  | { kind: 'hit'; hit: GrepHit }
  | { kind: 'truncated'; text: string };

/** Consecutive hits of one path form a group, in the order the core returned them. */
export function groupHits(hits: readonly GrepHit[]): HitGroup[] {
  const groups: HitGroup[] = [];
  for (const hit of hits) {
    const last = groups[groups.length - 1];
    if (last && last.path === hit.path) last.hits.push(hit);
    else groups.push({ path: hit.path, hits: [hit] });
  }
  return groups;
}

export function searchRows(result: GrepResult, groups: readonly HitGroup[], collapsed: ReadonlySet<string>): SearchRow[] {
  const rows: SearchRow[] = [];
  groups.forEach((group, n) => {
    const shut = collapsed.has(groupKey(group, n));
    rows.push({ kind: 'group', group, collapsed: shut });
    if (!shut) for (const hit of group.hits) rows.push({ kind: 'hit', hit });
  });
  if (result.truncated) rows.push({ kind: 'truncated', text: truncationText(result.hits.length) });
  return rows;
}

/** A group's identity: one path may form two groups when the core returns it twice apart. */
export function groupKey(group: HitGroup, index: number): string {
  return `${index}:${group.path}`;
}

export function truncationText(hits: number): string {
  return `Showing the first ${hits} matches — narrow the search to see the rest.`;
}

/**
 * A run's hits so far with one more batch, or null when the batch does not follow them (one was
 * missed, or it belongs to another run's count): batches apply only in order.
 */
export function withHitBatch(sofar: GrepResult | null, batch: HitBatch): GrepResult | null {
  const have = sofar?.hits ?? [];
  if (batch.offset !== have.length) return null;
  return { hits: [...have, ...batch.hits], files: batch.files, truncated: false };
}

/** The header's count of the last result. */
export function resultSummary(result: GrepResult): string {
  return `${result.hits.length} in ${result.files} ${result.files === 1 ? 'file' : 'files'}`;
}

/** The panel's body text when it shows no hits; null when it shows them. */
export function bodyText(query: string, result: GrepResult | null, loading: boolean, error: string | null): string | null {
  if (error) return error;
  if (query.trim() === '') return 'Search every tracked and untracked file in this repository.';
  if (!result) return loading ? 'Searching…' : null;
  if (result.hits.length === 0) return `No matches for “${query}”.`;
  return null;
}

/** A path split for display: the folder part (dimmed) and the file name. */
export function splitPath(path: string): { folder: string; name: string } {
  const cut = path.lastIndexOf('/') + 1;
  return { folder: path.slice(0, cut), name: path.slice(cut) };
}
