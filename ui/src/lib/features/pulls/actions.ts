// Actions of the pull-request workspace.
import { pulls } from './state.svelte';

/** Entering the workspace starts from its list, with no pull request selected. */
export async function enterPullRequests(): Promise<void> {
  pulls.selectedPr = null;
  pulls.prFiles = [];
}
