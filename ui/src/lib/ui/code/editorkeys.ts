// The editor's own keys, matched by physical key like the window's shortcuts: a synthetic or
// remapped Ctrl+Shift+F may arrive as a lower-case "f", which the editor's keymap reads as its find key.
import { isMac } from '../ui.svelte';

export type EditorKey = 'save' | 'format' | 'goto';

type Keys = Pick<KeyboardEvent, 'code' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>;

export function editorKeyFor(e: Keys, mac = isMac): EditorKey | null {
  const mod = mac ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
  if (!mod || e.altKey) return null;
  if (e.code === 'KeyS' && !e.shiftKey) return 'save';
  if (e.code === 'KeyF' && e.shiftKey) return 'format';
  if (e.code === 'KeyG' && !e.shiftKey) return 'goto';
  return null;
}
