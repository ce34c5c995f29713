// Long network work the user watches: git's progress as it arrives, and cancelling it. One
// foreground operation per window; background fetches are tracked apart, never shown, and give way
// to a foreground action on their repository.
import { api, asGitError } from '../platform/api';
import { listen } from '../platform/bridge';
import type { Progress } from '../platform/types';
import { windowSlice } from './slices.svelte';

/** The foreground operation under way: its id, and git's latest progress for it. */
export const operation = windowSlice(() => ({
  id: null as string | null,
  progress: null as Progress | null,
}));

let serial = 0;

/** Unique per window and run, so that a progress event from another tab's operation never matches. */
export function newOperationId(): string {
  const random = globalThis.crypto?.randomUUID?.() ?? Math.random().toString(16).slice(2);
  return `op-${++serial}-${random}`;
}

let listening = false;

function follow(): void {
  if (listening || typeof window === 'undefined') return;
  listening = true;
  listen<Progress>('progress', (p) => {
    if (p && p.operation_id === operation.id) operation.progress = p;
  });
}

/** Runs `action` as the window's foreground operation, under an id it can be cancelled by. */
export async function foreground<T>(action: (operationId: string) => Promise<T>): Promise<T> {
  follow();
  const id = newOperationId();
  operation.id = id;
  operation.progress = null;
  try {
    return await action(id);
  } finally {
    if (operation.id === id) {
      operation.id = null;
      operation.progress = null;
    }
  }
}

export function cancelOperation(): void {
  if (operation.id) void api.cancelOperation(operation.id).catch(() => undefined);
}

export function isCancelled(e: unknown): boolean {
  return asGitError(e).kind === 'cancelled';
}

/** "Receiving objects 45%", or the phase and count while git does not know the total. */
export function progressText(p: Progress | null): string {
  if (!p) return 'Connecting…';
  const amount = p.percent !== null ? `${p.percent}%` : `${p.current}`;
  return `${p.phase} ${amount}${p.speed ? ` · ${p.speed}` : ''}`;
}

const background = new Map<string, string>();

/** A fetch nobody watches: a foreground action on the same repository cancels it. */
export async function backgroundFetch(repoPath: string): Promise<string> {
  const id = newOperationId();
  background.set(repoPath, id);
  try {
    return await api.fetch(repoPath, id);
  } finally {
    if (background.get(repoPath) === id) background.delete(repoPath);
  }
}

export function cancelBackgroundFetch(repoPath: string | null | undefined): void {
  const id = repoPath ? background.get(repoPath) : undefined;
  if (id) void api.cancelOperation(id).catch(() => undefined);
}
