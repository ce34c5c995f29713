// Stands in for the page-side bridge: an in-memory store shared as if by several windows, and
// commands answered by per-test handlers (unhandled commands reject as the core does for unknown names).
type Handler = (args: Record<string, unknown>) => unknown;

export const fake = {
  store: new Map<string, unknown>(),
  storeBroken: false,
  handlers: new Map<string, Handler>(),
  calls: [] as { cmd: string; args: Record<string, unknown> }[],
  reset() {
    this.store.clear();
    this.storeBroken = false;
    this.handlers.clear();
    this.calls = [];
  },
  /** What another window would see: a deep copy of the stored value. */
  stored<T>(key: string): T {
    return structuredClone(this.store.get(key)) as T;
  },
};

export const bridge = {
  transport: () => 'http' as const,
  async invoke(cmd: string, args: Record<string, unknown> = {}) {
    fake.calls.push({ cmd, args });
    const h = fake.handlers.get(cmd);
    if (!h) throw `Command ${cmd} not found`;
    return h(args);
  },
  async invokeUnparsed(cmd: string, args: Record<string, unknown> = {}) {
    const value = await bridge.invoke(cmd, args);
    return () => value;
  },
  listen: () => () => {},
  store: {
    async get(key: string) {
      if (fake.storeBroken) throw new Error('store unavailable');
      return structuredClone(fake.store.get(key));
    },
    async set(key: string, value: unknown) {
      if (fake.storeBroken) throw new Error('store unavailable');
      fake.store.set(key, structuredClone(value));
    },
  },
  pickFolder: async () => null,
  setFolderPickerFallback: () => {},
  onCloseRequested: () => {},
  onUnsavedFiles: () => {},
  setQuitConfirmer: () => {},
};

/** Answers the reads of a refresh for a repository whose branch is `branch`. */
export function answerRefresh(branch = 'main'): void {
  const status = {
    branch,
    upstream: null,
    oid: 'abc',
    ahead: 0,
    behind: 0,
    detached: false,
    staged: [],
    unstaged: [],
    untracked: [],
    conflicts: [],
  };
  const h = fake.handlers;
  h.set('get_status', () => structuredClone(status));
  h.set('list_branches', () => [{ name: branch, oid: 'abc', upstream: null, track: null, is_remote: false, committed: 0 }]);
  h.set('ahead_behind', () => ({ ahead: 0, behind: 0, has_upstream: false }));
  h.set('list_tree_if_changed', () => ({ hash: 'empty-tree', files: [] }));
  h.set('get_log', () => []);
  h.set('list_stashes', () => []);
  h.set('list_tags', () => []);
  h.set('unpushed_commits', () => []);
  h.set('operation_state', () => null);
  h.set('gh_accounts', () => ({ installed: false, accounts: [] }));
}

/** Lets pending promise chains (store writes, awaited commands) run to completion. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 0));
}
