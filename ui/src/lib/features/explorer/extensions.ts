// What the file explorer answers to the shared actions' extension points.
import type { Extensions } from '../../state/extensions';

export const explorerExtensions: Partial<Extensions> = {};
