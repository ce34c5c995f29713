// The frame's own dialogs, opened through the dialog stack (a second request while one is open does nothing).
import CloneDialog from './CloneDialog.svelte';
import Preferences from './Preferences.svelte';
import { openDialogOnce } from '../ui/dialogs.svelte';

export const openPreferences = (): void => openDialogOnce(Preferences, {});
export const openCloneDialog = (): void => openDialogOnce(CloneDialog, {});
