import { describe, expect, it } from 'vitest';
import { editorKeyFor } from './editorkeys';

const press = (code: string, mods: { ctrl?: boolean; meta?: boolean; shift?: boolean; alt?: boolean } = {}) => ({
  code,
  ctrlKey: !!mods.ctrl,
  metaKey: !!mods.meta,
  shiftKey: !!mods.shift,
  altKey: !!mods.alt,
});

describe('the editor keys', () => {
  it.each([
    ['Ctrl+S saves', press('KeyS', { ctrl: true }), false, 'save'],
    ['Ctrl+Shift+F formats', press('KeyF', { ctrl: true, shift: true }), false, 'format'],
    ['Ctrl+F stays the find bar', press('KeyF', { ctrl: true }), false, null],
    ['Ctrl+G goes to a line', press('KeyG', { ctrl: true }), false, 'goto'],
    ['Ctrl+Alt+S is the window save-all', press('KeyS', { ctrl: true, alt: true }), false, null],
    ['Cmd+Shift+F formats on a Mac', press('KeyF', { meta: true, shift: true }), true, 'format'],
    ['Ctrl+S is not the Mac save', press('KeyS', { ctrl: true }), true, null],
    ['plain S types', press('KeyS'), false, null],
  ])('%s', (_, e, mac, want) => {
    expect(editorKeyFor(e, mac)).toBe(want);
  });
});
