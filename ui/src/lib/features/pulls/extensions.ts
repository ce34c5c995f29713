// What the pull-request workspace answers to the shared actions' extension points.
import type { Extensions } from '../../state/extensions';
import { enterPullRequests } from './actions';

export const pullsExtensions: Partial<Extensions> = { enterPullRequests };
