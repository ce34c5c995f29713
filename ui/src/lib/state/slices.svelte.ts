// The window's state is a set of slices, each owned by one area and built from its own `initial()`.
// A repository slice describes what the window shows of the active repository: activating or
// removing a repository puts every such slice back to its initial values by one call.
type Reset = () => void;

const repoResets: Reset[] = [];
const allResets: Reset[] = [];

function slice<T extends object>(initial: () => T, resets: Reset[][]): T {
  const state = $state(initial());
  const reset = () => void Object.assign(state, initial());
  for (const list of resets) list.push(reset);
  return state;
}

/**
 * A repository slice whose values are only ever replaced whole, never changed in place. They are
 * kept as they are instead of behind deep proxies: a worktree listing of 100,000 entries would
 * otherwise cost seconds to read the first time and several times a plain read after.
 */
export function replacedRepoSlice<T extends object>(initial: () => T): T {
  const state = {} as T;
  for (const [key, value] of Object.entries(initial())) {
    let current = $state.raw(value);
    Object.defineProperty(state, key, { enumerable: true, get: () => current, set: (v) => (current = v) });
  }
  const reset = () => void Object.assign(state, initial());
  repoResets.push(reset);
  allResets.push(reset);
  return state;
}

/** State of the window as a whole (repositories, settings, panes), kept across repositories. */
export function windowSlice<T extends object>(initial: () => T): T {
  return slice(initial, [allResets]);
}

/** State of the active repository's view, reset when another repository becomes active. */
export function repoSlice<T extends object>(initial: () => T): T {
  return slice(initial, [repoResets, allResets]);
}

export function resetRepoSlices(): void {
  for (const reset of repoResets) reset();
}

/** Tests start every case from a fresh window. */
export function resetSlicesForTests(): void {
  for (const reset of allResets) reset();
}
