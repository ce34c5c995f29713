// What the journeys see of each view, found by role, label or data-* attributes, so a journey reads
// as the user's steps and survives a change of styling.
import assert from 'node:assert/strict';

export const topBar = (page) => ({
  repoChip: page.locator('[data-chip="repo"]'),
  branchChip: page.locator('[data-chip="branch"]'),
  workspace: (name) => page.getByRole('group', { name: 'Workspace' }).getByRole('button', { name, exact: true }),
});

export const sidebar = (page) => ({
  tab: (name) => page.getByRole('complementary', { name: 'Sidebar' }).getByRole('tab', { name, exact: true }),
  panel: (name) => page.getByRole('tabpanel', { name }),
});

/** The centre's views: `history`, `pulls`, or the file viewer. */
export const centre = (page) => ({
  region: page.getByRole('region', { name: 'Main view' }),
  history: page.getByRole('region', { name: 'History' }),
  pulls: page.getByRole('region', { name: 'Pull requests' }),
});

export const changes = (page) => ({
  region: page.getByRole('region', { name: 'Changes' }),
  file: (path, section) => page.locator(`[data-path="${path}"][data-section="${section}"]`),
  /** A folder row of the tree layout; `section` is "staged" or "unstaged". */
  folder: (path, section) => page.locator(`[data-folder="${path}"][data-section="${section}"]`),
  group: (id) => page.locator(`[data-group="${id}"]`),
  /** Waits until a group (conflicts, staged, changes) lists n entries. */
  waitForCount: (id, n) => page.locator(`[data-group="${id}"][data-count="${n}"]`).waitFor(),
});

export const diff = (page) => ({
  /** A line of the diff by kind (add, del, ctx) and its whole text, given as a regular expression's source. */
  line: (kind, text) => page.locator(`[data-line="${kind}"]`).filter({ has: page.getByText(new RegExp(`^${text}$`)) }),
  picked: () => page.locator('[data-line][aria-checked="true"]'),
});

export const toast = (page, text) => page.getByRole('status').or(page.getByRole('alert')).filter({ hasText: text });

export const dialog = (page, name) => page.getByRole('dialog', { name });

/** Types into the open one-line prompt and confirms it with Enter. */
export async function answerPrompt(page, text) {
  const field = page.getByRole('dialog').getByRole('textbox');
  await field.fill(text);
  await field.press('Enter');
}

/** Answers the next in-app confirmation, checking its text starts as expected and its answer is
 * marked destructive; resolves with the whole question. */
export async function confirmNext(page, startsWith, accept = true) {
  const box = page.getByRole('alertdialog');
  await box.waitFor();
  const message = (await box.locator('p').allTextContents()).join('\n\n');
  assert.ok(message.startsWith(startsWith), `dialog: ${message}`);
  const ok = box.getByRole('button', { name: 'OK' });
  assert.equal(await ok.getAttribute('data-tone'), 'danger');
  await (accept ? ok : box.getByRole('button', { name: 'Cancel' })).click();
  await box.waitFor({ state: 'detached' });
  return message;
}
