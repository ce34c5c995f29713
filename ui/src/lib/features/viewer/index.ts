// The centre's file viewer: a file's diff, its content, or its editor tab.
export { default as Viewer } from './Viewer.svelte';
export { viewer, setViewerMode } from './state.svelte';
export { viewerExtensions } from './extensions';
export {
  editorAsk,
  forgetBuffer,
  isDirty,
  openFileFor,
  renameBuffer,
  revertDraft,
  saveAllFiles,
} from './editor';
