// The journeys: each gets a page, the browser-mode address, and helpers for repositories and the store.
import assert from 'node:assert/strict';
import { answerPrompt, centre, sidebar, toast, topBar } from './views.mjs';

export async function open(page, url) {
  await page.goto(url);
  await page.locator('.splash').waitFor({ state: 'detached', timeout: 6000 });
}

export async function addRepo(page, path) {
  const start = page.getByRole('button', { name: 'Open existing…' });
  if (!(await start.isVisible())) await topBar(page).repoChip.click();
  await start.click();
  await answerPrompt(page, path);
  const name = path.split('/').pop();
  await toast(page, `Added ${name}`).waitFor();
  await topBar(page).repoChip.filter({ hasText: name }).waitFor();
  await topBar(page).branchChip.filter({ hasText: 'main' }).waitFor();
  await page.waitForTimeout(300); // lets the registration's store writes go out
}

export async function openPreferences(page) {
  await page.getByRole('button', { name: 'Preferences', exact: true }).click();
  await page.getByRole('dialog', { name: 'Preferences' }).waitFor();
}

const bodyBackground = (page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

export const journeys = {
  async 'first-start'({ page, url }) {
    await open(page, url);
    await page.getByText('A fast, multi-repo Git client. Open, clone, or create a repository to begin.').waitFor();
    for (const label of ['Open existing…', 'Clone from URL…', 'New repository…']) {
      assert.ok(await page.getByRole('button', { name: label }).isVisible(), label);
    }
    assert.equal(await page.locator('.topbar').count(), 0, 'no top bar');
    assert.equal(await page.locator('.pane').count(), 0, 'no panes');
    // The secret leaves the address bar and travels as a header, on the event stream too.
    assert.ok(!page.url().includes('token'), page.url());
    const { origin, hash } = new URL(url);
    await fetch(`${origin}/api/shell/menu`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Vellumora-Token': hash.replace('#token=', '') },
      body: JSON.stringify({ id: 'preferences' }),
    });
    await page.getByRole('dialog', { name: 'Preferences' }).waitFor();
  },

  async 'add-repo'({ page, url, makeRepo, readStore }) {
    const path = makeRepo('alpha');
    await open(page, url);
    await addRepo(page, path);
    assert.equal((await page.locator('.topbar .branch-name').textContent()).trim(), 'main');
    assert.ok(await page.getByRole('complementary', { name: 'Sidebar' }).isVisible());
    await page.waitForTimeout(400); // the store saves shortly after a change
    const store = readStore();
    assert.deepEqual(store.repos.map((r) => r.path), [path]);
    assert.equal(store.ui.last_active_repo_id, store.repos[0].id);
  },

  async 'dialog-stack'({ page, url, shot }) {
    await open(page, url);
    const opener = page.getByRole('button', { name: 'Clone from URL…' });
    await opener.click();
    const clone = page.getByRole('dialog', { name: 'Clone a repository' });
    const choose = clone.getByRole('button', { name: 'Choose…' });
    const picker = page.getByRole('dialog', { name: 'Choose where to clone' });
    const focusedIn = (loc) => loc.evaluate((el) => el.contains(document.activeElement));
    // Escape and a backdrop click each close only the top dialog; the focus goes back where it was.
    for (const dismiss of [() => page.keyboard.press('Escape'), () => page.mouse.click(6, 6)]) {
      await choose.click();
      await picker.waitFor();
      assert.ok(await focusedIn(picker), 'the prompt takes the focus');
      await dismiss();
      await picker.waitFor({ state: 'detached' });
      assert.ok(await clone.isVisible(), 'the dialog below stays');
      assert.ok(await focusedIn(choose), 'the focus returns to Choose…');
    }
    await choose.click();
    await picker.waitFor();
    await shot('two');
    await page.keyboard.press('Escape');
    for (let i = 0; i < 5; i++) await page.keyboard.press('Tab');
    assert.ok(await focusedIn(clone), 'Tab stays inside the top dialog');
    await page.keyboard.press('Escape');
    await clone.waitFor({ state: 'detached' });
    assert.ok(await focusedIn(opener), 'the focus returns to the opener');
  },

  async 'feature-entries'({ page, url, makeRepo, shot }) {
    await open(page, url);
    await addRepo(page, makeRepo('alpha'));
    await centre(page).history.getByRole('row').filter({ hasText: 'First commit' }).waitFor();
    for (const [tab, what] of [
      ['Refs', (p) => p.getByRole('textbox', { name: 'Search branches, tags…' })],
      ['Files', (p) => p.getByRole('tree', { name: 'Project files' }).getByText('README.md')],
      ['Search', (p) => p.getByRole('textbox', { name: 'Search in project…' })],
    ]) {
      await sidebar(page).tab(tab).click();
      await what(sidebar(page).panel(tab)).waitFor();
    }
    await shot('code');
    await topBar(page).workspace('Pull Requests').click();
    await centre(page).pulls.getByText('No “origin” remote found for this repository.').waitFor();
    await page.getByRole('region', { name: 'Review' }).getByText('Select a pull request to see the conversation and review it.').waitFor();
  },

  async 'theme-nord'({ page, url, makeRepo }) {
    await open(page, url);
    await addRepo(page, makeRepo('alpha'));
    const before = await bodyBackground(page);
    await openPreferences(page);
    await page.getByRole('radio', { name: 'Nord' }).click();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'nord');
    assert.equal(await bodyBackground(page), 'rgb(46, 52, 64)'); // #2e3440
    assert.notEqual(before, 'rgb(46, 52, 64)');
    await page.waitForTimeout(400);
    await page.reload();
    await page.locator('.splash').waitFor({ state: 'detached', timeout: 6000 });
    await page.locator('.topbar').waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'nord');
    assert.equal(await bodyBackground(page), 'rgb(46, 52, 64)');
    await openPreferences(page);
    assert.equal(await page.getByRole('radio', { name: 'Nord' }).getAttribute('aria-checked'), 'true');
    const interval = page.getByRole('button', { name: 'How often to check' });
    assert.ok(await interval.evaluate((b) => [...b.querySelectorAll('span')].every((s) => s.scrollWidth <= s.clientWidth)), 'the interval shows whole');
  },

  async 'repo-menu'({ page, url, makeRepo, readStore }) {
    const alpha = makeRepo('alpha');
    const beta = makeRepo('beta');
    await open(page, url);
    await addRepo(page, alpha);
    await addRepo(page, beta);
    const chip = page.locator('.topbar .chip-text').first();
    await page.locator('.topbar .chip').first().click();
    await page.locator('.repo-menu .row', { hasText: 'alpha' }).click();
    await page.locator('.topbar .chip-text', { hasText: 'alpha' }).waitFor();
    await page.locator('.topbar .chip').first().click();
    await page.locator('.repo-menu .row', { hasText: 'beta' }).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Remove from list' }).click();
    await page.waitForTimeout(400);
    assert.deepEqual(readStore().repos.map((r) => r.path), [alpha]);
    assert.equal((await chip.textContent()).trim(), 'alpha');
    await page.locator('.topbar .chip').first().click();
    assert.deepEqual(await page.locator('.repo-menu .row').allTextContents().then((t) => t.map((s) => s.trim())), ['alpha']);
  },

  async tabs({ page, url, makeRepo, readStore, shot }) {
    await open(page, url);
    await addRepo(page, makeRepo('alpha'));
    await openPreferences(page);
    await page.getByRole('button', { name: 'Tabs', exact: true }).click();
    await page.getByRole('dialog', { name: 'Preferences' }).getByRole('button', { name: 'Close' }).click();
    await addRepo(page, makeRepo('beta'));
    const tabs = page.locator('.strip .tab');
    assert.deepEqual(await tabs.allTextContents().then((t) => t.map((s) => s.trim())), ['alpha', 'beta']);
    await shot('two-tabs');
    await tabs.filter({ hasText: 'beta' }).getByRole('button', { name: 'Close tab' }).click();
    await page.locator('.topbar .chip-text', { hasText: 'alpha' }).waitFor();
    assert.equal(await tabs.count(), 1);
    await tabs.first().getByRole('button', { name: 'Close tab' }).click();
    await page.getByText('A fast, multi-repo Git client. Open, clone, or create a repository to begin.').waitFor();
    await page.waitForTimeout(400);
    assert.equal(readStore().repos.length, 2, 'closing tabs keeps repositories registered');
  },

  async divider({ page, url, makeRepo, readStore }) {
    await open(page, url);
    await addRepo(page, makeRepo('alpha'));
    const uiWrites = [];
    page.on('request', (r) => {
      if (r.url().includes('store_set') && JSON.parse(r.postData() ?? '{}').key === 'ui') uiWrites.push(r);
    });
    const divider = page.getByRole('separator', { name: /^Sidebar width/ });
    const box = await divider.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + 200);
    await page.mouse.down();
    for (let x = box.x; x < 900; x += 60) await page.mouse.move(x, box.y + 200);
    await page.mouse.move(1000, box.y + 200);
    assert.equal(uiWrites.length, 0, 'nothing written while dragging');
    await page.mouse.up();
    // 1180 − 360 (right panel) − 380 (centre) = 440
    const width = await page.locator('.pane.nav').evaluate((el) => el.getBoundingClientRect().width);
    assert.equal(width, 440);
    assert.equal(await divider.getAttribute('aria-valuenow'), '440');
    await page.waitForTimeout(500);
    assert.equal(uiWrites.length, 1, 'written once at the release');
    assert.equal(readStore().ui.nav_width, 440);
  },
};
