// Writes to the shared store. Several windows share one store file but only whole keys can be
// read or written, so every write re-reads the key and applies only this window's change on top
// of what the store holds now: a whole-record write would undo other windows' changes.
import { store } from '../platform/bridge';
import type { AccountPrefs, Repo, Settings, UIState } from '../platform/types';

function isRecord(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// One write at a time per window, so two changes of this window never read the same old value.
let queue: Promise<unknown> = Promise.resolve();

/** Re-read `key`, apply `change`, write the result. A store failure leaves the in-memory state as it is. */
export function patchKey<T>(key: string, change: (current: T | undefined) => T): Promise<void> {
  const step = queue.then(async () => {
    const current = await store.get<T>(key);
    await store.set(key, change(current));
  });
  queue = step.catch(() => undefined);
  return queue as Promise<void>;
}

function plain<T>(v: T): T {
  return JSON.parse(JSON.stringify(v)) as T;
}

export function persistSetting(key: keyof Settings & string, value: unknown): Promise<void> {
  const v = plain(value);
  return patchKey<Settings>('settings', (s) => ({ ...(isRecord(s) ? s : {}), [key]: v }));
}

export function persistUI(fields: Partial<UIState>): Promise<void> {
  const f = plain(fields);
  return patchKey<UIState>('ui', (u) => ({ ...(isRecord(u) ? u : {}), ...f }));
}

/** Adds the entry, or replaces the stored entry with the same id in place. */
export function persistRepo(repo: Repo): Promise<void> {
  const entry = plain(repo);
  return patchKey<Repo[]>('repos', (list) => {
    const repos = Array.isArray(list) ? list.filter(isRecord) : [];
    const at = repos.findIndex((r) => r.id === entry.id);
    if (at >= 0) repos[at] = { ...repos[at], ...entry };
    else repos.push(entry);
    return repos;
  });
}

export function forgetRepo(id: string): Promise<void> {
  return patchKey<Repo[]>('repos', (list) =>
    (Array.isArray(list) ? list : []).filter((r) => !isRecord(r) || r.id !== id),
  );
}

function storedPrefs(p: unknown): AccountPrefs & Record<string, unknown> {
  const rec = isRecord(p) ? p : {};
  return {
    ...rec,
    default: typeof rec.default === 'string' ? rec.default : null,
    byRepo: isRecord(rec.byRepo) ? (rec.byRepo as Record<string, string>) : {},
  };
}

export function persistDefaultAccount(user: string | null): Promise<void> {
  return patchKey<AccountPrefs>('accountPrefs', (p) => ({ ...storedPrefs(p), default: user }));
}

/** One repository's account choice; none removes the entry. */
export function persistRepoAccount(repoPath: string, user: string | null): Promise<void> {
  return patchKey<AccountPrefs>('accountPrefs', (p) => {
    const prefs = storedPrefs(p);
    const byRepo = { ...prefs.byRepo };
    if (user === null) delete byRepo[repoPath];
    else byRepo[repoPath] = user;
    return { ...prefs, byRepo };
  });
}
