import { describe, expect, it } from 'vitest';
import { MAX_RUN_LINES, pairChangedLines, pieces, wordChanges } from './intraline';

const marked = (text: string, spans: { from: number; to: number }[]) =>
  pieces(text, spans)
    .map((p) => (p.changed ? `[${p.text}]` : p.text))
    .join('');

describe('wordChanges', () => {
  it.each([
    ['const total = price * count;', 'const total = price * amount;', 'const total = price * [count];', 'const total = price * [amount];'],
    ['return a + b;', 'return a - b;', 'return a [+] b;', 'return a [-] b;'],
    ['if (ready) start();', 'if (ready && warm) start();', 'if (ready) start();', 'if (ready [&& warm]) start();'],
    ['one two three', 'one four five three', 'one [two] three', 'one [four five] three'],
    ['  indented', '    indented', '[  ]indented', '[    ]indented'],
    ['naïve café', 'naïve bistro', 'naïve [café]', 'naïve [bistro]'],
  ])('%j → %j', (oldLine, newLine, oldMarked, newMarked) => {
    const w = wordChanges(oldLine, newLine)!;
    expect([marked(oldLine, w.old), marked(newLine, w.new)]).toEqual([oldMarked, newMarked]);
  });

  it.each([
    ['a rewritten line', 'with nothing in common at all'],
    ['', '   '],
    ['x '.repeat(300), 'y '.repeat(300)],
  ])('gives null for %j → %j', (oldLine, newLine) => {
    expect(wordChanges(oldLine, newLine)).toBeNull();
  });
});

describe('pairChangedLines', () => {
  it('pairs each run of removals with the additions after it, first with first', () => {
    expect(pairChangedLines(['ctx', 'del', 'del', 'add', 'ctx', 'add', 'del', 'add', 'add'])).toEqual([
      [1, 3],
      [6, 7],
    ]);
  });

  it('skips a run too big to be read word by word', () => {
    const kinds = [...Array(MAX_RUN_LINES).fill('del'), ...Array(2).fill('add')];
    expect(pairChangedLines(kinds)).toEqual([]);
  });
});
