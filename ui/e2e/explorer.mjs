// Journeys of the file explorer and the editor tabs against real git: opening, editing and saving,
// the guards against overwriting changes on disk, reverting and restoring, and the file operations.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { addRepo, open } from './journeys.mjs';

const write = (repo, rel, text) => {
  mkdirSync(dirname(join(repo, rel)), { recursive: true });
  writeFileSync(join(repo, rel), text);
};
const read = (repo, rel) => readFileSync(join(repo, rel), 'utf8');

const panel = (page) => page.locator('[data-panel="files"]');
const row = (page, path) => panel(page).locator(`[role="treeitem"][data-path="${path}"]`);
const tab = (page, path) => page.locator(`[role="tab"][data-tab="${path}"]`);
/** Waits until the file holds the text: a toast of the same words may still show from before. */
async function onDisk(repo, rel, text) {
  for (let i = 0; i < 100 && read(repo, rel) !== text; i++) await new Promise((r) => setTimeout(r, 100));
  assert.equal(read(repo, rel), text);
}
const toast = (page, text) => page.locator('.toast', { hasText: text }).waitFor();

/** Answers the next question, checking its text starts as expected; resolves with the whole text. */
async function confirmNext(page, startsWith, accept = true) {
  const dialog = page.getByRole('alertdialog');
  await dialog.waitFor();
  const message = (await dialog.locator('p').allTextContents()).join('\n\n');
  assert.ok(message.startsWith(startsWith), `dialog: ${message}`);
  await dialog.getByRole('button', { name: accept ? 'OK' : 'Cancel' }).click();
  await dialog.waitFor({ state: 'detached' });
  return message;
}

async function menu(page, target, item) {
  await target.click({ button: 'right' });
  await page.getByRole('menuitem', { name: item, exact: true }).click();
}

async function prompt(page, answer) {
  await page.locator('#prompt-field').fill(answer);
  await page.locator('#prompt-field').press('Enter');
}

async function typeAtEnd(page, text) {
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

async function showFiles(page, url, repo) {
  await open(page, url);
  await addRepo(page, repo);
  await page.getByRole('tab', { name: 'Files' }).click();
  await panel(page).getByRole('tree').waitFor();
}

async function openFile(page, path) {
  await row(page, path).click();
  await tab(page, path).waitFor();
  await page.locator('.cm-content').waitFor();
}

export const explorerJourneys = {
  async 'explorer-edit'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('edits');
    write(repo, '.gitignore', 'node_modules/\n.env\n');
    write(repo, 'src/app.ts', 'export const a = 1;\n');
    write(repo, 'src/util.ts', 'export const u = 1;\n');
    git(repo, 'add', '.');
    git(repo, 'commit', '-q', '-m', 'Sources');
    write(repo, '.env', 'SECRET=1\n');
    write(repo, 'node_modules/dep/index.js', 'module.exports = 1;\n');
    await showFiles(page, url, repo);

    await row(page, 'src').click();
    await openFile(page, 'src/app.ts');
    await typeAtEnd(page, '// edited\n');
    await tab(page, 'src/app.ts').getByRole('button', { name: 'Close app.ts (unsaved)' }).waitFor();
    await row(page, 'src/app.ts').getByLabel('Unsaved changes').waitFor();
    await shot('unsaved');
    await page.keyboard.press('Control+s');
    await toast(page, 'Saved app.ts');
    assert.equal(read(repo, 'src/app.ts'), 'export const a = 1;\n// edited\n');
    await page.waitForFunction(() => document.querySelector('.changes [data-group="changes"] .count')?.textContent?.trim() === '1');
    await row(page, 'src/app.ts').getByTitle('Modified').waitFor();

    // Format and save work in either order; Shift with a lower-case "f" is what synthetic and
    // some remapped keyboards send for Ctrl+Shift+F.
    await typeAtEnd(page, '// end   ');
    await page.keyboard.press('Control+Shift+f');
    await toast(page, 'Formatted');
    assert.equal(await page.locator('.cm-search').count(), 0);
    await page.keyboard.press('Control+s');
    await toast(page, 'Saved app.ts');
    await typeAtEnd(page, '// again   ');
    await page.keyboard.press('Control+s');
    await onDisk(repo, 'src/app.ts', 'export const a = 1;\n// edited\n// end\n// again   ');
    await page.keyboard.press('Control+Shift+f');
    // The first format's toast may still be up: wait for this format's text in the editor.
    await page.waitForFunction(() => !document.querySelector('.cm-content')?.textContent?.includes('again   '));
    await page.keyboard.press('Control+s');
    await onDisk(repo, 'src/app.ts', 'export const a = 1;\n// edited\n// end\n// again\n');

    // Hiding and showing the sidebar leaves the gutter beside the code, not over it.
    await page.keyboard.press('Control+b');
    await page.keyboard.press('Control+b');
    await panel(page).waitFor();
    await page.waitForTimeout(300);
    const gutter = await page.locator('.cm-gutters').boundingBox();
    const code = await page.locator('.cm-content').boundingBox();
    assert.ok(gutter.x + gutter.width <= code.x + 1, `gutter ${JSON.stringify(gutter)} overlaps ${JSON.stringify(code)}`);
    await shot('editor-after-sidebar');

    // A change on disk under unsaved text: saving asks, and declining keeps both sides.
    await typeAtEnd(page, '// mine\n');
    write(repo, 'src/app.ts', 'export const a = 2;\n');
    const asked = confirmNext(page, 'app.ts has changed on disk since you opened it', false);
    await page.keyboard.press('Control+s');
    await asked;
    assert.equal(read(repo, 'src/app.ts'), 'export const a = 2;\n');
    await tab(page, 'src/app.ts').getByRole('button', { name: 'Close app.ts (unsaved)' }).waitFor();

    // Reverting unsaved text never touches the disk.
    await menu(page, tab(page, 'src/app.ts'), 'Revert unsaved edits');
    await toast(page, 'Reverted unsaved edits to app.ts');
    await tab(page, 'src/app.ts').getByRole('button', { name: 'Close app.ts', exact: true }).waitFor();
    assert.equal(read(repo, 'src/app.ts'), 'export const a = 2;\n');

    // Restoring goes back to the last commit.
    const discard = confirmNext(page, 'Discard all changes to src/app.ts?');
    await menu(page, row(page, 'src/app.ts'), 'Discard changes…');
    await discard;
    await toast(page, 'Restored app.ts from the last commit');
    assert.equal(read(repo, 'src/app.ts'), 'export const a = 1;\n');
    await page.locator('.cm-content', { hasText: 'export const a = 1;' }).waitFor();

    // Save All checks each file on disk and asks once, naming the changed one.
    await openFile(page, 'src/util.ts');
    await typeAtEnd(page, '// util\n');
    await openFile(page, 'README.md');
    await typeAtEnd(page, 'More.\n');
    write(repo, 'src/util.ts', 'export const u = 2;\n');
    const all = confirmNext(page, 'util.ts has changed on disk since you opened it');
    await page.keyboard.press('Control+Alt+s');
    await all;
    await toast(page, 'Saved 2 files');
    assert.equal(read(repo, 'src/util.ts'), 'export const u = 1;\n// util\n');
    assert.equal(read(repo, 'README.md'), '# edits\nMore.\n');

    // Closing the active tab activates its neighbour.
    await tab(page, 'README.md').getByRole('button', { name: 'Close README.md' }).click();
    await page.locator('[role="tab"][aria-selected="true"][data-tab="src/util.ts"]').waitFor();
  },

  async 'explorer-files'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('files');
    write(repo, '.gitignore', '.env\nbuild/\n');
    write(repo, 'src/app.ts', 'export const a = 1;\n');
    git(repo, 'add', '.');
    git(repo, 'commit', '-q', '-m', 'Sources');
    write(repo, '.env', 'SECRET=1\n');
    write(repo, 'build/out.js', '1;\n');
    // A folder git holds only in the index, with an untracked and an ignored file beside.
    write(repo, 'fresh/a.ts', 'a\n');
    git(repo, 'add', 'fresh/a.ts');
    write(repo, 'fresh/notes.txt', 'notes\n');
    write(repo, 'fresh/.env', 'TOKEN=1\n');
    await showFiles(page, url, repo);

    await page.getByRole('button', { name: 'File', exact: true }).click();
    await prompt(page, 'notes.md');
    await tab(page, 'notes.md').waitFor();
    assert.ok(existsSync(join(repo, 'notes.md')));

    await page.getByRole('button', { name: 'Folder', exact: true }).click();
    await prompt(page, 'empty');
    await panel(page).locator('[data-path="empty"][aria-expanded="true"]').waitFor();

    // Renaming a folder takes its open file's tab and unsaved text along.
    await row(page, 'src').click();
    await openFile(page, 'src/app.ts');
    await typeAtEnd(page, '// draft\n');
    await menu(page, row(page, 'src'), 'Rename…');
    await prompt(page, 'lib');
    await toast(page, 'Renamed to lib');
    await tab(page, 'lib/app.ts').getByRole('button', { name: 'Close app.ts (unsaved)' }).waitFor();
    await row(page, 'lib/app.ts').waitFor();
    assert.ok(existsSync(join(repo, 'lib/app.ts')) && !existsSync(join(repo, 'src')));

    await menu(page, row(page, 'lib/app.ts'), 'Duplicate');
    await toast(page, 'Created lib/app copy.ts');
    const del = confirmNext(page, 'Delete lib/app copy.ts?');
    await menu(page, row(page, 'lib/app copy.ts'), 'Delete');
    await del;
    await row(page, 'lib/app copy.ts').waitFor({ state: 'detached' });
    assert.ok(!existsSync(join(repo, 'lib/app copy.ts')));

    // A folder never committed is deleted only after a question that names it and its ignored file.
    await row(page, 'fresh').click();
    const gone = confirmNext(page, 'everything in fresh has never been committed');
    await menu(page, row(page, 'fresh'), 'Delete (never committed)');
    const question = await gone;
    assert.match(question, /Delete it\?/);
    assert.match(question, /fresh\/\.env/);
    await toast(page, 'Removed fresh');
    assert.ok(!existsSync(join(repo, 'fresh')));
    assert.ok(existsSync(join(repo, '.env')) && existsSync(join(repo, 'build/out.js')));

    // Ignored entries show dimmed, a wholly ignored folder as one row, until they are hidden.
    await row(page, 'build').getByText('ignored').waitFor();
    await shot('modern');
    await page.getByRole('button', { name: "Hide .gitignore'd files" }).click();
    await row(page, '.env').waitFor({ state: 'detached' });
    await page.getByRole('button', { name: "Show .gitignore'd files" }).click();
    await row(page, '.env').waitFor();

    const height = () => row(page, '.env').evaluate((el) => el.getBoundingClientRect().height);
    assert.equal(await height(), 30);
    await page.getByRole('button', { name: 'Switch to the compact layout' }).click();
    assert.equal(await height(), 22);
    await shot('compact');
    await page.getByRole('button', { name: 'Preferences', exact: true }).click();
    await page.getByRole('radio', { name: 'GitHub Light' }).click();
    await page.getByRole('dialog', { name: 'Preferences' }).getByRole('button', { name: 'Close' }).click();
    await page.getByRole('button', { name: 'Switch to the modern layout' }).click();
    await shot('light-modern');
  },
};
