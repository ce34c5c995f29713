// The refresh cycle: re-read the active repository and replace its snapshot as a whole, the tree apart.
import { api, asGitError } from '../platform/api';
import { notify, activity } from './runners.svelte';
import type { Repo, Section, Selected, StatusResult, TreeFile } from '../platform/types';
import { extensions } from './extensions';
import { nav, snapshot } from './repo.svelte';
import { settings } from './settings.svelte';
import { activeRepo, win } from './window.svelte';
import { backgroundFetch } from './progress.svelte';
import { launchDone, launchMark, launchPaintMark, mark } from './marks';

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
  const repoId = win.activeRepoId;
  return { repoId, current: () => generations.get(kind) === n && win.activeRepoId === repoId };
}

/** Makes every load of every kind that is under way stale (on a repository switch). */
export function invalidateLoads(): void {
  for (const [k, n] of generations) generations.set(k, n + 1);
}

// A read that finishes after a newer one of the same part was applied is dropped; an older one that
// finishes first still applies, since it is newer than what is shown. The parts: the status, the
// rest of the snapshot, and the tree. The status and the tree are also read on their own after an
// action that changes nothing else.
let refreshStarted = 0;
const applied = { status: 0, rest: 0, tree: 0 };

/** Whether the read numbered `seq` of a part may still be applied; if so it counts as applied. */
function mayApply(part: keyof typeof applied, seq: number): boolean {
  if (seq < applied[part]) return false;
  applied[part] = seq;
  return true;
}

/**
 * Re-reads the active repository. The snapshot (eight reads) is applied as one; the tree listing,
 * which only the explorer, quick open and the file badges need and which is by far the slowest
 * read, is applied when it arrives, and only sent when it changed.
 */
export async function refresh(): Promise<void> {
  const repo = activeRepo();
  if (!repo) return;
  const seq = ++refreshStarted;
  launchMark('refresh-start');
  const snapshotRead = refreshSnapshot(repo, seq);
  // The tree is read at the same time, but taken in only once the snapshot has painted: parsing and
  // applying a large tree would otherwise hold back the frame the user is waiting for.
  const [snapshotApplied, treeApplied] = await Promise.all([snapshotRead, refreshTree(repo, seq, snapshotRead.then(afterPaint))]);
  if (snapshotApplied && treeApplied) mark('refresh-applied');
  launchDone();
  // Whether a selected file is gone takes both: a clean file is known by the tree alone.
  if (snapshotApplied || treeApplied) dropVanishedSelection();
}

/**
 * Re-reads only the status and the file tree: what staging, unstaging or discarding can change. Two
 * reads instead of the whole refresh keep such an action quick.
 */
export async function refreshWorkingTree(): Promise<void> {
  const repo = activeRepo();
  if (!repo) return;
  const seq = ++refreshStarted;
  const [statusApplied, treeApplied] = await Promise.all([refreshStatus(repo, seq), refreshTree(repo, seq)]);
  if (statusApplied || treeApplied) dropVanishedSelection();
}

async function refreshSnapshot(repo: Repo, seq: number): Promise<boolean> {
  const p = repo.path;
  let results;
  try {
    results = await Promise.all([
      answered('status', api.getStatus(p)),
      answered('branches', api.listBranches(p)),
      answered('ahead-behind', api.aheadBehind(p)),
      answered('log', api.getLog(p, LOG_LIMIT, settings.graph_all_branches)),
      answered('stashes', api.listStashes(p)),
      answered('tags', api.listTags(p)),
      answered('unpushed', api.unpushedCommits(p).catch(() => [] as string[])),
      answered('op-state', api.operationState(p).catch(() => null)),
    ]);
  } catch (e) {
    if (win.activeRepoId === repo.id) notify('error', asGitError(e).message);
    return false;
  }
  if (win.activeRepoId !== repo.id) return false;
  const [status, branches, ab, commits, stashes, tags, unpushed, opState] = results;
  if (mayApply('rest', seq)) {
    Object.assign(snapshot, { branches, ab, commits, stashes, tags, unpushed, opState });
    keepSelectedCommit();
  }
  if (mayApply('status', seq)) snapshot.status = status;
  mark('snapshot-applied');
  launchPaintMark('snapshot-painted');
  return true;
}

async function refreshStatus(repo: Repo, seq: number): Promise<boolean> {
  let status;
  try {
    status = await api.getStatus(repo.path);
  } catch (e) {
    if (win.activeRepoId === repo.id) notify('error', asGitError(e).message);
    return false;
  }
  if (win.activeRepoId !== repo.id || !mayApply('status', seq)) return false;
  snapshot.status = status;
  return true;
}

/** Re-reads the tree; its answer is taken in once `ready` settles. */
async function refreshTree(repo: Repo, seq: number, ready?: Promise<unknown>): Promise<boolean> {
  let answer;
  try {
    const read = await answered('tree', api.listTreeIfChanged(repo.path, snapshot.treeHash));
    await ready;
    answer = read();
  } catch (e) {
    if (win.activeRepoId === repo.id) notify('error', asGitError(e).message);
    return false;
  }
  if (win.activeRepoId !== repo.id || !mayApply('tree', seq)) return false;
  if (answer.files) Object.assign(snapshot, { tree: answer.files, treeHash: answer.hash });
  else if (answer.hash !== snapshot.treeHash) return false; // unchanged from a tree no longer shown
  mark('tree-applied');
  launchPaintMark('tree-painted');
  return true;
}

/** After the browser has painted what was just applied; at most half a second, as a hidden page never paints. */
function afterPaint(): Promise<void> {
  if (typeof requestAnimationFrame === 'undefined') return Promise.resolve();
  return new Promise((done) => {
    requestAnimationFrame(() => setTimeout(done, 0));
    setTimeout(done, 500);
  });
}

/** Marks when a read of the launch's refresh answered. */
function answered<T>(name: string, read: Promise<T>): Promise<T> {
  return read.then((v) => {
    launchMark(`answer-${name}`);
    return v;
  });
}

/** A selected working file that the snapshot and tree shown no longer hold is let go. */
function dropVanishedSelection(): void {
  const { status, tree } = snapshot;
  if (!status) return; // nothing is known gone before the first status
  if (!nav.selected || isPresent(nav.selected, status, tree) || keepsEditing(nav.selected, status, tree)) return;
  nav.selected = null;
  if (nav.centerView === 'file') nav.centerView = 'graph';
}

/**
 * An open editor stays under the user when its file changes section (staged from the status bar) or
 * vanished with unsaved text in its tab; the selection then takes the file's current section.
 */
function keepsEditing(sel: Selected, status: StatusResult, tree: TreeFile[]): boolean {
  if (sel.kind !== 'work' || !extensions.editorShown()) return false;
  const listed = tree.some((f) => f.path === sel.path);
  const draft = extensions.dirtyFiles().includes(sel.path);
  if (!listed && !draft) return false;
  const section = sectionOf(sel.path, status);
  if (section !== sel.section) nav.selected = { kind: 'work', path: sel.path, section };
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
  if (nav.panel !== 'commit' || !nav.selectedCommit) return;
  const hash = nav.selectedCommit.hash;
  const fresh = snapshot.commits.find((c) => c.hash === hash) ?? extensions.olderCommit(hash);
  if (fresh) {
    nav.selectedCommit = fresh;
    void loadCommitFiles(hash);
  } else {
    nav.panel = 'wip';
    nav.selectedCommit = null;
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
  if (ticket.current()) nav.commitFiles = files;
}

// ---- Re-reading when the user comes back ----

let autoRefreshInstalled = false;
let lastFocusTick = 0;

export function focusTick(now = Date.now()): void {
  if (activity.busy || !win.activeRepoId || now - lastFocusTick < FOCUS_DEBOUNCE_MS) return;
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
  if (!repo || activity.busy) return false;
  try {
    await backgroundFetch(repo.path);
    lastFetchAt = Date.now();
    return true;
  } catch {
    return false;
  }
}

export async function maybeAutoFetch(): Promise<void> {
  if (!settings.auto_fetch || !win.ready || activity.busy) return;
  const interval = Math.max(1, settings.autofetch_interval) * 60_000;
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
  if (!settings.auto_fetch) return;
  ticker = setInterval(() => void maybeAutoFetch(), FETCH_TICK_MS);
  focusHook = () => void maybeAutoFetch();
  if (typeof window !== 'undefined') window.addEventListener('focus', focusHook);
}
