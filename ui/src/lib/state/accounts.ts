// Signed-in hosting accounts and the per-repository account choice.
import { api } from '../platform/api';
import { persistDefaultAccount, persistRepoAccount } from './persist';
import { win } from './window.svelte';

/** gh's active account at the window's first successful account read: the fallback of repositories
 * without a choice, so an account chosen for one repository is never left active for another. */
let baseAccount: string | null = null;

export const getBaseAccount = () => baseAccount;

export async function refreshGhAccounts(): Promise<void> {
  try {
    win.ghInfo = await api.ghAccounts();
    baseAccount ??= activeGhAccount();
  } catch {
    win.ghInfo = { installed: false, accounts: [] };
  }
}

export const activeGhAccount = (): string | null => win.ghInfo?.accounts.find((a) => a.active)?.user ?? null;

export function setDefaultAccount(user: string | null): void {
  win.accountPrefs.default = user;
  void persistDefaultAccount(user);
}

export function setRepoAccount(repoPath: string, user: string | null): void {
  if (user === null) delete win.accountPrefs.byRepo[repoPath];
  else win.accountPrefs.byRepo[repoPath] = user;
  void persistRepoAccount(repoPath, user);
}

/** Tests start from a window that has not read any account yet. */
export function resetBaseAccountForTests(): void {
  baseAccount = null;
}
