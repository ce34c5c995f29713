import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { answerRefresh, fake, settle } from '../../../test/fake-bridge';

vi.mock('../platform/bridge', async () => (await import('../../../test/fake-bridge')).bridge);

import { app, resetAppForTests } from './app.svelte';
import { init } from './init';
import { closeTab, registerRepo, removeRepo, setActive } from './repos';
import { setAutoFetchMinutes, setEditorFontSize, setMultiMode, setShowGravatar, setTheme } from './settings';
import { persistPanes, setNavWidth, setRightWidth, toggleFocusMode } from './layout';
import { session } from './session';
import { isDarkTheme } from '../ui/themes';
import type { Repo } from '../platform/types';

const repo = (id: string): Repo => ({ id, path: `/work/${id}`, display_name: id });

let rootTheme: string | null = null;

beforeEach(() => {
  fake.reset();
  answerRefresh();
  resetAppForTests();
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
    expect(app.ready).toBe(true);
    expect(app.repos).toEqual([]);
    expect(app.activeRepoId).toBeNull();
    expect([app.navWidth, app.rightWidth]).toEqual([244, 360]);
    expect(app.settings).toEqual({ theme: 'vellumora', view_mode: 'unified', changes_layout: 'tree' });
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
    expect(app.activeRepoId).toBe(expected);
    expect(app.openTabs).toEqual([expected]);
    expect(session.repoWindow).toBe(repoWindow);
  });

  it('clamps stored widths and takes minimums for non-numbers', async () => {
    fake.store.set('ui', { nav_width: 900, right_width: 'wide' });
    await init('');
    expect([app.navWidth, app.rightWidth]).toEqual([520, 260]);
  });

  it('keeps working on defaults when the store is unavailable', async () => {
    fake.storeBroken = true;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await init('');
    expect(warn).toHaveBeenCalledWith('persistence unavailable:', expect.anything());
    expect(app.ready).toBe(true);
    setTheme('nord');
    await settle();
    expect(app.theme).toBe('nord');
  });

  it('keeps an unknown theme id and shows the default palette for it', async () => {
    fake.store.set('settings', { theme: 'from-the-future' });
    await init('');
    expect(app.theme).toBe('from-the-future');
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
    expect(app.editorFontSize).toBe(stored);
    expect(fake.stored<Record<string, unknown>>('settings').editor_font_size).toBe(stored);
  });

  it.each([
    [0, 1],
    [1000, 240],
    [7.4, 7],
  ])('fetch interval %s is stored as %s', async (given, stored) => {
    setAutoFetchMinutes(given);
    await settle();
    expect(app.autoFetchMinutes).toBe(stored);
    expect(fake.stored<Record<string, unknown>>('settings').autofetch_interval).toBe(stored);
  });

  it('tab mode appends the active repository when it is missing', async () => {
    fake.store.set('repos', [repo('a'), repo('b')]);
    await init('');
    await setActive('b');
    setMultiMode('tabs');
    expect(app.openTabs).toEqual(['a', 'b']);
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
    expect(app.repos.map((r) => r.display_name)).toEqual(['a']);
    expect(fake.stored<Repo[]>('repos')).toHaveLength(1);
    expect(app.activeRepoId).toBe('a');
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
    expect(app.activeRepoId).toBe(next);
    expect(app.openTabs).toEqual(left);
  });

  it('closing the only tab leaves the start view and keeps the repository registered', async () => {
    fake.store.set('repos', [repo('a')]);
    await init('');
    await closeTab('a');
    expect(app.activeRepoId).toBeNull();
    expect(app.status).toBeNull();
    expect(app.repos).toHaveLength(1);
  });
});

describe('activation resets per-repository state', () => {
  it('clears the search result, empty folders and the pull-request workspace', async () => {
    fake.store.set('repos', [repo('a'), repo('b')]);
    await init('');
    Object.assign(app, {
      searchResult: { hits: [], truncated: false, files: 0 },
      pendingDirs: ['new-dir'],
      prs: [{ number: 1 }],
      prsLoaded: true,
      view: 'prs',
    });
    await setActive('b');
    expect(app.searchResult).toBeNull();
    expect(app.pendingDirs).toEqual([]);
    expect([app.prs, app.prsLoaded, app.view]).toEqual([[], false, 'code']);
  });

  it('removing the active repository activates the first remaining one without a tab or stamp', async () => {
    fake.store.set('repos', [repo('a'), repo('b')]);
    await init('');
    Object.assign(app, { prs: [{ number: 1 }], prsLoaded: true, selectedPr: { number: 1 } });
    await removeRepo('a');
    await settle();
    expect(app.activeRepoId).toBe('b');
    expect(app.openTabs).toEqual(['a']);
    expect([app.prs, app.prsLoaded, app.selectedPr]).toEqual([[], false, null]);
    expect(fake.stored<Repo[]>('repos').map((r) => r.id)).toEqual(['b']);
    expect(fake.stored<Record<string, unknown>>('ui')?.last_active_repo_id).toBeUndefined();
  });
});

describe('pane rules through the setters', () => {
  it('shrinks stored widths to what a 1000 px window allows', async () => {
    fake.store.set('ui', { nav_width: 900, right_width: 680 });
    await init('');
    setNavWidth(app.navWidth);
    setRightWidth(app.rightWidth);
    expect([app.navWidth, app.rightWidth]).toEqual([170, 450]);
  });

  it('focus mode restores what it hid; from both hidden by hand it stays hidden', async () => {
    await init('');
    app.rightVisible = false;
    toggleFocusMode();
    expect([app.navVisible, app.rightVisible]).toEqual([false, false]);
    toggleFocusMode();
    expect([app.navVisible, app.rightVisible]).toEqual([true, false]);
    app.navVisible = false;
    toggleFocusMode();
    expect([app.navVisible, app.rightVisible]).toEqual([false, false]);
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
