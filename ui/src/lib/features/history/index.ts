// The commit history: the centre's graph and comparison, the right panel's commit detail and file
// history, and the commit actions other areas offer on their own rows.
export { default as HistoryView } from './HistoryView.svelte';
export { default as HistoryPanel } from './HistoryPanel.svelte';
export { default as Avatar } from './Avatar.svelte';
export { historyExtensions } from './extensions';
export { log } from './state.svelte';
export {
  checkoutCommit,
  closeCompare,
  closeFileHistory,
  compareWithCurrent,
  createBranchAt,
  resetTo,
  selectCommit,
  selectWip,
  showFileHistory,
  showGraph,
} from './actions';
export { patchLines } from './compare';
