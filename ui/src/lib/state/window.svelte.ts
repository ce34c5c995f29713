// The window's repositories, its open tabs, the stored layout record and the hosting accounts.
import { windowSlice } from './slices.svelte';
import type { AccountPrefs, GhInfo, Repo, UIState } from '../platform/types';

export const win = windowSlice(() => ({
  repos: [] as Repo[],
  activeRepoId: null as string | null,
  openTabs: [] as string[],
  /** The stored layout record ("ui"), as this window last read or wrote it. */
  ui: {} as UIState,
  accountPrefs: { default: null, byRepo: {} } as AccountPrefs,
  ghInfo: null as GhInfo | null,
  ready: false,
}));

export function activeRepo(): Repo | null {
  return win.repos.find((r) => r.id === win.activeRepoId) ?? null;
}
