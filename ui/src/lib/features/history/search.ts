// Choosing a search result: the search closes and the graph selects the commit, reading older
// pages until it is loaded.
import { notify } from '../../state/runners.svelte';
import { selectCommit } from './actions';
import { allCommits, closeSearch, loadUntil } from './pages';
import { commitSearch, log } from './state.svelte';

export function moveActive(step: number): void {
  const n = commitSearch.results?.length ?? 0;
  if (n) commitSearch.active = (commitSearch.active + step + n) % n;
}

export async function chooseResult(index = commitSearch.active): Promise<void> {
  const chosen = commitSearch.results?.[index];
  if (!chosen) return;
  closeSearch();
  if (!(await loadUntil(chosen.hash))) {
    notify('info', `${chosen.short} is not in the history the graph shows.`);
    return;
  }
  selectCommit(allCommits().find((c) => c.hash === chosen.hash) ?? chosen);
  log.reveal = chosen.hash;
}
