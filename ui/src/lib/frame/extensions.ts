// The frame hands each area's answers to the shared actions' extension points, once at start-up.
import { changesExtensions } from '../features/changes';
import { explorerExtensions } from '../features/explorer';
import { historyExtensions } from '../features/history';
import { pullsExtensions } from '../features/pulls';
import { searchExtensions } from '../features/search';
import { viewerExtensions } from '../features/viewer';
import { registerExtensions } from '../state/extensions';
import { openPreferences } from './dialogs';

export function registerFeatureExtensions(): void {
  registerExtensions({
    ...changesExtensions,
    ...explorerExtensions,
    ...historyExtensions,
    ...viewerExtensions,
    ...pullsExtensions,
    ...searchExtensions,
    openPreferences,
  });
}
