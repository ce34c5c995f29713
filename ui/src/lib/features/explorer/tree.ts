// The explorer's tree over the whole worktree. A repository can list 100,000 paths, so the tree is
// built once per listing into flat arrays in display order (pre-order, folders first, names in the
// locale's order ignoring case), with no object or string made per path; every filter keystroke,
// folder toggle or ignored-files switch only recomputes which rows show, in a few passes over typed
// arrays, and a filter searches all paths at once in one lower-cased text, made in idle time.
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
  /** Node indices of the visible rows, top to bottom; shared with the index's kept answers, so read only. */
  rows: Int32Array;
  /** The files beneath a folder node that the filter and the ignored-files switch keep. */
  fileCount(folder: number): number;
  /** A filter is active, so every folder shows open. */
  allOpen: boolean;
}

/** Filter answers kept for going back a character or narrowing a longer query. */
const KEPT_ANSWERS = 16;

const FOLDER = 1;
const WHOLE_DIR = 2;
const PENDING = 4;
const IGNORED = 8;

/** What a filter and the ignored-files switch keep, in display order. */
interface Kept {
  /** The kept nodes and every folder above them. */
  nodes: Int32Array;
  /** The kept files. */
  files: Int32Array;
  /** Per node, 1 when kept: for walking the unfiltered tree past closed folders; made when first needed. */
  marks?: Uint8Array;
}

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
  readonly paths: string[];
  /** Per node: the listing's entry of a file or of a wholly ignored folder. */
  entries: (TreeFile | null)[];
  private readonly depths: Int32Array;
  private readonly flags: Uint8Array;
  private readonly parents: Int32Array;
  /** Per node: the index just past its subtree. */
  private readonly ends: Int32Array;
  /** Per listing position: the node its entry went to, or -1. */
  private readonly placed: Int32Array;
  private source: readonly TreeFile[];
  private readonly pendingKey: string;
  private keepable: Int32Array | null = null;
  /** Every node's path, lower-cased, each followed by a NUL, with where each starts. */
  private haystack: { text: string; starts: Int32Array } | null = null;
  /** Recent answers by ignored-files switch and query. */
  private answers = new Map<string, Kept>();
  private laid = 0;
  /** Scratch space of `kept` and `rows`, kept between keystrokes. */
  private scratch: { nodes: Int32Array; files: Int32Array } | null = null;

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
    // The listing comes sorted by path, so a run of files shares one folder lookup, found without
    // cutting the folder out of each path.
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
      const length = Math.max(0, p.lastIndexOf('/'));
      if (length !== dir.length || !p.startsWith(dir)) {
        dir = p.slice(0, length);
        parent = folderAt(folders, dir);
      }
      parent.files.push(at);
    }
    for (const p of pendingDirs) if (!unusable(p)) folderAt(folders, p).pending = true;

    this.size = subtreeSize(root);
    this.paths = new Array(this.size);
    this.entries = new Array(this.size).fill(null);
    this.depths = new Int32Array(this.size);
    this.flags = new Uint8Array(this.size);
    this.parents = new Int32Array(this.size);
    this.ends = new Int32Array(this.size);
    this.placed = new Int32Array(tree.length).fill(-1);
    this.source = tree;
    this.pendingKey = pendingDirs.join('\0');
    this.lay(root, -1, -1, tree);
  }

  /** Appends a folder and its subtree in display order. */
  private lay(f: Folder, depth: number, parent: number, tree: readonly TreeFile[]): void {
    // A folder listed whole that holds listed paths too is an ordinary folder.
    const whole = f.listed >= 0 && f.dirs.length === 0 && f.files.length === 0;
    const flags = FOLDER | (whole ? WHOLE_DIR : 0) | (f.pending ? PENDING : 0);
    const index = this.put(f.path, depth, parent, flags, whole ? f.listed : -1, tree);
    f.dirs.sort((a, b) => collator.compare(a.name, b.name));
    for (const d of f.dirs) this.lay(d, depth + 1, index, tree);
    // Paths in one folder share everything up to the name, so they order as their names do.
    f.files.sort((a, b) => collator.compare(tree[a].path, tree[b].path));
    for (const at of f.files) {
      const i = this.put(tree[at].path, depth + 1, index, 0, at, tree);
      this.ends[i] = i + 1;
    }
    this.ends[index] = this.laid;
  }

  private put(path: string, depth: number, parent: number, flags: number, at: number, tree: readonly TreeFile[]): number {
    const i = this.laid++;
    this.paths[i] = path;
    this.depths[i] = depth;
    this.parents[i] = parent;
    this.flags[i] = at >= 0 && tree[at].ignored ? flags | IGNORED : flags;
    if (at >= 0) {
      this.entries[i] = tree[at];
      this.placed[at] = i;
    }
    return i;
  }

  /** The node at an index, made on demand: only the rows in view need one. */
  node(i: number): ExplorerNode {
    const f = this.flags[i];
    const path = this.paths[i];
    return {
      name: path.slice(path.lastIndexOf('/') + 1),
      path,
      depth: this.depths[i],
      folder: (f & FOLDER) !== 0,
      whole: (f & WHOLE_DIR) !== 0,
      ignoredDir: (f & WHOLE_DIR) !== 0 && (f & IGNORED) !== 0,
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
    next.answers = new Map(this.answers);
    next.entries = this.entries.slice();
    for (let at = 0; at < tree.length; at++) if (this.placed[at] >= 0) next.entries[this.placed[at]] = tree[at];
    return next;
  }

  /** A node a filter can keep: a file, a wholly ignored or a pending folder. */
  private canKeep(i: number): boolean {
    return (this.flags[i] & FOLDER) === 0 || (this.flags[i] & (WHOLE_DIR | PENDING)) !== 0;
  }

  /**
   * The nodes a query and the ignored-files switch keep. A query that extends a recent one searches
   * only that one's answer, and a recent query is answered again as it was, so typing and deleting a
   * character look at few paths. The candidates are checked in order against one text of all paths,
   * so no part of it is searched twice and no string is made per path; each kept node brings the
   * folders above it that came after the previous one, which keeps the answer in display order.
   */
  private kept(query: string, showIgnored: boolean): Kept {
    const key = (showIgnored ? '+' : '-') + query;
    const known = this.answers.get(key);
    if (known) return known;
    const candidates = (query && this.narrowest(query, showIgnored)?.nodes) || this.unfiltered();
    const { text, starts } = query ? this.searchText() : { text: '', starts: new Int32Array(0) };
    this.scratch ??= { nodes: new Int32Array(this.size), files: new Int32Array(this.size) };
    const { nodes, files } = this.scratch;
    let n = 0;
    let f = 0;
    let last = 0;
    let at = -1; // the first hit at or after the candidate's start
    for (const i of candidates) {
      if (!this.canKeep(i) || (!showIgnored && (this.flags[i] & IGNORED) !== 0)) continue;
      if (query) {
        if (at < starts[i]) at = text.indexOf(query, starts[i]);
        if (at < 0) break;
        if (at + query.length >= starts[i + 1]) continue;
      }
      // The folders above a node and after the last kept one are exactly those not yet kept.
      let above = 0;
      for (let j = this.parents[i]; j > last; j = this.parents[j]) above++;
      n += above;
      for (let j = this.parents[i], k = n - 1; j > last; j = this.parents[j]) nodes[k--] = j;
      nodes[n++] = last = i;
      if ((this.flags[i] & FOLDER) === 0) files[f++] = i;
    }
    const answer = { nodes: nodes.slice(0, n), files: files.slice(0, f) };
    // The oldest answer to a query goes; the unfiltered ones stay, as every cleared filter needs them.
    if (this.answers.size >= KEPT_ANSWERS) this.answers.delete([...this.answers.keys()].find((k) => k.length > 1)!);
    this.answers.set(key, answer);
    return answer;
  }

  /** The smallest recent answer to a query the given one contains. */
  private narrowest(query: string, showIgnored: boolean): Kept | undefined {
    let best: Kept | undefined;
    for (const [key, kept] of this.answers) {
      const known = key.slice(1);
      if (known && key[0] === (showIgnored ? '+' : '-') && query.includes(known) && kept.nodes.length < (best?.nodes.length ?? Infinity)) best = kept;
    }
    return best;
  }

  /**
   * Readies the filter before the first keystroke: makes the text it searches, which takes a while for
   * a large tree, and types two characters of a path, one searching every path and one narrowing its
   * answer, so that the first keystrokes find the search compiled rather than interpreted.
   */
  prepareSearch(): void {
    const sample = this.paths[this.size - 1].toLowerCase();
    for (const filter of [sample.slice(0, 1), sample.slice(0, 2)]) this.rows({ filter, showIgnored: false, openDirs: new Set() });
  }

  private searchText(): { text: string; starts: Int32Array } {
    if (!this.haystack) {
      const starts = new Int32Array(this.size + 1);
      for (let i = 0; i < this.size; i++) starts[i + 1] = starts[i] + this.paths[i].length + 1;
      this.haystack = { text: lowerInPlace(this.paths.join('\0') + '\0'), starts };
    }
    return this.haystack;
  }

  private unfiltered(): Int32Array {
    if (!this.keepable) {
      const all = new Int32Array(this.size);
      let n = 0;
      for (let i = 1; i < this.size; i++) if (this.canKeep(i)) all[n++] = i;
      this.keepable = all.subarray(0, n);
    }
    return this.keepable;
  }

  /**
   * The visible rows for the given filter, ignored-files switch and open folders. A filter opens every
   * folder, so its rows are the kept nodes; without one, a walk over the rows shown steps over closed
   * folders.
   */
  rows(opts: ExplorerOptions): ExplorerRows {
    const query = opts.filter.trim().toLowerCase();
    const kept = this.kept(query, opts.showIgnored);
    // Kept files are in display order and a subtree is a range of it: its count is two searches.
    const fileCount = (i: number) => firstAtOrAfter(kept.files, this.ends[i]) - firstAtOrAfter(kept.files, i);
    if (query) return { rows: kept.nodes, allOpen: true, fileCount };
    if (!kept.marks) {
      kept.marks = new Uint8Array(this.size);
      for (const i of kept.nodes) kept.marks[i] = 1;
    }
    const rows = this.scratch!.nodes;
    let n = 0;
    for (let i = 1; i < this.size; ) {
      if (kept.marks[i] === 0) {
        i = this.ends[i];
        continue;
      }
      rows[n++] = i;
      const f = this.flags[i];
      const open = (f & FOLDER) === 0 || ((f & WHOLE_DIR) === 0 && opts.openDirs.has(this.paths[i]));
      i = open ? i + 1 : this.ends[i];
    }
    return { rows: rows.slice(0, n), allOpen: false, fileCount };
  }
}

/** The position of the first value at or above `value` in an ascending array. */
function firstAtOrAfter(sorted: Int32Array, value: number): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Lower case that keeps every character at its index, so positions in the text stay those of the paths. */
function lowerInPlace(text: string): string {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  return Array.from(text, (ch) => {
    const l = ch.toLowerCase();
    return l.length === ch.length ? l : ch;
  }).join('');
}
