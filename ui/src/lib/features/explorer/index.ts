// The project's files: the sidebar's Files panel, the editor tabs, the file operations and the
// quick-open palette.
export { default as EditorTabs } from './EditorTabs.svelte';
export { default as ExplorerPanel } from './ExplorerPanel.svelte';
export { explorer } from './state.svelte';
export { explorerExtensions } from './extensions';
export {
  canRestoreFromGit,
  closeEditorTab,
  openInEditor,
  restoreFromGit,
  revealInExplorer,
} from './actions';
export { fileBadge } from './badges';
