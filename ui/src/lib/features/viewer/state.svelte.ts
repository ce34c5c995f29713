// The centre viewer's mode and the editor tabs. Tabs carry their repository, so they outlive a switch.
import { windowSlice } from '../../state/slices.svelte';
import type { OpenFile, ViewerMode } from '../../platform/types';

export const viewer = windowSlice(() => ({
  viewerMode: 'diff' as ViewerMode,
  openFiles: [] as OpenFile[],
  activeFile: null as string | null,
  /** Bumped to make the editor re-read a file from disk. */
  editorReload: { path: '', n: 0 },
}));

export function setViewerMode(mode: ViewerMode): void {
  viewer.viewerMode = mode;
}
