// The commit history: the centre's graph of commits.
export { default as HistoryView } from './HistoryView.svelte';
export { log } from './state.svelte';
