import { beforeEach, describe, expect, it, vi } from 'vitest';
import { answerRefresh, fake } from '../../../../test/fake-bridge';

vi.mock('../../platform/bridge', async () => (await import('../../../../test/fake-bridge')).bridge);

import { refresh } from '../../state/refresh';
import {
  adoptDiskText,
  editorAsk,
  editorBuffer,
  editorDisk,
  ensureOpenFile,
  isDirty,
  orphanDraft,
  resetBuffersForTests,
  saveAllFiles,
  saveFile,
  setDraft,
} from './editor';
import { viewer } from './state.svelte';
import { nav } from '../../state/repo.svelte';
import { win } from '../../state/window.svelte';
import { activity } from '../../state/runners.svelte';
import { resetSlicesForTests } from '../../state/slices.svelte';
import { registerExtensions, resetExtensionsForTests } from '../../state/extensions';
import { viewerExtensions } from './extensions';

const text = (t: string) => ({ kind: 'text', text: t, data_url: null, mime: null, ext: 'txt', size: t.length, no_final_newline: false });

beforeEach(() => {
  fake.reset();
  answerRefresh();
  resetSlicesForTests();
  resetExtensionsForTests();
  registerExtensions(viewerExtensions);
  resetBuffersForTests();
  win.repos = [{ id: 'r', path: '/w/r', display_name: 'r' }, { id: 's', path: '/w/s', display_name: 's' }];
  win.activeRepoId = 'r';
  fake.handlers.set('write_file', () => null);
});

describe('editor buffers', () => {
  it('typing the disk text back clears the draft', () => {
    ensureOpenFile('f.txt');
    adoptDiskText('f.txt', 'one');
    setDraft('f.txt', 'two');
    expect(isDirty('f.txt')).toBe(true);
    setDraft('f.txt', 'one');
    expect(isDirty('f.txt')).toBe(false);
  });

  it('a remount keeps the stored disk copy and the unsaved text of a tab with a draft', () => {
    ensureOpenFile('f.txt');
    adoptDiskText('f.txt', 'one');
    setDraft('f.txt', 'mine');
    expect(adoptDiskText('f.txt', 'pulled')).toBe('mine');
    expect(editorDisk('f.txt')).toBe('one');
  });

  it('a clean tab starts from the fresh disk text', () => {
    ensureOpenFile('f.txt');
    adoptDiskText('f.txt', 'one');
    expect(adoptDiskText('f.txt', 'pulled')).toBe('pulled');
    expect([editorDisk('f.txt'), isDirty('f.txt')]).toEqual(['pulled', false]);
  });

  it('keeps the text of a file that vanished for the editor', () => {
    ensureOpenFile('gone.txt');
    adoptDiskText('gone.txt', 'old');
    setDraft('gone.txt', 'unsaved');
    expect(orphanDraft('gone.txt')).toBe('unsaved');
  });

  it('keeps tabs and buffers of different repositories apart', () => {
    ensureOpenFile('f.txt');
    adoptDiskText('f.txt', 'in r');
    setDraft('f.txt', 'draft in r');
    win.activeRepoId = 's';
    expect(isDirty('f.txt')).toBe(false);
    expect(editorDisk('f.txt')).toBeUndefined();
  });
});

describe('saving', () => {
  it('asks before overwriting a file that changed on disk after a remount, and keeps the draft when declined', async () => {
    ensureOpenFile('f.txt');
    adoptDiskText('f.txt', 'one');
    setDraft('f.txt', 'mine');
    adoptDiskText('f.txt', 'pulled'); // the viewer mounts again after a pull
    fake.handlers.set('get_file_content', () => text('pulled'));
    const confirm = vi.spyOn(editorAsk, 'confirm').mockResolvedValue(false);
    expect(await saveFile('f.txt', 'mine')).toBe(false);
    expect(confirm.mock.calls[0][0]).toMatch(/^f.txt has changed on disk since you opened it/);
    expect(fake.calls.some((c) => c.cmd === 'write_file')).toBe(false);
    expect(isDirty('f.txt')).toBe(true);
  });

  it('writes into the repository the tab was opened in and clears the draft', async () => {
    ensureOpenFile('f.txt');
    adoptDiskText('f.txt', 'one');
    setDraft('f.txt', 'two');
    fake.handlers.set('get_file_content', () => text('one'));
    expect(await saveFile('f.txt', 'two')).toBe(true);
    expect(fake.calls.find((c) => c.cmd === 'write_file')?.args).toEqual({ repoPath: '/w/r', path: 'f.txt', content: 'two' });
    expect(isDirty('f.txt')).toBe(false);
  });

  it('keeps what was typed while the file was being written as unsaved text', async () => {
    ensureOpenFile('f.txt');
    adoptDiskText('f.txt', 'one');
    setDraft('f.txt', 'two');
    fake.handlers.set('get_file_content', () => text('one'));
    fake.handlers.set('write_file', () => (setDraft('f.txt', 'three'), null));
    expect(await saveFile('f.txt', 'two')).toBe(true);
    expect(editorDisk('f.txt')).toBe('two');
    expect(editorBuffer('f.txt')).toBe('three');
    expect(isDirty('f.txt')).toBe(true);
  });
});

describe('saving every file', () => {
  function edit(path: string, disk: string, draft: string) {
    ensureOpenFile(path);
    adoptDiskText(path, disk);
    setDraft(path, draft);
  }
  let onDisk: Record<string, string>;
  const written = () => fake.calls.filter((c) => c.cmd === 'write_file').map((c) => c.args.path);

  beforeEach(() => {
    onDisk = { 'a.txt': 'a', 'b.txt': 'pulled', 'c.txt': 'c' };
    fake.handlers.set('get_file_content', (args) => text(onDisk[args.path as string]));
    for (const p of ['a.txt', 'b.txt', 'c.txt']) edit(p, p[0], `${p[0]} edited`);
  });

  it('asks once, naming the files changed on disk, and writes nothing when declined', async () => {
    const confirm = vi.spyOn(editorAsk, 'confirm').mockResolvedValue(false);
    await saveAllFiles();
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(confirm.mock.calls[0][0]).toMatch(/^b\.txt has changed on disk since you opened it/);
    expect(written()).toEqual([]);
    expect(isDirty('b.txt')).toBe(true);
  });

  it('writes every draft when the overwrite is accepted, and says how many', async () => {
    onDisk['c.txt'] = 'also changed';
    const confirm = vi.spyOn(editorAsk, 'confirm').mockResolvedValue(true);
    await saveAllFiles();
    expect(confirm.mock.calls[0][0]).toMatch(/^These files have changed on disk .*\n\nb\.txt\nc\.txt\n\nSaving now/s);
    expect(written()).toEqual(['a.txt', 'b.txt', 'c.txt']);
    expect(activity.toast?.text).toBe('Saved 3 files');
  });

  it('keeps what was typed while the files were being written as unsaved text', async () => {
    onDisk['b.txt'] = 'b';
    fake.handlers.set('write_file', (args) => (args.path === 'a.txt' && setDraft('a.txt', 'a typed on'), null));
    await saveAllFiles();
    expect(written()).toEqual(['a.txt', 'b.txt', 'c.txt']);
    expect([isDirty('a.txt'), isDirty('b.txt'), isDirty('c.txt')]).toEqual([true, false, false]);
  });
});

describe('an open editor across a refresh', () => {
  const status = (staged: string[]) => ({
    branch: 'main', upstream: null, oid: 'abc', ahead: 0, behind: 0, detached: false,
    staged: staged.map((path) => ({ path, status: 'M', orig_path: null })), unstaged: [], untracked: [], conflicts: [],
  });

  it('keeps the selection of a file staged from the status bar, with its new section', async () => {
    viewer.viewerMode = 'file';
    nav.centerView = 'file';
    nav.selected = { kind: 'work', path: 'f.txt', section: 'unstaged' };
    fake.handlers.set('get_status', () => status(['f.txt']));
    fake.handlers.set('list_tree_if_changed', () => ({ hash: 'f', files: [{ path: 'f.txt', status: 'M', ignored: false, is_dir: false }] }));
    await refresh();
    expect([nav.selected, nav.centerView]).toEqual([{ kind: 'work', path: 'f.txt', section: 'staged' }, 'file']);
  });

  it('keeps a vanished file open while its tab holds unsaved text, and drops it otherwise', async () => {
    viewer.viewerMode = 'file';
    nav.centerView = 'file';
    nav.selected = { kind: 'work', path: 'gone.txt', section: null };
    ensureOpenFile('gone.txt');
    adoptDiskText('gone.txt', 'old');
    setDraft('gone.txt', 'unsaved');
    await refresh();
    expect(nav.selected?.path).toBe('gone.txt');
    setDraft('gone.txt', 'old');
    await refresh();
    expect([nav.selected, nav.centerView]).toEqual([null, 'graph']);
  });
});
