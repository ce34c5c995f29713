// The built-in formatter: pure text processing in three tiers, never an outside program.
//   1. tidy: leading tabs, trailing white space, blank lines at the end, the final line break;
//   2. re-indent by bracket or element depth, refused (→ tier 1) whenever the scan is not trustworthy;
//   3. JSON: parse and write back.

export interface FormatOptions {
  indentWidth: number;
  useSpaces: boolean;
}

export interface FormatResult {
  text: string;
  changed: boolean;
  note: string;
}

export const DEFAULT_FORMAT: FormatOptions = { indentWidth: 2, useSpaces: true };

const words = (list: string) => new Set(list.split(' '));

const JSON_EXTENSIONS = words('json');
const BRACE_EXTENSIONS = words(
  'js mjs cjs jsx ts mts cts tsx c h cpp cc cxx hpp hh m mm java cs kt kts scala swift go rs php dart groovy gradle proto json5 jsonc css scss less',
);
const TAG_EXTENSIONS = words('xml svg html htm xhtml plist');
const TIDY_EXTENSIONS = words(
  'vue py pyi yaml yml md markdown mdx txt rst toml ini cfg conf env sh bash zsh fish rb ex exs hs elm nim sql csv tsv diff patch gitignore dockerfile makefile lock log',
);
const KEEP_TRAILING_WHITESPACE = words('md markdown mdx diff patch csv tsv');
// Leading tabs are content here: a TSV row's empty first field, a Markdown code block, a Makefile recipe
// (a Makefile has no extension).
const KEEP_LEADING_TABS = new Set(['tsv', 'md', 'markdown', 'mdx', 'makefile', 'mk', '']);
const BACKTICK_STRINGS = words('js mjs cjs jsx ts mts cts tsx json5 jsonc groovy gradle go');
// Not dart: its "'" opens a string.
const CHARACTER_LITERALS = words('rs c h cpp cc cxx hpp hh m mm java cs kt kts scala swift go');

const NOTES = {
  json: 'Formatted JSON',
  jsonRefused: 'Tidied whitespace — the JSON did not parse, so it was left as-is',
  markup: 'Formatted markup',
  markupRefused: 'Tidied whitespace — markup nesting looked ambiguous',
  braces: 'Formatted',
  bracesRefused: 'Tidied whitespace — bracket nesting looked ambiguous',
  tidy: 'Tidied whitespace',
};

export function canFormat(extension: string): boolean {
  const ext = extension.toLowerCase();
  return (
    ext === '' || JSON_EXTENSIONS.has(ext) || BRACE_EXTENSIONS.has(ext) || TAG_EXTENSIONS.has(ext) || TIDY_EXTENSIONS.has(ext)
  );
}

export function formatLabel(extension: string): string {
  const ext = extension.toLowerCase();
  if (JSON_EXTENSIONS.has(ext)) return 'Format — reindent and normalize JSON';
  if (BRACE_EXTENSIONS.has(ext)) return 'Format — reindent and tidy whitespace';
  if (TAG_EXTENSIONS.has(ext)) return 'Format — reindent tags and tidy whitespace';
  return 'Format — tidy whitespace (indentation is left alone for this file type)';
}

export function formatText(text: string, extension: string, options: FormatOptions = DEFAULT_FORMAT): FormatResult {
  const ext = extension.toLowerCase();
  // Line endings are decided after trailing white space is gone: in "a\r \nb" the stray carriage
  // return only becomes a line ending then, and deciding before would make a second run differ.
  const trimmed = KEEP_TRAILING_WHITESPACE.has(ext) ? text : text.split('\n').map(trimEnd).join('\n');
  const firstBreak = trimmed.indexOf('\n');
  const crlf = firstBreak > 0 && trimmed[firstBreak - 1] === '\r';
  const { text: formatted, note } = formatLf(crlf ? trimmed.replace(/\r\n/g, '\n') : trimmed, ext, options);
  const result = crlf ? formatted.replace(/\n/g, '\r\n') : formatted;
  return { text: result, changed: result !== text, note };
}

function formatLf(text: string, ext: string, options: FormatOptions): { text: string; note: string } {
  // A tier that cannot finish within its output budget, or runs out of stack on deep nesting,
  // refuses like an ambiguous one: the file is tidied and the note says so.
  const budget = new OutputBudget(text.length);
  const tier = (format: () => string | null, done: string, refused: string) => {
    let formatted: string | null;
    try {
      formatted = format();
    } catch (e) {
      if (!(e instanceof RangeError)) throw e;
      formatted = null;
    }
    return formatted === null ? { text: tidy(text, ext, options), note: refused } : { text: formatted, note: done };
  };
  if (JSON_EXTENSIONS.has(ext)) return tier(() => formatJson(text, options, budget), NOTES.json, NOTES.jsonRefused);
  if (TAG_EXTENSIONS.has(ext)) return tier(() => reindentTags(text, options, budget), NOTES.markup, NOTES.markupRefused);
  if (BRACE_EXTENSIONS.has(ext)) {
    return tier(() => reindentBraces(text, ext, options, budget), NOTES.braces, NOTES.bracesRefused);
  }
  return { text: tidy(text, ext, options), note: NOTES.tidy };
}

/**
 * Deep nesting makes indentation grow with the square of the depth: 17,000 nested lines would need
 * gigabytes. Output beyond a generous multiple of the input is refused instead (a RangeError, as
 * when the stack runs out).
 */
class OutputBudget {
  private left: number;
  constructor(inputLength: number) {
    this.left = 16 * inputLength + (1 << 20);
  }
  spend(length: number): void {
    this.left -= length;
    if (this.left < 0) throw new RangeError('formatted text too large');
  }
}

// ---- Tier 1: tidy

function tidy(text: string, ext: string, options: FormatOptions): string {
  const expandTabs = options.useSpaces && !KEEP_LEADING_TABS.has(ext);
  const keepTrailing = KEEP_TRAILING_WHITESPACE.has(ext);
  const lines = text.split('\n').map((line) => {
    let l = expandTabs ? line.replace(/^\t+/, (tabs) => ' '.repeat(tabs.length * options.indentWidth)) : line;
    if (!keepTrailing) l = trimEnd(l);
    return l;
  });
  while (lines.length > 0 && lines[lines.length - 1].trim() === '') lines.pop();
  return joinLines(lines);
}

// Loops, not /[ \t]+$/: that pattern retries at every space of a long run that a letter ends, which
// takes seconds on a line of 60,000 spaces.
function trimEnd(line: string): string {
  let end = line.length;
  while (end > 0 && (line[end - 1] === ' ' || line[end - 1] === '\t')) end--;
  return end === line.length ? line : line.slice(0, end);
}

function trimStart(line: string): string {
  let start = 0;
  while (start < line.length && (line[start] === ' ' || line[start] === '\t')) start++;
  return start === 0 ? line : line.slice(start);
}

function joinLines(lines: string[]): string {
  return lines.length === 0 ? '' : lines.join('\n') + '\n';
}

function dropTrailingEmpty(lines: string[]): string[] {
  let end = lines.length;
  while (end > 0 && lines[end - 1] === '') end--;
  return lines.slice(0, end);
}

function indentOf(level: number, options: FormatOptions): string {
  if (level <= 0) return '';
  return options.useSpaces ? ' '.repeat(level * options.indentWidth) : '\t'.repeat(level);
}

/** Keeps at most one blank line in a row among the re-indented lines. */
class LineSink {
  readonly lines: string[] = [];
  private blank = false;
  constructor(private readonly budget: OutputBudget) {}

  /** A line of code or markup; blank runs collapse. */
  code(line: string): void {
    if (line === '' && this.blank) return;
    this.blank = line === '';
    this.push(line);
  }

  /** A line inside a string, comment or raw element: copied as it is, blank or not. */
  content(line: string): void {
    this.blank = false;
    this.push(line);
  }

  private push(line: string): void {
    this.budget.spend(line.length + 1);
    this.lines.push(line);
  }

  text(): string {
    return joinLines(dropTrailingEmpty(this.lines));
  }
}

// ---- Tier 2a: brace languages

// A raw string the scanner does not model: Rust r"…", r#"…"# (also b/c prefixed), C++ R"delim(…)".
const RAW_STRING = /(?:^|[\s([{=,;:])(?:[bc]?r#*"|(?:u8|[uUL])?R"\w*\()/m;

const TRIPLE_QUOTED_STRINGS = words('kt kts scala swift java dart groovy gradle cs');

/** Multi-line string forms whose lines are content, which the scanner cannot tell from code. */
function hasUnmodeledString(text: string, ext: string): boolean {
  if (TRIPLE_QUOTED_STRINGS.has(ext) && (text.includes('"""') || text.includes("'''"))) return true;
  if (ext === 'cs' && text.includes('@"')) return true; // verbatim strings span lines
  if (ext === 'php' && text.includes('<<<')) return true; // heredoc
  if (ext === 'swift' && text.includes('#"')) return true; // extended delimiters
  return false;
}

interface Language {
  backtick: boolean;
  charLiterals: boolean;
  /** Quotes other than the backtick whose strings may hold line breaks. */
  spanningQuotes: string;
}

// Rust and PHP strings may hold line breaks; re-indenting their lines would change the string.
const SPANNING_QUOTES: Record<string, string> = { rs: '"', php: '"\'' };

interface ScanState {
  inComment: boolean;
  quote: string | null;
  /** One entry per open "${" of a template literal: the braces opened inside its expression. */
  templates: number[];
}

/** Whether the scan stands inside a comment or a string, a template literal's expressions included. */
const insideLiteral = (state: ScanState) => state.inComment || state.quote !== null || state.templates.length > 0;

interface LineScan {
  movement: number;
  lowest: number;
  /** Where a trailing "//" comment starts, or the line's length. */
  codeEnd: number;
}

// A whole character literal after its opening "'".
const CHAR_LITERAL = /(?:\\u\{[0-9a-fA-F]{1,6}\}|\\x[0-9a-fA-F]{2}|\\[\s\S]|[^\\'])'/y;

function scanLine(line: string, state: ScanState, lang: Language): LineScan {
  let movement = 0;
  let lowest = 0;
  let codeEnd = line.length;
  let escapedBreak = false; // a backslash before the line break continues the string
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (state.inComment) {
      if (c === '*' && line[i + 1] === '/') {
        state.inComment = false;
        i++;
      }
    } else if (state.quote !== null) {
      if (c === '\\') {
        escapedBreak = i === line.length - 1;
        i++;
      } else if (c === state.quote) state.quote = null;
      else if (state.quote === '`' && c === '$' && line[i + 1] === '{') {
        // An expression inside the template: code again, where a backtick opens a nested template.
        state.templates.push(0);
        state.quote = null;
        i++;
      }
    } else if (c === '}' && state.templates.length > 0 && state.templates[state.templates.length - 1] === 0) {
      state.templates.pop(); // the expression ends; the template literal goes on
      state.quote = '`';
    } else if (c === '/' && line[i + 1] === '*') {
      state.inComment = true;
      i++;
    } else if ((c === '/' && line[i + 1] === '/') || (i === 0 && c === '#' && line[1] === '!')) {
      codeEnd = i;
      break;
    } else if (c === "'" && lang.charLiterals) {
      // A whole literal is skipped; a lone "'" is a lifetime or an apostrophe.
      CHAR_LITERAL.lastIndex = i + 1;
      if (CHAR_LITERAL.test(line)) i = CHAR_LITERAL.lastIndex - 1;
    } else if (c === '"' || c === "'" || (c === '`' && lang.backtick)) {
      state.quote = c;
    } else if (c === '{' || c === '(' || c === '[') {
      movement++;
      if (c === '{' && state.templates.length > 0) state.templates[state.templates.length - 1]++;
    } else if (c === '}' || c === ')' || c === ']') {
      movement--;
      if (c === '}' && state.templates.length > 0) state.templates[state.templates.length - 1]--;
      if (movement < lowest) lowest = movement;
    }
  }
  // Other strings end with the line: an open quote at the end is an apostrophe in prose.
  if (state.quote !== null && state.quote !== '`' && !escapedBreak && !lang.spanningQuotes.includes(state.quote)) {
    state.quote = null;
  }
  return { movement, lowest, codeEnd };
}

function startsContinuation(line: string, backtick: boolean): boolean {
  // Not "++": it starts a statement, like "-", "*", "/" and "&".
  return /^(\+(?!\+)|\|\||&&|\?|=>|\.[A-Za-z_$])/.test(line) || (backtick && line.startsWith('|'));
}

// "+" but not the "++" ending a statement such as count++ (Go has no semicolons to tell them apart).
const UNFINISHED = /((?<!\+)\+|&&|\|\||\?\?|=>|==|!=|<=|>=)$/;

const isCaseLabel = (code: string) => /^case\b.*:$/.test(code) || /^default\s*:$/.test(code);

interface Level {
  depth: number;
  kind: 'bracket' | 'case';
}

function reindentBraces(text: string, ext: string, options: FormatOptions, budget: OutputBudget): string | null {
  if (RAW_STRING.test(text) || hasUnmodeledString(text, ext)) return null;
  const lang: Language = {
    backtick: BACKTICK_STRINGS.has(ext),
    charLiterals: CHARACTER_LITERALS.has(ext),
    spanningQuotes: SPANNING_QUOTES[ext] ?? '',
  };
  const state: ScanState = { inComment: false, quote: null, templates: [] };
  const levels: Level[] = [];
  const out = new LineSink(budget);
  let depth = 0;
  let unfinished = false;

  for (const rawLine of text.split('\n')) {
    const line = trimEnd(rawLine);
    if (insideLiteral(state)) {
      const scan = scanLine(line, state, lang);
      if (depth + scan.lowest < 0) return null;
      depth += scan.movement;
      out.content(line);
      continue;
    }
    const trimmed = trimStart(line);
    if (trimmed === '') {
      out.code('');
      continue;
    }
    const scan = scanLine(trimmed, state, lang);
    const floor = depth + scan.lowest;
    if (floor < 0) return null;
    const code = trimEnd(trimmed.slice(0, scan.codeEnd));
    const label = isCaseLabel(code);
    while (levels.length > 0 && isDone(levels[levels.length - 1], floor, label)) levels.pop();
    const extra = startsContinuation(trimmed, lang.backtick) || unfinished ? 1 : 0;
    out.code(indentOf(levels.length + extra, options) + trimmed);
    unfinished = UNFINISHED.test(code);
    depth += scan.movement;
    if (depth < 0) return null;
    if (depth > floor) {
      levels.push({ depth: floor, kind: 'bracket' });
      if (extra) levels.push({ depth: floor, kind: 'bracket' });
    } else if (label) {
      levels.push({ depth: floor, kind: 'case' });
    }
  }
  if (depth !== 0 || insideLiteral(state)) return null;
  return out.text();
}

/** A case level lasts through its label's body, up to the next label or the switch's closing bracket. */
function isDone(level: Level, floor: number, caseLabel: boolean): boolean {
  if (level.kind === 'bracket') return level.depth >= floor;
  return level.depth > floor || (caseLabel && level.depth === floor);
}

// ---- Tier 2b: tag languages

const VOID_ELEMENTS = words('area base br col embed hr img input link meta param source track wbr');
const RAW_ELEMENTS = words('script style pre textarea');
// Leading white space inside these is content, even on the line of the closing tag.
const WHITESPACE_SIGNIFICANT = words('pre textarea');
const CDATA = '<![CDATA[';

/** A raw element being copied, or a CDATA section. */
type Raw = string;

interface TagScan {
  movement: number;
  raw: Raw | null;
}

const TAG = /<!\[CDATA\[|<(\/?)([A-Za-z][\w:.-]*)([^>]*)>/g;

function rawEnd(line: string, raw: Raw, from = 0): number {
  if (raw === CDATA) {
    const end = line.indexOf(']]>', from);
    return end < 0 ? -1 : end + 3;
  }
  const close = new RegExp(`</${raw}\\b`, 'i');
  const m = close.exec(line.slice(from));
  return m ? from + m.index : -1;
}

/** Net element depth of a line's complete tags; raw content on the line is skipped, not counted. */
function scanTags(line: string, from = 0): TagScan {
  let movement = 0;
  // Every tag ends at a ">": matching stops at the last one, or a line of "<a " without any would
  // rescan its rest from every "<". Only a CDATA section can open after it.
  const tagsEnd = line.lastIndexOf('>') + 1;
  const tags = line.slice(0, tagsEnd);
  TAG.lastIndex = from;
  for (let m = TAG.exec(tags); m !== null; m = TAG.exec(tags)) {
    if (m[0] === CDATA) {
      const end = rawEnd(line, CDATA, TAG.lastIndex);
      if (end < 0) return { movement, raw: CDATA };
      TAG.lastIndex = end;
      continue;
    }
    const [, closing, name, attributes] = m;
    const element = name.toLowerCase();
    if (closing) movement--;
    else if (attributes.endsWith('/') || VOID_ELEMENTS.has(element)) continue;
    else {
      movement++;
      if (RAW_ELEMENTS.has(element)) {
        const close = rawEnd(line, element, TAG.lastIndex);
        if (close < 0) return { movement, raw: element };
        TAG.lastIndex = close;
      }
    }
  }
  return { movement, raw: line.includes(CDATA, Math.max(from, tagsEnd)) ? CDATA : null };
}

function reindentTags(text: string, options: FormatOptions, budget: OutputBudget): string | null {
  const out = new LineSink(budget);
  let depth = 0;
  let raw: Raw | null = null;

  for (const rawLine of text.split('\n')) {
    const line = trimEnd(rawLine);
    const trimmed = trimStart(line);
    if (raw !== null) {
      const end = rawEnd(line, raw);
      if (end < 0) {
        out.content(line);
        continue;
      }
      const closesAtStart = raw !== CDATA && end === line.length - trimmed.length;
      if (!closesAtStart || WHITESPACE_SIGNIFICANT.has(raw)) {
        // The closing line stays as it was; its tags from the closing one on still count.
        out.content(line);
        const scan = scanTags(line, end);
        depth += scan.movement;
        if (depth < 0) return null;
        raw = scan.raw;
        continue;
      }
      raw = null; // a line starting with </script> or </style> is indented like any closing tag
    }
    if (trimmed === '') {
      out.code('');
      continue;
    }
    const closesFirst = trimmed.startsWith('</');
    if (closesFirst && depth === 0) return null;
    out.code(indentOf(closesFirst ? depth - 1 : depth, options) + trimmed);
    const scan = scanTags(trimmed);
    const declaration = trimmed.startsWith('<!') || trimmed.startsWith('<?');
    depth += declaration ? 0 : scan.movement;
    if (depth < 0) return null;
    raw = scan.raw;
  }
  if (depth !== 0 || raw !== null) return null;
  return out.text();
}

// ---- Tier 3: JSON

type JsonNode =
  | { kind: 'scalar'; text: string }
  | { kind: 'array'; items: JsonNode[] }
  | { kind: 'object'; members: [string, JsonNode][] };

function formatJson(text: string, options: FormatOptions, budget: OutputBudget): string | null {
  const bom = text.startsWith('\uFEFF') ? '\uFEFF' : '';
  // Nesting too deep for the stack ends in a RangeError, which refuses.
  const node = new JsonParser(text.slice(bom.length)).document();
  if (node === null) return null;
  const out: string[] = [bom];
  new JsonWriter(out, options.useSpaces ? ' '.repeat(options.indentWidth) : '\t', budget).write(node, '');
  out.push('\n');
  return out.join('');
}

/** Writes pieces into one list, so the text is joined once instead of copied at every level. */
class JsonWriter {
  constructor(
    private readonly out: string[],
    private readonly unit: string,
    private readonly budget: OutputBudget,
  ) {}

  write(node: JsonNode, outer: string): void {
    if (node.kind === 'scalar') return this.put(node.text);
    const [open, close, size] = node.kind === 'array' ? ['[', ']', node.items.length] : ['{', '}', node.members.length];
    if (size === 0) return this.put(open + close);
    const inner = outer + this.unit;
    this.put(open);
    for (let n = 0; n < size; n++) {
      this.put((n === 0 ? '\n' : ',\n') + inner);
      if (node.kind === 'array') this.write(node.items[n], inner);
      else {
        const [key, value] = node.members[n];
        this.put(JSON.stringify(key) + ': ');
        this.write(value, inner);
      }
    }
    this.put('\n' + outer + close);
  }

  private put(piece: string): void {
    this.budget.spend(piece.length);
    this.out.push(piece);
  }
}

/** A strict JSON parser that keeps member order, duplicate keys and the digits of every number. */
class JsonParser {
  private pos = 0;
  constructor(private readonly src: string) {}

  document(): JsonNode | null {
    const node = this.value();
    return node !== null && this.skipWhitespace() === this.src.length ? node : null;
  }

  private skipWhitespace(): number {
    while (' \t\n\r'.includes(this.src[this.pos] ?? 'x')) this.pos++;
    return this.pos;
  }

  private take(pattern: RegExp): string | null {
    pattern.lastIndex = this.pos;
    const m = pattern.exec(this.src);
    if (m === null) return null;
    this.pos = pattern.lastIndex;
    return m[0];
  }

  private value(): JsonNode | null {
    this.skipWhitespace();
    const c = this.src[this.pos];
    if (c === '{') return this.object();
    if (c === '[') return this.array();
    if (c === '"') {
      const s = this.string();
      return s === null ? null : { kind: 'scalar', text: JSON.stringify(s) };
    }
    const literal = this.take(/true|false|null/y);
    if (literal !== null) return { kind: 'scalar', text: literal };
    const number = this.take(/-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y);
    return number === null ? null : { kind: 'scalar', text: numberText(number) };
  }

  private string(): string | null {
    const literal = this.take(/"(?:[^"\\\u0000-\u001f]|\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4}))*"/y);
    return literal === null ? null : (JSON.parse(literal) as string);
  }

  private array(): JsonNode | null {
    this.pos++;
    const items: JsonNode[] = [];
    if (this.src[this.skipWhitespace()] === ']') {
      this.pos++;
      return { kind: 'array', items };
    }
    for (;;) {
      const item = this.value();
      if (item === null) return null;
      items.push(item);
      const next = this.src[this.skipWhitespace()];
      this.pos++;
      if (next === ']') return { kind: 'array', items };
      if (next !== ',') return null;
    }
  }

  private object(): JsonNode | null {
    this.pos++;
    const members: [string, JsonNode][] = [];
    if (this.src[this.skipWhitespace()] === '}') {
      this.pos++;
      return { kind: 'object', members };
    }
    for (;;) {
      this.skipWhitespace();
      const key = this.string();
      if (key === null || this.src[this.skipWhitespace()] !== ':') return null;
      this.pos++;
      const value = this.value();
      if (value === null) return null;
      members.push([key, value]);
      const next = this.src[this.skipWhitespace()];
      this.pos++;
      if (next === '}') return { kind: 'object', members };
      if (next !== ',') return null;
    }
  }
}

/** The shortest double form, unless that changes the value: then the number keeps its digits. */
function numberText(literal: string): string {
  const shortest = String(Number(literal));
  const a = decimalValue(literal);
  return a !== null && a === decimalValue(shortest) ? shortest : literal;
}

/** A canonical sign, digits and exponent of a decimal literal, so equal values compare equal. */
function decimalValue(literal: string): string | null {
  const m = /^(-?)(\d+)(?:\.(\d+))?(?:[eE]([+-]?\d+))?$/.exec(literal);
  if (m === null) return null;
  const [, sign, whole, fraction = '', exponent = '0'] = m;
  let digits = (whole + fraction).replace(/^0+/, '');
  if (digits === '') return `${sign}0`;
  // A loop, not /0+$/, which retries at every zero of "1000…0001" and takes seconds.
  let end = digits.length;
  while (digits[end - 1] === '0') end--;
  const exp = BigInt(exponent) - BigInt(fraction.length) + BigInt(digits.length - end);
  return `${sign}${digits.slice(0, end)}e${exp}`;
}
