import { describe, expect, it, vi } from 'vitest';
import { answerRefresh, fake } from '../../../test/fake-bridge';

vi.mock('../platform/bridge', async () => (await import('../../../test/fake-bridge')).bridge);

import { api, asGitError } from '../platform/api';
import { clampPane, paneCeiling } from '../state/panes';
import { cloneFolderName } from '../state/repos';
import { clampIntoWindow, listPlacement } from '../ui/ui.svelte';
import { closeGuardQuestion, quitQuestion, shortcutFor } from './shortcuts';
import { pushTooltip, updateTooltip } from './tooltips';
import { rightPanelTitle } from './rightpanel';
import { fetchSummary, tellingLine } from '../state/remote';
import { NO_REMOTE, push } from '../state/sync';
import { activity, dismissToast } from '../state/runners.svelte';
import { snapshot } from '../state/repo.svelte';
import { win } from '../state/window.svelte';
import type { BranchInfo } from '../platform/types';

describe('api', () => {
  it('has one method per command, each sending a distinct command name', async () => {
    fake.reset();
    const methods = Object.entries(api) as [string, (...a: unknown[]) => Promise<unknown>][];
    for (const [, fn] of methods) await fn('/r', 'x', 'y', 'z').catch(() => {});
    expect(new Set(fake.calls.map((c) => c.cmd)).size).toBe(methods.length);
  });

  it.each([
    ['switchBranchForce', () => api.switchBranchForce('/r', 'b'), 'switch_force', { repoPath: '/r', name: 'b' }],
    ['renameBranch', () => api.renameBranch('/r', 'a', 'b'), 'rename_branch', { repoPath: '/r', old: 'a', new: 'b' }],
    ['stagePath', () => api.stagePath('/r', 'f'), 'stage_path', { repoPath: '/r', path: 'f', force: false }],
    ['pull', () => api.pull('/r', 'ff'), 'pull', { repoPath: '/r', mode: 'ff', autostash: false }],
    ['push without remote', () => api.push('/r', false), 'push', { repoPath: '/r', setUpstream: false }],
    ['stashPush without message', () => api.stashPush('/r'), 'stash_push', { repoPath: '/r' }],
    ['createTag at', () => api.createTag('/r', 'v1', 'abc'), 'create_tag', { repoPath: '/r', name: 'v1', at: 'abc' }],
    ['getLog first page', () => api.getLog('/r', 1000, false), 'get_log', { repoPath: '/r', limit: 1000, allBranches: false }],
    ['getLog next page', () => api.getLog('/r', 1000, true, 2000), 'get_log', { repoPath: '/r', limit: 1000, allBranches: true, skip: 2000 }],
    ['grepRepo', () => api.grepRepo('/r', 'q', true, false, true), 'grep_repo', { repoPath: '/r', query: 'q', caseSensitive: true, regex: false, wholeWord: true, searchId: null, searchRun: null }],
  ])('%s sends the right command and keys', async (_n, call, cmd, args) => {
    fake.reset();
    await call().catch(() => {});
    expect(fake.calls).toEqual([{ cmd, args }]);
  });

  it.each([
    [{ kind: 'auth', message: 'm' }, { kind: 'auth', message: 'm' }],
    [{ kind: 'whatever', message: '' }, { kind: 'whatever', message: '' }],
    ['Command x not found', { kind: 'git', message: 'Command x not found' }],
    [{ message: 'no kind' }, { kind: 'git', message: '[object Object]' }],
    [null, { kind: 'git', message: 'null' }],
  ])('asGitError(%j)', (given, expected) => {
    expect(asGitError(given)).toEqual(expected);
  });
});

describe('clone folder name, as the core derives it', () => {
  it.each([
    ['https://host/team/tool.git/', 'tool'],
    ['git@host:team/tool.git', 'tool'],
    ['git@host:project.git', 'git@host:project'],
    ['tool.git.git', 'tool'],
    ['  https://host/repo.git  ', 'repo'],
    ['.git', 'repository'],
  ])('%s → %s', (url, name) => {
    expect(cloneFolderName(url)).toBe(name);
  });
});

describe('pane widths', () => {
  const layout = (windowWidth: number, navWidth: number, rightWidth: number) => ({
    windowWidth,
    navWidth,
    navVisible: true,
    rightWidth,
    rightVisible: true,
  });

  it.each([
    ['not a number', 'wide', 170],
    ['NaN', Number.NaN, 170],
    ['too wide', 900, 520],
    ['fractional', 300.6, 301],
  ])('clampPane of %s', (_n, v, expected) => {
    expect(clampPane(v, 170, 520)).toBe(expected);
  });

  it.each([
    ['1000 px window, right panel 360', 'nav', layout(1000, 520, 360), 260],
    ['1000 px window, right panel 680', 'nav', layout(1000, 520, 680), 170],
    ['then the right panel beside a 170 px sidebar', 'right', layout(1000, 170, 680), 450],
    ['880 px window with the right panel at 260', 'nav', layout(880, 244, 260), 240],
    ['a hidden right panel leaves its room', 'nav', { ...layout(1000, 244, 360), rightVisible: false }, 520],
    ['the minimum wins in a narrow window', 'right', layout(700, 244, 360), 260],
  ] as const)('ceiling: %s', (_n, pane, l, expected) => {
    expect(paneCeiling(pane, l)).toBe(expected);
  });
});

describe('menus and selects stay on screen', () => {
  it('a context menu opened at the bottom-right corner moves 8 px inside', () => {
    expect(clampIntoWindow(1170, 750, 240, 300, 1180, 760)).toEqual({ x: 932, y: 452 });
  });

  it.each([
    ['20 options, 100 px below, much room above', { top: 620, bottom: 652 }, 752, { up: true, maxHeight: 260 }],
    ['20 options, 100 px below, 200 px above', { top: 208, bottom: 240 }, 348, { up: true, maxHeight: 200 }],
    ['enough room below', { top: 100, bottom: 130 }, 760, { up: false, maxHeight: 260 }],
  ])('%s', (_n, btn, winH, expected) => {
    expect(listPlacement(20, btn, winH)).toEqual(expected);
  });
});

describe('shortcuts', () => {
  const press = (code: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey', boolean>>) => ({
    code,
    key: '',
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...mods,
  });

  it('take Ctrl on Linux and Windows, ⌘ on macOS, and nothing else', () => {
    expect(shortcutFor(press('KeyB', { ctrlKey: true }), false)).toBeTypeOf('function');
    expect(shortcutFor(press('KeyB', { metaKey: true }), false)).toBeNull();
    expect(shortcutFor(press('KeyB', { metaKey: true }), true)).toBeTypeOf('function');
    expect(shortcutFor(press('KeyB', { ctrlKey: true }), true)).toBeNull();
    expect(shortcutFor(press('KeyB', {}), false)).toBeNull();
  });

  it.each([
    ['KeyP', { shiftKey: true }],
    ['KeyB', { shiftKey: true }],
    ['KeyF', {}],
    ['KeyS', {}],
    ['Enter', {}],
  ])('%s with %j is not a window shortcut', (code, mods) => {
    expect(shortcutFor(press(code, { ctrlKey: true, ...mods }), false)).toBeNull();
  });
});

describe('texts', () => {
  it('the close and quit guards name the edited files', () => {
    expect(closeGuardQuestion(['src/a.ts', 'b.md'])).toBe(
      'You have unsaved changes in a.ts, b.md.\n\nClose anyway and lose them?',
    );
    expect(quitQuestion(['x/y.txt'])).toBe('You have unsaved changes in y.txt.\n\nQuit anyway and lose them?');
  });

  const status = (over: object = {}) => ({
    branch: 'main',
    upstream: 'origin/main',
    oid: 'x',
    ahead: 0,
    behind: 0,
    detached: false,
    staged: [],
    unstaged: [],
    untracked: [],
    conflicts: [],
    ...over,
  });

  it.each([
    ['operation', { opState: { kind: 'merge' }, status: status() }, 'Finish or abort the operation in progress first'],
    ['detached', { status: status({ detached: true }) }, "You're on a detached commit — check out a branch to update it"],
    ['no upstream', { status: status({ upstream: null }), ab: { ahead: 0, behind: 0, has_upstream: false } }, "This branch isn't tracking a remote branch yet"],
    ['nothing behind', { status: status(), ab: { ahead: 0, behind: 0, has_upstream: true } }, 'Fetch and integrate — nothing waiting right now (merging)'],
    ['one behind, rebase', { status: status(), ab: { ahead: 0, behind: 1, has_upstream: true }, pullMode: 'rebase' }, 'Bring in 1 commit by rebasing your commits on top. Uncommitted work is stashed and restored.'],
  ])('Update tooltip: %s', (_n, s, text) => {
    expect(updateTooltip({ opState: null, ab: null, pullMode: 'ff', ...s } as never)).toBe(text);
  });

  it.each([
    ['', 'Already up to date'],
    [' * [new branch]      x -> origin/x\n   a..b  main -> origin/main', 'Fetched — 2 refs updated'],
    ['From host:repo', 'Fetched'],
  ])('fetch output %j → %j', (out, text) => {
    expect(fetchSummary(out)).toBe(text);
  });

  it('the telling line of a refused push skips progress and the remote prefix', () => {
    const out = 'Enumerating objects: 5, done.\nremote: error: GH006: Protected branch update failed\n ! [remote rejected] main -> main';
    expect(tellingLine(out)).toBe('error: GH006: Protected branch update failed');
  });
});

describe('a repository without a remote', () => {
  it.each([
    [2, true, 'Push 2 commits (marked ↑ in the graph)'],
    [0, true, 'git push'],
    [2, false, NO_REMOTE],
  ])('%i ahead, remote %s: %s', (ahead, hasRemote, want) => {
    expect(pushTooltip(ahead, hasRemote)).toBe(want);
  });

  it.each([
    ['no remote at all', [] as BranchInfo[], NO_REMOTE],
    ['a remote that is gone', [{ name: 'origin/main', is_remote: true } as BranchInfo], "fatal: 'origin' does not appear to be a git repository"],
  ])('a push with %s says so', async (_, branches, want) => {
    fake.reset();
    answerRefresh();
    dismissToast();
    win.repos = [{ id: 'r', path: '/w/r', display_name: 'r' }];
    win.activeRepoId = 'r';
    snapshot.status = { branch: 'main', upstream: null, oid: 'h', ahead: 0, behind: 0, detached: false, staged: [], unstaged: [], untracked: [], conflicts: [] };
    snapshot.branches = branches;
    fake.handlers.set('push', () => Promise.reject({ kind: 'git', message: "fatal: 'origin' does not appear to be a git repository" }));
    await push();
    expect(activity.toast).toMatchObject({ kind: 'error', text: want });
  });
});

it.each([
  ['code', 'Working tree'],
  ['prs', 'Review'],
])('the right panel of the %s workspace is the region "%s"', (view, name) => {
  expect(rightPanelTitle(view)).toBe(name);
});
