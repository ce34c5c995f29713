// Repository trust. A repository's own config can make git run programs (filters, an fsmonitor
// hook, diff converters); the core keeps them switched off until the user trusts the repository.
// The interface shows them once and keeps the answer per repository under "repoTrust", which the
// core reads: { "<repo path>": { trusted, settings: ["key=value", ...] } }.
import { api } from '../platform/api';
import type { ProgramSetting, Repo } from '../platform/types';
import TrustDialog from '../ui/TrustDialog.svelte';
import { openDialog } from '../ui/dialogs.svelte';
import { patchKey } from './persist';
import { store } from '../platform/bridge';
import { refresh } from './refresh';
import { notify } from './runners.svelte';
import { activeRepo, win } from './window.svelte';

export const TRUST_KEY = 'repoTrust';

export interface TrustDecision {
  trusted: boolean;
  /** The settings the user was shown, as "key=value". */
  settings: string[];
}

type Decisions = Record<string, TrustDecision>;

export const settingText = (s: ProgramSetting): string => `${s.key}=${s.value}`;

/** Whether the user already answered for every setting the repository has now. */
export function answered(decision: TrustDecision | undefined, settings: ProgramSetting[]): boolean {
  return !!decision && Array.isArray(decision.settings) && settings.every((s) => decision.settings.includes(settingText(s)));
}

function persistDecision(path: string, decision: TrustDecision): Promise<void> {
  return patchKey<Decisions>(TRUST_KEY, (all) => ({ ...(all && typeof all === 'object' ? all : {}), [path]: decision }));
}

/**
 * Asks about the repository's program settings unless it has none or the user answered for these.
 * Resolves true when the user trusted it.
 */
export async function reviewTrust(repo: Repo): Promise<boolean> {
  const settings = await api.repoProgramSettings(repo.path).catch(() => [] as ProgramSetting[]);
  if (!settings.length) return false;
  const stored = await store.get<Decisions>(TRUST_KEY).catch(() => undefined);
  if (answered(stored?.[repo.path], settings)) return false;
  const answer = await openDialog(TrustDialog, { name: repo.display_name, settings });
  if (answer === undefined) return false; // dismissed: asked again next time
  await persistDecision(repo.path, { trusted: answer, settings: settings.map(settingText) });
  return answer;
}

export const NO_PROGRAMS = "This repository's settings run no programs.";

/** Asks again, whatever was answered before: the way to change one's mind about a repository. */
export async function reconsiderTrust(repo: Repo): Promise<void> {
  let settings: ProgramSetting[];
  try {
    settings = await api.repoProgramSettings(repo.path);
  } catch (e) {
    notify('error', e instanceof Error ? e.message : String(e));
    return;
  }
  if (!settings.length) return notify('info', NO_PROGRAMS);
  const stored = await store.get<Decisions>(TRUST_KEY).catch(() => undefined);
  const current = stored?.[repo.path]?.trusted === true;
  const answer = await openDialog(TrustDialog, { name: repo.display_name, settings, current });
  if (answer === undefined || answer === current) return;
  await persistDecision(repo.path, { trusted: answer, settings: settings.map(settingText) });
  if (win.activeRepoId === repo.id) await refresh();
}

/** Asks about the active repository; its first refresh ran with the settings off, trust re-reads it. */
export async function reviewActiveTrust(): Promise<void> {
  const repo = activeRepo();
  if (repo && (await reviewTrust(repo)) && win.activeRepoId === repo.id) await refresh();
}
