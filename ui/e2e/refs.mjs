// Journeys of the refs sidebar against a real bare remote: branch management, sync, stashes and
// tags, and a long list with its picker.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { addRepo, open } from './journeys.mjs';

const write = (repo, rel, text) => {
  mkdirSync(dirname(join(repo, rel)), { recursive: true });
  writeFileSync(join(repo, rel), text);
};

/** A repository whose main tracks main on a bare remote, plus a second clone to move the remote. */
function withRemote({ makeRepo, git }, name) {
  const repo = makeRepo(name);
  const remote = `${repo}-remote.git`;
  git(dirname(repo), 'init', '-q', '--bare', '-b', 'main', remote);
  git(repo, 'remote', 'add', 'origin', remote);
  git(repo, 'push', '-q', '-u', 'origin', 'main');
  const other = `${repo}-other`;
  git(dirname(repo), 'clone', '-q', remote, other);
  /** Adds a commit to the remote's branch from the other clone. */
  const advance = (branch, file) => {
    git(other, 'fetch', '-q', 'origin');
    git(other, 'switch', '-q', '-C', branch, `origin/${branch}`);
    write(other, file, `${file}\n`);
    git(other, 'add', '.');
    git(other, 'commit', '-q', '-m', `Add ${file}`);
    git(other, 'push', '-q', 'origin', branch);
    return git(other, 'rev-parse', 'HEAD');
  };
  return { repo, remote, advance };
}

function commit(git, repo, file) {
  write(repo, file, `${file}\n`);
  git(repo, 'add', '.');
  git(repo, 'commit', '-q', '-m', `Add ${file}`);
}

const refs = {
  section: (page, id) => page.locator(`[data-refs="${id}"]`),
  async expand(page, id) {
    const head = page.locator(`[data-refs="${id}"] button[data-section="${id}"]`);
    if ((await head.getAttribute('aria-expanded')) === 'false') await head.click();
  },
  branch: (page, name) => page.locator(`[data-branch="${name}"]`),
  remoteBranch: (page, name) => page.locator(`[data-remote-branch="${name}"]`),
  stash: (page, message) => page.locator('[data-stash]', { hasText: message }),
  tag: (page, name) => page.locator(`[data-tag="${name}"]`),
  async menu(page, row, item) {
    await row.click({ button: 'right' });
    await page.getByRole('menuitem', { name: item, exact: true }).click();
  },
};

async function toast(page, text) {
  await page.locator('.toast', { hasText: text }).waitFor();
}

/** Answers the prompt with a text. */
async function answerPrompt(page, text) {
  await page.locator('#prompt-field').fill(text);
  await page.locator('#prompt-field').press('Enter');
}

/** Answers the next in-app confirmation, checking its question and that its answer is marked destructive. */
async function confirmNext(page, question, accept = true) {
  const dialog = page.getByRole('alertdialog');
  await dialog.waitFor();
  assert.equal((await dialog.locator('p').allTextContents()).join('\n\n'), question);
  const ok = dialog.getByRole('button', { name: 'OK' });
  assert.equal(await ok.getAttribute('data-tone'), 'danger');
  await (accept ? ok.click() : dialog.getByRole('button', { name: 'Cancel' }).click());
  // A follow-up question may reuse the same dialog, so wait for this question to go.
  await dialog.filter({ hasText: question }).waitFor({ state: 'detached' });
}

/** Waits until a check of the repository holds (a change with no toast of its own). */
async function until(check, ms = 20000) {
  for (const end = Date.now() + ms; !check(); ) {
    if (Date.now() > end) throw new Error(`never held: ${check}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

async function current(page, name) {
  await page.locator('.topbar .branch-name', { hasText: name }).waitFor();
  await page.locator(`[data-branch="${name}"] .badge`, { hasText: 'current' }).waitFor();
}

export const refsJourneys = {
  async 'refs-branches'(env) {
    const { page, url, git, shot } = env;
    const { repo } = withRemote(env, 'branches');
    git(repo, 'push', '-q', 'origin', 'main:feature/x');
    git(repo, 'fetch', '-q');
    await open(page, url);
    await addRepo(page, repo);
    await refs.expand(page, 'local');

    // Create from the menu, then leave an unmerged commit on it.
    await refs.menu(page, refs.branch(page, 'main'), 'New branch from here…');
    await answerPrompt(page, 'topic');
    await current(page, 'topic');
    commit(git, repo, 'topic.txt');

    await refs.branch(page, 'main').dblclick();
    await current(page, 'main');

    await refs.menu(page, refs.branch(page, 'topic'), 'Rename…');
    await answerPrompt(page, 'topic2');
    await refs.branch(page, 'topic2').waitFor();

    const asked = confirmNext(page, 'Delete branch “topic2”?').then(() =>
      confirmNext(page, "“topic2” isn't fully merged. Force-delete and discard its unmerged commits?"),
    );
    await refs.menu(page, refs.branch(page, 'topic2'), 'Delete branch');
    await asked;
    await toast(page, 'Force-deleted topic2');
    assert.equal(git(repo, 'branch', '--list', 'topic2'), '');

    await refs.expand(page, 'remote');
    await refs.remoteBranch(page, 'origin/feature/x').dblclick();
    await current(page, 'feature/x');
    assert.equal(git(repo, 'rev-parse', '--abbrev-ref', 'feature/x@{u}'), 'origin/feature/x');

    await refs.menu(page, refs.branch(page, 'feature/x'), 'Set tracked branch…');
    assert.equal(await page.locator('#prompt-field').inputValue(), 'origin/feature/x');
    await answerPrompt(page, 'origin/main');
    await until(() => git(repo, 'rev-parse', '--abbrev-ref', 'feature/x@{u}') === 'origin/main');

    // Merge one branch into main, then rebase main onto another.
    git(repo, 'branch', 'side', 'main');
    git(repo, 'branch', 'ahead', 'main');
    git(repo, 'switch', '-q', 'side');
    commit(git, repo, 'side.txt');
    git(repo, 'switch', '-q', 'ahead');
    commit(git, repo, 'ahead.txt');
    git(repo, 'switch', '-q', 'feature/x');
    await refs.branch(page, 'main').dblclick();
    await current(page, 'main');
    await refs.menu(page, refs.branch(page, 'side'), "Merge 'side' into 'main'");
    await toast(page, /Fast-forward|Updating|Merge/);
    assert.equal(git(repo, 'rev-parse', 'main'), git(repo, 'rev-parse', 'side'));

    const rebaseAsked = confirmNext(page, 'Rebase the current branch onto “ahead”?');
    await refs.menu(page, refs.branch(page, 'ahead'), "Rebase 'main' onto 'ahead'");
    await rebaseAsked;
    await toast(page, /ebase|Rebased|up to date/);
    assert.equal(git(repo, 'merge-base', '--is-ancestor', 'ahead', 'main'), '');
    await shot('panel');
  },

  async 'refs-sync'(env) {
    const { page, url, git } = env;
    const { repo, remote, advance } = withRemote(env, 'sync');
    git(repo, 'branch', 'other');
    await open(page, url);
    await addRepo(page, repo);
    await refs.expand(page, 'local');

    // Nothing ahead of a proper upstream: answered without running git.
    const before = git(remote, 'rev-parse', 'main');
    await refs.menu(page, refs.branch(page, 'main'), 'Push');
    await toast(page, 'Nothing to push — already up to date');

    const tip = advance('main', 'remote-1.txt');
    await refs.menu(page, refs.branch(page, 'main'), 'Fetch');
    await toast(page, 'Fetched — 1 ref updated');
    assert.equal(git(repo, 'rev-parse', 'origin/main'), tip);
    await refs.menu(page, refs.branch(page, 'main'), 'Pull');
    await toast(page, `Updating ${before.slice(0, 7)}`);
    assert.equal(git(repo, 'rev-parse', 'main'), tip);

    // A branch not checked out: pushed by name, then fast-forwarded from origin.
    await refs.menu(page, refs.branch(page, 'other'), 'Push');
    await toast(page, 'Pushed other to origin');
    const otherTip = advance('other', 'remote-2.txt');
    await refs.menu(page, refs.branch(page, 'other'), 'Update from origin');
    await toast(page, 'Updated other from origin');
    assert.equal(git(repo, 'rev-parse', 'other'), otherTip);

    // A new branch: Update explains and fetches; Push publishes it and sets its upstream.
    await refs.menu(page, refs.branch(page, 'main'), 'New branch from here…');
    await answerPrompt(page, 'fresh');
    await current(page, 'fresh');
    const moved = advance('main', 'remote-3.txt');
    await page.getByRole('button', { name: 'Update', exact: true }).click();
    await toast(page, "fresh isn't tracking a remote branch yet, so there's nothing to pull. Push it to create one.");
    assert.equal(git(repo, 'rev-parse', 'origin/main'), moved);
    assert.equal(git(repo, 'rev-parse', 'fresh'), tip);
    await refs.menu(page, refs.branch(page, 'fresh'), 'Push');
    await toast(page, 'Pushed to fresh');
    assert.equal(git(repo, 'rev-parse', '--abbrev-ref', 'fresh@{u}'), 'origin/fresh');
  },

  async 'refs-stashes-tags'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('stashes');
    const stash = (file, message) => {
      write(repo, file, 'work\n');
      git(repo, 'stash', 'push', '-q', '-u', '-m', message);
    };
    stash('one.txt', 'first');
    stash('two.txt', 'second');
    git(repo, 'update-ref', 'refs/tags/-f', 'HEAD');
    await open(page, url);
    await addRepo(page, repo);
    await refs.expand(page, 'stashes');
    await refs.expand(page, 'tags');

    const messages = () => git(repo, 'stash', 'list').split('\n').filter(Boolean).map((l) => l.replace(/^stash@\{\d+\}: /, ''));
    await refs.stash(page, 'second').hover();
    await refs.stash(page, 'second').getByRole('button', { name: 'Apply' }).click();
    await toast(page, 'Applied stash');
    git(repo, 'stash', 'push', '-q', '-u', '-m', 'again');
    await refs.menu(page, refs.stash(page, 'first'), 'Pop');
    // The row showed first at stash@{1}; "again" pushed behind the list's back moved it.
    await toast(page, 'The stash list has changed: “On main: first” is no longer stash@{1}.');
    assert.deepEqual(messages(), ['On main: again', 'On main: second', 'On main: first']);
    await refs.stash(page, 'again').waitFor();

    await refs.menu(page, refs.stash(page, 'first'), 'Pop');
    await toast(page, 'Popped stash');
    const asked = confirmNext(page, 'Drop stash@{0}?');
    await refs.menu(page, refs.stash(page, 'again'), 'Drop');
    await asked;
    await toast(page, 'Dropped stash');
    const asked2 = confirmNext(page, 'Drop stash@{0}?');
    await refs.stash(page, 'second').hover();
    await refs.stash(page, 'second').getByRole('button', { name: 'Drop' }).click();
    await asked2;
    await refs.section(page, 'stashes').getByText('No stashes').waitFor();
    assert.deepEqual(messages(), []);

    // Tags: create on HEAD, check out, delete; a tag named like an option is refused.
    await page.getByRole('button', { name: 'New tag on HEAD' }).click();
    await answerPrompt(page, '  v1.0.0 ');
    await toast(page, 'Tagged v1.0.0');
    await refs.tag(page, 'v1.0.0').hover();
    await refs.tag(page, 'v1.0.0').getByRole('button', { name: 'Checkout' }).click();
    await page.locator('.topbar .branch-name', { hasText: 'detached' }).waitFor();
    await refs.tag(page, '-f').hover();
    await refs.tag(page, '-f').getByRole('button', { name: 'Checkout' }).click();
    await toast(page, 'must not begin with "-"');
    await shot('tags');
    const del = confirmNext(page, 'Delete tag v1.0.0?');
    await refs.menu(page, refs.tag(page, 'v1.0.0'), 'Delete tag');
    await del;
    await refs.tag(page, 'v1.0.0').waitFor({ state: 'detached' });
    assert.equal(git(repo, 'tag', '--list', 'v1.0.0'), '');
  },

  async 'refs-many'({ page, url, makeRepo, git, shot }) {
    const repo = makeRepo('many');
    const head = git(repo, 'rev-parse', 'HEAD');
    // Many refs at once, written as git's packed-refs file.
    const refNames = [
      ...Array.from({ length: 320 }, (_, i) => `refs/heads/branch-${i}`),
      ...Array.from({ length: 14 }, (_, i) => `refs/heads/fix-${i}`),
      ...Array.from({ length: 20 }, (_, i) => `refs/tags/v0.${i}`),
    ].sort();
    writeFileSync(join(repo, '.git/packed-refs'), `# pack-refs with: peeled fully-peeled sorted \n${refNames.map((r) => `${head} ${r}\n`).join('')}`);
    await open(page, url);
    await addRepo(page, repo);
    await refs.expand(page, 'local');
    await refs.expand(page, 'tags');
    assert.equal(await refs.section(page, 'local').locator('[data-branch]').count(), 12);
    await refs.section(page, 'local').getByRole('button', { name: 'Show all 335 branches…' }).waitFor();
    await shot('panel');

    const filter = page.getByRole('textbox', { name: 'Search branches, tags…' });
    await filter.fill('fix');
    assert.equal(await refs.section(page, 'local').locator('[data-branch]').count(), 14);
    assert.equal(await refs.section(page, 'remote').getByText('No matches').count(), 1);
    await shot('filtered');
    await page.getByRole('button', { name: 'Clear search' }).click();
    assert.equal(await filter.inputValue(), '');
    // Leaving the refs mode forgets the filter and collapses the sections again.
    await filter.fill('fix');
    await page.getByRole('tab', { name: 'Files' }).click();
    await page.getByRole('tab', { name: 'Refs' }).click();
    assert.equal(await filter.inputValue(), '');
    assert.equal(await refs.section(page, 'local').locator('button[data-section="local"]').getAttribute('aria-expanded'), 'false');
    await refs.expand(page, 'local');
    await refs.expand(page, 'tags');

    await refs.section(page, 'local').getByRole('button', { name: 'Show all 335 branches…' }).click();
    const picker = page.getByRole('dialog', { name: 'Branches' });
    await picker.getByText('+35 more — keep typing to narrow.').waitFor();
    assert.equal(await picker.getByRole('textbox').getAttribute('placeholder'), 'Search branches… (335)');
    await shot('picker');
    await page.keyboard.type('BRANCH-31');
    await picker.locator('[data-name="branch-319"]').waitFor();
    await page.keyboard.press('Enter');
    await picker.waitFor({ state: 'detached' });
    const checkout = page.locator('.topbar .checkout');
    await checkout.filter({ hasText: 'branch-31' }).waitFor();
    await checkout.click();
    await page.locator('.topbar .branch-name', { hasText: 'branch-31' }).waitFor();

    await refs.section(page, 'tags').getByRole('button', { name: 'Show all 20 tags…' }).click();
    await page.keyboard.press('Escape');
    await page.getByRole('dialog', { name: 'Tags' }).waitFor({ state: 'detached' });
    await filter.fill('fix-');
    await refs.branch(page, 'fix-3').click({ button: 'right' });
    await shot('menu');
    await page.keyboard.press('Escape');

    // The same views in a light theme.
    await page.getByRole('button', { name: 'Preferences', exact: true }).click();
    await page.getByRole('radio', { name: 'GitHub Light' }).click();
    await page.keyboard.press('Escape');
    await page.getByRole('dialog', { name: 'Preferences' }).waitFor({ state: 'detached' });
    await refs.branch(page, 'fix-3').click({ button: 'right' });
    await shot('menu-light');
    await page.keyboard.press('Escape');
    await filter.fill('1');
    await shot('filtered-light');
    await filter.fill('');
    await refs.section(page, 'local').getByRole('button', { name: 'Show all 335 branches…' }).click();
    await shot('picker-light');
  },
};
