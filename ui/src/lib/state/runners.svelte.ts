// Every action runs under the busy flag and reports its outcome as a toast.
import { asGitError } from '../platform/api';
import { extensions } from './extensions';
import { windowSlice } from './slices.svelte';
import { cancelBackgroundFetch, foreground, isCancelled } from './progress.svelte';
import { closeDialogsOf, openDialog } from '../ui/dialogs.svelte';
import PromptDialog from '../ui/PromptDialog.svelte';
import type { PromptOptions, PromptState, Toast } from '../platform/types';

/** What the window is doing: the busy flag, the named action under way, the toast, the prompt. */
export const activity = windowSlice(() => ({
  busy: false,
  busyAction: null as string | null,
  toast: null as Toast | null,
  prompt: null as PromptState | null,
}));

export const ERROR_TOAST_MS = 8000;
export const INFO_TOAST_MS = 4500;
export const BLANK_ERROR = "That didn't work, and git gave no reason. Check the repository state.";
export const BLANK_INFO = 'Done';

let toastTimer: ReturnType<typeof setTimeout> | undefined;
let toastSerial = 0;

export function notify(kind: 'info' | 'error', text: string): void {
  const shown = text && text.trim() ? text : kind === 'error' ? BLANK_ERROR : BLANK_INFO;
  clearTimeout(toastTimer);
  activity.toast = { kind, text: shown, serial: ++toastSerial };
  toastTimer = setTimeout(() => (activity.toast = null), kind === 'error' ? ERROR_TOAST_MS : INFO_TOAST_MS);
}

/** Keeps the toast up until dismissed: its details are being read. */
export function holdToast(): void {
  clearTimeout(toastTimer);
  toastTimer = undefined;
}

export function dismissToast(): void {
  clearTimeout(toastTimer);
  toastTimer = undefined;
  activity.toast = null;
}

export async function run<T>(action: () => Promise<T>): Promise<T | null> {
  activity.busy = true;
  try {
    return await action();
  } catch (e) {
    const err = asGitError(e);
    notify(isCancelled(err) ? 'info' : 'error', err.message);
    return null;
  } finally {
    activity.busy = false;
  }
}

export async function runAction<T>(name: string, action: () => Promise<T>): Promise<T | null> {
  activity.busyAction = name;
  try {
    return await run(action);
  } finally {
    activity.busyAction = null;
  }
}

/**
 * A network action. One that takes an operation id is the window's foreground operation, its
 * progress shown and cancellable; a background fetch of `repoPath` gives way to it. `retry` runs
 * the same action again with the same arguments, for an offer to retry it with another account.
 */
export async function runNet<T>(
  name: string,
  action: (operationId: string) => Promise<T>,
  retry: (() => Promise<unknown>) | null = null,
  repoPath: string | null = null,
): Promise<T | null> {
  activity.busyAction = name;
  activity.busy = true;
  cancelBackgroundFetch(repoPath);
  try {
    // Only an action that passes the id on can be followed and cancelled.
    return await (action.length > 0 ? foreground(action) : action(''));
  } catch (e) {
    const err = asGitError(e);
    if (isCancelled(err)) {
      notify('info', err.message);
      return null;
    }
    let offered = false;
    try {
      offered = await extensions.offerAccountFix(err, name, retry);
    } catch {
      offered = false;
    }
    if (!offered) notify('error', err.message);
    return null;
  } finally {
    activity.busy = false;
    activity.busyAction = null;
  }
}

let promptSerial = 0;

/** Opens the in-app text prompt; an already open prompt is first answered with none. */
export function uiPrompt(opts: PromptOptions): Promise<string | null> {
  resolvePrompt(null);
  const prompt: PromptState = {
    title: opts.title,
    label: opts.label ?? null,
    value: opts.value ?? '',
    placeholder: opts.placeholder ?? null,
    confirmLabel: opts.confirmLabel ?? 'OK',
    allowEmpty: opts.allowEmpty ?? false,
    serial: ++promptSerial,
  };
  activity.prompt = prompt;
  return openDialog(PromptDialog, { prompt }).then((answer) => {
    if (activity.prompt?.serial === prompt.serial) activity.prompt = null;
    return typeof answer === 'string' ? answer : null;
  });
}

export function resolvePrompt(value: string | null): void {
  activity.prompt = null;
  closeDialogsOf(PromptDialog, value);
}
