// Signed-in hosting accounts and the per-repository account choice.
import { app } from './app.svelte';
import { api } from '../platform/api';
import { persistDefaultAccount, persistRepoAccount } from './persist';

export async function refreshGhAccounts(): Promise<void> {
  try {
    app.ghInfo = await api.ghAccounts();
  } catch {
    app.ghInfo = null;
  }
}

export function setDefaultAccount(user: string | null): void {
  app.accountPrefs.default = user;
  void persistDefaultAccount(user);
}

export function setRepoAccount(repoPath: string, user: string | null): void {
  if (user === null) delete app.accountPrefs.byRepo[repoPath];
  else app.accountPrefs.byRepo[repoPath] = user;
  void persistRepoAccount(repoPath, user);
}
