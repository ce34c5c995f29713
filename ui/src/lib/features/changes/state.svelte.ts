// The branch switch that local changes blocked, while its dialog asks what to do.
import { windowSlice } from '../../state/slices.svelte';
import type { SwitchConflict } from '../../platform/types';

export const changes = windowSlice(() => ({
  switchConflict: null as SwitchConflict | null,
}));
