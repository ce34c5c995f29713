// The file tree's folders created but still empty, for the active repository.
import { repoSlice } from '../../state/slices.svelte';

export const explorer = repoSlice(() => ({
  pendingDirs: [] as string[],
}));
