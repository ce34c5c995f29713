// The texts with which the commit actions ask before they change anything.

export type ResetMode = 'soft' | 'mixed' | 'hard';

export const short7 = (hash: string) => hash.slice(0, 7);

export const checkoutQuestion = (hash: string) =>
  `Check out ${short7(hash)}? This detaches HEAD (you won't be on a branch).`;

export const revertQuestion = (hash: string) => `Revert ${short7(hash)}? This creates a new commit undoing its changes.`;

/** A commit counts as pushed unless the upstream comparison lists it (no upstream: all pushed). */
export function dropQuestion(hash: string, subject: string, pushed: boolean): string {
  const question = `Drop this commit?\n\n${short7(hash)}  ${subject}\n\nIt will be removed from history (rewrites the branch).`;
  return pushed
    ? question + '\n\n⚠️ This commit appears to be already pushed — dropping it will require a force-push.'
    : question;
}

/** A commit id (7 to 40 hexadecimal digits) shows as its first 7; a branch name as given. */
export const resetLabel = (target: string) => (/^[0-9a-f]{7,40}$/i.test(target) ? short7(target) : target);

export function resetQuestion(target: string, mode: ResetMode): string {
  const label = resetLabel(target);
  return mode === 'hard'
    ? `Hard reset to ${label}? This DISCARDS all uncommitted changes and moves the current branch. Cannot be undone.`
    : `Reset (${mode}) the current branch to ${label}?`;
}

export const resetMenuLabel = (branch: string | null, mode: ResetMode) => `Reset ${branch ?? 'branch'} here — ${mode}`;

export const changedFilesLine = (n: number) => `${n} changed ${n === 1 ? 'file' : 'files'}`;

export const commitCount = (n: number) => `${n} ${n === 1 ? 'commit' : 'commits'}`;
