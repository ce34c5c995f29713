// Project search and quick open: the actions behind the Search panel and the palette.
import { app, activeRepo } from '../../state/app.svelte';
import { beginLoad } from '../../state/refresh';
import { api, asGitError } from '../../platform/api';
import type { GrepOptions } from '../../platform/types';
import { openInEditor } from '../explorer';

/** The search runs this long after the last keystroke. */
export const SEARCH_DEBOUNCE_MS = 220;

/**
 * Searches the active repository for `searchQuery` (replaced by `query` when given). Only the newest
 * run of this window applies its answer: an older one that finishes last is dropped.
 */
export async function runSearch(query?: string): Promise<void> {
  if (query !== undefined) app.searchQuery = query;
  const repo = activeRepo();
  const ticket = beginLoad('search');
  if (!repo || app.searchQuery.trim() === '') {
    app.searchResult = null;
    app.searchError = null;
    app.searchLoading = false;
    return;
  }
  app.searchLoading = true;
  app.searchError = null;
  const { caseSensitive, regex, wholeWord } = app.searchOpts;
  try {
    const result = await api.grepRepo(repo.path, app.searchQuery, caseSensitive, regex, wholeWord);
    if (ticket.current()) app.searchResult = result;
  } catch (e) {
    if (!ticket.current()) return;
    app.searchResult = null;
    app.searchError = asGitError(e).message;
  } finally {
    if (ticket.current()) app.searchLoading = false;
  }
}

export function setSearchOption(option: keyof GrepOptions, value: boolean): Promise<void> {
  app.searchOpts = { ...app.searchOpts, [option]: value };
  return runSearch();
}

export function openQuickOpen(): void {
  if (app.activeRepoId) app.quickOpen = true;
}

export function closeQuickOpen(): void {
  app.quickOpen = false;
}

/** A function that runs `fn` once, `ms` after the last of a series of calls. */
export function debounce(fn: () => void, ms: number): { call(): void; cancel(): void } {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return {
    call() {
      clearTimeout(timer);
      timer = setTimeout(fn, ms);
    },
    cancel() {
      clearTimeout(timer);
    },
  };
}

/** Opens a palette result: the palette closes first, then the file opens in the editor. */
export function openQuickOpenResult(path: string): void {
  closeQuickOpen();
  openInEditor(path);
}

export function openSearchHit(path: string, line: number): void {
  openInEditor(path, line);
}
