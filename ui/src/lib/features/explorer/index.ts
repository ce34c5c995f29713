// The project's files: the sidebar's Files panel.
export { default as ExplorerPanel } from './ExplorerPanel.svelte';
