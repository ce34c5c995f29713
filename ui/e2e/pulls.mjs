// Journeys of the pull-request workspace against the tests' fake gh: the list, a pull request with its
// checks, the review panel and merge, the create dialog, a host other than GitHub, and the account fix.
import assert from 'node:assert/strict';
import { chmodSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { addRepo, open } from './journeys.mjs';
import { centre, dialog, topBar } from './views.mjs';

const toast = (page, text) => page.locator('.toast', { hasText: text }).waitFor();

const check = (name, conclusion, status = 'COMPLETED') => ({
  __typename: 'CheckRun',
  name,
  status,
  conclusion,
  detailsUrl: `https://ci.example/${name}`,
});

const listed = (number, title, head, over = {}) => ({
  number,
  title,
  author: { login: 'octocat' },
  headRefName: head,
  baseRefName: 'main',
  state: 'OPEN',
  isDraft: false,
  reviewDecision: 'REVIEW_REQUIRED',
  statusCheckRollup: [check('build', 'SUCCESS')],
  ...over,
});

const PRS = [
  listed(42, 'Speed up the graph', 'feature/graph', { statusCheckRollup: [check('build', 'FAILURE')] }),
  listed(43, 'Document the themes', 'docs/themes', { reviewDecision: 'APPROVED' }),
  listed(44, 'Draft: new editor', 'editor', { isDraft: true, reviewDecision: null, statusCheckRollup: [check('e2e', '', 'IN_PROGRESS')] }),
];

/** Pull request 42 as gh shows it: one check failing, one pending, one passed. */
const detail = (over = {}) => ({
  number: 42,
  title: 'Speed up the graph',
  body: 'Lanes are now laid out once per page.',
  author: { login: 'octocat' },
  headRefName: 'feature/graph',
  headRefOid: 'c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3',
  baseRefName: 'main',
  state: 'OPEN',
  isDraft: false,
  reviewDecision: 'REVIEW_REQUIRED',
  mergeable: 'MERGEABLE',
  mergeStateStatus: 'UNSTABLE',
  additions: 120,
  deletions: 4,
  commits: [{ oid: 'a1' }, { oid: 'c3' }],
  url: 'https://github.com/acme/tool/pull/42',
  statusCheckRollup: [check('build', 'SUCCESS'), check('lint', 'FAILURE'), check('e2e', '', 'IN_PROGRESS')],
  reviewRequests: [{ __typename: 'User', login: 'hubot' }],
  comments: [{ author: { login: 'hubot' }, body: 'Looks good, one nit.' }],
  reviews: [{ author: { login: 'mona' }, state: 'CHANGES_REQUESTED', body: 'Please add a test.' }],
  ...over,
});

const answer = (gh, name, value) => writeFileSync(join(gh.answers, name), JSON.stringify(value));

/** A repository whose origin is on GitHub (no network is reached: pushes go to `pushurl`). */
function onGitHub({ makeRepo, git }, name) {
  const repo = makeRepo(name);
  git(repo, 'remote', 'add', 'origin', 'https://github.com/acme/tool.git');
  return repo;
}

async function setTheme(page, name) {
  await page.getByRole('button', { name: 'Preferences', exact: true }).click();
  await page.getByRole('radio', { name }).click();
  await page.keyboard.press('Escape');
  await dialog(page, 'Preferences').waitFor({ state: 'detached' });
}

const ran = (gh, ...argv) => gh.runs().some((a) => argv.every((x, i) => a[i] === x));

export const pullJourneys = {
  async 'pulls-review'(env) {
    const { page, url, gh, shot } = env;
    answer(gh, 'pr-list.json', PRS);
    answer(gh, 'pr-view.json', detail());
    const repo = onGitHub(env, 'tool');
    await open(page, url);
    await addRepo(page, repo);
    await topBar(page).workspace('Pull Requests').click();
    const list = centre(page).pulls;
    await list.locator('[data-pr]').nth(2).waitFor();
    assert.equal(await list.locator('[data-count]').textContent(), '3');
    assert.equal(await list.locator('[data-pr="42"] [data-checks]').getAttribute('title'), 'CI checks');
    await list.locator('[data-pr="43"]').getByText('Approved').waitFor();
    await shot('list');

    // Search keeps titles (any case) and numbers.
    const search = list.getByRole('textbox', { name: 'Search pull requests' });
    await search.fill('THEMES');
    await list.locator('[data-pr]').first().waitFor();
    assert.deepEqual(await list.locator('[data-pr]').evaluateAll((n) => n.map((e) => e.dataset.pr)), ['43']);
    await search.fill('nothing like it');
    await list.getByText('No matching pull requests.').waitFor();
    await search.fill('');

    // A pull request with failing and pending checks: the merge is blocked and says why.
    await list.locator('[data-pr="42"]').click();
    await list.locator('[data-pr-detail="42"]').waitFor();
    await list.getByText('Some checks were not successful — 1 passed, 1 failing, 1 pending').waitFor();
    await list.getByText('Merging waits until the checks pass.').waitFor();
    await list.getByRole('button', { name: 'Show all checks' }).click();
    await list.locator('[data-check="lint"][data-status="fail"]').getByRole('button', { name: 'Open details' }).waitFor();
    const review = page.getByRole('region', { name: 'Review' });
    const merge = review.getByRole('button', { name: 'Merge PR' });
    assert.ok(await merge.isDisabled());
    assert.equal(await review.locator('[data-merge-tip]').getAttribute('title'), 'Checks are failing.');
    await shot('checks');

    // Approving needs no text; a comment does.
    const submit = review.getByRole('button', { name: 'Submit review' });
    assert.ok(await submit.isDisabled(), 'a blank comment');
    await review.getByRole('radio', { name: 'Approve' }).check();
    await submit.click();
    await toast(page, 'Approved');
    assert.ok(ran(gh, 'pr', 'review', '42', '--approve'), JSON.stringify(gh.runs()));
    await review.getByRole('radio', { name: 'Comment', checked: true }).waitFor();
    assert.ok(await submit.isDisabled());

    // Reviewers: request one by name (Enter), remove a requested one.
    await review.getByRole('button', { name: 'Request a reviewer' }).click();
    await review.getByRole('textbox', { name: 'GitHub username or team-slug' }).fill('mona');
    await review.getByRole('textbox', { name: 'GitHub username or team-slug' }).press('Enter');
    await toast(page, 'Requested review from mona');
    assert.ok(ran(gh, 'pr', 'edit', '42', '--add-reviewer=mona'));
    await review.getByRole('button', { name: 'Remove reviewer hubot' }).click();
    await toast(page, 'Removed hubot');
    assert.ok(ran(gh, 'pr', 'edit', '42', '--remove-reviewer=hubot'));
    await shot('review');

    // Once the checks pass it merges with the chosen method.
    answer(gh, 'pr-view.json', detail({ mergeStateStatus: 'CLEAN', statusCheckRollup: [check('build', 'SUCCESS')] }));
    await list.getByRole('button', { name: 'Pull requests' }).click();
    await list.locator('[data-pr="42"]').click();
    await list.getByText('All checks have passed — 1 passed').waitFor();
    await review.getByRole('button', { name: 'Merge method' }).click();
    await page.getByRole('option', { name: 'Squash' }).click();
    await merge.click();
    const ask = page.getByRole('alertdialog');
    await ask.getByText('Merge PR #42 into main (squash)?').waitFor();
    await ask.getByRole('button', { name: 'OK' }).click();
    await toast(page, 'Merged PR #42');
    assert.ok(ran(gh, 'pr', 'merge', '42', '--squash'));
    await list.locator('[data-pr="42"]').waitFor();

    // The same views in a light theme.
    await setTheme(page, 'GitHub Light');
    await shot('list-light');
    answer(gh, 'pr-view.json', detail());
    await list.locator('[data-pr="42"]').click();
    await list.getByRole('button', { name: 'Show all checks' }).click();
    await shot('checks-light');
  },

  async 'pulls-create'(env) {
    const { page, url, gh, git, makeRepo, shot } = env;
    answer(gh, 'pr-list.json', []);
    const repo = onGitHub(env, 'tool');
    git(repo, 'branch', 'develop');
    await open(page, url);
    await addRepo(page, repo);
    git(repo, 'switch', '-q', '-c', 'feature');
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await topBar(page).branchChip.filter({ hasText: 'feature' }).waitFor();
    await topBar(page).workspace('Pull Requests').click();
    await centre(page).pulls.getByText('No open pull requests.').waitFor();

    await page.getByRole('button', { name: 'New PR' }).click();
    const box = dialog(page, 'New pull request');
    const base = box.getByRole('textbox', { name: 'Base branch (merge into)' });
    const create = box.getByRole('button', { name: 'Create pull request' });
    assert.equal(await base.inputValue(), 'main');
    await box.getByRole('textbox', { name: 'Title' }).fill('  Add the feature  ');
    await base.fill('mai');
    await box.getByText('No branch named “mai” — pick one from the list.').waitFor();
    assert.ok(await create.isDisabled());
    assert.deepEqual(await box.getByRole('option').allTextContents(), ['main']);
    await shot('dialog');
    await box.getByRole('option', { name: 'main' }).click();
    assert.ok(await create.isEnabled());
    await create.click();
    await toast(page, 'Created PR https://github.com/');
    assert.ok(ran(gh, 'pr', 'create', '--title=Add the feature', '--body=', '--base=main'), JSON.stringify(gh.runs()));

    // A repository on GitLab explains itself and offers the host's page.
    const other = makeRepo('elsewhere');
    git(other, 'remote', 'add', 'origin', 'https://gitlab.com/group/elsewhere.git');
    await addRepo(page, other);
    await topBar(page).workspace('Pull Requests').click();
    const pulls = centre(page).pulls;
    await pulls.getByText('In-app reviews support GitHub').waitFor();
    await pulls.getByText('This repo is hosted on GitLab (gitlab.com).').waitFor();
    await pulls.getByRole('button', { name: 'Open on gitlab.com' }).waitFor();
    assert.ok(await pulls.getByRole('textbox', { name: 'Search pull requests' }).isDisabled());
    assert.equal(await page.getByRole('button', { name: 'New PR' }).count(), 0);
  },

  async 'pulls-account-fix'(env) {
    const { page, url, gh, git, shot, readStore } = env;
    const repo = onGitHub(env, 'tool');
    // Pushes go to a local repository that refuses them, as GitHub does, until gh switched to hubot.
    const remote = `${repo}-pushed.git`;
    git(dirname(repo), 'init', '-q', '--bare', remote);
    writeFileSync(
      join(remote, 'hooks/pre-receive'),
      `#!/bin/sh\ngrep -q '"--user=hubot"' '${gh.log}' || { echo 'Repository not found.' >&2; exit 1; }\n`,
    );
    chmodSync(join(remote, 'hooks/pre-receive'), 0o755);
    git(repo, 'config', 'remote.origin.pushurl', remote);
    git(repo, 'branch', 'topic');
    await open(page, url);
    await addRepo(page, repo);
    await page.getByRole('complementary', { name: 'Sidebar' }).getByRole('tab', { name: 'Refs', exact: true }).click();
    const local = page.locator('[data-refs="local"] button[data-section="local"]');
    if ((await local.getAttribute('aria-expanded')) === 'false') await local.click();

    const pushTopic = async () => {
      await page.locator('[data-branch="topic"]').click({ button: 'right' });
      await page.getByRole('menuitem', { name: 'Push', exact: true }).click();
    };
    await pushTopic();
    const fix = page.getByRole('alertdialog', { name: 'Push failed — wrong GitHub account?' });
    await fix.getByText('This repository is owned by acme, but the active GitHub account is octocat, which').waitFor();
    await fix.getByText('Repository not found.').waitFor();
    await shot('account-fix');
    await fix.getByRole('button', { name: 'Cancel' }).click();
    await fix.waitFor({ state: 'detached' });

    await setTheme(page, 'GitHub Light');
    await pushTopic();
    await fix.getByText('Repository not found.').waitFor();
    await shot('account-fix-light');
    await fix.getByRole('button', { name: 'Use hubot for this repository & retry' }).click();
    await toast(page, 'Pushed topic to origin');
    assert.ok(ran(gh, 'auth', 'switch', '--user=hubot'));
    // Exactly the failed push: the branch chosen, not the current one.
    assert.equal(git(remote, 'for-each-ref', '--format=%(refname)'), 'refs/heads/topic');
    await page.waitForTimeout(300);
    assert.equal(readStore().accountPrefs.byRepo[repo], 'hubot');

    // Preferences show the accounts and the repository's choice.
    await page.getByRole('button', { name: 'Preferences', exact: true }).click();
    const prefs = dialog(page, 'Preferences');
    await prefs.getByText('gh active').waitFor();
    await prefs.getByRole('button', { name: 'Account for this repository' }).getByText('hubot').waitFor();
  },
};

for (const journey of Object.values(pullJourneys)) journey.fakeGh = true;
