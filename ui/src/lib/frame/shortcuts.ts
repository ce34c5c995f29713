// Window-wide keyboard shortcuts and the questions of the close and quit guards.
import { extensions } from '../state/extensions';
import { showSidebar, toggleFocusMode, toggleNav, toggleRight } from '../state/layout.svelte';
import { isMac } from '../ui/ui.svelte';
import { openPreferences } from './dialogs';

function fileNames(paths: string[]): string {
  return paths.map((p) => p.split('/').pop() || p).join(', ');
}

export function closeGuardQuestion(paths: string[]): string {
  return `You have unsaved changes in ${fileNames(paths)}.\n\nClose anyway and lose them?`;
}

export function quitQuestion(paths: string[]): string {
  return `You have unsaved changes in ${fileNames(paths)}.\n\nQuit anyway and lose them?`;
}

type Keys = Pick<KeyboardEvent, 'code' | 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>;

/** The action a key press stands for, or null. Physical keys, so Option/Alt layouts still match. */
export function shortcutFor(e: Keys, mac = isMac): (() => void) | null {
  const mod = mac ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
  if (!mod) return null;
  const { shiftKey: shift, altKey: alt } = e;
  switch (e.code) {
    case 'KeyP':
      if (shift || alt) return null;
      return () => extensions.toggleQuickOpen();
    case 'KeyF':
      return shift && !alt ? () => showSidebar('search') : null;
    case 'KeyB':
      if (alt && !shift) return () => toggleRight();
      return !shift ? () => toggleNav() : null;
    case 'KeyS':
      return alt && !shift ? () => void extensions.saveAllFiles() : null;
    case 'Enter':
    case 'NumpadEnter':
      return shift && !alt ? toggleFocusMode : null;
    case 'Digit1':
      return !shift && !alt ? () => showSidebar('refs') : null;
    case 'Digit2':
      return !shift && !alt ? () => showSidebar('files') : null;
    case 'Digit3':
      return !shift && !alt ? () => showSidebar('search') : null;
    case 'Comma':
      return !shift && !alt ? openPreferences : null;
    default:
      return null;
  }
}
