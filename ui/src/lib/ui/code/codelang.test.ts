import { describe, expect, it } from 'vitest';
import { languageFor, languageName, paletteFor } from './codelang';
import { unifiedLineClass } from './codeview';

describe('languages by extension', () => {
  it.each([
    ['cxx', 'cpp'],
    ['HH', 'cpp'],
    ['tsx', 'tsx'],
    ['mjs', 'js'],
    ['yml', 'yaml'],
    ['svg', 'xml'],
    ['txt', 'plain'],
  ])('%s → %s', (ext, name) => expect(languageName(ext)).toBe(name));

  it('gives no language for plain text and one for a line-mode grammar', () => {
    expect(languageFor('txt')).toBeNull();
    expect(languageFor('go')).not.toBeNull();
  });
});

describe('palettes', () => {
  it('uses the theme row, else the default dark or light row', () => {
    expect(paletteFor('nord').keyword).toBe('#81a1c1');
    expect(paletteFor('no-such-theme', false).keyword).toBe('#cf222e');
    expect(paletteFor('no-such-theme', true).keyword).toBe('#d18cf0');
  });
});

describe('unified view lines', () => {
  it.each([
    ['--- a/old.txt', 'vm-meta'],
    ['---x (a removed line whose text starts with two minus signs)', 'vm-meta'],
    ['+++ b/new.txt', 'vm-meta'],
    ['@@ -1 +1 @@', 'vm-hunk'],
    ['diff --git a/x b/x', 'vm-meta'],
    ['new file mode 100644', 'vm-meta'],
    ['+added', 'vm-add'],
    ['-removed', 'vm-del'],
    [' context', null],
  ])('%s', (line, cls) => expect(unifiedLineClass(line)).toBe(cls));
});
