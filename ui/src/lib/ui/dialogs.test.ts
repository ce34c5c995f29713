import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Component } from 'svelte';
import { askConfirm } from './ask';
import { closeDialog, dialogStack, type DialogProps, dismissTopDialog, openDialog, openDialogOnce, resetDialogsForTests } from './dialogs.svelte';

const Card = (() => {}) as unknown as Component<DialogProps>;
const Other = (() => {}) as unknown as Component<DialogProps>;

/** An element that records being focused, standing in for the DOM's. */
class FakeElement {
  isConnected = true;
  focus = vi.fn();
}

let active: FakeElement | null = null;

beforeEach(() => {
  resetDialogsForTests();
  vi.stubGlobal('HTMLElement', FakeElement);
  vi.stubGlobal('document', {
    get activeElement() {
      return active;
    },
  });
});

afterEach(() => vi.unstubAllGlobals());

describe('dialog stack', () => {
  it('dismissing closes only the top dialog and hands the focus back to its opener', async () => {
    const button = (active = new FakeElement());
    const lower = openDialog(Card, {});
    const field = (active = new FakeElement());
    const upper = openDialog(Other, {});
    expect(dialogStack.entries.map((e) => e.component)).toEqual([Card, Other]);

    expect(dismissTopDialog()).toBe(true);
    expect(await upper).toBeUndefined();
    expect(dialogStack.entries.map((e) => e.component)).toEqual([Card]);
    expect(field.focus).toHaveBeenCalledOnce();
    expect(button.focus).not.toHaveBeenCalled();

    closeDialog(dialogStack.top!.id, 'done');
    expect(await lower).toBe('done');
    expect(button.focus).toHaveBeenCalledOnce();
    expect(dismissTopDialog()).toBe(false);
  });

  it('does not focus an opener that left the page', () => {
    const gone = (active = new FakeElement());
    void openDialog(Card, {});
    gone.isConnected = false;
    dismissTopDialog();
    expect(gone.focus).not.toHaveBeenCalled();
  });

  it('opens a dialog of one kind once', () => {
    openDialogOnce(Card, {});
    openDialogOnce(Card, {});
    expect(dialogStack.entries).toHaveLength(1);
  });
});

describe('in-app confirm', () => {
  it.each([
    ['the destructive answer', true, true],
    ['Cancel', false, false],
    ['a dismissal (Escape, backdrop)', undefined, false],
  ])('%s answers %s', async (_name, answer, expected) => {
    const asked = askConfirm('Discard changes to\n\na.txt\n\nThis cannot be undone.', { danger: true });
    const top = dialogStack.top!;
    expect(top.props).toEqual({ question: 'Discard changes to\n\na.txt\n\nThis cannot be undone.', danger: true });
    closeDialog(top.id, answer);
    expect(await asked).toBe(expected);
    expect(dialogStack.entries).toEqual([]);
  });
});
