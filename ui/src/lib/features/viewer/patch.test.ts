import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { buildPatch, changedLineIndices, parsePatch, pathFromDiffLine, type Hunk, type ParsedFile } from './patch';

const lines = (...l: string[]) => l.join('\n') + '\n';

const TWO_FILES = lines(
  'diff --git a/src/a.ts b/src/a.ts',
  'index 1111111..2222222 100644',
  '--- a/src/a.ts',
  '+++ b/src/a.ts',
  '@@ -1,3 +1,3 @@ export function f() {',
  ' one',
  '-two',
  '+TWO',
  ' three',
  '@@ -10 +10,2 @@',
  ' ten',
  '+eleven',
  'diff --git a/b.txt b/b.txt',
  'index 3333333..4444444 100644',
  '--- a/b.txt',
  '+++ b/b.txt',
  '@@ -5 +5 @@',
  '-x',
  '\\ No newline at end of file',
  '+y',
  '\\ No newline at end of file',
);

describe('parsePatch', () => {
  it.each(['', '  \n\t\n'])('gives nothing for blank text %j', (text) => {
    expect(parsePatch(text)).toEqual([]);
  });

  it('reads several files with their headers, hunks, numbers and sections', () => {
    const [a, b] = parsePatch(TWO_FILES);
    expect(a.path).toBe('src/a.ts');
    expect(a.header).toEqual(['diff --git a/src/a.ts b/src/a.ts', 'index 1111111..2222222 100644', '--- a/src/a.ts', '+++ b/src/a.ts']);
    expect(a.hunks.map((h) => [h.index, h.oldStart, h.newStart, h.section, h.changes])).toEqual([
      [0, 1, 1, ' export function f() {', 2],
      [1, 10, 10, '', 1],
    ]);
    expect(a.hunks[0].header).toBe('@@ -1,3 +1,3 @@ export function f() {');
    expect(a.hunks[0].lines).toEqual([
      { kind: 'ctx', text: 'one', oldNo: 1, newNo: 1, i: 0 },
      { kind: 'del', text: 'two', oldNo: 2, newNo: null, i: 1 },
      { kind: 'add', text: 'TWO', oldNo: null, newNo: 2, i: 2 },
      { kind: 'ctx', text: 'three', oldNo: 3, newNo: 3, i: 3 },
    ]);
    expect(b.path).toBe('b.txt');
    expect(b.hunks[0]).toMatchObject({ index: 0, oldStart: 5, newStart: 5, changes: 2 });
    expect(b.hunks[0].lines.map((l) => [l.kind, l.oldNo, l.newNo, l.i])).toEqual([
      ['del', 5, null, 0],
      ['nonewline', null, null, 1],
      ['add', null, 5, 2],
      ['nonewline', null, null, 3],
    ]);
    expect(b.hunks[0].lines[1].text).toBe(' No newline at end of file');
  });

  it('keeps binary files and drops mode-only changes', () => {
    const files = parsePatch(
      lines(
        'diff --git a/run.sh b/run.sh',
        'old mode 100644',
        'new mode 100755',
        'diff --git a/logo.png b/logo.png',
        'index 5555555..6666666 100644',
        'Binary files a/logo.png and b/logo.png differ',
        'diff --git a/empty b/empty',
        'new file mode 100644',
        'index 0000000..e69de29',
      ),
    );
    expect(files).toEqual([
      { path: 'logo.png', header: ['diff --git a/logo.png b/logo.png', 'index 5555555..6666666 100644'], hunks: [], binary: true },
    ]);
  });

  it('reads the bare patch of an untracked file, numbered from 1', () => {
    const [file] = parsePatch(lines('@@ untracked (new file) @@', '+a', '+b', '+c'));
    expect(file).toMatchObject({ path: '', header: [], binary: false });
    expect(file.hunks[0]).toMatchObject({ oldStart: 0, newStart: 1, section: '', changes: 3 });
    expect(file.hunks[0].lines.map((l) => l.newNo)).toEqual([1, 2, 3]);
  });

  it('keeps carriage returns and sections that hold one', () => {
    const [file] = parsePatch('diff --git a/w b/w\n@@ -1 +1 @@ f()\r\n-a\r\n+b\r\n');
    expect(file.hunks[0]).toMatchObject({ oldStart: 1, section: ' f()\r' });
    expect(file.hunks[0].lines.map((l) => l.text)).toEqual(['a\r', 'b\r']);
  });

  it('ends a hunk at a line that is no hunk line and reads on to the next hunk', () => {
    const [file] = parsePatch(lines('diff --git a/f b/f', '@@ -1 +1 @@', '-a', '+b', '~junk', ' stray', '+++ b/other', '@@ -9 +9 @@', '-c'));
    expect(file.header).toEqual(['diff --git a/f b/f', ' stray', '+++ b/other']);
    expect(file.path).toBe('f');
    expect(file.hunks.map((h) => h.lines.length)).toEqual([2, 1]);
  });

  it('skips combined diffs, which have no two-sided lines to pick', () => {
    const files = parsePatch(
      lines('diff --git a/a b/a', '@@ -1 +1 @@', '-x', '+y', 'diff --cc c', 'index 1,2..3', '--- a/c', '+++ b/c', '@@@ -1,1 -1,1 +1,2 @@@', '++z', '  w'),
    );
    expect(files.map((f) => [f.path, f.header, f.hunks.length])).toEqual([['a', ['diff --git a/a b/a'], 1]]);
    expect(parsePatch(lines('diff --cc c', '@@@ -1,1 -1,1 +1,2 @@@', '++z'))).toEqual([]);
  });

  it.each([
    { name: 'a path holding " b/"', head: ['diff --git a/x b/y b/x b/y'], path: 'x b/y' },
    { name: 'a renamed path holding " b/"', head: ['diff --git a/old b/new b/z', '--- a/old', '+++ b/new b/z'], path: 'new b/z' },
    { name: 'a path with a space (git adds a tab)', head: ['diff --git a/my file b/my file', '--- a/my file\t', '+++ b/my file\t'], path: 'my file' },
    { name: 'a deleted file', head: ['diff --git a/gone b/gone', '--- a/gone', '+++ /dev/null'], path: 'gone' },
  ])('takes the path of $name', ({ head, path }) => {
    expect(parsePatch(lines(...head, '@@ -1 +1 @@', '-a', '+b'))[0].path).toBe(path);
  });
});

describe('pathFromDiffLine', () => {
  it.each([
    ['diff --git a/src/x.ts b/src/x.ts', 'src/x.ts'],
    ['diff --git a/a b/c b/a b/c', 'a b/c'],
    ['diff --git a/old.txt b/new.txt', 'new.txt'],
    ['diff --git "a/t\\303\\251" "b/t\\303\\251"', 't\u00e9'],
    ['diff --git "a/say \\"hi\\"" "b/say \\"hi\\""', 'say "hi"'],
    ['diff --git a/plain "b/tab\\there"', 'tab\there'],
    ['diff --git "a/back\\\\slash" b/renamed', 'renamed'],
    ['diff --git "a/broken\\q" "b/broken\\q"', ''],
    ['diff --git "a/unclosed', ''],
    ['diff --cc conflicted', ''],
  ])('%s → %j', (line, path) => {
    expect(pathFromDiffLine(line)).toBe(path);
  });
});

describe('changedLineIndices', () => {
  it('lists the positions of added and removed lines', () => {
    expect(changedLineIndices(parsePatch(TWO_FILES)[0].hunks[0])).toEqual([1, 2]);
    expect(changedLineIndices(parsePatch(TWO_FILES)[1].hunks[0])).toEqual([0, 2]);
  });
});

// A hunk replacing two lines by two others, between two context lines.
const REPLACE = parsePatch(
  lines('diff --git a/f b/f', '--- a/f', '+++ b/f', '@@ -1,4 +1,4 @@ fn main', ' a', '-b', '-c', '+B', '+C', ' d'),
)[0];
const HEAD = ['diff --git a/f b/f', '--- a/f', '+++ b/f'];

describe('buildPatch', () => {
  const hunk = REPLACE.hunks[0];
  it.each([
    { name: 'whole hunk keeps git’s counts', pick: undefined, reverse: false, body: ['@@ -1,4 +1,4 @@ fn main', ' a', '-b', '-c', '+B', '+C', ' d'] },
    { name: 'one "+": the other is dropped, "-" lines turn to context', pick: [3], reverse: false, body: ['@@ -1,4 +1,5 @@ fn main', ' a', ' b', ' c', '+B', ' d'] },
    { name: 'one "-": the other "-" is context, "+" lines dropped', pick: [1], reverse: false, body: ['@@ -1,4 +1,3 @@ fn main', ' a', '-b', ' c', ' d'] },
    { name: 'reverse, one "+": other "+" is context, "-" lines dropped', pick: [4], reverse: true, body: ['@@ -1,3 +1,4 @@ fn main', ' a', ' B', '+C', ' d'] },
    { name: 'reverse, one "-": "+" lines are context', pick: [2], reverse: true, body: ['@@ -1,5 +1,4 @@ fn main', ' a', '-c', ' B', ' C', ' d'] },
  ])('$name', ({ pick, reverse, body }) => {
    expect(buildPatch(REPLACE, hunk, pick && new Set(pick), reverse)).toBe(lines(...HEAD, ...body));
  });

  it.each([[[]], [[0, 5]]])('gives null when %j picks no change, in both directions', (pick) => {
    expect(buildPatch(REPLACE, hunk, new Set(pick))).toBeNull();
    expect(buildPatch(REPLACE, hunk, new Set(pick), true)).toBeNull();
  });

  it('gives a bare patch a header built from its path', () => {
    const bare = (text: string): [ParsedFile, Hunk] => {
      const file = { ...parsePatch(text)[0], path: 'new.txt' };
      return [file, file.hunks[0]];
    };
    expect(buildPatch(...bare(lines('@@ untracked (new file) @@', '+x', '+y')), new Set([1]))).toBe(
      lines('diff --git a/new.txt b/new.txt', 'new file mode 100644', '--- /dev/null', '+++ b/new.txt', '@@ -0,0 +1,1 @@', '+y'),
    );
    expect(buildPatch(...bare(lines('@@ -3 +3 @@ sec', '-x', '+y')))).toBe(
      lines('diff --git a/new.txt b/new.txt', '--- a/new.txt', '+++ b/new.txt', '@@ -3,1 +3,1 @@ sec', '-x', '+y'),
    );
  });

  it('splits a context line that would lose its line feed in the middle of the result', () => {
    const [file] = parsePatch(lines('diff --git a/f b/f', '@@ -1,2 +1,3 @@', ' one', '-two', '\\ No newline at end of file', '+two', '+three'));
    expect(buildPatch(file, file.hunks[0], new Set([4]))).toBe(
      lines('diff --git a/f b/f', '@@ -1,2 +1,3 @@', ' one', '-two', '\\ No newline at end of file', '+two', '+three'),
    );
  });
});

// ---- Proof against real git: the built patches must apply and change exactly the picked lines.

// The user's own git configuration (prefixes, signing, line-ending conversion) stays out of the proof.
const GIT_ENV = { ...process.env, GIT_CONFIG_GLOBAL: '/dev/null', GIT_CONFIG_NOSYSTEM: '1' };

function git(cwd: string, ...args: string[]): string {
  return execFileSync('git', args, { cwd, env: GIT_ENV, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

const repos: string[] = [];
afterEach(() => {
  for (const dir of repos.splice(0)) rmSync(dir, { recursive: true, force: true });
});

/** A repository holding `f` as committed (`head`), staged (`index`) and in the worktree (`work`); null = absent. */
function repoWith(head: string | null, index: string | null, work: string | null, name = 'f'): string {
  const dir = mkdtempSync(join(tmpdir(), 'vm-patch-'));
  repos.push(dir);
  git(dir, 'init', '-q');
  git(dir, 'config', 'user.name', 'Test');
  git(dir, 'config', 'user.email', 'test@example.com');
  const file = join(dir, name);
  if (head !== null) {
    writeFileSync(file, head);
    git(dir, 'add', '--', name);
    git(dir, 'commit', '-q', '-m', 'base');
  }
  if (index !== null) {
    writeFileSync(file, index);
    git(dir, 'add', '--', name);
  } else if (head !== null) {
    git(dir, 'rm', '-q', '--cached', '--', name);
  }
  if (work === null) unlinkSync(file);
  else writeFileSync(file, work);
  return dir;
}

type Action = 'stage' | 'unstage' | 'discard';
const APPLY_FLAGS: Record<Action, string[]> = { stage: ['--cached'], unstage: ['--cached', '--reverse'], discard: ['--reverse'] };

/** Picks lines by their marker and text ("+three", "-two") in the file's only hunk, applies, returns index and worktree. */
function pickAndApply(dir: string, action: Action, patchText: string, picks?: string[], name = 'f') {
  const [file] = parsePatch(patchText);
  expect(file.path).toBe(name);
  expect(file.hunks).toHaveLength(1);
  const hunk = file.hunks[0];
  const selected = picks && new Set(picks.map((p) => hunk.lines.find((l) => (l.kind === 'add' ? '+' : '-') + l.text === p && l.kind !== 'ctx')!.i));
  const patch = buildPatch(file, hunk, selected, action !== 'stage');
  expect(patch).not.toBeNull();
  const patchFile = join(dir, '.git', 'partial.patch');
  writeFileSync(patchFile, patch!);
  git(dir, 'apply', '--recount', ...APPLY_FLAGS[action], '--', patchFile);
  const work = join(dir, name);
  return { index: git(dir, 'show', ':./' + name), work: existsSync(work) ? readFileSync(work, 'utf8') : null };
}

const diffOf = (dir: string, action: Action, name = 'f') =>
  git(dir, 'diff', '--no-color', ...(action === 'unstage' ? ['--cached'] : []), '--', name);

const OLD = '1\n2\nold1\nold2\nold3\n6\n7\n';
const NEW = '1\n2\nnew1\nnew2\n6\n7\n';

interface Case {
  name: string;
  head: string | null;
  index: string | null;
  work: string | null;
  action: Action;
  picks?: string[];
  expectIndex: string;
  expectWork?: string;
}

const cases: Case[] = [
  // A hunk replacing three lines by two.
  { name: 'stage one "+"', head: OLD, index: OLD, work: NEW, action: 'stage', picks: ['+new2'], expectIndex: '1\n2\nold1\nold2\nold3\nnew2\n6\n7\n' },
  { name: 'stage one "-"', head: OLD, index: OLD, work: NEW, action: 'stage', picks: ['-old2'], expectIndex: '1\n2\nold1\nold3\n6\n7\n' },
  { name: 'stage the whole hunk', head: OLD, index: OLD, work: NEW, action: 'stage', expectIndex: NEW },
  { name: 'unstage one "+"', head: OLD, index: NEW, work: NEW, action: 'unstage', picks: ['+new1'], expectIndex: '1\n2\nnew2\n6\n7\n' },
  { name: 'unstage one "-"', head: OLD, index: NEW, work: NEW, action: 'unstage', picks: ['-old3'], expectIndex: '1\n2\nold3\nnew1\nnew2\n6\n7\n' },
  { name: 'discard one "+"', head: OLD, index: OLD, work: NEW, action: 'discard', picks: ['+new1'], expectIndex: OLD, expectWork: '1\n2\nnew2\n6\n7\n' },
  { name: 'discard one "-"', head: OLD, index: OLD, work: NEW, action: 'discard', picks: ['-old1'], expectIndex: OLD, expectWork: '1\n2\nold1\nnew1\nnew2\n6\n7\n' },
  // The "\ No newline at end of file" marker.
  { name: 'stage a line added after a last line without line feed', head: 'one\ntwo', index: 'one\ntwo', work: 'one\ntwo\nthree\n', action: 'stage', picks: ['+three'], expectIndex: 'one\ntwo\nthree\n' },
  { name: 'stage the removal of a last line without line feed', head: 'one\ntwo', index: 'one\ntwo', work: 'one\ntwo\nthree\n', action: 'stage', picks: ['-two'], expectIndex: 'one\n' },
  { name: 'stage a line before a dropped last line without line feed', head: 'a\n', index: 'a\n', work: 'a\nb\nc', action: 'stage', picks: ['+b'], expectIndex: 'a\nb\n' },
  { name: 'stage an added last line without line feed', head: 'a\n', index: 'a\n', work: 'a\nb\nc', action: 'stage', picks: ['+c'], expectIndex: 'a\nc' },
  { name: 'unstage a line added after a last line without line feed', head: 'one\ntwo', index: 'one\ntwo\nthree\n', work: 'one\ntwo\nthree\n', action: 'unstage', picks: ['+three'], expectIndex: 'one\ntwo\n' },
  { name: 'unstage the removal of a last line without line feed', head: 'one\ntwo', index: 'one\ntwo\nthree\n', work: 'one\ntwo\nthree\n', action: 'unstage', picks: ['-two'], expectIndex: 'one\ntwo\ntwo\nthree\n' },
  { name: 'discard an added last line without line feed', head: 'a\n', index: 'a\n', work: 'a\nb\nc', action: 'discard', picks: ['+c'], expectIndex: 'a\n', expectWork: 'a\nb\n' },
  { name: 'discard a line before an added last line without line feed', head: 'a\n', index: 'a\n', work: 'a\nb\nc', action: 'discard', picks: ['+b'], expectIndex: 'a\n', expectWork: 'a\nc' },
  // CRLF lines keep their endings, also where a line feed must be supplied.
  { name: 'stage one CRLF line', head: 'a\r\nb\r\nc\r\n', index: 'a\r\nb\r\nc\r\n', work: 'a\r\nB\r\nc\r\nd\r\n', action: 'stage', picks: ['+B\r'], expectIndex: 'a\r\nb\r\nB\r\nc\r\n' },
  { name: 'stage a CRLF line after a last line without line feed', head: 'x\r\ny', index: 'x\r\ny', work: 'x\r\ny\r\nz\r\n', action: 'stage', picks: ['+z\r'], expectIndex: 'x\r\ny\r\nz\r\n' },
  { name: 'discard one CRLF line', head: 'a\r\nb\r\n', index: 'a\r\nb\r\n', work: 'a\r\nB\r\nC\r\n', action: 'discard', picks: ['+C\r'], expectIndex: 'a\r\nb\r\n', expectWork: 'a\r\nB\r\n' },
  // New and deleted files: a partial patch must modify, not remove.
  { name: 'unstage one line of a newly added file', head: null, index: 'a\nb\nc\n', work: 'a\nb\nc\n', action: 'unstage', picks: ['+b'], expectIndex: 'a\nc\n' },
  { name: 'stage one line of a deletion', head: 'a\nb\nc\n', index: 'a\nb\nc\n', work: null, action: 'stage', picks: ['-b'], expectIndex: 'a\nc\n' },
];

describe('buildPatch applied by git', () => {
  it.each(cases)('$name', ({ head, index, work, action, picks, expectIndex, expectWork }) => {
    const dir = repoWith(head, index, work);
    const result = pickAndApply(dir, action, diffOf(dir, action), picks);
    expect(result.index).toBe(expectIndex);
    expect(result.work).toBe(expectWork ?? work);
  });

  it.each([
    { picks: undefined, expectIndex: 'a\nb\nc\n' },
    { picks: ['+b'], expectIndex: 'b\n' },
  ])('stages the bare patch of an untracked file, picking $picks', ({ picks, expectIndex }) => {
    const dir = repoWith('base\n', 'base\n', 'base\n');
    writeFileSync(join(dir, 'f2'), 'a\nb\nc\n');
    const [file] = parsePatch(lines('@@ untracked (new file) @@', '+a', '+b', '+c'));
    file.path = 'f2';
    const selected = picks && new Set([1]);
    writeFileSync(join(dir, '.git', 'p'), buildPatch(file, file.hunks[0], selected)!);
    git(dir, 'apply', '--recount', '--cached', '--', join(dir, '.git', 'p'));
    expect(git(dir, 'show', ':f2')).toBe(expectIndex);
  });

  it('applies a hunk whose header counts are off', () => {
    const dir = repoWith(OLD, OLD, NEW);
    const patch = diffOf(dir, 'stage').replace(/^@@ -\d+,\d+ \+\d+,\d+ @@/m, '@@ -1,99 +1,1 @@');
    expect(pickAndApply(dir, 'stage', patch, ['+new1', '-old1']).index).toBe('1\n2\nold2\nold3\nnew1\n6\n7\n');
  });

  it('reproduces git’s own hunk header for a whole hunk', () => {
    const dir = repoWith(OLD, OLD, NEW);
    const patch = diffOf(dir, 'stage');
    const [file] = parsePatch(patch);
    expect(buildPatch(file, file.hunks[0])).toBe(patch);
  });
});

const QUOTED_NAMES = ['t\u00e9.txt', 'tab\there', 'say "hi"', 'back\\slash'];

describe('partial patches of names git quotes', () => {
  it.each(QUOTED_NAMES)('%j: one line of the added file unstaged', (name) => {
    const dir = repoWith(null, 'a\nb\nc\n', 'a\nb\nc\n', name);
    expect(pickAndApply(dir, 'unstage', diffOf(dir, 'unstage', name), ['+b'], name).index).toBe('a\nc\n');
  });

  it.each(QUOTED_NAMES)('%j: one line of the deletion staged', (name) => {
    const dir = repoWith('a\nb\nc\n', 'a\nb\nc\n', null, name);
    expect(pickAndApply(dir, 'stage', diffOf(dir, 'stage', name), ['-b'], name).index).toBe('a\nc\n');
  });

  it.each(QUOTED_NAMES)('%j: one line of the untracked file staged', (name) => {
    const dir = repoWith(null, null, 'x\ny\n', name);
    const bare = { ...parsePatch(lines('@@ untracked (new file) @@', '+x', '+y'))[0], path: name };
    writeFileSync(join(dir, '.git', 'p'), buildPatch(bare, bare.hunks[0], new Set([1]))!);
    git(dir, 'apply', '--recount', '--cached', '--', join(dir, '.git', 'p'));
    expect(git(dir, 'show', ':./' + name)).toBe('y\n');
  });
});

describe('partial patches of a staged rename', () => {
  // Enough unchanged lines for git to see a rename.
  const same = lines(...'abcdefghijkl');
  it.each([
    { picks: ['+new1'], expectIndex: same + '1\n2\nnew2\n6\n7\n' },
    { picks: undefined, expectIndex: same + OLD },
  ])('unstages $picks under the new name and keeps the rename', ({ picks, expectIndex }) => {
    const dir = repoWith(same + OLD, same + OLD, same + OLD, 'old');
    git(dir, 'mv', 'old', 'f');
    writeFileSync(join(dir, 'f'), same + NEW);
    git(dir, 'add', 'f');
    const patch = git(dir, 'diff', '--no-color', '--cached', '-M', '--', 'f', 'old');
    expect(patch).toContain('rename from old');
    expect(pickAndApply(dir, 'unstage', patch, picks).index).toBe(expectIndex);
    expect(git(dir, 'diff', '--cached', '--name-status', '-M', '--', 'f', 'old')).toMatch(/^R\d*\told\tf\n$/);
  });
});
