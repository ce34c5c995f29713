// What project search answers to the shared actions' extension points.
import type { Extensions } from '../../state/extensions';
import { closeQuickOpen, openQuickOpen } from './actions';
import { search } from './state.svelte';

export const searchExtensions: Partial<Extensions> = {
  toggleQuickOpen: () => (search.quickOpen ? closeQuickOpen() : openQuickOpen()),
};
