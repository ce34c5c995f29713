import { beforeEach, describe, expect, it, vi } from 'vitest';
import { answerRefresh, fake, settle } from '../../../../test/fake-bridge';

vi.mock('../../platform/bridge', async () => (await import('../../../../test/fake-bridge')).bridge);

import { registerExtensions, resetExtensionsForTests } from '../../state/extensions';
import { layout } from '../../state/layout.svelte';
import { nav, snapshot } from '../../state/repo.svelte';
import { activity } from '../../state/runners.svelte';
import { resetSlicesForTests } from '../../state/slices.svelte';
import { win } from '../../state/window.svelte';
import { viewer, viewerExtensions } from '../viewer';
import { explorer } from './state.svelte';
import { resolvePrompt } from '../../state/runners.svelte';
import { adoptDiskText, editorAsk, editorBuffer, isDirty, resetBuffersForTests, setDraft } from '../viewer/editor';
import { closeEditorTab, deleteEntry, editorTabs, newFolder, openInEditor, renameEntry, restoreFromGit } from './actions';
import type { FileEntry, StatusResult } from '../../platform/types';

const entries = (...specs: string[]): FileEntry[] => specs.map((s) => ({ status: s[0], path: s.slice(2), orig_path: null }));
const status = (lists: Partial<StatusResult>): StatusResult => ({
  branch: 'main', upstream: null, oid: 'abc', ahead: 0, behind: 0, detached: false,
  staged: [], unstaged: [], untracked: [], conflicts: [], ...lists,
});

beforeEach(() => {
  fake.reset();
  answerRefresh();
  resetSlicesForTests();
  resetExtensionsForTests();
  registerExtensions(viewerExtensions);
  resetBuffersForTests();
  win.repos = [{ id: 'r', path: '/w/r', display_name: 'r' }];
  win.activeRepoId = 'r';
});

/** Opens files with unsaved text in the ones named in `drafts`. */
function open(paths: string[], drafts: string[] = []): void {
  for (const p of paths) {
    openInEditor(p);
    adoptDiskText(p, 'disk');
    if (drafts.includes(p)) setDraft(p, 'unsaved');
  }
}

/** Starts an action that prompts for a name and answers it. */
async function answering(action: Promise<void>, answer: string | null): Promise<void> {
  await settle();
  resolvePrompt(answer);
  await action;
}

describe('openInEditor', () => {
  it.each([
    ['new.ts', 'untracked'],
    ['both.ts', 'unstaged'],
    ['clash.ts', 'unstaged'],
    ['added.ts', 'staged'],
    ['clean.ts', null],
  ])('selects %s under section %s and shows it in the editor', (path, section) => {
    snapshot.status = status({
      staged: entries('M both.ts', 'A added.ts'),
      unstaged: entries('M both.ts'),
      untracked: entries('? new.ts'),
      conflicts: entries('U clash.ts'),
    });
    nav.view = 'prs';
    openInEditor(path, 7);
    expect(nav.selected).toEqual({ kind: 'work', path, section });
    expect([viewer.activeFile, viewer.viewerMode, nav.centerView, nav.view]).toEqual([path, 'file', 'file', 'code']);
    expect(editorTabs().map((t) => [t.path, t.gotoLine])).toEqual([[path, 7]]);
  });

  it('reuses the tab of an open file and sets its jump only when a line is given', () => {
    openInEditor('a.ts', 3);
    openInEditor('a.ts');
    expect(editorTabs().map((t) => t.gotoLine)).toEqual([3]);
    openInEditor('a.ts', 9);
    expect(editorTabs().map((t) => t.gotoLine)).toEqual([9]);
  });
});

describe('closeEditorTab', () => {
  it('asks before closing unsaved text and keeps the tab when declined', async () => {
    open(['a.ts', 'b.ts'], ['a.ts']);
    const confirm = vi.spyOn(editorAsk, 'confirm').mockResolvedValue(false);
    expect(await closeEditorTab('a.ts')).toBe(false);
    expect(confirm).toHaveBeenCalledWith('a.ts has unsaved changes.\n\nClose without saving?');
    expect(editorTabs()).toHaveLength(2);
  });

  it('forgets the text of a closed tab and activates its neighbour, then nothing', async () => {
    open(['a.ts', 'b.ts', 'c.ts'], ['b.ts']);
    openInEditor('b.ts');
    vi.spyOn(editorAsk, 'confirm').mockResolvedValue(true);
    await closeEditorTab('b.ts');
    expect([viewer.activeFile, nav.selected?.path]).toEqual(['c.ts', 'c.ts']);
    expect(editorBuffer('b.ts')).toBeUndefined();
    await closeEditorTab('c.ts');
    expect(viewer.activeFile).toBe('a.ts');
    await closeEditorTab('a.ts');
    expect([viewer.activeFile, nav.selected, nav.centerView]).toEqual([null, null, 'graph']);
  });
});

describe('renaming a folder', () => {
  it('moves pending folders, tabs with their unsaved text, the active file, the selection and open folders', async () => {
    fake.handlers.set('rename_path', () => null);
    open(['src/a.ts', 'src/deep/b.ts', 'srcx/c.ts'], ['src/deep/b.ts']);
    openInEditor('src/deep/b.ts');
    explorer.pendingDirs = ['src/empty', 'srcx/empty'];
    layout.explorerDirs = ['src', 'src/deep'];
    await answering(renameEntry('src', true), ' lib ');
    expect(fake.calls.find((c) => c.cmd === 'rename_path')?.args).toEqual({ repoPath: '/w/r', from: 'src', to: 'lib' });
    expect(editorTabs().map((t) => t.path)).toEqual(['lib/a.ts', 'lib/deep/b.ts', 'srcx/c.ts']);
    expect([isDirty('lib/deep/b.ts'), editorBuffer('lib/deep/b.ts')]).toEqual([true, 'unsaved']);
    expect([viewer.activeFile, nav.selected?.path]).toEqual(['lib/deep/b.ts', 'lib/deep/b.ts']);
    expect(explorer.pendingDirs).toEqual(['lib/empty', 'srcx/empty']);
    expect(layout.explorerDirs).toEqual(['lib', 'lib/deep']);
    expect(activity.toast?.text).toBe('Renamed to lib');
  });

  it('changes nothing when the rename fails or the name stays', async () => {
    fake.handlers.set('rename_path', () => {
      throw { kind: 'parse', message: "'lib' already exists" };
    });
    open(['src/a.ts']);
    await answering(renameEntry('src', true), 'src');
    await answering(renameEntry('src', true), 'lib');
    expect(fake.calls.filter((c) => c.cmd === 'rename_path')).toHaveLength(1);
    expect([editorTabs()[0].path, activity.toast?.text]).toEqual(['src/a.ts', "'lib' already exists"]);
  });
});

describe('folders made in the interface', () => {
  it('stay listed and open until deleted', async () => {
    fake.handlers.set('create_dir', () => null);
    fake.handlers.set('delete_path', () => null);
    vi.spyOn(editorAsk, 'confirm').mockResolvedValue(true);
    await answering(newFolder('docs/readme.md', false), 'guides');
    expect(fake.calls.find((c) => c.cmd === 'create_dir')?.args.path).toBe('docs/guides');
    expect(explorer.pendingDirs).toEqual(['docs/guides']);
    expect(layout.explorerDirs).toEqual(['docs', 'docs/guides']);
    open(['docs/guides/x.md']);
    await deleteEntry('docs', true);
    expect([explorer.pendingDirs, editorTabs(), activity.toast?.text]).toEqual([[], [], 'Deleted docs']);
  });
});

describe('restoreFromGit', () => {
  it('asks to delete a folder holding only never-committed files and closes its tabs', async () => {
    snapshot.tree = [
      { path: 'fresh/a.ts', status: 'M', ignored: false, is_dir: false },
      { path: 'fresh/.env', status: 'clean', ignored: true, is_dir: false },
    ];
    snapshot.status = status({ staged: entries('A fresh/a.ts'), unstaged: entries('M fresh/a.ts') });
    fake.handlers.set('restore_path', () => ({ action: 'removed' }));
    open(['fresh/a.ts'], ['fresh/a.ts']);
    const confirm = vi.spyOn(editorAsk, 'confirm').mockResolvedValue(true);
    await restoreFromGit('fresh', true);
    expect(confirm.mock.calls[0][0]).toBe(
      'everything in fresh has never been committed, so there is no version to go back to.\n\nDelete it?\n\n' +
        'Ignored files in it are deleted too: fresh/.env.\n\n' +
        'Unsaved edits in the editor will be discarded too.\n\nThis cannot be undone.',
    );
    expect([editorTabs(), activity.toast?.text]).toEqual([[], 'Removed fresh']);
  });

  it('does nothing when declined', async () => {
    vi.spyOn(editorAsk, 'confirm').mockResolvedValue(false);
    await restoreFromGit('a.ts');
    expect(fake.calls.some((c) => c.cmd === 'restore_path')).toBe(false);
  });
});
