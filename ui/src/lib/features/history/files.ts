// How a changed file of a commit is labelled.

export const STATUS_TITLES: Record<string, string> = {
  M: 'modified',
  A: 'added',
  D: 'deleted',
  R: 'renamed',
  C: 'copied',
  T: 'typechange',
};

export const STATUS_COLOURS: Record<string, string> = {
  M: 'var(--amber)',
  T: 'var(--amber)',
  A: 'var(--green)',
  D: 'var(--red)',
  R: 'var(--blue)',
  C: 'var(--blue)',
};

export const baseName = (path: string) => path.slice(path.lastIndexOf('/') + 1);
export const folderOf = (path: string) => path.slice(0, path.lastIndexOf('/') + 1);

/** A short upper-case type mark from the extension ("TS", "MD"), or "FILE". */
export function typeMark(path: string): string {
  const name = baseName(path);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1, dot + 5).toUpperCase() : 'FILE';
}
