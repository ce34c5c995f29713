// The explorer's tree over the whole worktree. A repository can list 100,000 paths, so the tree is
// built once per listing into arrays in display order (pre-order, folders first, names in the
// locale's order ignoring case), and every filter keystroke, folder toggle or ignored-files switch
// only recomputes which rows show: a few passes over typed arrays, no object created per path.
import type { TreeFile } from '../../platform/types';

export interface ExplorerNode {
  name: string;
  /** Repo-relative path; "" for the root. */
  path: string;
  /** Nesting level: 0 for the entries at the repository root. */
  depth: number;
  folder: boolean;
  /** A folder wholly excluded by the ignore rules, listed as one entry whose contents git never read. */
  ignoredDir: boolean;
  /** A folder made in the interface that may hold no file yet. */
  pending: boolean;
}

export interface ExplorerOptions {
  filter: string;
  showIgnored: boolean;
  openDirs: ReadonlySet<string>;
}

export interface ExplorerRows {
  /** Node indices of the visible rows, top to bottom. */
  rows: Int32Array;
  /** Per folder node: the files beneath it that the filter and the ignored-files switch keep. */
  files: Int32Array;
  /** A filter is active, so every folder shows open. */
  allOpen: boolean;
}

interface Folder {
  node: ExplorerNode;
  /** The listing's entry of a folder listed as wholly ignored, with its position in the listing. */
  listed: { entry: TreeFile; at: number } | null;
  dirs: Folder[];
  files: { node: ExplorerNode; entry: TreeFile; at: number }[];
}

const collator = new Intl.Collator(undefined, { sensitivity: 'accent' });
const byName = (a: { node: ExplorerNode }, b: { node: ExplorerNode }) => collator.compare(a.node.name, b.node.name);
const byFolderName = (a: Folder, b: Folder) => collator.compare(a.node.name, b.node.name);

/** Git never lists such paths; they would make empty or nameless rows. */
const unusable = (p: string) => p === '' || p[0] === '/' || p.endsWith('/') || p.includes('//');

function nodeOf(path: string, folder: boolean): ExplorerNode {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return { name, path, depth: 0, folder, ignoredDir: false, pending: false };
}

class Builder {
  readonly root: Folder = { node: nodeOf('', true), listed: null, dirs: [], files: [] };
  private readonly folders = new Map<string, Folder>([['', this.root]]);

  /** The folder at `path`, created with every missing folder on the way. */
  folder(path: string): Folder {
    let f = this.folders.get(path);
    if (!f) {
      const parent = this.folder(path.slice(0, Math.max(0, path.lastIndexOf('/'))));
      f = { node: nodeOf(path, true), listed: null, dirs: [], files: [] };
      parent.dirs.push(f);
      this.folders.set(path, f);
    }
    return f;
  }
}

export class ExplorerIndex {
  /** Every node in display order; index 0 is the root, which is never shown. */
  readonly nodes: ExplorerNode[] = [];
  /** Per node: the listing's entry of a file or of a wholly ignored folder. */
  entries: (TreeFile | null)[] = [];
  /** Per listing position: the node its entry went to, or -1 for an entry left out. */
  private readonly placed: Int32Array;
  private readonly pendingKey: string;
  private source: readonly TreeFile[];
  private readonly parents: Int32Array;
  private readonly ends: Int32Array;
  /** Lower-cased paths of the nodes a filter can keep: files, wholly ignored folders, pending folders. */
  private readonly keys: (string | null)[] = [];
  private keepable: Int32Array | null = null;
  private lastQuery = '';
  private lastMatches: Int32Array | null = null;

  /**
   * The index of a listing. A refresh lists the same paths again most of the time: then the previous
   * index is kept with the new entries (statuses), instead of being built again.
   */
  static of(tree: readonly TreeFile[], pendingDirs: readonly string[], previous: ExplorerIndex | null): ExplorerIndex {
    return previous?.sameShape(tree, pendingDirs) ? previous.withEntries(tree) : new ExplorerIndex(tree, pendingDirs);
  }

  constructor(tree: readonly TreeFile[], pendingDirs: readonly string[] = []) {
    const b = new Builder();
    this.placed = new Int32Array(tree.length).fill(-1);
    this.pendingKey = pendingDirs.join('\0');
    this.source = tree;
    // The listing comes sorted by path, so a run of files shares one folder lookup.
    let dir = '';
    let parent = b.root;
    for (let at = 0; at < tree.length; at++) {
      const entry = tree[at];
      const p = entry.path;
      if (unusable(p)) continue;
      if (entry.is_dir) {
        const f = b.folder(p);
        f.listed ??= { entry, at };
        continue;
      }
      const d = p.slice(0, Math.max(0, p.lastIndexOf('/')));
      if (d !== dir) [dir, parent] = [d, b.folder(d)];
      parent.files.push({ node: nodeOf(p, false), entry, at });
    }
    for (const p of pendingDirs) if (!unusable(p)) b.folder(p).node.pending = true;
    const size = this.count(b.root);
    this.parents = new Int32Array(size);
    this.ends = new Int32Array(size);
    this.lay(b.root, -1, -1);
  }

  private count(f: Folder): number {
    return f.dirs.reduce((n, d) => n + this.count(d), 1 + f.files.length);
  }

  /** Appends a folder and its subtree in display order. */
  private lay(f: Folder, depth: number, parent: number): void {
    // A folder listed as wholly ignored that holds listed paths too is an ordinary folder.
    const ignoredDir = f.listed !== null && f.dirs.length === 0 && f.files.length === 0;
    f.node.ignoredDir = ignoredDir;
    const index = this.place(f.node, depth, parent, ignoredDir ? f.listed : null);
    this.keys.push(ignoredDir || f.node.pending ? f.node.path.toLowerCase() : null);
    for (const d of f.dirs.sort(byFolderName)) this.lay(d, depth + 1, index);
    for (const file of f.files.sort(byName)) {
      const i = this.place(file.node, depth + 1, index, file);
      this.ends[i] = i + 1;
      this.keys.push(file.node.path.toLowerCase());
    }
    this.ends[index] = this.nodes.length;
  }

  private place(node: ExplorerNode, depth: number, parent: number, listed: { entry: TreeFile; at: number } | null): number {
    node.depth = depth;
    const index = this.nodes.length;
    this.parents[index] = parent;
    this.entries.push(listed?.entry ?? null);
    if (listed) this.placed[listed.at] = index;
    return this.nodes.push(node) - 1;
  }

  /** Whether a listing holds the same entries in the same places, statuses aside. */
  private sameShape(tree: readonly TreeFile[], pendingDirs: readonly string[]): boolean {
    if (tree.length !== this.source.length || pendingDirs.join('\0') !== this.pendingKey) return false;
    for (let at = 0; at < tree.length; at++) {
      const [a, b] = [this.source[at], tree[at]];
      if (a.path !== b.path || a.ignored !== b.ignored || a.is_dir !== b.is_dir) return false;
    }
    return true;
  }

  /** This index with the entries of an equally shaped listing; it shares everything else. */
  private withEntries(tree: readonly TreeFile[]): ExplorerIndex {
    const next: ExplorerIndex = Object.assign(Object.create(ExplorerIndex.prototype), this);
    next.source = tree;
    next.entries = this.entries.slice();
    for (let at = 0; at < tree.length; at++) if (this.placed[at] >= 0) next.entries[this.placed[at]] = tree[at];
    return next;
  }

  /** Indices of the keepable nodes whose path contains the query, narrowing the last answer when it can. */
  private matches(query: string): Int32Array {
    const from = this.lastMatches && query.includes(this.lastQuery) ? this.lastMatches : this.unfiltered();
    const out = new Int32Array(from.length);
    let n = 0;
    for (const i of from) if (this.keys[i]!.includes(query)) out[n++] = i;
    this.lastQuery = query;
    this.lastMatches = out.subarray(0, n);
    return this.lastMatches;
  }

  private unfiltered(): Int32Array {
    if (!this.keepable) {
      const all: number[] = [];
      this.keys.forEach((k, i) => k !== null && all.push(i));
      this.keepable = Int32Array.from(all);
    }
    return this.keepable;
  }

  /** The visible rows for the given filter, ignored-files switch and open folders. */
  rows(opts: ExplorerOptions): ExplorerRows {
    const query = opts.filter.trim().toLowerCase();
    const candidates = query ? this.matches(query) : this.unfiltered();
    const size = this.nodes.length;
    const kept = new Int32Array(size);
    const files = new Int32Array(size);
    for (const i of candidates) {
      if (!opts.showIgnored && this.entries[i]?.ignored) continue;
      kept[i] = 1;
      if (!this.nodes[i].folder) files[i] = 1;
    }
    // Children come after their parent, so one backward pass adds every subtree up.
    for (let i = size - 1; i > 0; i--) {
      kept[this.parents[i]] += kept[i];
      files[this.parents[i]] += files[i];
    }
    const allOpen = query !== '';
    const rows = new Int32Array(size);
    let n = 0;
    for (let i = 1; i < size; ) {
      if (kept[i] === 0) {
        i = this.ends[i];
        continue;
      }
      rows[n++] = i;
      const node = this.nodes[i];
      const open = !node.folder || (!node.ignoredDir && (allOpen || opts.openDirs.has(node.path)));
      i = open ? i + 1 : this.ends[i];
    }
    return { rows: rows.subarray(0, n), files, allOpen };
  }
}
