// The project's files: the sidebar's Files panel, the editor tabs and the file operations.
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
export { default as FileBadge } from './FileBadge.svelte';
