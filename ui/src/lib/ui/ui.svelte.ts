// The one context menu, popover placement and the names of keys.

export interface MenuItem {
  label?: string;
  icon?: string;
  danger?: boolean;
  separator?: boolean;
  action?: () => unknown;
}

export const contextMenu = $state<{ x: number; y: number; items: MenuItem[] | null }>({
  x: 0,
  y: 0,
  items: null,
});

export function openContextMenu(e: MouseEvent, items: MenuItem[]): void {
  e.preventDefault();
  e.stopPropagation();
  contextMenu.x = e.clientX;
  contextMenu.y = e.clientY;
  contextMenu.items = items;
}

export function closeContextMenu(): void {
  contextMenu.items = null;
}

/** Keeps a box `margin` px inside the window on every side. */
export function clampIntoWindow(
  x: number,
  y: number,
  w: number,
  h: number,
  winW: number,
  winH: number,
  margin = 8,
): { x: number; y: number } {
  return {
    x: Math.max(margin, Math.min(x, winW - w - margin)),
    y: Math.max(margin, Math.min(y, winH - h - margin)),
  };
}

export const isMac = typeof navigator !== 'undefined' && /mac/i.test(navigator.userAgent);

/** Shortcut texts are written for macOS; elsewhere the same keys go with Ctrl, Alt and Shift. */
export function keys(mac: string): string {
  if (isMac) return mac;
  return mac
    .replace(/⇧⌘|⌘⇧/g, 'Ctrl+Shift+')
    .replace(/⌥⌘|⌘⌥/g, 'Ctrl+Alt+')
    .replace(/⌘/g, 'Ctrl+')
    .replace(/↵/g, 'Enter');
}

/** A drop-down list goes below its button unless the room there is short and the room above larger. */
export function listPlacement(
  optionCount: number,
  btn: { top: number; bottom: number },
  winH: number,
): { up: boolean; maxHeight: number } {
  const expected = Math.min(260, 34 * optionCount + 8);
  const below = winH - btn.bottom - 8;
  const above = btn.top - 8;
  const up = below < expected && above > below;
  return { up, maxHeight: Math.max(120, Math.min(expected, up ? above : below)) };
}
