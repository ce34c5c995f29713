// Questions to the user, asked through the dialog stack.
import ConfirmDialog from './ConfirmDialog.svelte';
import { openDialog } from './dialogs.svelte';

export interface ConfirmOptions {
  /** The answer that loses work or history gets the danger style. */
  danger?: boolean;
  confirmLabel?: string;
}

/** True when the user answered yes; any dismissal is no. */
export async function askConfirm(question: string, opts: ConfirmOptions = {}): Promise<boolean> {
  return (await openDialog(ConfirmDialog, { question, ...opts })) === true;
}
