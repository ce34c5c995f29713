// The pull-request workspace's state for the active repository.
import { repoSlice } from '../../state/slices.svelte';
import type { PrDetail, PrFile, Provider, PullRequest } from '../../platform/types';

export const pulls = repoSlice(() => ({
  prs: [] as PullRequest[],
  prsLoaded: false,
  prsError: null as string | null,
  prsLoading: false,
  prProvider: null as Provider | null,
  /** The number of the pull request shown in the centre (its detail may still be loading). */
  openPr: null as number | null,
  selectedPr: null as PrDetail | null,
  prFiles: [] as PrFile[],
}));
