// Project search and quick open: the actions behind the Search panel and the palette.
import { activeRepo, win } from '../../state/window.svelte';
import { beginLoad } from '../../state/refresh';
import { api, asGitError } from '../../platform/api';
import type { GrepOptions } from '../../platform/types';
import { openInEditor } from '../explorer';
import { search } from './state.svelte';
import { closeDialogsOf, openDialog } from '../../ui/dialogs.svelte';
import QuickOpen from './QuickOpen.svelte';

/** The search runs this long after the last keystroke. */
export const SEARCH_DEBOUNCE_MS = 220;

/** This window's searches: each new one ends the previous one's git run in the core. */
const SEARCH_ID = `search-${Math.random().toString(36).slice(2)}-${Date.now().toString(36)}`;

/**
 * Searches the active repository for `search.query` (replaced by `query` when given). Only the newest
 * run of this window applies its answer: an older one that finishes last is dropped.
 */
export async function runSearch(query?: string): Promise<void> {
  if (query !== undefined) search.query = query;
  const repo = activeRepo();
  const ticket = beginLoad('search');
  if (!repo || search.query.trim() === '') {
    search.result = null;
    search.error = null;
    search.loading = false;
    return;
  }
  search.loading = true;
  search.error = null;
  const { caseSensitive, regex, wholeWord } = search.opts;
  try {
    const result = await api.grepRepo(repo.path, search.query, caseSensitive, regex, wholeWord, SEARCH_ID);
    if (ticket.current()) search.result = result;
  } catch (e) {
    if (!ticket.current()) return;
    search.result = null;
    search.error = asGitError(e).message;
  } finally {
    if (ticket.current()) search.loading = false;
  }
}

export function setSearchOption(option: keyof GrepOptions, value: boolean): Promise<void> {
  search.opts = { ...search.opts, [option]: value };
  return runSearch();
}

/** Shows the palette over the active repository (once: a second call while it is open does nothing). */
export function openQuickOpen(): void {
  if (!win.activeRepoId || search.quickOpen) return;
  search.quickOpen = true;
  void openDialog(QuickOpen, {}).then(() => (search.quickOpen = false));
}

export function closeQuickOpen(): void {
  closeDialogsOf(QuickOpen);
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
