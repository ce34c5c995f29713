// The file tree's folders created but still empty, and the quick-open palette, for the active repository.
import { repoSlice } from '../../state/slices.svelte';

export const explorer = repoSlice(() => ({
  pendingDirs: [] as string[],
  quickOpen: false,
}));
