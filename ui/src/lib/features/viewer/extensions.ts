// What the viewer answers to the shared actions' extension points.
import type { Extensions } from '../../state/extensions';
import { dirtyFiles, saveAllFiles } from './editor';
import { viewer } from './state.svelte';

/** Unsaved editor tabs guard closing and quitting, and keep their file selected across a refresh. */
export const viewerExtensions: Partial<Extensions> = {
  dirtyFiles,
  saveAllFiles,
  editorShown: () => viewer.viewerMode === 'file',
};
