// Extension points that views of other areas fill in when they load (the pull-request workspace,
// the editor). Each default keeps the frame working without them.
import type { GitError } from '../platform/types';

export const hooks = {
  /** Offers to retry a failed network action with another hosting account; true when it offered. */
  offerAccountFix: (_error: GitError, _action: string): boolean | Promise<boolean> => false,
  /** Aligns gh's active account with the repository's choice before a network action. */
  ensureGhAccount: async (): Promise<void> => {},
  /** Loads the pull-request list when the workspace is entered and it was not loaded yet. */
  loadPrs: async (): Promise<void> => {},
  /** Repo-relative paths of editor tabs holding unsaved text. */
  dirtyFiles: (): string[] => [],
  /** Saves every edited file. */
  saveAllFiles: async (): Promise<void> => {},
  /** Opens the dialog that creates a pull request from the current branch. */
  newPullRequest: (): void => {},
  /** Switches to a local branch (the changes area replaces this with its conflict flow). */
  switchBranch: null as null | ((name: string) => Promise<void>),
  /** Shows the history of one file (the history views fill it in). */
  showFileHistory: null as null | ((path: string) => void),
};
