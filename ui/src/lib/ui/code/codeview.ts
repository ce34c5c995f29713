// The three code surfaces: the read-only unified patch view, the side-by-side view and the editor.
// Each mounts into a host element and gives `destroy`; the editor gives more.
import { closeBrackets, closeBracketsKeymap, completionKeymap, autocompletion } from '@codemirror/autocomplete';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { bracketMatching, foldGutter, foldKeymap, indentOnInput, indentUnit, syntaxHighlighting } from '@codemirror/language';
import { MergeView } from '@codemirror/merge';
import { gotoLine as gotoLineDialog, highlightSelectionMatches, search, searchKeymap } from '@codemirror/search';
import { EditorSelection, EditorState, StateEffect, StateField, type Extension, type Range, type Text } from '@codemirror/state';
import {
  Decoration,
  drawSelection,
  EditorView,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
  rectangularSelection,
  crosshairCursor,
  ViewPlugin,
  type DecorationSet,
} from '@codemirror/view';
import { highlightFor, languageFor, paletteFor } from './codelang';
import { editorKeyFor } from './editorkeys';
import { pairChangedLines, wordChanges, type Span } from './intraline';

const tint = (v: string, pct: number) => `color-mix(in srgb, var(${v}) ${pct}%, transparent)`;

/** The look shared by all three surfaces. */
function sharedLook(dark: boolean, fontPx = 12.5): Extension {
  return EditorView.theme(
    {
      '&': { height: '100%', color: 'var(--fg)', backgroundColor: 'transparent', fontSize: `${fontPx}px` },
      '.cm-scroller': { fontFamily: 'var(--mono)', lineHeight: '1.5' },
      // Opaque: the gutter stays put while the code scrolls sideways beneath it.
      '.cm-gutters': { backgroundColor: 'var(--bg)', color: 'var(--fg-faint)', border: 'none' },
      '.cm-line.vm-add': { backgroundColor: 'rgba(63, 185, 80, 0.16)' },
      '.cm-line.vm-del': { backgroundColor: 'rgba(248, 81, 73, 0.16)' },
      '.cm-line.vm-hunk': { color: 'var(--accent)', backgroundColor: 'rgba(88, 166, 255, 0.08)' },
      '.cm-line.vm-meta': { color: 'var(--fg-faint)' },
      '.vm-word-add': { backgroundColor: 'rgba(63, 185, 80, 0.38)', borderRadius: '2px' },
      '.vm-word-del': { backgroundColor: 'rgba(248, 81, 73, 0.38)', borderRadius: '2px' },
      // No installed font has U+299A, the fold marker's default.
      '.cm-collapsedLines:before': { content: '"\\2195"' },
      '.cm-collapsedLines:after': { content: '"\\2195"' },
      '.cm-collapsedLines': { color: 'var(--fg-muted)', background: 'var(--bg-elev)' },
      '&.cm-merge-a .cm-changedLine': { backgroundColor: 'rgba(248, 81, 73, 0.16)' },
      '&.cm-merge-b .cm-changedLine': { backgroundColor: 'rgba(63, 185, 80, 0.16)' },
    },
    { dark },
  );
}

/** The editor's chrome on top of the shared look. */
const editorChrome = EditorView.theme({
  '&.cm-focused': { outline: 'none' },
  '.cm-cursor, .cm-dropCursor': { borderLeft: '2px solid var(--accent)' },
  '.cm-activeLine': { backgroundColor: tint('--fg', 5) },
  '.cm-activeLineGutter': { backgroundColor: tint('--fg', 5), color: 'var(--fg)' },
  '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground': {
    backgroundColor: tint('--accent', 28),
  },
  '.cm-selectionMatch': { backgroundColor: tint('--accent-2', 22) },
  '&.cm-focused .cm-matchingBracket': { backgroundColor: tint('--accent', 24) },
  '&.cm-focused .cm-nonmatchingBracket': { backgroundColor: tint('--red', 24) },
  '.cm-panels': { backgroundColor: 'var(--bg-elev)', color: 'var(--fg)' },
  '.cm-panels-top': { borderBottom: '1px solid var(--border)' },
  '.cm-panel.cm-search, .cm-panel.cm-gotoLine': { fontSize: '12px', padding: '6px 28px 6px 10px' },
  '.cm-panel label': { fontSize: '12px', color: 'var(--fg-muted)', display: 'inline-flex', alignItems: 'center', gap: '4px', margin: '2px 6px' },
  '.cm-panel input[type=checkbox]': { accentColor: 'var(--accent)', margin: '0' },
  '.cm-textfield': {
    backgroundColor: 'var(--bg)',
    border: '1px solid var(--border-2)',
    borderRadius: '6px',
    padding: '3px 7px',
    margin: '2px 3px',
    color: 'var(--fg)',
    font: 'inherit',
  },
  '.cm-textfield:focus': { outline: 'none', borderColor: 'var(--accent)' },
  // The component's own buttons are grey gradients: drawn here as the window's buttons.
  '.cm-button, .cm-button:active': {
    backgroundImage: 'none',
    backgroundColor: 'var(--bg-elev-2)',
    border: '1px solid var(--border-2)',
    borderRadius: '6px',
    padding: '3px 10px',
    margin: '2px 3px',
    color: 'var(--fg)',
    font: 'inherit',
    textTransform: 'none',
    cursor: 'pointer',
  },
  '.cm-button:hover': { backgroundColor: 'var(--bg-hover)' },
  '.cm-button:focus-visible': { outline: '1px solid var(--accent)', outlineOffset: '1px' },
  '.cm-panel button[name=close]': { color: 'var(--fg-faint)', fontSize: '15px', top: '6px', right: '8px', cursor: 'pointer' },
  '.cm-searchMatch': { backgroundColor: tint('--accent-2', 30) },
  '.cm-searchMatch.cm-searchMatch-selected': { backgroundColor: tint('--accent', 45) },
  '.cm-tooltip': { backgroundColor: 'var(--bg-elev-2)', border: '1px solid var(--border-2)', borderRadius: '8px' },
  '.cm-tooltip-autocomplete ul li[aria-selected]': { backgroundColor: 'var(--accent)', color: 'var(--accent-fg)' },
});

function readOnly(themeId: string, dark: boolean): Extension[] {
  return [
    lineNumbers(),
    EditorState.readOnly.of(true),
    EditorView.editable.of(false),
    EditorView.lineWrapping,
    sharedLook(dark),
    syntaxHighlighting(highlightFor(paletteFor(themeId, dark))),
  ];
}

/** The decoration class of one patch line, by its beginning only. */
export function unifiedLineClass(line: string): string | null {
  if (line.startsWith('+++') || line.startsWith('---')) return 'vm-meta';
  if (line.startsWith('@@')) return 'vm-hunk';
  if (/^(diff |index |new file|deleted file)/.test(line)) return 'vm-meta';
  if (line.startsWith('+')) return 'vm-add';
  if (line.startsWith('-')) return 'vm-del';
  return null;
}

const wordAdd = Decoration.mark({ class: 'vm-word-add' });
const wordDel = Decoration.mark({ class: 'vm-word-del' });
const marksAt = (from: number, spans: Span[], mark: Decoration) => spans.map((s) => mark.range(from + s.from, from + s.to));

/** The patch's line colours, and the changed words of each removed line paired with its added line. */
function patchDecorations(view: EditorView): DecorationSet {
  const doc = view.state.doc;
  const ranges: Range<Decoration>[] = [];
  const kinds: string[] = [];
  for (let n = 1; n <= doc.lines; n++) {
    const l = doc.line(n);
    const cls = unifiedLineClass(l.text);
    if (cls) ranges.push(Decoration.line({ class: cls }).range(l.from));
    kinds.push(cls === 'vm-add' ? 'add' : cls === 'vm-del' ? 'del' : 'ctx');
  }
  for (const [d, a] of pairChangedLines(kinds)) {
    const [del, add] = [doc.line(d + 1), doc.line(a + 1)];
    // Offsets past the "-" and "+" markers.
    const w = wordChanges(del.text.slice(1), add.text.slice(1));
    if (w) ranges.push(...marksAt(del.from + 1, w.old, wordDel), ...marksAt(add.from + 1, w.new, wordAdd));
  }
  return Decoration.set(ranges, true);
}

// Computed once per text: the document is read-only, so only a new text recomputes.
const patchLines = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = patchDecorations(view);
    }
    update(u: { docChanged: boolean; view: EditorView }) {
      if (u.docChanged) this.decorations = patchDecorations(u.view);
    }
  },
  { decorations: (v) => v.decorations },
);

export interface Surface {
  destroy(): void;
}

/** Measures again whenever the host changes size (a pane hidden and shown): stale gutter widths overlap the code. */
function remeasureOnResize(host: HTMLElement, view: EditorView): () => void {
  const observer = new ResizeObserver(() => view.requestMeasure());
  observer.observe(host);
  return () => observer.disconnect();
}

export function mountUnified(host: HTMLElement, patch: string, themeId: string, dark: boolean): Surface {
  const view = new EditorView({ parent: host, state: EditorState.create({ doc: patch, extensions: [readOnly(themeId, dark), patchLines] }) });
  return { destroy: () => view.destroy() };
}

const setWordMarks = StateEffect.define<DecorationSet>();
const wordMarks = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update: (marks, tr) => tr.effects.find((e) => e.is(setWordMarks))?.value ?? marks.map(tr.changes),
  provide: (f) => EditorView.decorations.from(f),
});

/** The lines that start in [from, to) of a document. */
function linesIn(doc: Text, from: number, to: number) {
  const lines = [];
  for (let pos = from; pos < to && pos <= doc.length; ) {
    const line = doc.lineAt(pos);
    lines.push(line);
    pos = line.to + 1;
  }
  return lines;
}

/** Marks the changed words of each changed chunk's lines, paired first with first on both sides. */
function markChunkWords(view: MergeView): void {
  const [a, b] = [view.a.state.doc, view.b.state.doc];
  const marksA: Range<Decoration>[] = [];
  const marksB: Range<Decoration>[] = [];
  for (const chunk of view.chunks) {
    const oldLines = linesIn(a, chunk.fromA, chunk.toA);
    const newLines = linesIn(b, chunk.fromB, chunk.toB);
    const kinds = [...oldLines.map(() => 'del'), ...newLines.map(() => 'add')];
    for (const [d, n] of pairChangedLines(kinds)) {
      const [del, add] = [oldLines[d], newLines[n - oldLines.length]];
      const w = wordChanges(del.text, add.text);
      if (!w) continue;
      marksA.push(...marksAt(del.from, w.old, wordDel));
      marksB.push(...marksAt(add.from, w.new, wordAdd));
    }
  }
  view.a.dispatch({ effects: setWordMarks.of(Decoration.set(marksA, true)) });
  view.b.dispatch({ effects: setWordMarks.of(Decoration.set(marksB, true)) });
}

export function mountSplit(
  host: HTMLElement,
  oldText: string,
  newText: string,
  ext: string,
  themeId: string,
  dark: boolean,
): Surface {
  const lang = languageFor(ext);
  const side = [readOnly(themeId, dark), lang ?? [], wordMarks];
  const view = new MergeView({
    a: { doc: oldText, extensions: side },
    b: { doc: newText, extensions: side },
    parent: host,
    orientation: 'a-b',
    // Changed words are marked by pairs of lines: a rewritten line is not underlined as a whole.
    highlightChanges: false,
    gutter: true,
    collapseUnchanged: { margin: 3, minSize: 6 },
  });
  view.dom.style.height = '100%';
  markChunkWords(view);
  return { destroy: () => view.destroy() };
}

export interface EditorOptions {
  indentWidth: number;
  indentSpaces: boolean;
  wrap: boolean;
  fontSize: number;
}

export interface EditorHooks {
  onChange(text: string): void;
  onSave(): void;
  onFormat(): void;
  onCursor?(line: number, col: number, selected: number): void;
}

export interface EditorSurface extends Surface {
  getText(): string;
  setText(text: string): void;
  gotoLine(line: number): void;
  focus(): void;
}

export function mountEditor(
  host: HTMLElement,
  text: string,
  ext: string,
  themeId: string,
  dark: boolean,
  opts: EditorOptions,
  hooks: EditorHooks,
): EditorSurface {
  const unit = opts.indentSpaces ? ' '.repeat(opts.indentWidth) : '\t';
  const cursor = (state: EditorState) => {
    const sel = state.selection.main;
    const lineAt = state.doc.lineAt(sel.head);
    hooks.onCursor?.(lineAt.number, sel.head - lineAt.from + 1, Math.abs(sel.to - sel.from));
  };
  const view = new EditorView({
    parent: host,
    state: EditorState.create({
      doc: text,
      extensions: [
        lineNumbers(),
        highlightActiveLineGutter(),
        foldGutter(),
        history(),
        drawSelection(),
        EditorState.allowMultipleSelections.of(true),
        rectangularSelection(),
        crosshairCursor(),
        highlightActiveLine(),
        highlightSelectionMatches(),
        bracketMatching(),
        closeBrackets(),
        indentOnInput(),
        autocompletion({ activateOnTyping: false }),
        search({ top: true }),
        keymap.of([
          ...closeBracketsKeymap,
          ...defaultKeymap,
          ...searchKeymap,
          ...historyKeymap,
          ...foldKeymap,
          ...completionKeymap,
          indentWithTab,
        ]),
        indentUnit.of(unit),
        EditorState.tabSize.of(opts.indentWidth),
        opts.wrap ? EditorView.lineWrapping : [],
        sharedLook(dark, opts.fontSize),
        editorChrome,
        syntaxHighlighting(highlightFor(paletteFor(themeId, dark))),
        languageFor(ext) ?? [],
        EditorView.updateListener.of((u) => {
          if (u.docChanged) hooks.onChange(u.state.doc.toString());
          if (u.docChanged || u.selectionSet) cursor(u.state);
        }),
      ],
    }),
  });
  cursor(view.state);
  const stopObserving = remeasureOnResize(host, view);
  // Captured on the whole editor, find bar included, so these keys win over the component's keymap
  // in any order, and the window's shortcuts never see them.
  view.dom.addEventListener(
    'keydown',
    (e) => {
      const key = editorKeyFor(e);
      if (!key) return;
      e.preventDefault();
      e.stopPropagation();
      if (key === 'save') hooks.onSave();
      else if (key === 'format') hooks.onFormat();
      else gotoLineDialog(view);
    },
    true,
  );
  return {
    getText: () => view.state.doc.toString(),
    setText(next: string) {
      const head = view.state.selection.main.head;
      view.dispatch({
        changes: { from: 0, to: view.state.doc.length, insert: next },
        selection: EditorSelection.cursor(Math.min(head, next.length)),
      });
    },
    gotoLine(n: number) {
      const doc = view.state.doc;
      const line = doc.line(Math.min(Math.max(1, Math.floor(n) || 1), doc.lines));
      view.dispatch({ selection: EditorSelection.cursor(line.from), effects: EditorView.scrollIntoView(line.from, { y: 'center' }) });
      view.focus();
    },
    focus: () => view.focus(),
    destroy: () => (stopObserving(), view.destroy()),
  };
}
