// The history views' state for the active repository.
import { repoSlice } from '../../state/slices.svelte';
import type { Commit } from '../../platform/types';

export const log = repoSlice(() => ({
  fileHistory: null as { path: string; commits: Commit[]; loading: boolean } | null,
}));
