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
  /** The listing's entry of a file or of a wholly ignored folder. */
  entry: TreeFile | null;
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
  dirs: Folder[];
  files: ExplorerNode[];
}

const collator = new Intl.Collator(undefined, { sensitivity: 'accent' });
const byName = (a: { name: string }, b: { name: string }) => collator.compare(a.name, b.name);
const byFolderName = (a: Folder, b: Folder) => collator.compare(a.node.name, b.node.name);

/** Git never lists such paths; they would make empty or nameless rows. */
const unusable = (p: string) => p === '' || p[0] === '/' || p.endsWith('/') || p.includes('//');

function nodeOf(path: string, folder: boolean, entry: TreeFile | null): ExplorerNode {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return { name, path, depth: 0, folder, ignoredDir: false, entry, pending: false };
}

class Builder {
  readonly root: Folder = { node: nodeOf('', true, null), dirs: [], files: [] };
  private readonly folders = new Map<string, Folder>([['', this.root]]);

  /** The folder at `path`, created with every missing folder on the way. */
  folder(path: string): Folder {
    let f = this.folders.get(path);
    if (!f) {
      const parent = this.folder(path.slice(0, Math.max(0, path.lastIndexOf('/'))));
      f = { node: nodeOf(path, true, null), dirs: [], files: [] };
      parent.dirs.push(f);
      this.folders.set(path, f);
    }
    return f;
  }
}

export class ExplorerIndex {
  /** Every node in display order; index 0 is the root, which is never shown. */
  readonly nodes: ExplorerNode[] = [];
  private readonly parents: Int32Array;
  private readonly ends: Int32Array;
  /** Lower-cased paths of the nodes a filter can keep: files, wholly ignored folders, pending folders. */
  private readonly keys: (string | null)[] = [];
  private keepable: Int32Array | null = null;
  private lastQuery = '';
  private lastMatches: Int32Array | null = null;

  constructor(tree: readonly TreeFile[], pendingDirs: readonly string[] = []) {
    const b = new Builder();
    // The listing comes sorted by path, so a run of files shares one folder lookup.
    let dir = '';
    let parent = b.root;
    for (const entry of tree) {
      const p = entry.path;
      if (unusable(p)) continue;
      if (entry.is_dir) {
        b.folder(p).node.entry ??= entry;
        continue;
      }
      const d = p.slice(0, Math.max(0, p.lastIndexOf('/')));
      if (d !== dir) [dir, parent] = [d, b.folder(d)];
      parent.files.push(nodeOf(p, false, entry));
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
    const index = this.place(f.node, depth, parent);
    // A folder listed as wholly ignored that holds listed paths too is an ordinary folder.
    f.node.ignoredDir = f.node.entry !== null && f.dirs.length === 0 && f.files.length === 0;
    if (!f.node.ignoredDir) f.node.entry = null;
    this.keys.push(f.node.ignoredDir || f.node.pending ? f.node.path.toLowerCase() : null);
    for (const d of f.dirs.sort(byFolderName)) this.lay(d, depth + 1, index);
    for (const file of f.files.sort(byName)) {
      const i = this.place(file, depth + 1, index);
      this.ends[i] = i + 1;
      this.keys.push(file.path.toLowerCase());
    }
    this.ends[index] = this.nodes.length;
  }

  private place(node: ExplorerNode, depth: number, parent: number): number {
    node.depth = depth;
    this.parents[this.nodes.length] = parent;
    return this.nodes.push(node) - 1;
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
      const node = this.nodes[i];
      if (!opts.showIgnored && node.entry?.ignored) continue;
      kept[i] = 1;
      if (!node.folder) files[i] = 1;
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
