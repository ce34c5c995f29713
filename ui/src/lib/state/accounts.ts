// Signed-in hosting accounts and the per-repository account choice.
import { api } from '../platform/api';
import { persistDefaultAccount, persistRepoAccount } from './persist';
import { win } from './window.svelte';

export async function refreshGhAccounts(): Promise<void> {
  try {
    win.ghInfo = await api.ghAccounts();
  } catch {
    win.ghInfo = null;
  }
}

export function setDefaultAccount(user: string | null): void {
  win.accountPrefs.default = user;
  void persistDefaultAccount(user);
}

export function setRepoAccount(repoPath: string, user: string | null): void {
  if (user === null) delete win.accountPrefs.byRepo[repoPath];
  else win.accountPrefs.byRepo[repoPath] = user;
  void persistRepoAccount(repoPath, user);
}
