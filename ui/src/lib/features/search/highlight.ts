// Highlighting of search hits: the query as the pattern the search ran with.
import type { GrepOptions } from '../../platform/types';

export interface Segment {
  text: string;
  match: boolean;
}

const SPECIAL = /[\\^$.*+?()[\]{}|/-]/g;

/** The pattern a hit's text is highlighted with; null when it does not compile or is empty. */
export function matchPattern(query: string, opts: GrepOptions): RegExp | null {
  if (query === '') return null;
  let source = opts.regex ? query : query.replace(SPECIAL, '\\$&');
  if (opts.wholeWord) source = `\\b(?:${source})\\b`;
  try {
    return new RegExp(source, opts.caseSensitive ? 'g' : 'gi');
  } catch {
    return null;
  }
}

/** The text cut into plain and matching runs; an empty match ends the highlighting of the line. */
export function highlightSegments(text: string, pattern: RegExp | null): Segment[] {
  const segments: Segment[] = [];
  let done = 0;
  if (pattern) {
    const re = new RegExp(pattern.source, pattern.flags);
    for (let m = re.exec(text); m !== null && m[0] !== ''; m = re.exec(text)) {
      if (m.index > done) segments.push({ text: text.slice(done, m.index), match: false });
      segments.push({ text: m[0], match: true });
      done = m.index + m[0].length;
    }
  }
  if (done < text.length || segments.length === 0) segments.push({ text: text.slice(done), match: false });
  return segments;
}
