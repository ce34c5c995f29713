// Branches, remotes, tags and stashes: the sidebar's Refs panel.
export { default as RefsPanel } from './RefsPanel.svelte';
