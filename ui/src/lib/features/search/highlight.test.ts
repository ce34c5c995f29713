import { describe, expect, it } from 'vitest';
import { highlightSegments, matchPattern } from './highlight';

const plain = { caseSensitive: false, regex: false, wholeWord: false };

/** The text with each highlighted run in brackets. */
function marked(text: string, query: string, opts = {}): string {
  return highlightSegments(text, matchPattern(query, { ...plain, ...opts }))
    .map((s) => (s.match ? `[${s.text}]` : s.text))
    .join('');
}

describe('search hit highlighting', () => {
  it.each([
    ['every match, ignoring case', 'Foo foo FOO', 'foo', {}, '[Foo] [foo] [FOO]'],
    ['case when asked', 'Foo foo', 'foo', { caseSensitive: true }, 'Foo [foo]'],
    ['specials as text', 'a.b(c) axb(c)', 'a.b(c)', {}, '[a.b(c)] axb(c)'],
    ['brackets and slashes as text', 'x[0]/y x0/y', '[0]/', {}, 'x[[0]/]y x0/y'],
    ['whole words only', 'cat concat cat.', 'cat', { wholeWord: true }, '[cat] concat [cat].'],
    ['a regular expression', 'id: 42, id: 7', 'id: \\d+', { regex: true }, '[id: 42], [id: 7]'],
    ['nothing for an invalid pattern', 'a(b', 'a(', { regex: true }, 'a(b'],
    ['nothing after an empty match', 'abc', 'x*', { regex: true }, 'abc'],
    ['up to an empty match', 'aab', 'a|', { regex: true }, '[a][a]b'],
    ['nothing for an empty query', 'abc', '', {}, 'abc'],
  ])('%s', (_name, text, query, opts, expected) => {
    expect(marked(text, query, opts)).toBe(expected);
  });

  it('keeps an empty line as one plain segment', () => {
    expect(highlightSegments('', matchPattern('a', plain))).toEqual([{ text: '', match: false }]);
  });
});
