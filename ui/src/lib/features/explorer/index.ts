// The project's files: the sidebar's Files panel and the quick-open palette.
export { default as ExplorerPanel } from './ExplorerPanel.svelte';
export { explorer } from './state.svelte';
export { explorerExtensions } from './extensions';
