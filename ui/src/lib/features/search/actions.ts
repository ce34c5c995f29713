// Project search and quick open: the actions behind the Search panel and the palette.
import { activeRepo, win } from '../../state/window.svelte';
import { beginLoad, type LoadTicket } from '../../state/refresh';
import { api, asGitError } from '../../platform/api';
import { listen } from '../../platform/bridge';
import type { GrepOptions, GrepResult, HitBatch } from '../../platform/types';
import { openInEditor } from '../explorer';
import { search } from './state.svelte';
import { withHitBatch } from './results';
import { closeDialogsOf, openDialog } from '../../ui/dialogs.svelte';
import QuickOpen from './QuickOpen.svelte';

/** The search runs this long after the last keystroke. */
export const SEARCH_DEBOUNCE_MS = 220;

/** This window's searches: each new one ends the previous one's git run in the core. */
const SEARCH_ID = `search-${Math.random().toString(36).slice(2)}-${Date.now().toString(36)}`;

let runs = 0;
/** The run whose hits may come as events while git runs; batches of any other run are dropped. */
let streaming: { run: number; ticket: LoadTicket } | null = null;
let listening = false;

function followHitBatches(): void {
  if (listening || typeof window === 'undefined') return;
  listening = true;
  listen<HitBatch>('search-hits', applyHitBatch);
}

/** Shows the running search's hits so far; a batch of a superseded run or out of order is dropped. */
export function applyHitBatch(batch: HitBatch): void {
  const s = streaming;
  if (!s || batch?.search_id !== SEARCH_ID || batch.run !== s.run || !s.ticket.current()) return;
  const sofar = withHitBatch(search.shownRun === s.run ? search.partial : null, batch);
  if (!sofar) return;
  search.partial = sofar;
  search.shownRun = s.run;
}

/**
 * Searches the active repository for `search.query` (replaced by `query` when given). Only the newest
 * run of this window applies its answer: an older one that finishes last is dropped.
 */
export async function runSearch(query?: string): Promise<void> {
  if (query !== undefined) search.query = query;
  const repo = activeRepo();
  const ticket = beginLoad('search');
  const run = ++runs;
  streaming = null;
  search.partial = null;
  if (!repo || search.query.trim() === '') {
    search.result = null;
    search.error = null;
    search.loading = false;
    return;
  }
  search.loading = true;
  search.error = null;
  const { caseSensitive, regex, wholeWord } = search.opts;
  followHitBatches();
  streaming = { run, ticket };
  try {
    const result = await api.grepRepo(repo.path, search.query, caseSensitive, regex, wholeWord, SEARCH_ID, run);
    if (ticket.current()) show(result, run);
  } catch (e) {
    if (!ticket.current()) return;
    show(null, run);
    search.error = asGitError(e).message;
  } finally {
    if (ticket.current()) {
      search.loading = false;
      streaming = null;
    }
  }
}

/** A run's whole answer replaces the hits it sent on the way. */
function show(result: GrepResult | null, run: number): void {
  search.result = result;
  search.partial = null;
  search.shownRun = run;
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
