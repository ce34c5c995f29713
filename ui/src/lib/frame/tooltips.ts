// What the Update and Push buttons will do now, in words.
import { NO_REMOTE } from '../state/sync';
import type { AheadBehind, OpState, PullMode, StatusResult } from '../platform/types';

function commits(n: number): string {
  return `${n} commit${n === 1 ? '' : 's'}`;
}

export function updateTooltip(s: {
  opState: OpState | null;
  status: StatusResult | null;
  ab: AheadBehind | null;
  pullMode: PullMode;
}): string {
  const how = s.pullMode === 'rebase' ? 'rebasing your commits on top' : 'merging';
  if (s.opState) return 'Finish or abort the operation in progress first';
  if (s.status?.detached) return "You're on a detached commit — check out a branch to update it";
  if (!(s.ab?.has_upstream ?? !!s.status?.upstream)) return "This branch isn't tracking a remote branch yet";
  const n = s.ab?.behind ?? 0;
  if (n === 0) return `Fetch and integrate — nothing waiting right now (${how})`;
  return `Bring in ${commits(n)} by ${how}. Uncommitted work is stashed and restored.`;
}

export function pushTooltip(ahead: number, hasRemote = true): string {
  if (!hasRemote) return NO_REMOTE;
  return ahead > 0 ? `Push ${commits(ahead)} (marked ↑ in the graph)` : 'git push';
}
