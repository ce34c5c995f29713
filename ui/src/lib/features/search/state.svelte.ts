// The project search's query, options and answer, and the quick-open palette, for the active repository.
import { repoSlice } from '../../state/slices.svelte';
import type { GrepOptions, GrepResult } from '../../platform/types';

export const search = repoSlice(() => ({
  query: '',
  opts: { caseSensitive: false, regex: false, wholeWord: false } as GrepOptions,
  result: null as GrepResult | null,
  loading: false,
  error: null as string | null,
  quickOpen: false,
}));
