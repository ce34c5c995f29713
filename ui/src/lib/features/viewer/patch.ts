// Parsing of git's unified patches and building of partial patches for `git apply --recount`.

export type LineKind = 'ctx' | 'add' | 'del' | 'nonewline';

export interface DiffLine {
  kind: LineKind;
  text: string;
  oldNo: number | null;
  newNo: number | null;
  i: number;
}

export interface Hunk {
  header: string;
  section: string;
  oldStart: number;
  newStart: number;
  lines: DiffLine[];
  index: number;
  changes: number;
}

export interface ParsedFile {
  path: string;
  header: string[];
  hunks: Hunk[];
  binary: boolean;
}

// [\s\S] rather than ".": a section may hold a carriage return.
const HUNK_RANGES = /^@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@([\s\S]*)$/;

export function parsePatch(text: string): ParsedFile[] {
  if (text.trim() === '') return [];
  const files: ParsedFile[] = [];
  let file: ParsedFile | null = null;
  let hunk: Hunk | null = null;
  let oldNo = 0;
  let newNo = 0;
  // A combined diff (a merge, a conflict) has hunks with several old sides: no 2-way lines to pick.
  let inCombined = false;

  const closeHunk = () => {
    if (file && hunk) file.hunks.push(hunk);
    hunk = null;
  };
  const newFile = (path: string, header: string[]): ParsedFile => ({ path, header, hunks: [], binary: false });

  /** Adds a line of the hunk's body to it; false when the line is none. */
  const bodyLine = (h: Hunk, line: string): boolean => {
    const body = line.slice(1);
    const i = h.lines.length;
    switch (line[0]) {
      case '+':
        h.lines.push({ kind: 'add', text: body, oldNo: null, newNo: newNo++, i });
        h.changes++;
        return true;
      case '-':
        h.lines.push({ kind: 'del', text: body, oldNo: oldNo++, newNo: null, i });
        h.changes++;
        return true;
      case ' ':
        h.lines.push({ kind: 'ctx', text: body, oldNo: oldNo++, newNo: newNo++, i });
        return true;
      case '\\':
        h.lines.push({ kind: 'nonewline', text: body, oldNo: null, newNo: null, i });
        return true;
      default:
        return false;
    }
  };

  for (const line of text.split('\n')) {
    // Most lines are a hunk's body: no header test can match them, so they skip those tests.
    if (hunk && bodyLine(hunk, line)) continue;
    if (line.startsWith('diff --git ') || line.startsWith('diff --cc ') || line.startsWith('diff --combined ')) {
      closeHunk();
      if (file) files.push(file);
      inCombined = !line.startsWith('diff --git ');
      file = inCombined ? null : newFile(pathFromDiffLine(line), [line]);
      continue;
    }
    if (inCombined) continue;
    if (!file) {
      if (!line.startsWith('@@')) continue;
      file = newFile('', []);
    }
    if (line.startsWith('Binary files') || line.startsWith('GIT binary patch')) {
      file.binary = true;
      continue;
    }
    if (line.startsWith('@@')) {
      closeHunk();
      const m = HUNK_RANGES.exec(line);
      // Without ranges: the synthetic header of an untracked file, numbered from 1 on the new side.
      const [oldStart, newStart, section] = m ? [Number(m[1]), Number(m[2]), m[3]] : [0, 1, ''];
      oldNo = oldStart;
      newNo = newStart;
      hunk = { header: line, section, oldStart, newStart, lines: [], index: file.hunks.length, changes: 0 };
      continue;
    }
    if (!hunk) {
      file.header.push(line);
      // The "+++" line names the new path without the ambiguity of the "diff --git" line.
      const newPath = newSidePath(line);
      if (newPath !== null && file.hunks.length === 0) file.path = newPath;
      continue;
    }
    if (line !== '') closeHunk(); // '' is the piece after the final line feed
  }
  closeHunk();
  if (file) files.push(file);
  return files.filter((f) => f.hunks.length > 0 || f.binary);
}

/** The new-side path of a "diff --git a/X b/Y" line, its quoting undone; empty when it cannot be read. */
export function pathFromDiffLine(line: string): string {
  const start = 'diff --git ';
  if (!line.startsWith(start)) return '';
  const rest = line.slice(start.length);
  // git quotes each side on its own, and only a name holding '"', '\\', a control or (unless
  // core.quotepath is off) a non-ASCII character; a quoted side has no ambiguity.
  if (rest.startsWith('"')) {
    const old = readQuoted(rest);
    if (!old || rest[old.end] !== ' ') return '';
    return withoutPrefix(sidePath(rest.slice(old.end + 1)), 'b/');
  }
  const quotedNew = rest.indexOf(' "');
  if (quotedNew >= 0) return withoutPrefix(sidePath(rest.slice(quotedNew + 1)), 'b/');
  if (!rest.startsWith('a/')) return '';
  const names = rest.slice(2);
  // Unchanged name: "X b/X" splits unambiguously in the middle, even when X contains " b/".
  const half = (names.length - 3) / 2;
  if (Number.isInteger(half) && half > 0 && names.slice(half, half + 3) === ' b/' && names.slice(0, half) === names.slice(half + 3)) {
    return names.slice(0, half);
  }
  const split = names.lastIndexOf(' b/');
  return split > 0 ? names.slice(split + 3) : '';
}

function newSidePath(headerLine: string): string | null {
  if (!headerLine.startsWith('+++ ')) return null;
  // git appends a tab when the name contains a space; a name with a real tab is quoted.
  const path = withoutPrefix(sidePath(headerLine.slice('+++ '.length).replace(/\t$/, '')), 'b/');
  return path === '' ? null : path;
}

/** One side of a header, quoted or not; null when its quoting is broken or text follows it. */
function sidePath(side: string): string | null {
  if (!side.startsWith('"')) return side;
  const quoted = readQuoted(side);
  return quoted && quoted.end === side.length ? quoted.text : null;
}

function withoutPrefix(path: string | null, prefix: string): string {
  return path !== null && path.startsWith(prefix) ? path.slice(prefix.length) : '';
}

const C_ESCAPES: Record<string, number> = { a: 7, b: 8, t: 9, n: 10, v: 11, f: 12, r: 13, '"': 34, '\\': 92 };

/** The C-style quoted name that `s` starts with: its text and the index after the closing quote. */
function readQuoted(s: string): { text: string; end: number } | null {
  const bytes: number[] = [];
  const encoder = new TextEncoder();
  for (let k = 1; k < s.length; k++) {
    const c = s[k];
    if (c === '"') return { text: new TextDecoder().decode(new Uint8Array(bytes)), end: k + 1 };
    if (c !== '\\') {
      const code = s.codePointAt(k)!;
      if (code > 0xffff) k++;
      bytes.push(...encoder.encode(String.fromCodePoint(code)));
      continue;
    }
    const next = s[++k];
    if (next !== undefined && next in C_ESCAPES) bytes.push(C_ESCAPES[next]);
    else if (/^[0-3][0-7]{2}$/.test(s.slice(k, k + 3))) {
      bytes.push(parseInt(s.slice(k, k + 3), 8));
      k += 2;
    } else return null;
  }
  return null;
}

const C_ESCAPE_OF: Record<number, string> = { 7: 'a', 8: 'b', 9: 't', 10: 'n', 11: 'v', 12: 'f', 13: 'r', 34: '"', 92: '\\' };

/** A header name as git writes it: quoted when it holds '"', '\\' or a control character. */
export function quotePath(name: string): string {
  if (!/["\\\x00-\x1f\x7f]/.test(name)) return name;
  let out = '';
  for (const ch of name) {
    const code = ch.codePointAt(0)!;
    if (code in C_ESCAPE_OF) out += '\\' + C_ESCAPE_OF[code];
    else if (code < 0x20 || code === 0x7f) out += '\\' + code.toString(8).padStart(3, '0');
    else out += ch;
  }
  return `"${out}"`;
}

export function changedLineIndices(hunk: Hunk): number[] {
  return hunk.lines.filter((l) => l.kind === 'add' || l.kind === 'del').map((l) => l.i);
}

type Sign = ' ' | '-' | '+';

/** One line of the patch being built; `eol` false when it ends the file without a line feed. */
interface Op {
  sign: Sign;
  text: string;
  eol: boolean;
}

const NO_NEWLINE = ' No newline at end of file';

/**
 * A patch of the picked lines of one hunk, or null when nothing is picked.
 * Forward (`git apply --cached`): the old side is the target; unpicked "-" lines stay as context,
 * unpicked "+" lines are dropped. Reverse (`git apply --reverse`): the new side is the target;
 * unpicked "+" lines stay as context, unpicked "-" lines are dropped.
 */
export function buildPatch(
  file: ParsedFile,
  hunk: Hunk,
  selected?: ReadonlySet<number>,
  reverse = false,
): string | null {
  const taken = (l: DiffLine) => selected === undefined || selected.has(l.i);
  const changes = hunk.lines.filter((l) => l.kind === 'add' || l.kind === 'del');
  if (!changes.some(taken)) return null;

  const marker = hunk.lines.find((l) => l.kind === 'nonewline')?.text ?? NO_NEWLINE;
  const resultSign: Sign = reverse ? '-' : '+';
  const ops = terminateInnerLines(opsFor(hunk, taken, reverse), resultSign);

  const oldCount = ops.filter((o) => o.sign !== '+').length;
  const newCount = ops.filter((o) => o.sign !== '-').length;
  const body = ops.flatMap((o) => (o.eol ? [o.sign + o.text] : [o.sign + o.text, '\\' + marker]));
  return [
    ...fileHeader(file, hunk, reverse, (reverse ? oldCount : newCount) > 0),
    `@@ -${hunk.oldStart},${oldCount} +${hunk.newStart},${newCount} @@${hunk.section}`,
    ...body,
    '',
  ].join('\n');
}

/** The hunk's lines as patch lines, each carrying whether it ends with a line feed. */
function opsFor(hunk: Hunk, taken: (l: DiffLine) => boolean, reverse: boolean): Op[] {
  // The side git matches against the target keeps every line; unpicked lines of the other kind vanish.
  const keptAsContext: LineKind = reverse ? 'add' : 'del';
  const ops: Op[] = [];
  hunk.lines.forEach((line, n) => {
    if (line.kind === 'nonewline') return;
    const eol = hunk.lines[n + 1]?.kind !== 'nonewline';
    if (line.kind === 'ctx' || (line.kind === keptAsContext && !taken(line))) {
      ops.push({ sign: ' ', text: line.text, eol });
    } else if (taken(line)) {
      ops.push({ sign: line.kind === 'add' ? '+' : '-', text: line.text, eol });
    }
  });
  return ops;
}

/**
 * Only the last line of a side may lack its line feed. On the result side a line that lost its
 * neighbours can end up in the middle (an unpicked "two" without line feed followed by a picked
 * "+three"); it gets a line feed there, in the line ending of the line after it. A context line is
 * split so the target side still matches exactly.
 */
function terminateInnerLines(ops: Op[], resultSign: Sign): Op[] {
  const onResultSide = (o: Op) => o.sign === ' ' || o.sign === resultSign;
  const targetSign: Sign = resultSign === '+' ? '-' : '+';
  let last = -1;
  ops.forEach((o, n) => {
    if (onResultSide(o)) last = n;
  });
  return ops.flatMap((o, n) => {
    if (o.eol || !onResultSide(o) || n === last) return [o];
    const next = ops.slice(n + 1).find(onResultSide);
    const text = next?.text.endsWith('\r') && !o.text.endsWith('\r') ? o.text + '\r' : o.text;
    const terminated: Op = { sign: resultSign, text, eol: true };
    if (o.sign === resultSign) return [terminated];
    const untouched: Op = { sign: targetSign, text: o.text, eol: false };
    return resultSign === '+' ? [untouched, terminated] : [terminated, untouched];
  });
}

/**
 * The file's own header, or one built from its path for a bare patch. A partial patch of a file that
 * the direction would delete (a deletion staged, a new file unstaged) keeps lines on the result side,
 * so it must modify the file instead: git refuses a removal that leaves contents.
 */
function fileHeader(file: ParsedFile, hunk: Hunk, reverse: boolean, resultKeepsLines: boolean): string[] {
  const p = file.path;
  // Lines of a renamed file change under its new name; the rename itself stays as it is.
  if (file.header.some((h) => /^(rename|copy) from /.test(h))) return modifiedHeader(p);
  const header = file.header.length > 0 ? file.header : bareHeader(p, hunk);
  const removes = reverse
    ? header.some((h) => h.startsWith('new file mode ') || h === '--- /dev/null')
    : header.some((h) => h.startsWith('deleted file mode ') || h === '+++ /dev/null');
  if (!removes || !resultKeepsLines) return header;
  return header
    .filter((h) => !/^(new file mode|deleted file mode|index) /.test(h))
    .map((h) => (h === '--- /dev/null' ? `--- ${quotePath('a/' + p)}` : h === '+++ /dev/null' ? `+++ ${quotePath('b/' + p)}` : h));
}

function modifiedHeader(path: string): string[] {
  const [a, b] = [quotePath('a/' + path), quotePath('b/' + path)];
  return [`diff --git ${a} ${b}`, `--- ${a}`, `+++ ${b}`];
}

/** A bare hunk that starts at line 0 with nothing old is an untracked file: git needs a creation header. */
function bareHeader(path: string, hunk: Hunk): string[] {
  const creates = hunk.oldStart === 0 && hunk.lines.every((l) => l.kind === 'add' || l.kind === 'nonewline');
  if (!creates) return modifiedHeader(path);
  const b = quotePath('b/' + path);
  return [`diff --git ${quotePath('a/' + path)} ${b}`, 'new file mode 100644', '--- /dev/null', `+++ ${b}`];
}
