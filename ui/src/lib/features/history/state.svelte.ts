// The history views' state for the active repository.
import { replacedRepoSlice, repoSlice } from '../../state/slices.svelte';
import type { Commit } from '../../platform/types';

export type SearchField = 'message' | 'author' | 'hash' | 'path';

// Values replaced whole, never changed in place: tens of thousands of older commits stay plain
// objects rather than deep proxies the lane layout would read through.
export const log = replacedRepoSlice(() => ({
  fileHistory: null as { path: string; commits: Commit[]; loading: boolean } | null,
  /** Commits after the refresh's first page, in log order. */
  older: [] as Commit[],
  /** The first page's last hash when `older` was read: the seam the older pages continue from. */
  seam: null as string | null,
  loadingMore: false,
  /** The whole history is loaded. */
  complete: false,
  /** A commit to bring into view once it is drawn. */
  reveal: null as string | null,
  /** The commit whose files the commit detail holds, once they are read. */
  filesOf: null as string | null,
}));

export const commitSearch = repoSlice(() => ({
  open: false,
  query: '',
  field: 'message' as SearchField,
  results: null as Commit[] | null,
  /** The result Enter chooses. */
  active: 0,
  loading: false,
  error: null as string | null,
}));
