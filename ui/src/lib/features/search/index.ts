// Search in the project's files: the sidebar's Search panel.
export { default as SearchPanel } from './SearchPanel.svelte';
export { search } from './state.svelte';
