import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { answerRefresh, fake, settle } from '../../../test/fake-bridge';

vi.mock('../platform/bridge', async () => (await import('../../../test/fake-bridge')).bridge);

import { resetRepoSlices, resetSlicesForTests } from './slices.svelte';
import { init } from './init';
import { closeTab, registerRepo, removeRepo, setActive } from './repos';
import { setAutoFetchMinutes, setEditorFontSize, setMultiMode, setShowGravatar, setTheme, SETTING_DEFAULTS, settings } from './settings.svelte';
import { persistPanes, setNavWidth, setRightWidth, toggleFocusMode, layout } from './layout.svelte';
import { session } from './session';
import { isDarkTheme } from '../ui/themes';
import type { Repo } from '../platform/types';
import { explorer } from '../features/explorer/state.svelte';
import { log } from '../features/history/state.svelte';
import { pulls } from '../features/pulls/state.svelte';
import { search } from '../features/search/state.svelte';
import { nav, snapshot } from './repo.svelte';
import { win } from './window.svelte';

const repo = (id: string): Repo => ({ id, path: `/work/${id}`, display_name: id });

let rootTheme: string | null = null;

beforeEach(() => {
  fake.reset();
  answerRefresh();
  resetSlicesForTests();
  session.repoWindow = false;
  rootTheme = null;
  vi.stubGlobal('document', {
    documentElement: { setAttribute: (_: string, v: string) => (rootTheme = v) },
    addEventListener: () => {},
  });
  vi.stubGlobal('window', { innerWidth: 1000, addEventListener: () => {}, removeEventListener: () => {} });
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('init', () => {
  it('starts fresh with defaults when nothing is stored', async () => {
    await init('');
    expect(win.ready).toBe(true);
    expect(win.repos).toEqual([]);
    expect(win.activeRepoId).toBeNull();
    expect([layout.navWidth, layout.rightWidth]).toEqual([244, 360]);
    expect(settings).toEqual(SETTING_DEFAULTS);
    expect([settings.theme, settings.view_mode, settings.changes_layout]).toEqual(['vellumora', 'unified', 'tree']);
    expect(rootTheme).toBe('vellumora');
  });

  it.each([
    ['the page parameter pins a registered repository', '?repo=b', 'c', 'b', true],
    ['an unregistered page parameter falls back to the last active', '?repo=zz', 'c', 'c', false],
    ['an unregistered last active falls back to the first', '', 'zz', 'a', false],
  ])('%s', async (_name, search, lastActive, expected, repoWindow) => {
    fake.store.set('repos', [repo('a'), repo('b'), repo('c')]);
    fake.store.set('ui', { last_active_repo_id: lastActive });
    await init(search);
    expect(win.activeRepoId).toBe(expected);
    expect(win.openTabs).toEqual([expected]);
    expect(session.repoWindow).toBe(repoWindow);
  });

  it('clamps stored widths and takes minimums for non-numbers', async () => {
    fake.store.set('ui', { nav_width: 900, right_width: 'wide' });
    await init('');
    expect([layout.navWidth, layout.rightWidth]).toEqual([520, 260]);
  });

  it('keeps working on defaults when the store is unavailable', async () => {
    fake.storeBroken = true;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await init('');
    expect(warn).toHaveBeenCalledWith('persistence unavailable:', expect.anything());
    expect(win.ready).toBe(true);
    setTheme('nord');
    await settle();
    expect(settings.theme).toBe('nord');
  });

  it('keeps an unknown theme id and shows the default palette for it', async () => {
    fake.store.set('settings', { theme: 'from-the-future' });
    await init('');
    expect(settings.theme).toBe('from-the-future');
    expect(rootTheme).toBe('from-the-future'); // the style sheet's default applies to unknown ids
    expect(isDarkTheme('from-the-future')).toBe(true);
    expect(isDarkTheme('light')).toBe(false);
  });
});

describe('setters', () => {
  it.each([
    [9.6, 10],
    [40, 22],
    [14.4, 14],
  ])('editor font size %s is stored as %s', async (given, stored) => {
    setEditorFontSize(given);
    await settle();
    expect(settings.editor_font_size).toBe(stored);
    expect(fake.stored<Record<string, unknown>>('settings').editor_font_size).toBe(stored);
  });

  it.each([
    [0, 1],
    [1000, 240],
    [7.4, 7],
  ])('fetch interval %s is stored as %s', async (given, stored) => {
    setAutoFetchMinutes(given);
    await settle();
    expect(settings.autofetch_interval).toBe(stored);
    expect(fake.stored<Record<string, unknown>>('settings').autofetch_interval).toBe(stored);
  });

  it('tab mode appends the active repository when it is missing', async () => {
    fake.store.set('repos', [repo('a'), repo('b')]);
    await init('');
    await setActive('b');
    setMultiMode('tabs');
    expect(win.openTabs).toEqual(['a', 'b']);
  });
});

describe('persisting on top of other windows', () => {
  it('keeps a repository another window registered when this window activates one', async () => {
    fake.store.set('repos', [repo('a')]);
    await init('');
    fake.store.set('repos', [repo('a'), repo('b')]); // registered in a repository window meanwhile
    await setActive('a');
    await settle();
    expect(fake.stored<Repo[]>('repos').map((r) => r.id)).toEqual(['a', 'b']);
    expect(fake.stored<Repo[]>('repos')[0].last_opened_at).toBeTypeOf('number');
  });

  it('does not turn back on a setting another window turned off', async () => {
    await init('');
    fake.store.set('settings', { show_gravatar: false }); // another window's change
    setTheme('nord');
    await settle();
    expect(fake.stored('settings')).toEqual({ show_gravatar: false, theme: 'nord' });
  });

  it("a repository window's pane write leaves the main window's last active repository alone", async () => {
    fake.store.set('repos', [repo('a'), repo('b')]);
    fake.store.set('ui', { last_active_repo_id: 'a' });
    await init('?repo=b');
    fake.store.set('ui', { last_active_repo_id: 'a', sidebar_mode: 'files' });
    await setActive('a');
    await setActive('b');
    setNavWidth(250);
    await persistPanes();
    const ui = fake.stored<Record<string, unknown>>('ui');
    expect(ui).toMatchObject({ last_active_repo_id: 'a', sidebar_mode: "files", nav_width: 250 });
  });

  it('registers a repository once per id, then only activates it', async () => {
    await init('');
    await registerRepo(repo('a'));
    await registerRepo({ ...repo('a'), display_name: 'again' });
    await settle();
    expect(win.repos.map((r) => r.display_name)).toEqual(['a']);
    expect(fake.stored<Repo[]>('repos')).toHaveLength(1);
    expect(win.activeRepoId).toBe('a');
  });
});

describe('closeTab', () => {
  async function threeTabs(active: string) {
    fake.store.set('repos', [repo('a'), repo('b'), repo('c')]);
    fake.store.set('settings', { multi_mode: 'tabs' });
    await init('');
    await setActive('b');
    await setActive('c');
    await setActive(active);
  }

  it.each([
    ['the middle tab activates its right-hand neighbour', 'b', 'c', ['a', 'c']],
    ['the last tab activates its left-hand neighbour', 'c', 'b', ['a', 'b']],
  ])('closing %s', async (_name, closing, next, left) => {
    await threeTabs(closing);
    await closeTab(closing);
    expect(win.activeRepoId).toBe(next);
    expect(win.openTabs).toEqual(left);
  });

  it('closing the only tab leaves the start view and keeps the repository registered', async () => {
    fake.store.set('repos', [repo('a')]);
    await init('');
    await closeTab('a');
    expect(win.activeRepoId).toBeNull();
    expect(snapshot.status).toBeNull();
    expect(win.repos).toHaveLength(1);
  });
});

describe('activation resets per-repository state', () => {
  it('clears the search result, empty folders and the pull-request workspace', async () => {
    fake.store.set('repos', [repo('a'), repo('b')]);
    await init('');
    search.result = { hits: [], truncated: false, files: 0 };
    explorer.pendingDirs = ['new-dir'];
    Object.assign(pulls, { prs: [{ number: 1 }], prsLoaded: true });
    nav.view = 'prs';
    await setActive('b');
    expect(search.result).toBeNull();
    expect(explorer.pendingDirs).toEqual([]);
    expect([pulls.prs, pulls.prsLoaded, nav.view]).toEqual([[], false, 'code']);
  });

  it('puts every repository slice back to its initial values in one call, and no window slice', async () => {
    fake.store.set('repos', [repo('a'), repo('b')]);
    await init('');
    const touched = [
      [snapshot, { commits: [{ hash: 'x' }], branches: [{ name: 'old' }] }],
      [nav, { centerView: 'compare', panel: 'commit', selectedBranch: { name: 'x', remote: false } }],
      [pulls, { prsError: 'offline', prsLoading: true }],
      [search, { query: 'needle', loading: true, quickOpen: true }],
      [explorer, { pendingDirs: ['x'] }],
      [log, { fileHistory: { path: 'a', commits: [], loading: true } }],
    ] as const;
    resetRepoSlices();
    const before = touched.map(([slice]) => JSON.parse(JSON.stringify(slice)));
    for (const [slice, change] of touched) Object.assign(slice, change);
    layout.sidebarMode = 'search';
    resetRepoSlices();
    expect(touched.map(([slice]) => JSON.parse(JSON.stringify(slice)))).toEqual(before);
    expect([layout.sidebarMode, win.activeRepoId]).toEqual(['search', 'a']);
  });

  it('removing the active repository activates the first remaining one without a tab or stamp', async () => {
    fake.store.set('repos', [repo('a'), repo('b')]);
    await init('');
    Object.assign(pulls, { prs: [{ number: 1 }], prsLoaded: true, selectedPr: { number: 1 } });
    await removeRepo('a');
    await settle();
    expect(win.activeRepoId).toBe('b');
    expect(win.openTabs).toEqual(['a']);
    expect([pulls.prs, pulls.prsLoaded, pulls.selectedPr]).toEqual([[], false, null]);
    expect(fake.stored<Repo[]>('repos').map((r) => r.id)).toEqual(['b']);
    expect(fake.stored<Record<string, unknown>>('ui')?.last_active_repo_id).toBeUndefined();
  });
});

describe('pane rules through the setters', () => {
  it('shrinks stored widths to what a 1000 px window allows', async () => {
    fake.store.set('ui', { nav_width: 900, right_width: 680 });
    await init('');
    setNavWidth(layout.navWidth);
    setRightWidth(layout.rightWidth);
    expect([layout.navWidth, layout.rightWidth]).toEqual([170, 450]);
  });

  it('focus mode restores what it hid; from both hidden by hand it stays hidden', async () => {
    await init('');
    layout.rightVisible = false;
    toggleFocusMode();
    expect([layout.navVisible, layout.rightVisible]).toEqual([false, false]);
    toggleFocusMode();
    expect([layout.navVisible, layout.rightVisible]).toEqual([true, false]);
    layout.navVisible = false;
    toggleFocusMode();
    expect([layout.navVisible, layout.rightVisible]).toEqual([false, false]);
  });
});

describe('toggles persist only pane fields', () => {
  it('writes the four pane fields and nothing else of the layout record', async () => {
    await init('');
    fake.store.set('ui', { expanded_dirs: ['staged:src'] });
    await persistPanes();
    expect(fake.stored('ui')).toEqual({
      expanded_dirs: ['staged:src'],
      nav_width: 244,
      nav_visible: true,
      right_width: 360,
      right_visible: true,
    });
  });

  it('a settings write changes only its own key', async () => {
    await init('');
    setShowGravatar(false);
    await settle();
    expect(fake.stored('settings')).toEqual({ show_gravatar: false });
  });
});
