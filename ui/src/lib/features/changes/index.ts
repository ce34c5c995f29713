// The working tree's changes: the right panel (changes, commit box), the banner of an interrupted
// operation, the switch-conflict dialog and the staging actions other views start.
export { default as ChangesPanel } from './ChangesPanel.svelte';
export { default as OpBanner } from './OpBanner.svelte';
export { default as SwitchConflictDialog } from './SwitchConflictDialog.svelte';
export { applyHunk, ask, stage, stageIgnored, unstage } from './wip';
export { changes } from './state.svelte';
export { changesExtensions } from './extensions';
