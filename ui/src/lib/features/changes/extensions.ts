// What the changes area answers to the shared actions' extension points.
import type { Extensions } from '../../state/extensions';
import { switchBranch } from './wip';

/** A branch switch blocked by local changes asks what to do with them. */
export const changesExtensions: Partial<Extensions> = { switchBranch };
