// The pull-request workspace: the list and a pull request in the centre, the review in the right
// panel, the create and account-fix dialogs, and the GitHub account chosen for each repository.
export { default as PullsView } from './PullsView.svelte';
export { default as ReviewPanel } from './ReviewPanel.svelte';
export { pulls } from './state.svelte';
export { pullsExtensions } from './extensions';
export { setDefaultAccount, setRepoAccount } from './actions';
