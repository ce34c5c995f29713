// What the history area answers to the shared actions' extension points.
import type { Extensions } from '../../state/extensions';
import { showFileHistory } from './actions';
import { log } from './state.svelte';

export const historyExtensions: Partial<Extensions> = {
  showFileHistory: (path) => void showFileHistory(path),
  /** A commit selected on an older page stays selected across a refresh. */
  olderCommit: (hash) => log.older.find((c) => c.hash === hash),
};
