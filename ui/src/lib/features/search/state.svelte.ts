// The project search's query, options and answer, and the quick-open palette, for the active repository.
import { repoSlice } from '../../state/slices.svelte';
import type { GrepOptions, GrepResult } from '../../platform/types';

export const search = repoSlice(() => ({
  query: '',
  opts: { caseSensitive: false, regex: false, wholeWord: false } as GrepOptions,
  result: null as GrepResult | null,
  /** The running search's hits so far, shown instead of `result` once its first batch came. */
  partial: null as GrepResult | null,
  /** The run whose hits are shown (partial or whole): a new one opens every group again. */
  shownRun: 0,
  loading: false,
  error: null as string | null,
  quickOpen: false,
}));
