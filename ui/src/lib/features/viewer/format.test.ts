import { describe, expect, it } from 'vitest';
import { canFormat, DEFAULT_FORMAT, formatLabel, formatText } from './format';

const lines = (...l: string[]) => l.join('\n') + '\n';
const BRACES_REFUSED = 'Tidied whitespace — bracket nesting looked ambiguous';
const MARKUP_REFUSED = 'Tidied whitespace — markup nesting looked ambiguous';

describe('formatText, brace languages', () => {
  it.each([
    {
      name: 'nests blocks one level each',
      ext: 'js',
      input: lines('function f() {', 'if (x) {', 'return 1;', '}', '}'),
      output: lines('function f() {', '  if (x) {', '    return 1;', '  }', '}'),
    },
    {
      name: 'indents a line opening two brackets by one level',
      ext: 'rs',
      input: lines('foo.push(Item {', 'a: 1,', '});'),
      output: lines('foo.push(Item {', '  a: 1,', '});'),
    },
    {
      name: 'indents continuation lines',
      ext: 'ts',
      input: lines('const s = a', '+ b;', 'if (a &&', 'b) {', 'go();', '}', 'x', '.map(f)', '.filter(g);'),
      // The block opened by a continuation line is indented from the continuation.
      output: lines('const s = a', '  + b;', 'if (a &&', '  b) {', '    go();', '}', 'x', '  .map(f)', '  .filter(g);'),
    },
    {
      name: 'indents the body of a continuation line that opens a block',
      ext: 'ts',
      input: lines('const x = a', '|| f({', 'k: 1,', '});', 'y();'),
      output: lines('const x = a', '  || f({', '    k: 1,', '});', 'y();'),
    },
    {
      name: 'puts case labels inside the switch and their bodies one further',
      ext: 'c',
      input: lines('switch (x) {', 'case 1:', 'a();', 'break;', 'case 2: // two', 'default :', 'c();', '}', 'done();'),
      output: lines('switch (x) {', '  case 1:', '    a();', '    break;', '  case 2: // two', '  default :', '    c();', '}', 'done();'),
    },
    {
      name: 'skips Rust lifetimes and character literals',
      ext: 'rs',
      input: lines("fn f<'a>(s: &'a str) -> &'static str {", "if s == \"{\" { '{' } else { '\\u{7d}' };", 'match c {', "'}' => 1,", '_ => 2,', '}', '}'),
      output: lines("fn f<'a>(s: &'a str) -> &'static str {", "  if s == \"{\" { '{' } else { '\\u{7d}' };", '  match c {', "    '}' => 1,", '    _ => 2,', '  }', '}'),
    },
    {
      name: 'copies the lines of a template literal and a block comment as they are',
      ext: 'ts',
      input: lines('function g() {', 'const q = `', '   keep {', '', '', '     this`;', '/*', '  *  (', ' */', 'f();', '}'),
      output: lines('function g() {', '  const q = `', '   keep {', '', '', '     this`;', '  /*', '  *  (', ' */', '  f();', '}'),
    },
    {
      name: 'copies the lines of a multi-line Rust string as they are',
      ext: 'rs',
      input: lines('fn f() {', 'let q = "SELECT a', '      FROM {t}', '', '', '";', 'g(q);', '}'),
      output: lines('fn f() {', '  let q = "SELECT a', '      FROM {t}', '', '', '";', '  g(q);', '}'),
    },
    {
      name: 'copies a line continued by a backslash inside a string',
      ext: 'js',
      input: lines('if (x) {', "s = 'a \\", "   (b';", '}'),
      output: lines('if (x) {', "  s = 'a \\", "   (b';", '}'),
    },
    {
      name: 'collapses blank-line runs in code',
      ext: 'c',
      input: lines('int a;', '', '', '  ', 'int b;', '', ''),
      output: lines('int a;', '', 'int b;'),
    },
    {
      name: 'does not take a count++ ending for an unfinished line',
      ext: 'go',
      input: lines('for _, x := range xs {', 'if x > 0 {', 'n++', '}', '}'),
      output: lines('for _, x := range xs {', '\tif x > 0 {', '\t\tn++', '\t}', '}'),
      options: { indentWidth: 4, useSpaces: false },
    },
    {
      name: 'reads triple quotes in JavaScript as ordinary strings',
      ext: 'js',
      input: lines('if (x) {', "s = '\"\"\"' + \"'''\";", '}'),
      output: lines('if (x) {', "  s = '\"\"\"' + \"'''\";", '}'),
    },
    {
      name: 'reads "\'" as a string opener in Dart',
      ext: 'dart',
      input: lines('void main() {', "print('a{');", '}'),
      output: lines('void main() {', "    print('a{');", '}'),
      options: { indentWidth: 4, useSpaces: true },
    },
  ])('$name', ({ ext, input, output, options }) => {
    expect(formatText(input, ext, options)).toEqual({ text: output, changed: true, note: 'Formatted' });
  });

  it.each([
    { name: 'a Rust raw string', ext: 'rs', input: lines('fn f() {', 'let s = r#"{"#;', '}') },
    { name: 'a C++ raw string', ext: 'cpp', input: lines('auto s = R"x(', '{', ')x";') },
    { name: 'a bracket in a regular expression', ext: 'js', input: lines('const re = /\\[/;', 'if (x) {', 'y();', '}') },
    { name: 'a multi-line Kotlin string', ext: 'kt', input: lines('val s = """', '    {', '""".trimIndent()') },
    { name: 'a closing bracket too many', ext: 'ts', input: lines('}', 'f();') },
    { name: 'an unclosed block comment', ext: 'c', input: lines('/* open', 'int x;') },
  ])('falls back to tidy for $name', ({ ext, input }) => {
    const result = formatText('\t' + input + '\n\n', ext);
    expect(result.note).toBe(BRACES_REFUSED);
    expect(result.text).toBe('  ' + input);
  });
});

describe('formatText, tag languages', () => {
  it('re-indents around a script whose lines stay exactly as they were', () => {
    const input = lines('<html>', '<body>', '<div class="a">', '<br>', '<img src="x"/>', '<p>text</p>', '</div>', '<script>', 'if (a < b) {', '      go();', '}', '</script>', '</body>', '</html>');
    const output = lines('<html>', '  <body>', '    <div class="a">', '      <br>', '      <img src="x"/>', '      <p>text</p>', '    </div>', '    <script>', 'if (a < b) {', '      go();', '}', '    </script>', '  </body>', '</html>');
    expect(formatText(input, 'html')).toEqual({ text: output, changed: true, note: 'Formatted markup' });
  });

  it('keeps a pre element’s lines, blank ones and its closing line included', () => {
    const input = lines('<!DOCTYPE html>', '<div><pre>', '  a', '', '', '  </pre>', '</div>');
    expect(formatText(input, 'html').text).toBe(lines('<!DOCTYPE html>', '<div><pre>', '  a', '', '', '  </pre>', '</div>'));
  });

  it('keeps a multi-line CDATA section', () => {
    const input = lines('<a>', '<![CDATA[', '   <b>', ']]>', '</a>');
    expect(formatText(input, 'xml').text).toBe(lines('<a>', '  <![CDATA[', '   <b>', ']]>', '</a>'));
  });

  it.each([
    { name: 'a closing tag too many', input: lines('<a>', '</a>', '</b>') },
    { name: 'an unclosed element', input: lines('<a>', '<b>') },
    { name: 'an unclosed raw element', input: lines('<script>', 'x();') },
  ])('falls back to tidy for $name', ({ input }) => {
    expect(formatText(input, 'xml')).toEqual({ text: input, changed: false, note: MARKUP_REFUSED });
  });
});

describe('formatText, JSON', () => {
  it('writes members in order, one per line, with the options’ indent', () => {
    const input = '{"b": [1, {"2": true, "a": null}], "e": {}, "f": [], "b": "dup\\u0041\\/"}';
    const expected = ['{', '\t"b": [', '\t\t1,', '\t\t{', '\t\t\t"2": true,', '\t\t\t"a": null', '\t\t}', '\t],', '\t"e": {},', '\t"f": [],', '\t"b": "dupA/"', '}', ''].join('\n');
    expect(formatText(input, 'JSON', { indentWidth: 4, useSpaces: false })).toEqual({ text: expected, changed: true, note: 'Formatted JSON' });
  });

  it.each([
    ['1.50', '1.5'],
    ['1E2', '100'],
    ['-0.0e0', '-0.0e0'],
    ['12345678901234567890', '12345678901234567890'],
    ['1.000000000000000000001', '1.000000000000000000001'],
    ['1e400', '1e400'],
    ['0.1', '0.1'],
  ])('writes the number %s as %s', (input, output) => {
    expect(formatText(`[${input}]`, 'json').text).toBe(`[\n  ${output}\n]\n`);
  });

  it.each(['', '  \n', '{"a": 1,}', "{'a': 1}", '[1] [2]', '"tab\there"', '[01]', '['.repeat(200000)])(
    'tidies what does not parse: %j',
    (input) => {
      const result = formatText(input, 'json');
      expect(result.note).toBe('Tidied whitespace — the JSON did not parse, so it was left as-is');
      expect(result.text).toBe(input.trim() === '' ? '' : input + '\n');
    },
  );
});

describe('formatText, tidy', () => {
  it.each([
    { name: 'leading tabs to spaces, trailing white space and end blank lines gone', ext: 'py', input: '\tx = 1 \t\n\t\ty\n\n \n', output: '  x = 1\n    y\n' },
    { name: 'inner blank lines kept in YAML', ext: 'yaml', input: 'a: 1\n\n\n\nb: 2', output: 'a: 1\n\n\n\nb: 2\n' },
    { name: 'Markdown keeps a hard line break and tab-indented code', ext: 'md', input: 'line  \n\tcode\n\n\n', output: 'line  \n\tcode\n' },
    { name: 'TSV keeps an empty first field', ext: 'tsv', input: '\tb\tc \n', output: '\tb\tc \n' },
    { name: 'a Makefile keeps its recipe tabs', ext: '', input: 'all:\n\tcc -o x x.c\n', output: 'all:\n\tcc -o x x.c\n' },
    { name: 'an unknown extension gets tier 1', ext: 'weird', input: '\t{\n', output: '  {\n' },
    { name: 'only blank lines become empty', ext: 'txt', input: '\n  \n\t\n', output: '' },
  ])('$name', ({ ext, input, output }) => {
    expect(formatText(input, ext)).toEqual({ text: output, changed: output !== input, note: 'Tidied whitespace' });
  });

  it('leaves leading white space alone when indenting with tabs', () => {
    expect(formatText('\t  x\n', 'txt', { indentWidth: 4, useSpaces: false }).text).toBe('\t  x\n');
    expect(formatText('\tx\n', 'txt', { indentWidth: 4, useSpaces: true }).text).toBe('    x\n');
  });
});

describe('formatText, line endings', () => {
  it.each([
    { ext: 'c', input: 'int f() {\r\nreturn 0;  \r\n}\r\n\r\n', output: 'int f() {\r\n  return 0;\r\n}\r\n' },
    { ext: 'json', input: '{"a":1}\r\n', output: '{\r\n  "a": 1\r\n}\r\n' },
    { ext: 'txt', input: 'a\r\nb', output: 'a\r\nb\r\n' },
  ])('keeps a CRLF $ext file CRLF', ({ ext, input, output }) => {
    expect(formatText(input, ext).text).toBe(output);
  });

  it('reports an already formatted file as unchanged', () => {
    const text = 'int f() {\r\n  return 0;\r\n}\r\n';
    expect(formatText(text, 'c')).toEqual({ text, changed: false, note: 'Formatted' });
  });
});

// Inputs found by fuzzing: each must keep its meaning, never throw and format to a fixed point.
describe('formatText, adversarial inputs', () => {
  const nested = (depth: number) => Array.from({ length: depth }, () => 'f({').join('\n') + '\n' + '})\n'.repeat(depth);
  it.each([
    {
      name: 'lines inside a template literal nested in another one stay as they are',
      ext: 'ts',
      input: lines('function f(xs) {', 'return html`<ul>${xs.map((x) => `', '      <li>${x}</li>', '  `)}</ul>`;', '}'),
      output: lines('function f(xs) {', '  return html`<ul>${xs.map((x) => `', '      <li>${x}</li>', '  `)}</ul>`;', '}'),
      note: 'Formatted',
    },
    {
      name: 'an object inside a template expression',
      ext: 'js',
      input: lines('const s = `a ${f({', '    k: 1,', '})} b`;', 'if (x) {', 'y();', '}'),
      output: lines('const s = `a ${f({', '    k: 1,', '})} b`;', 'if (x) {', '  y();', '}'),
      note: 'Formatted',
    },
    { name: 'a stray carriage return before trailing spaces', ext: 'txt', input: 'a\r \nb\n', output: 'a\r\nb\r\n', note: 'Tidied whitespace' },
    {
      name: '3,000 nested JSON arrays',
      ext: 'json',
      input: '['.repeat(3000) + ']'.repeat(3000),
      output: '['.repeat(3000) + ']'.repeat(3000) + '\n',
      note: 'Tidied whitespace — the JSON did not parse, so it was left as-is',
    },
    { name: '17,000 nested brace lines', ext: 'ts', input: nested(17000), output: nested(17000), note: BRACES_REFUSED },
  ])('$name', ({ ext, input, output, note }) => {
    const once = formatText(input, ext);
    expect(once.text).toBe(output);
    expect(once.note).toBe(note);
    expect(formatText(once.text, ext).text).toBe(once.text);
  });

  it.each([
    ['txt', ' '.repeat(60_000) + 'a'],
    ['json', '[1' + '0'.repeat(60_000) + '1]'],
    ['html', '<a '.repeat(30_000)],
  ])('formats %s of a pathological line to a fixed point', (ext, input) => {
    const once = formatText(input, ext).text;
    expect(formatText(once, ext).text).toBe(once);
  });
});

describe('canFormat and formatLabel', () => {
  it.each([
    ['json', true, 'Format — reindent and normalize JSON'],
    ['TS', true, 'Format — reindent and tidy whitespace'],
    ['svg', true, 'Format — reindent tags and tidy whitespace'],
    ['vue', true, 'Format — tidy whitespace (indentation is left alone for this file type)'],
    ['', true, 'Format — tidy whitespace (indentation is left alone for this file type)'],
    ['png', false, 'Format — tidy whitespace (indentation is left alone for this file type)'],
  ])('%j: %s, %j', (ext, can, label) => {
    expect(canFormat(ext)).toBe(can);
    expect(formatLabel(ext)).toBe(label);
  });

  it('uses two spaces by default', () => {
    expect(DEFAULT_FORMAT).toEqual({ indentWidth: 2, useSpaces: true });
  });
});
