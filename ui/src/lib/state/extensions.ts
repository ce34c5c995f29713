// Extension points: what the shared actions and the frame ask of areas whose code they do not import
// (the changes panel, the editor, the pull-request workspace). The frame registers each area's answers
// at start-up; every default keeps the window working without that area.
import type { Commit, GitError } from '../platform/types';

function defaults() {
  return {
    /** Offers to retry a failed network action (`retry`: the same action again) with another hosting
     * account; true when it offered. */
    offerAccountFix: (
      _error: GitError,
      _action: string,
      _retry: (() => Promise<unknown>) | null,
    ): boolean | Promise<boolean> => false,
    /** Aligns gh's active account with the repository's choice before a network action. */
    ensureGhAccount: async (): Promise<void> => {},
    /** Prepares the pull-request workspace on entry: no pull request selected, the list loaded once. */
    enterPullRequests: async (): Promise<void> => {},
    /** Repo-relative paths of editor tabs holding unsaved text. */
    dirtyFiles: (): string[] => [],
    /** Whether the centre shows a file's editor (rather than its diff). */
    editorShown: (): boolean => false,
    /** Opens the quick-open palette, or closes it when it is open. */
    toggleQuickOpen: (): void => {},
    /** Saves every edited file. */
    saveAllFiles: async (): Promise<void> => {},
    /** Opens Preferences (the frame owns the dialog). */
    openPreferences: (): void => {},
    /** Opens the dialog that creates a pull request from the current branch. */
    newPullRequest: (): void => {},
    /** Switches to a local branch (the changes area replaces this with its conflict flow). */
    switchBranch: null as null | ((name: string) => Promise<void>),
    /** Shows the history of one file (the history views fill it in). */
    showFileHistory: null as null | ((path: string) => void),
    /** A commit of the log's older pages, which the history views read beyond the refresh's first page. */
    olderCommit: (_hash: string): Commit | undefined => undefined,
  };
}

export type Extensions = ReturnType<typeof defaults>;

export const extensions: Extensions = defaults();

export function registerExtensions(answers: Partial<Extensions>): void {
  Object.assign(extensions, answers);
}

/** Tests start from a window where no area registered anything. */
export function resetExtensionsForTests(): void {
  Object.assign(extensions, defaults());
}
