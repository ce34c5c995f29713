import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fake, settle } from '../../../test/fake-bridge';

vi.mock('../platform/bridge', async () => (await import('../../../test/fake-bridge')).bridge);

import { closeDialog, dialogStack, resetDialogsForTests } from '../ui/dialogs.svelte';
import { NO_PROGRAMS, TRUST_KEY, reconsiderTrust, reviewTrust } from './trust';
import { activity } from './runners.svelte';

const repo = { id: 'r1', path: '/w/downloaded', display_name: 'downloaded' };
const fsmonitor = { key: 'core.fsmonitor', value: '/w/downloaded/hook' };
const filter = { key: 'filter.x.clean', value: 'x-clean' };

beforeEach(() => {
  fake.reset();
  resetDialogsForTests();
});

function withSettings(...settings: { key: string; value: string }[]) {
  fake.handlers.set('repo_program_settings', () => settings);
}

/** Starts the review and answers its dialog (undefined: dismissed). */
async function review(answer?: boolean): Promise<{ asked: unknown; trusted: boolean }> {
  const pending = reviewTrust(repo);
  await settle();
  const top = dialogStack.top;
  if (top) closeDialog(top.id, answer);
  return { asked: top?.props, trusted: await pending };
}

describe('repository trust', () => {
  it('asks nothing of a repository without program settings, or when the list cannot be read', async () => {
    withSettings();
    expect((await review(true)).asked).toBeUndefined();
    fake.handlers.clear();
    expect((await review(true)).asked).toBeUndefined();
  });

  it('shows the settings once, keeps the answer, and asks again when a setting changes', async () => {
    withSettings(fsmonitor, filter);
    const first = await review(true);
    expect(first).toEqual({ asked: { name: 'downloaded', settings: [fsmonitor, filter] }, trusted: true });
    expect(fake.stored(TRUST_KEY)).toEqual({
      '/w/downloaded': { trusted: true, settings: ['core.fsmonitor=/w/downloaded/hook', 'filter.x.clean=x-clean'] },
    });
    expect((await review(true)).asked).toBeUndefined();

    withSettings(fsmonitor, { ...filter, value: 'other' });
    const changed = await review(false);
    expect(changed.asked).toBeDefined();
    expect(changed.trusted).toBe(false);
    expect(fake.stored<Record<string, { trusted: boolean }>>(TRUST_KEY)['/w/downloaded'].trusted).toBe(false);
    expect((await review(true)).asked).toBeUndefined(); // "keep off" is an answer too
  });

  it('a dismissed question stores nothing and is asked again', async () => {
    withSettings(fsmonitor);
    expect((await review()).trusted).toBe(false);
    expect(fake.stored(TRUST_KEY)).toBeUndefined();
    expect((await review(true)).asked).toBeDefined();
  });

  it('asks again on request, showing the standing answer, and keeps the new one', async () => {
    withSettings(fsmonitor);
    await review(true);
    const again = async (answer?: boolean) => {
      const pending = reconsiderTrust(repo);
      await settle();
      const top = dialogStack.top;
      if (top) closeDialog(top.id, answer);
      await pending;
      return top?.props as { current?: boolean } | undefined;
    };
    expect((await again(false))?.current).toBe(true);
    expect(fake.stored<Record<string, { trusted: boolean }>>(TRUST_KEY)['/w/downloaded'].trusted).toBe(false);
    expect((await again())?.current).toBe(false); // dismissed: the answer stands
    expect(fake.stored<Record<string, { trusted: boolean }>>(TRUST_KEY)['/w/downloaded'].trusted).toBe(false);

    withSettings();
    expect(await again(true)).toBeUndefined();
    expect(activity.toast?.text).toBe(NO_PROGRAMS);
  });
});
