// Hand-offs to the desktop: clipboard, file manager, default applications.
import { api, asGitError } from '../platform/api';
import { notify } from './runners.svelte';
import { activeRepo } from './window.svelte';

export async function copyText(text: string, label = 'Copied'): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    notify('info', `${label} to clipboard`);
  } catch {
    notify('error', "Couldn't copy to clipboard");
  }
}

export function absPath(rel: string): string {
  const repo = activeRepo();
  if (!repo) return rel;
  return rel === '' ? repo.path : `${repo.path}/${rel}`;
}

async function handOff(call: Promise<unknown>): Promise<void> {
  try {
    await call;
  } catch (e) {
    notify('error', asGitError(e).message);
  }
}

export const revealInFinder = (rel: string) => handOff(api.revealPath(absPath(rel)));
export const revealAbs = (path: string) => handOff(api.revealPath(path));
export const openFile = (rel: string) => handOff(api.openPath(absPath(rel)));
/** Only web pages go to the desktop opener: a check's or a host's address is outside text. */
export const isWebAddress = (target: string) => /^https?:\/\/\S/i.test(target);

export async function openExternal(target: string): Promise<void> {
  if (!isWebAddress(target)) {
    return notify('error', `Only web addresses (http:// or https://) open in the browser: “${target}” was not opened.`);
  }
  await handOff(api.openPath(target));
}
