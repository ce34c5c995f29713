// The pull-request workspace: the list in the centre and the review in the right panel.
export { default as PullsView } from './PullsView.svelte';
export { default as ReviewPanel } from './ReviewPanel.svelte';
export { pulls } from './state.svelte';
export { pullsExtensions } from './extensions';
