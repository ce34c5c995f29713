import { beforeEach, describe, expect, it, vi } from 'vitest';
import { answerRefresh, fake } from '../../../../test/fake-bridge';

vi.mock('../../platform/bridge', async () => (await import('../../../../test/fake-bridge')).bridge);

import { registerExtensions, resetExtensionsForTests } from '../../state/extensions';
import { snapshot } from '../../state/repo.svelte';
import { resetSlicesForTests } from '../../state/slices.svelte';
import { win } from '../../state/window.svelte';
import { viewerExtensions } from '../viewer';
import { adoptDiskText, resetBuffersForTests, setDraft } from '../viewer/editor';
import { openInEditor } from './actions';
import { rowMenu, tabMenu } from './menus';
import type { MenuItem } from '../../ui/ui.svelte';
import type { TreeFile } from '../../platform/types';

const labels = (items: MenuItem[]) => items.map((i) => (i.separator ? '—' : i.danger ? `${i.label}!` : i.label));
const file = (path: string, status = 'clean', ignored = false): TreeFile => ({ path, status, ignored, is_dir: false });
const TAIL = ['New file…', 'New folder…', '—', 'Rename…', 'Duplicate', 'Delete!', '—', 'Reveal in Finder', 'Copy path'];
const OPEN = ['Open in editor', 'Open in default app', '—', 'File history…', '—'];

beforeEach(() => {
  fake.reset();
  answerRefresh();
  resetSlicesForTests();
  resetExtensionsForTests();
  registerExtensions(viewerExtensions);
  resetBuffersForTests();
  win.repos = [{ id: 'r', path: '/w/r', display_name: 'r' }];
  win.activeRepoId = 'r';
  snapshot.tree = [file('clean.ts'), file('mod.ts', 'M'), file('new.ts', '?'), file('.env', 'clean', true), file('dir/x.ts', 'M')];
  openInEditor('mod.ts');
  adoptDiskText('mod.ts', 'disk');
  setDraft('mod.ts', 'draft');
});

describe('row menus', () => {
  it.each([
    ['clean.ts', false, false, [...OPEN, ...TAIL]],
    ['mod.ts', false, false, [...OPEN, 'Revert unsaved edits', 'Discard changes…!', '—', 'Stage', 'Unstage', '—', ...TAIL]],
    ['new.ts', false, false, [...OPEN, 'Delete (never committed)!', '—', 'Stage', 'Unstage', '—', ...TAIL]],
    ['.env', false, true, [...OPEN, 'Add to repository (override .gitignore)…', '—', ...TAIL]],
    ['dir', true, false, ['Discard changes…!', '—', ...TAIL]],
  ])('%s (folder %s, ignored %s)', (path, folder, ignored, expected) => {
    expect(labels(rowMenu({ path, folder, ignored }))).toEqual(expected);
  });
});

describe('tab menus', () => {
  it.each([
    ['mod.ts', ['Close', 'Close others', '—', 'Revert unsaved edits', 'Discard changes…!', '—', 'File history…', 'Reveal in Finder', 'Copy path']],
    ['new.ts', ['Close', 'Close others', '—', 'Discard changes…!', '—', 'File history…', 'Reveal in Finder', 'Copy path']],
    ['clean.ts', ['Close', 'Close others', '—', 'File history…', 'Reveal in Finder', 'Copy path']],
  ])('%s', (path, expected) => {
    expect(labels(tabMenu(path))).toEqual(expected);
  });
});
