// The refresh cycle: re-read the active repository and replace its snapshot as a whole.
import { app, activeRepo } from './app.svelte';
import { api, asGitError } from '../platform/api';
import { notify } from './runners';
import type { Section, Selected, StatusResult, TreeFile } from '../platform/types';

export const LOG_LIMIT = 1000;
export const DEFAULT_AUTOFETCH_MINUTES = 10;
export const FOCUS_DEBOUNCE_MS = 800;
export const FETCH_TICK_MS = 60_000;

/**
 * Loads answer late: by then the window may show another repository, or a newer load of the same
 * kind may already be applied. A ticket tells whether a result is still the one to show.
 */
const generations = new Map<string, number>();

export interface LoadTicket {
  repoId: string | null;
  /** True while no newer load of this kind began and the repository is still active. */
  current(): boolean;
}

export function beginLoad(kind: string): LoadTicket {
  const n = (generations.get(kind) ?? 0) + 1;
  generations.set(kind, n);
  const repoId = app.activeRepoId;
  return { repoId, current: () => generations.get(kind) === n && app.activeRepoId === repoId };
}

/** Makes every load of every kind that is under way stale (on a repository switch). */
export function invalidateLoads(): void {
  for (const [k, n] of generations) generations.set(k, n + 1);
}

// A refresh that finishes after a newer one was applied is dropped; an older one that finishes first
// still applies, since it is newer than what is shown.
let refreshStarted = 0;
let refreshApplied = 0;

export async function refresh(): Promise<void> {
  const repo = activeRepo();
  if (!repo) return;
  const seq = ++refreshStarted;
  const p = repo.path;
  const reads = Promise.all([
    api.getStatus(p),
    api.listBranches(p),
    api.aheadBehind(p),
    api.listTree(p),
    api.getLog(p, LOG_LIMIT, app.graphAllBranches),
    api.listStashes(p),
    api.listTags(p),
    api.unpushedCommits(p).catch(() => [] as string[]),
    api.operationState(p).catch(() => null),
  ]);
  let results: Awaited<typeof reads>;
  try {
    results = await reads;
  } catch (e) {
    if (app.activeRepoId === repo.id) notify('error', asGitError(e).message);
    return;
  }
  if (app.activeRepoId !== repo.id || seq < refreshApplied) return;
  refreshApplied = seq;
  const [status, branches, ab, tree, commits, stashes, tags, unpushed, opState] = results;
  Object.assign(app, { status, branches, ab, tree, commits, stashes, tags, unpushed, opState });
  globalThis.performance?.mark?.('vellumora:refresh-applied'); // read by the launch benchmark
  keepSelectedCommit();
  if (app.selected && !isPresent(app.selected, status, tree)) {
    if (keepsEditing(app.selected, status, tree)) return;
    app.selected = null;
    if (app.centerView === 'file') app.centerView = 'graph';
  }
}

/**
 * An open editor stays under the user when its file changes section (staged from the status bar) or
 * vanished with unsaved text in its tab; the selection then takes the file's current section.
 */
function keepsEditing(sel: Selected, status: StatusResult, tree: TreeFile[]): boolean {
  if (sel.kind !== 'work' || app.viewerMode !== 'file') return false;
  const listed = tree.some((f) => f.path === sel.path);
  const draft = app.openFiles.some((f) => f.path === sel.path && f.draft !== null);
  if (!listed && !draft) return false;
  const section = sectionOf(sel.path, status);
  if (section !== sel.section) app.selected = { kind: 'work', path: sel.path, section };
  return true;
}

/** The section a path belongs to now, in the order untracked, unstaged (or conflicted), staged. */
export function sectionOf(path: string, status: StatusResult | null): Section | null {
  if (!status) return null;
  const has = (list: { path: string }[]) => list.some((f) => f.path === path);
  if (has(status.untracked)) return 'untracked';
  if (has(status.unstaged) || has(status.conflicts)) return 'unstaged';
  if (has(status.staged)) return 'staged';
  return null;
}

function keepSelectedCommit(): void {
  if (app.panel !== 'commit' || !app.selectedCommit) return;
  const hash = app.selectedCommit.hash;
  const fresh = app.commits.find((c) => c.hash === hash);
  if (fresh) {
    app.selectedCommit = fresh;
    void loadCommitFiles(hash);
  } else {
    app.panel = 'wip';
    app.selectedCommit = null;
  }
}

/** Whether a selected file still exists in the new snapshot; commit selections always do. */
export function isPresent(sel: Selected, status: StatusResult | null, tree: TreeFile[]): boolean {
  if (sel.kind !== 'work') return true;
  const has = (list: { path: string }[]) => list.some((f) => f.path === sel.path);
  if (sel.section === null) return tree.some((f) => f.path === sel.path);
  if (!status) return false;
  if (sel.section === 'staged') return has(status.staged);
  if (sel.section === 'unstaged') return has(status.unstaged) || has(status.conflicts);
  return has(status.untracked);
}

export async function loadCommitFiles(hash: string): Promise<void> {
  const repo = activeRepo();
  if (!repo) return;
  const ticket = beginLoad('commitFiles');
  const files = await api.commitFiles(repo.path, hash).catch(() => []);
  if (ticket.current()) app.commitFiles = files;
}

// ---- Re-reading when the user comes back ----

let autoRefreshInstalled = false;
let lastFocusTick = 0;

export function focusTick(now = Date.now()): void {
  if (app.busy || !app.activeRepoId || now - lastFocusTick < FOCUS_DEBOUNCE_MS) return;
  lastFocusTick = now;
  void refresh();
}

export function installAutoRefresh(): void {
  if (autoRefreshInstalled || typeof window === 'undefined') return;
  autoRefreshInstalled = true;
  window.addEventListener('focus', () => focusTick());
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') focusTick();
  });
}

// ---- Background fetching ----

let ticker: ReturnType<typeof setInterval> | undefined;
let focusHook: (() => void) | undefined;
let lastFetchAt = 0;

/** Set by background fetches and by Update's own quiet fetch, never by a fetch the user asked for. */
export async function quietFetch(): Promise<boolean> {
  const repo = activeRepo();
  if (!repo || app.busy) return false;
  try {
    await api.fetch(repo.path);
    lastFetchAt = Date.now();
    return true;
  } catch {
    return false;
  }
}

export async function maybeAutoFetch(): Promise<void> {
  if (!app.autoFetch || !app.ready || app.busy) return;
  const interval = Math.max(1, app.autoFetchMinutes) * 60_000;
  if (Date.now() - lastFetchAt < interval) return;
  if (await quietFetch()) await refresh();
}

export function stopAutoFetch(): void {
  clearInterval(ticker);
  ticker = undefined;
  if (focusHook && typeof window !== 'undefined') window.removeEventListener('focus', focusHook);
  focusHook = undefined;
}

export function startAutoFetch(): void {
  stopAutoFetch();
  if (!app.autoFetch) return;
  ticker = setInterval(() => void maybeAutoFetch(), FETCH_TICK_MS);
  focusHook = () => void maybeAutoFetch();
  if (typeof window !== 'undefined') window.addEventListener('focus', focusHook);
}
