// One stack for every modal dialog. The top dialog alone takes the keys: Escape or a click on its
// backdrop closes it and no other, Tab stays inside it, and closing hands the focus back to where it
// was when the dialog opened.
import type { Component } from 'svelte';

/** What the stack gives every dialog component besides its own props. */
export interface DialogProps<A = unknown> {
  /** Closes this dialog; the answer (none for a dismissal) settles the call that opened it. */
  close: (answer?: A) => void;
}

export interface DialogEntry {
  id: number;
  component: Component<any>;
  props: Record<string, unknown>;
  /** The element that had the focus when the dialog opened. */
  opener: HTMLElement | null;
  settle: (answer: unknown) => void;
}

class DialogStack {
  entries = $state.raw<DialogEntry[]>([]);

  get top(): DialogEntry | null {
    return this.entries.at(-1) ?? null;
  }
}

export const dialogStack = new DialogStack();

let serial = 0;

function focused(): HTMLElement | null {
  if (typeof document === 'undefined' || typeof HTMLElement === 'undefined') return null;
  return document.activeElement instanceof HTMLElement ? document.activeElement : null;
}

/** Opens a dialog on top of the stack; resolves with its answer, or undefined when it was dismissed. */
export function openDialog<A, P extends object>(
  component: Component<P & DialogProps<A>>,
  props: P,
): Promise<A | undefined> {
  return new Promise((resolve) => {
    const entry: DialogEntry = {
      id: ++serial,
      component,
      props: props as Record<string, unknown>,
      opener: focused(),
      settle: (answer) => resolve(answer as A | undefined),
    };
    dialogStack.entries = [...dialogStack.entries, entry];
  });
}

/** Opens the dialog unless one of its kind is already on the stack (a shortcut pressed twice). */
export function openDialogOnce<P extends object>(component: Component<P & DialogProps>, props: P): void {
  if (!dialogStack.entries.some((e) => e.component === component)) void openDialog(component, props);
}

export function closeDialog(id: number, answer?: unknown): void {
  const entry = dialogStack.entries.find((e) => e.id === id);
  if (!entry) return;
  dialogStack.entries = dialogStack.entries.filter((e) => e !== entry);
  if (entry.opener?.isConnected) entry.opener.focus();
  entry.settle(answer);
}

/** Closes every open dialog of one kind with the given answer. */
export function closeDialogsOf(component: Component<never>, answer?: unknown): void {
  for (const e of dialogStack.entries.filter((d) => d.component === component)) closeDialog(e.id, answer);
}

/** Dismisses the top dialog; false when none is open. */
export function dismissTopDialog(): boolean {
  const top = dialogStack.top;
  if (top) closeDialog(top.id);
  return top !== null;
}

/** Tests start with no dialog open. */
export function resetDialogsForTests(): void {
  dialogStack.entries = [];
}
