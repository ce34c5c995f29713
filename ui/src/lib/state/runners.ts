// Every action runs under the busy flag and reports its outcome as a toast.
import { app } from './app.svelte';
import { asGitError } from '../platform/api';
import { hooks } from './hooks';
import type { PromptOptions } from '../platform/types';

export const ERROR_TOAST_MS = 8000;
export const INFO_TOAST_MS = 4500;
export const BLANK_ERROR = "That didn't work, and git gave no reason. Check the repository state.";
export const BLANK_INFO = 'Done';

let toastTimer: ReturnType<typeof setTimeout> | undefined;
let toastSerial = 0;

export function notify(kind: 'info' | 'error', text: string): void {
  const shown = text && text.trim() ? text : kind === 'error' ? BLANK_ERROR : BLANK_INFO;
  clearTimeout(toastTimer);
  app.toast = { kind, text: shown, serial: ++toastSerial };
  toastTimer = setTimeout(() => (app.toast = null), kind === 'error' ? ERROR_TOAST_MS : INFO_TOAST_MS);
}

export function dismissToast(): void {
  clearTimeout(toastTimer);
  toastTimer = undefined;
  app.toast = null;
}

export async function run<T>(action: () => Promise<T>): Promise<T | null> {
  app.busy = true;
  try {
    return await action();
  } catch (e) {
    notify('error', asGitError(e).message);
    return null;
  } finally {
    app.busy = false;
  }
}

export async function runAction<T>(name: string, action: () => Promise<T>): Promise<T | null> {
  app.busyAction = name;
  try {
    return await run(action);
  } finally {
    app.busyAction = null;
  }
}

export async function runNet<T>(name: string, action: () => Promise<T>): Promise<T | null> {
  app.busyAction = name;
  app.busy = true;
  try {
    return await action();
  } catch (e) {
    const err = asGitError(e);
    let offered = false;
    try {
      offered = await hooks.offerAccountFix(err, name);
    } catch {
      offered = false;
    }
    if (!offered) notify('error', err.message);
    return null;
  } finally {
    app.busy = false;
    app.busyAction = null;
  }
}

let pendingAnswer: ((value: string | null) => void) | undefined;
let promptSerial = 0;

/** Opens the in-app text prompt; an already open prompt is first answered with none. */
export function uiPrompt(opts: PromptOptions): Promise<string | null> {
  resolvePrompt(null);
  app.prompt = {
    title: opts.title,
    label: opts.label ?? null,
    value: opts.value ?? '',
    placeholder: opts.placeholder ?? null,
    confirmLabel: opts.confirmLabel ?? 'OK',
    allowEmpty: opts.allowEmpty ?? false,
    serial: ++promptSerial,
  };
  return new Promise((resolve) => (pendingAnswer = resolve));
}

export function resolvePrompt(value: string | null): void {
  const answer = pendingAnswer;
  pendingAnswer = undefined;
  app.prompt = null;
  answer?.(value);
}
