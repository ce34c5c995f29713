// Project search and quick open: the sidebar's Search panel and the palette.
export { default as SearchPanel } from './SearchPanel.svelte';
export { default as QuickOpen } from './QuickOpen.svelte';
export { search } from './state.svelte';
export { searchExtensions } from './extensions';
export { runSearch, openQuickOpen, closeQuickOpen } from './actions';
