// The pull-request workspace's state for the active repository.
import { repoSlice } from '../../state/slices.svelte';
import type { PrDetail, PrFile, Provider, PullRequest } from '../../platform/types';

export const pulls = repoSlice(() => ({
  prs: [] as PullRequest[],
  prsLoaded: false,
  prsError: null as string | null,
  prsLoading: false,
  prProvider: null as Provider | null,
  selectedPr: null as PrDetail | null,
  prFiles: [] as PrFile[],
}));
