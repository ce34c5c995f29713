// The explorer's tree over the whole worktree. A repository can list 100,000 paths, so the tree is
// built once per listing into flat arrays in display order (pre-order, folders first, names in the
// locale's order ignoring case), with no object per path; every filter keystroke, folder toggle or
// ignored-files switch only recomputes which rows show, in a few passes over typed arrays.
import type { TreeFile } from '../../platform/types';

export interface ExplorerNode {
  name: string;
  /** Repo-relative path; "" for the root. */
  path: string;
  /** Nesting level: 0 for the entries at the repository root. */
  depth: number;
  folder: boolean;
  /** A folder listed as one entry whose contents git never read: wholly ignored, or a nested repository. */
  whole: boolean;
  /** A whole folder excluded by the ignore rules. */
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

/** Filter answers kept for going back a character. */
const KEPT_ANSWERS = 24;

const FOLDER = 1;
const WHOLE_DIR = 2;
const PENDING = 4;

interface Folder {
  name: string;
  path: string;
  /** Listing position of the entry that lists this folder as wholly ignored, or -1. */
  listed: number;
  pending: boolean;
  dirs: Folder[];
  /** Listing positions of the files directly inside. */
  files: number[];
}

const collator = new Intl.Collator(undefined, { sensitivity: 'accent' });

/** Git never lists such paths; they would make empty or nameless rows. */
const unusable = (p: string) => p === '' || p[0] === '/' || p.endsWith('/') || p.includes('//');
const parentPath = (p: string) => p.slice(0, Math.max(0, p.lastIndexOf('/')));

function folderAt(folders: Map<string, Folder>, path: string): Folder {
  let f = folders.get(path);
  if (!f) {
    f = { name: path.slice(path.lastIndexOf('/') + 1), path, listed: -1, pending: false, dirs: [], files: [] };
    folderAt(folders, parentPath(path)).dirs.push(f);
    folders.set(path, f);
  }
  return f;
}

const subtreeSize = (f: Folder): number => f.dirs.reduce((n, d) => n + subtreeSize(d), 1 + f.files.length);

export class ExplorerIndex {
  /** Nodes in display order; node 0 is the root, which is never shown. */
  readonly size: number;
  readonly names: string[];
  readonly paths: string[];
  /** Per node: the listing's entry of a file or of a wholly ignored folder. */
  entries: (TreeFile | null)[];
  private readonly depths: Int32Array;
  private readonly flags: Uint8Array;
  private readonly parents: Int32Array;
  /** Per node: the index just past its subtree. */
  private readonly ends: Int32Array;
  /** Per node: the lower-cased path of a node a filter can keep (a file, a wholly ignored or a pending folder). */
  private readonly keys: (string | null)[];
  /** Per listing position: the node its entry went to, or -1. */
  private readonly placed: Int32Array;
  private source: readonly TreeFile[];
  private readonly pendingKey: string;
  private keepable: Int32Array | null = null;
  private lastQuery = '';
  private answers = new Map<string, Int32Array>();
  private laid = 0;
  /** Scratch space of `rows`, kept between keystrokes. */
  private scratch: { kept: Int32Array; rows: Int32Array } | null = null;

  /**
   * The index of a listing. A refresh lists the same paths again most of the time: then the previous
   * index is kept with the new entries (statuses) instead of being built again.
   */
  static of(tree: readonly TreeFile[], pendingDirs: readonly string[], previous: ExplorerIndex | null): ExplorerIndex {
    return previous?.sameShape(tree, pendingDirs) ? previous.withEntries(tree) : new ExplorerIndex(tree, pendingDirs);
  }

  constructor(tree: readonly TreeFile[], pendingDirs: readonly string[] = []) {
    const root: Folder = { name: '', path: '', listed: -1, pending: false, dirs: [], files: [] };
    const folders = new Map([['', root]]);
    const names: string[] = new Array(tree.length);
    // The listing comes sorted by path, so a run of files shares one folder lookup.
    let dir = '';
    let parent = root;
    for (let at = 0; at < tree.length; at++) {
      const p = tree[at].path;
      if (unusable(p)) continue;
      if (tree[at].is_dir) {
        const f = folderAt(folders, p);
        if (f.listed < 0) f.listed = at;
        continue;
      }
      const slash = p.lastIndexOf('/');
      const d = p.slice(0, Math.max(0, slash));
      if (d !== dir) [dir, parent] = [d, folderAt(folders, d)];
      names[at] = p.slice(slash + 1);
      parent.files.push(at);
    }
    for (const p of pendingDirs) if (!unusable(p)) folderAt(folders, p).pending = true;

    this.size = subtreeSize(root);
    this.names = new Array(this.size);
    this.paths = new Array(this.size);
    this.entries = new Array(this.size).fill(null);
    this.keys = new Array(this.size).fill(null);
    this.depths = new Int32Array(this.size);
    this.flags = new Uint8Array(this.size);
    this.parents = new Int32Array(this.size);
    this.ends = new Int32Array(this.size);
    this.placed = new Int32Array(tree.length).fill(-1);
    this.source = tree;
    this.pendingKey = pendingDirs.join('\0');
    this.lay(root, -1, -1, tree, names);
  }

  /** Appends a folder and its subtree in display order. */
  private lay(f: Folder, depth: number, parent: number, tree: readonly TreeFile[], names: string[]): void {
    // A folder listed whole that holds listed paths too is an ordinary folder.
    const whole = f.listed >= 0 && f.dirs.length === 0 && f.files.length === 0;
    const flags = FOLDER | (whole ? WHOLE_DIR : 0) | (f.pending ? PENDING : 0);
    const index = this.put(f.name, f.path, depth, parent, flags, whole ? f.listed : -1, tree);
    if (whole || f.pending) this.keys[index] = f.path.toLowerCase();
    f.dirs.sort((a, b) => collator.compare(a.name, b.name));
    for (const d of f.dirs) this.lay(d, depth + 1, index, tree, names);
    f.files.sort((a, b) => collator.compare(names[a], names[b]));
    for (const at of f.files) {
      const i = this.put(names[at], tree[at].path, depth + 1, index, 0, at, tree);
      this.ends[i] = i + 1;
      this.keys[i] = this.paths[i].toLowerCase();
    }
    this.ends[index] = this.laid;
  }

  private put(name: string, path: string, depth: number, parent: number, flags: number, at: number, tree: readonly TreeFile[]): number {
    const i = this.laid++;
    this.names[i] = name;
    this.paths[i] = path;
    this.depths[i] = depth;
    this.parents[i] = parent;
    this.flags[i] = flags;
    if (at >= 0) {
      this.entries[i] = tree[at];
      this.placed[at] = i;
    }
    return i;
  }

  /** The node at an index, made on demand: only the rows in view need one. */
  node(i: number): ExplorerNode {
    const f = this.flags[i];
    return {
      name: this.names[i],
      path: this.paths[i],
      depth: this.depths[i],
      folder: (f & FOLDER) !== 0,
      whole: (f & WHOLE_DIR) !== 0,
      ignoredDir: (f & WHOLE_DIR) !== 0 && this.entries[i]!.ignored,
      pending: (f & PENDING) !== 0,
    };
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
    next.scratch = null;
    next.answers = new Map(this.answers);
    next.entries = this.entries.slice();
    for (let at = 0; at < tree.length; at++) if (this.placed[at] >= 0) next.entries[this.placed[at]] = tree[at];
    return next;
  }

  /**
   * Indices of the keepable nodes whose path contains the query. Typing narrows the last answer
   * instead of scanning every path, and deleting a character finds the shorter query's answer kept.
   */
  private matches(query: string): Int32Array {
    const known = this.answers.get(query);
    if (known) return known;
    const narrower = this.lastQuery !== '' && query.includes(this.lastQuery) ? this.answers.get(this.lastQuery) : undefined;
    const from = narrower ?? this.unfiltered();
    const out = new Int32Array(from.length);
    let n = 0;
    for (const i of from) if (this.keys[i]!.includes(query)) out[n++] = i;
    if (this.answers.size >= KEPT_ANSWERS) this.answers.delete(this.answers.keys().next().value!);
    this.answers.set(query, out.subarray(0, n));
    this.lastQuery = query;
    return out.subarray(0, n);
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
    this.scratch ??= { kept: new Int32Array(this.size), rows: new Int32Array(this.size) };
    const { kept, rows } = this.scratch;
    kept.fill(0);
    const files = new Int32Array(this.size);
    for (const i of candidates) {
      if (!opts.showIgnored && this.entries[i]?.ignored) continue;
      kept[i] = 1;
      if ((this.flags[i] & FOLDER) === 0) files[i] = 1;
    }
    // Children come after their parent, so one backward pass adds every subtree up.
    for (let i = this.size - 1; i > 0; i--) {
      kept[this.parents[i]] += kept[i];
      files[this.parents[i]] += files[i];
    }
    const allOpen = query !== '';
    let n = 0;
    for (let i = 1; i < this.size; ) {
      if (kept[i] === 0) {
        i = this.ends[i];
        continue;
      }
      rows[n++] = i;
      const f = this.flags[i];
      const open = (f & FOLDER) === 0 || ((f & WHOLE_DIR) === 0 && (allOpen || opts.openDirs.has(this.paths[i])));
      i = open ? i + 1 : this.ends[i];
    }
    return { rows: rows.slice(0, n), files, allOpen };
  }
}
