// Rules of working with remotes: the names of branches on both sides, and what fetch, pull and
// push tell the user, read from git's own report. Branch, file and remote names appear in these
// reports, so the rules match git's fixed wording, never a name.

/** git's own "nothing to do" lines, spelled with spaces (current git) or hyphens (older git). */
const UP_TO_DATE_LINE = /^(already up.to.date\.?|everything up.to.date|current branch \S+ is up.to.date\.?)$/i;

/** True when one whole line of the output is git's "up to date" report. */
export function saysUpToDate(output: string): boolean {
  return output.split('\n').some((l) => UP_TO_DATE_LINE.test(l.trim()));
}

export function fetchSummary(output: string): string {
  const out = output.trim();
  if (!out) return 'Already up to date';
  const n = out.split('\n').filter((l) => l.includes('->') || l.includes('[new')).length;
  if (n === 0) return 'Fetched';
  return `Fetched — ${n} ${n === 1 ? 'ref updated' : 'refs updated'}`;
}

export function pullSummary(output: string): string {
  const out = output.trim();
  if (saysUpToDate(out)) return 'Already up to date';
  return out.split('\n').find((l) => l.trim())?.trim() ?? 'Pulled';
}

export function pushBranchSummary(output: string, branch: string): string {
  return saysUpToDate(output) ? `${branch} is already up to date` : `Pushed ${branch} to origin`;
}

/**
 * A word standing on its own: not part of a name such as protected-routes, feature/blocked or
 * denied.txt. A full stop that ends the sentence still counts as the word's end.
 */
function wordsOnTheirOwn(words: string[], flags = 'i'): RegExp {
  return new RegExp(`(?<![\\w./-])(${words.join('|')})(?![\\w/-]|\\.\\w)`, flags);
}

const REFUSAL_WORDS = wordsOnTheirOwn(['rejected', 'denied', 'declined', 'protected', 'blocked', 'forbidden']);
const TELLING_WORDS = wordsOnTheirOwn([
  'rejected',
  'denied',
  'declined',
  'protected',
  'blocked',
  'forbidden',
  'error',
  'hook',
]);
const PROGRESS = /^(enumerating|counting|compressing|writing|total|delta|resolving) /i;

/**
 * Whether the remote refused: only git's rejection lines (beginning with "!") and the remote's own
 * messages (beginning with "remote:") count, so the refs and addresses git echoes cannot.
 */
export function showsRejection(output: string): boolean {
  return output.split('\n').some((raw) => {
    const line = raw.trim();
    if (line.startsWith('!')) {
      const rest = line.slice(1);
      return /^\s*\[rejected\]/i.test(rest) || /\[remote rejected\]/i.test(rest) || REFUSAL_WORDS.test(rest);
    }
    if (/^remote:/i.test(line)) {
      const rest = line.slice('remote:'.length);
      return /\[remote rejected\]/i.test(rest) || REFUSAL_WORDS.test(rest);
    }
    return false;
  });
}

/** The line of push output that best explains a refusal, without progress or the "remote:" prefix. */
export function tellingLine(output: string): string | null {
  const lines = output
    .split('\n')
    .map((l) => l.trim().replace(/^remote:\s*/i, '').trim())
    .filter((l) => l && !PROGRESS.test(l));
  return lines.find((l) => TELLING_WORDS.test(l)) ?? lines[0] ?? null;
}

const MOVED = /repository (has )?moved|repository renamed|use the new location/i;

/**
 * The branch part of a remote branch's name: origin/feat/x gives feat/x; a name without "/" stays
 * whole. Checking out origin/feat/x gives the local branch feat/x, and an upstream origin/feat/x
 * belongs to the branch feat/x.
 */
export function localNameOf(remote: string): string {
  const at = remote.indexOf('/');
  return at < 0 ? remote : remote.slice(at + 1);
}

export interface PushContext {
  /** The branch pushed, or null for a detached HEAD. */
  branch: string | null;
  /** The upstream it tracked before the push when that named another branch, else null. */
  strayUpstream: string | null;
}

export interface Outcome {
  kind: 'info' | 'error';
  text: string;
}

/** The toast for a push that git completed: a refusal can arrive with a successful exit. */
export function pushOutcome(output: string, ctx: PushContext): Outcome {
  const text = output.trim();
  const dest = ctx.branch ? `to ${ctx.branch}` : 'to remote';
  if (showsRejection(text)) return { kind: 'error', text: tellingLine(text) ?? 'Push was rejected by the remote' };
  if (saysUpToDate(text)) return { kind: 'info', text: 'Already up to date' };
  if (MOVED.test(text)) {
    return {
      kind: 'info',
      text: `Pushed ${dest}.\nHeads up: this repo has moved on the server — your “origin” URL is the old one. Update it to silence this notice.`,
    };
  }
  if (ctx.strayUpstream) {
    return { kind: 'info', text: `Pushed ${dest} and set it as upstream (this branch was tracking ${ctx.strayUpstream})` };
  }
  return { kind: 'info', text: `Pushed ${dest}` };
}

export type PushPlan =
  | { nothing: true }
  | { nothing: false; setUpstream: boolean; branch: string | null; strayUpstream: string | null };

/**
 * How to push the current branch. An upstream naming another branch (inherited by branching off a
 * remote ref) is stray: its counts say nothing about this branch, so the push repoints it.
 */
export function pushPlan(
  status: { branch: string | null; upstream: string | null; detached: boolean } | null,
  ahead: number | null,
): PushPlan {
  const branch = status && !status.detached ? status.branch : null;
  const upstream = status?.upstream ?? null;
  const stray = branch && upstream && localNameOf(upstream) !== branch ? upstream : null;
  if (branch && upstream && !stray && ahead === 0) return { nothing: true };
  return { nothing: false, setUpstream: !!branch && (!upstream || !!stray), branch, strayUpstream: stray };
}
