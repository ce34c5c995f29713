// Rules of the changes panel, the commit box, the operation banner and the switch-conflict dialog.
// Pure functions: the views and the actions call them.
import { opLabel } from '../../state/sync';
import type { FileEntry, OpState, Section, StatusResult } from '../../platform/types';

export interface GlyphInfo {
  glyph: string;
  tooltip: string;
  /** A CSS colour variable, or null for the ordinary text colour. */
  colour: string | null;
}

const GLYPHS: Record<string, GlyphInfo> = {
  M: { glyph: 'M', tooltip: 'modified', colour: '--amber' },
  A: { glyph: 'A', tooltip: 'added', colour: '--green' },
  D: { glyph: 'D', tooltip: 'deleted', colour: '--red' },
  R: { glyph: 'R', tooltip: 'renamed', colour: '--blue' },
  C: { glyph: 'C', tooltip: 'copied', colour: '--blue' },
  T: { glyph: 'T', tooltip: 'typechange', colour: '--blue' },
  U: { glyph: 'U', tooltip: 'conflict', colour: '--red' },
  '?': { glyph: '+', tooltip: 'untracked (new file)', colour: '--green' },
};

export function statusGlyph(status: string): GlyphInfo {
  return GLYPHS[status] ?? { glyph: status, tooltip: status, colour: null };
}

export interface TreeNode {
  name: string;
  path: string;
  folder: boolean;
  entry: FileEntry | null;
  children: TreeNode[];
  /** Files beneath a folder; 1 for a file. */
  count: number;
}

const collator = new Intl.Collator();

/** git lists an untracked nested repository as one entry: its folder, with a trailing "/". */
export const isFolderPath = (path: string) => path.endsWith('/');

/** A path's folder part (with its "/") and its last name, a nested repository's folder named without the "/". */
export function splitPath(path: string): { folder: string; name: string } {
  const bare = isFolderPath(path) ? path.slice(0, -1) : path;
  const cut = bare.lastIndexOf('/') + 1;
  return { folder: bare.slice(0, cut), name: bare.slice(cut) };
}

/** The folder tree of one group: folders first, names in collation order, single-folder chains merged. */
export function buildTree(entries: FileEntry[]): TreeNode[] {
  const root: TreeNode = { name: '', path: '', folder: true, entry: null, children: [], count: 0 };
  for (const entry of entries) {
    const { folder, name } = splitPath(entry.path);
    const parts = [...(folder === '' ? [] : folder.slice(0, -1).split('/')), name];
    let node = root;
    parts.forEach((name, i) => {
      const last = i === parts.length - 1;
      let child = node.children.find((c) => c.name === name && c.folder === !last);
      if (!child) {
        child = {
          name,
          path: parts.slice(0, i + 1).join('/'),
          folder: !last,
          entry: last ? entry : null,
          children: [],
          count: 0,
        };
        node.children.push(child);
      }
      node = child;
    });
  }
  for (const c of root.children) finish(c);
  sortChildren(root);
  return root.children;
}

function sortChildren(node: TreeNode): void {
  node.children.sort((a, b) => (a.folder === b.folder ? collator.compare(a.name, b.name) : a.folder ? -1 : 1));
}

/** Merges chains bottom-up, sorts and counts. */
function finish(node: TreeNode): void {
  if (!node.folder) {
    node.count = 1;
    return;
  }
  for (const c of node.children) finish(c);
  while (node.children.length === 1 && node.children[0].folder) {
    const only = node.children[0];
    node.name = `${node.name}/${only.name}`;
    node.path = only.path;
    node.children = only.children;
  }
  sortChildren(node);
  node.count = node.children.reduce((n, c) => n + c.count, 0);
}

/** The key of an expanded folder in `expandedDirs`. */
export const dirKey = (section: Section, path: string) => `${section}:${path}`;

export type ChangeRow =
  | { kind: 'group'; id: 'conflicts' | 'staged' | 'changes'; label: string; count: number }
  | { kind: 'empty'; text: string }
  | { kind: 'file'; entry: FileEntry; section: Section; depth: number; group: string }
  | { kind: 'folder'; node: TreeNode; section: Section; depth: number; open: boolean; group: string };

export interface Group {
  id: 'conflicts' | 'staged' | 'changes';
  label: string;
  /** Each entry with the section it belongs to. */
  items: { entry: FileEntry; section: Section }[];
  empty: string | null;
}

export function groupsOf(status: StatusResult): Group[] {
  const groups: Group[] = [];
  if (status.conflicts.length > 0) {
    groups.push({
      id: 'conflicts',
      label: 'Conflicts',
      items: status.conflicts.map((entry) => ({ entry, section: 'unstaged' })),
      empty: null,
    });
  }
  groups.push({
    id: 'staged',
    label: 'Staged',
    items: status.staged.map((entry) => ({ entry, section: 'staged' })),
    empty: 'Nothing staged',
  });
  groups.push({
    id: 'changes',
    label: 'Changes',
    items: [
      ...status.unstaged.map((entry) => ({ entry, section: 'unstaged' as Section })),
      ...status.untracked.map((entry) => ({ entry, section: 'untracked' as Section })),
    ],
    empty: 'No changes',
  });
  return groups;
}

/**
 * The rows of the whole panel, flattened so one virtual list can show them. In the tree layout a
 * folder's rows follow it only while its key is expanded.
 */
export function changeRows(status: StatusResult, layout: 'flat' | 'tree', expanded: ReadonlySet<string>): ChangeRow[] {
  const rows: ChangeRow[] = [];
  for (const g of groupsOf(status)) {
    rows.push({ kind: 'group', id: g.id, label: g.label, count: g.items.length });
    if (g.items.length === 0 && g.empty) rows.push({ kind: 'empty', text: g.empty });
    if (layout === 'flat') {
      for (const it of g.items) rows.push({ kind: 'file', entry: it.entry, section: it.section, depth: 0, group: g.id });
      continue;
    }
    const sectionOf = new Map(g.items.map((it) => [it.entry, it.section]));
    const groupSection: Section = g.id === 'staged' ? 'staged' : 'unstaged';
    const walk = (nodes: TreeNode[], depth: number) => {
      for (const node of nodes) {
        if (node.folder) {
          const open = expanded.has(dirKey(groupSection, node.path));
          rows.push({ kind: 'folder', node, section: groupSection, depth, open, group: g.id });
          if (open) walk(node.children, depth + 1);
        } else if (node.entry) {
          rows.push({ kind: 'file', entry: node.entry, section: sectionOf.get(node.entry)!, depth, group: g.id });
        }
      }
    };
    walk(buildTree(g.items.map((it) => it.entry)), 0);
  }
  return rows;
}

/** Entries of a group that lie beneath a folder, as the folder's stage or unstage button acts on them. */
export function entriesBeneath(items: { entry: FileEntry }[], folder: string): string[] {
  const prefix = `${folder}/`;
  return items.filter((it) => it.entry.path.startsWith(prefix)).map((it) => it.entry.path);
}

// ---- Commit box ----

export function commitMessage(summary: string, description: string): string {
  const s = summary.trim();
  const d = description.trim();
  return d ? `${s}\n\n${d}` : s;
}

/** The message of an amend: empty keeps the existing one, and a description alone is not used. */
export function amendMessage(summary: string, description: string): string {
  return summary.trim() ? commitMessage(summary, description) : '';
}

export type Level = 'ok' | 'warn' | 'over';

export function summaryLevel(summary: string): Level {
  const n = [...summary].length;
  return n > 72 ? 'over' : n > 50 ? 'warn' : 'ok';
}

export function descriptionTooWide(description: string): boolean {
  return description.split('\n').some((l) => [...l].length > 72);
}

export function stagedHint(n: number): string {
  return n === 0 ? 'Nothing staged' : `${n} ${n === 1 ? 'file' : 'files'} staged`;
}

/**
 * Whether amending rewrites a commit others may have: on its upstream, or published without one
 * (HEAD then is not among the commits the history views mark as unpushed). A repository with no
 * remote branch at all has published nothing.
 */
export function headLooksPublished(
  headIsPushed: boolean,
  head: string | null,
  unpushed: readonly string[],
  hasRemoteBranches: boolean,
): boolean {
  if (headIsPushed) return true;
  if (!head || !hasRemoteBranches) return false;
  return !unpushed.some((h) => h === head || head.startsWith(h) || h.startsWith(head));
}

// ---- Operation banner ----

export function bannerTitle(op: OpState): string {
  const label = opLabel(op.kind);
  const cap = label.charAt(0).toUpperCase() + label.slice(1);
  if (op.kind === 'rebase' && op.step !== null && op.total !== null) {
    const onto = op.branch ? ` of ${op.branch}` : '';
    return `${cap}${onto} in progress — commit ${op.step} of ${op.total}`;
  }
  return `${cap} in progress`;
}

export function bannerDetail(op: OpState, conflicted: number): string {
  const label = opLabel(op.kind);
  if (conflicted === 0) return `Conflicts are resolved. Continue to finish the ${label}.`;
  const files = conflicted === 1 ? 'file' : 'files';
  const them = conflicted === 1 ? 'it' : 'them';
  return `${conflicted} ${files} still conflicted. Resolve ${them} and stage the result, then continue.`;
}

// ---- Blocked switch ----

const BLOCKED = /overwritten by checkout|commit your changes or stash/i;

/** The files a blocked switch names (its indented lines), or null when the failure is another one. */
export function blockedSwitchFiles(message: string): string[] | null {
  if (!BLOCKED.test(message)) return null;
  return message
    .split('\n')
    .filter((l) => /^\s+\S/.test(l))
    .map((l) => l.trim());
}

/** git names untracked files that a switch would overwrite in a message of its own. */
export function blockedByUntracked(message: string): boolean {
  return /untracked working tree files would be (overwritten|removed)/i.test(message);
}

export function plural(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}
