// What the file explorer answers to the shared actions' extension points.
import type { Extensions } from '../../state/extensions';
import { win } from '../../state/window.svelte';
import { explorer } from './state.svelte';

export const explorerExtensions: Partial<Extensions> = {
  toggleQuickOpen: () => {
    if (explorer.quickOpen) explorer.quickOpen = false;
    else if (win.activeRepoId) explorer.quickOpen = true;
  },
};
