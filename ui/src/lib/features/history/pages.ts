// The log beyond the refresh's first page, read a page at a time, and the commit search. The first
// page stays the refresh's `commits`; the older pages continue it.
import { snapshot } from '../../state/repo.svelte';
import { settings } from '../../state/settings.svelte';
import { activeRepo } from '../../state/window.svelte';
import { api, asGitError } from '../../platform/api';
import { beginLoad, LOG_LIMIT } from '../../state/refresh';
import type { Commit } from '../../platform/types';
import { commitSearch, log, type SearchField } from './state.svelte';

export const PAGE = 1000;

/** Every loaded commit in log order: the refresh's first page, then the older pages. */
export function allCommits(): Commit[] {
  return log.older.length ? snapshot.commits.concat(log.older) : snapshot.commits;
}

const firstPageIsWhole = () => snapshot.commits.length < LOG_LIMIT;

/**
 * A refresh replaced the first page. When the seam moved (new commits, another branch, the other
 * scope) the older pages no longer follow it and are read again at the same length.
 */
export async function followFirstPage(): Promise<void> {
  if (firstPageIsWhole()) {
    Object.assign(log, { older: [], seam: null, complete: true });
    return;
  }
  const seam = snapshot.commits[snapshot.commits.length - 1].hash;
  if (seam === log.seam) return;
  const count = log.older.length;
  Object.assign(log, { older: [], seam, complete: false });
  if (count > 0) await readOlder(count);
}

/** Reads the next page when the user nears the end of what is loaded. */
export async function loadMore(): Promise<void> {
  if (log.loadingMore || log.complete || firstPageIsWhole()) return;
  log.seam ??= snapshot.commits[snapshot.commits.length - 1].hash;
  await readOlder(PAGE);
}

async function readOlder(count: number): Promise<void> {
  const repo = activeRepo();
  if (!repo) return;
  const ticket = beginLoad('olderCommits');
  const skip = snapshot.commits.length + log.older.length;
  log.loadingMore = true;
  try {
    const page = await api.getLog(repo.path, count, settings.graph_all_branches, skip);
    if (!ticket.current()) return;
    // A page read across a change of the log may repeat what is already shown.
    const known = new Set(allCommits().map((c) => c.hash));
    log.older = log.older.concat(page.filter((c) => !known.has(c.hash)));
    log.complete = page.length < count;
  } catch {
    if (ticket.current()) log.complete = true;
  } finally {
    if (ticket.current()) log.loadingMore = false;
  }
}

/**
 * Brings a commit into the loaded log, reading pages as needed; false when the log ends before it
 * (a commit outside the graph's scope).
 */
export async function loadUntil(hash: string): Promise<boolean> {
  const has = () => snapshot.commits.some((c) => c.hash === hash) || log.older.some((c) => c.hash === hash);
  while (!has()) {
    if (log.complete || firstPageIsWhole()) return false;
    const before = log.older.length;
    await loadMore();
    if (log.older.length === before && !log.complete) return false;
  }
  return true;
}

export async function searchCommits(query: string, field: SearchField): Promise<void> {
  const repo = activeRepo();
  const s = commitSearch;
  if (!repo || !query.trim()) {
    Object.assign(s, { results: null, loading: false, error: null });
    return;
  }
  const ticket = beginLoad('commitSearch');
  Object.assign(s, { loading: true, error: null });
  try {
    const found = await api.searchCommits(repo.path, query, field, settings.graph_all_branches);
    if (ticket.current()) Object.assign(s, { results: found, active: 0, loading: false });
  } catch (e) {
    if (ticket.current()) Object.assign(s, { results: [], loading: false, error: asGitError(e).message });
  }
}

export function closeSearch(): void {
  beginLoad('commitSearch'); // a search still running answers into nothing
  Object.assign(commitSearch, { open: false, query: '', results: null, loading: false, error: null });
}
