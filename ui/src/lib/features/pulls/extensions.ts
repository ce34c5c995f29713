// What the pull-request workspace answers to the shared actions' extension points.
import type { Extensions } from '../../state/extensions';
import { ensureGhAccount, enterPullRequests, newPullRequest, offerAccountFix } from './actions';

export const pullsExtensions: Partial<Extensions> = { enterPullRequests, ensureGhAccount, newPullRequest, offerAccountFix };
