// Registering, activating and closing repositories, and the add / clone / create actions.
import { api } from '../platform/api';
import { forgetRepo, persistRepo, persistUI } from './persist';
import { invalidateLoads, refresh } from './refresh';
import { notify, run } from './runners.svelte';
import { foreground } from './progress.svelte';
import { session } from './session';
import type { Repo } from '../platform/types';
import { pickFolder } from '../platform/bridge';
import { settings } from './settings.svelte';
import { resetRepoSlices } from './slices.svelte';
import { reviewActiveTrust } from './trust';
import { activeRepo, win } from './window.svelte';

/** Puts every slice of the repository's view back to its initial values. */
function resetRepoView(): void {
  invalidateLoads();
  resetRepoSlices();
}

export async function setActive(id: string): Promise<void> {
  win.activeRepoId = id;
  resetRepoView();
  if (settings.multi_mode === 'tabs' && !win.openTabs.includes(id)) win.openTabs.push(id);
  const repo = win.repos.find((r) => r.id === id);
  if (repo) {
    repo.last_opened_at = Date.now();
    void persistRepo(repo);
  }
  if (!session.repoWindow) {
    win.ui.last_active_repo_id = id;
    void persistUI({ last_active_repo_id: id });
  }
  await refresh();
  void reviewActiveTrust(); // a question the activation does not wait for
}

export async function registerRepo(repo: Repo): Promise<void> {
  if (!win.repos.some((r) => r.id === repo.id)) {
    const entry = { ...repo, last_opened_at: Date.now() };
    win.repos.push(entry);
    void persistRepo(entry);
  }
  await setActive(repo.id);
}

/** Closing the active tab activates its right-hand neighbour, else the left one, else nothing. */
export async function closeTab(id: string): Promise<void> {
  const at = win.openTabs.indexOf(id);
  if (at < 0) return;
  win.openTabs.splice(at, 1);
  if (win.activeRepoId !== id) return;
  const next = win.openTabs[at] ?? win.openTabs[at - 1] ?? null;
  if (next) return setActive(next);
  resetRepoView();
  win.activeRepoId = null;
}

/** Unregisters (the folder stays); an active one hands over to the first remaining repository. */
export async function removeRepo(id: string): Promise<void> {
  const wasActive = win.activeRepoId === id;
  win.repos = win.repos.filter((r) => r.id !== id);
  void forgetRepo(id);
  if (!wasActive) return;
  resetRepoView();
  win.activeRepoId = win.repos[0]?.id ?? null;
  if (win.activeRepoId) await refresh();
}

// ---- Start view and repository menu actions ----

export async function addRepoByPath(path: string): Promise<void> {
  const repo = await run(() => api.addRepo(path));
  if (!repo) return;
  notify('info', `Added ${repo.display_name}`);
  await registerRepo(repo);
}

export async function openExisting(): Promise<void> {
  const path = await pickFolder('Add a Git repository');
  if (path) await addRepoByPath(path);
}

/** Clones as the window's foreground operation (its progress shown, cancellable); true when cloned. */
export async function cloneRepo(url: string, destParent: string): Promise<boolean> {
  const repo = await run(() => foreground((id) => api.cloneRepo(url.trim(), destParent, id)));
  if (!repo) return false;
  notify('info', `Cloned ${repo.display_name}`);
  await registerRepo(repo);
  return true;
}

export async function initRepoAt(path: string): Promise<void> {
  const repo = await run(() => api.initRepo(path));
  if (!repo) return;
  notify('info', `Created ${repo.display_name}`);
  await registerRepo(repo);
}

export async function newRepository(): Promise<void> {
  const path = await pickFolder('New repository — choose a folder to initialize');
  if (path) await initRepoAt(path);
}

export async function openRepoWindow(id: string): Promise<void> {
  const repo = win.repos.find((r) => r.id === id);
  if (repo) await run(() => api.openRepoWindow(repo.id, repo.display_name));
}

/** The folder a clone creates, by the same rule the core applies. */
export function cloneFolderName(url: string): string {
  let s = url.trim().replace(/\/+$/, '');
  s = s.slice(s.lastIndexOf('/') + 1);
  while (s.endsWith('.git')) s = s.slice(0, -4);
  return s || 'repository';
}

export { activeRepo };
