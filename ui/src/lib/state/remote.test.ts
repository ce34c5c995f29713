import { describe, expect, it } from 'vitest';
import { fetchSummary, localNameOf, pullSummary, pushBranchSummary, pushOutcome, pushPlan, tellingLine } from './remote';

describe('fetch count line', () => {
  it.each([
    ['', 'Already up to date'],
    ['  \n ', 'Already up to date'],
    ['From ../r\n * [new branch]      x -> origin/x\n   a1..b2  main -> origin/main', 'Fetched — 2 refs updated'],
    ['From ../r\n * [new tag]         v1 -> v1', 'Fetched — 1 ref updated'],
    ['From ../r', 'Fetched'],
  ])('%j → %s', (out, text) => {
    expect(fetchSummary(out)).toBe(text);
  });
});

describe('pull summary', () => {
  it.each([
    ['Already up to date.', 'Already up to date'],
    ['Already up-to-date.', 'Already up to date'],
    ['From ../r\n * branch main -> FETCH_HEAD\nAlready up to date.', 'Already up to date'],
    ['Current branch main is up to date.', 'Already up to date'],
    ['Updating a1..b2\nFast-forward\n docs/up-to-date.md | 1 +', 'Updating a1..b2'],
    ['From ../r\n   a1..b2  keep-up-to-date -> origin/keep-up-to-date\nUpdating a1..b2', 'From ../r'],
    ['\n\n  Merge made by the \'ort\' strategy.', "Merge made by the 'ort' strategy."],
    ['', 'Pulled'],
  ])('%j → %s', (out, text) => {
    expect(pullSummary(out)).toBe(text);
  });
});

describe('push outcome', () => {
  const plain = { branch: 'main', strayUpstream: null };
  const progress = 'Enumerating objects: 5, done.\nCounting objects: 100% (5/5), done.\nWriting objects: 100% (3/3), 280 bytes | 280.00 KiB/s, done.\nTotal 3 (delta 0), reused 0 (delta 0)';

  it.each([
    ['a rejection at "!"', `To ../r.git\n ! [rejected]        main -> main (fetch first)\nerror: failed to push some refs to '../r.git'`, plain, 'error', ' ! [rejected]        main -> main (fetch first)'.trim()],
    ['a remote rejection', `To ../r.git\n ! [remote rejected] main -> main (pre-receive hook declined)`, plain, 'error', '! [remote rejected] main -> main (pre-receive hook declined)'],
    ['a protected branch at "remote:"', `${progress}\nremote: error: GH006: Protected branch update failed for refs/heads/main.\nTo host:o/r.git\n   a1..b2  main -> main`, plain, 'error', 'error: GH006: Protected branch update failed for refs/heads/main.'],
    ['a refusal word alone at "remote:"', 'remote: Push denied.', plain, 'error', 'Push denied.'],
    ['a success naming protected-routes', `${progress}\nremote:\nremote: Create a pull request for 'protected-routes' on GitHub by visiting:\nremote:      https://github.com/o/r/pull/new/protected-routes\nTo github.com:o/r.git\n * [new branch]      protected-routes -> protected-routes`, { branch: 'protected-routes', strayUpstream: null }, 'info', 'Pushed to protected-routes'],
    ['a success from a rejected-ideas repository', 'To host:o/rejected.git\n   a1..b2  main -> main', plain, 'info', 'Pushed to main'],
    ['a success naming keep-up-to-date', 'To ../r.git\n * [new branch]      keep-up-to-date -> keep-up-to-date', { branch: 'keep-up-to-date', strayUpstream: null }, 'info', 'Pushed to keep-up-to-date'],
    ['nothing to push', 'Everything up-to-date', plain, 'info', 'Already up to date'],
    ['the redirect notice', 'remote: This repository moved. Please use the new location:\nremote:   git@host:o/new.git\nTo host:o/old.git\n   a1..b2  main -> main', plain, 'info', 'Pushed to main.\nHeads up: this repo has moved on the server — your “origin” URL is the old one. Update it to silence this notice.'],
    ['the stray upstream', 'To ../r.git\n * [new branch]      feature -> feature', { branch: 'feature', strayUpstream: 'origin/main' }, 'info', 'Pushed to feature and set it as upstream (this branch was tracking origin/main)'],
    ['a detached HEAD', 'To ../r.git\n   a1..b2  HEAD -> main', { branch: null, strayUpstream: null }, 'info', 'Pushed to remote'],
  ] as const)('%s', (_n, out, ctx, kind, text) => {
    expect(pushOutcome(out, ctx)).toEqual({ kind, text });
  });

  it('falls back to a fixed text when the rejection leaves no line to show', () => {
    expect(tellingLine('Writing objects: 100%\nremote:   ')).toBeNull();
  });
});

describe('the most telling line', () => {
  it.each([
    ['skips progress and the remote prefix', 'Enumerating objects: 5, done.\nremote: error: GH006: Protected branch update failed\n ! [remote rejected] main -> main', 'error: GH006: Protected branch update failed'],
    ['prefers a line with a telling word', 'To ../r.git\nremote: hook refused the push', 'hook refused the push'],
    ['else the first remaining line', 'Writing objects: 1\nTo ../r.git\nsomething', 'To ../r.git'],
    ['is not fooled by names', 'To host:o/protected-api.git\n ! [remote rejected] main -> main (pre-receive hook declined)', '! [remote rejected] main -> main (pre-receive hook declined)'],
  ])('%s', (_n, out, line) => {
    expect(tellingLine(out)).toBe(line);
  });
});

describe('push branch summary', () => {
  it.each([
    ['Everything up-to-date', 'feature is already up to date'],
    ['To ../r.git\n * [new branch]      feature -> feature', 'Pushed feature to origin'],
    ['To ../r.git\n * [new branch]      up-to-date -> up-to-date', 'Pushed feature to origin'],
  ])('%j', (out, text) => {
    expect(pushBranchSummary(out, 'feature')).toBe(text);
  });
});

describe('push plan', () => {
  const st = (branch: string | null, upstream: string | null, detached = false) => ({ branch, upstream, detached });
  it.each([
    ['0 ahead on its own upstream: nothing to push', st('main', 'origin/main'), 0, { nothing: true }],
    ['ahead on its own upstream', st('main', 'origin/main'), 2, { nothing: false, setUpstream: false, branch: 'main', strayUpstream: null }],
    ['no upstream: sets one', st('feature', null), 0, { nothing: false, setUpstream: true, branch: 'feature', strayUpstream: null }],
    ['a stray upstream is repointed even at 0 ahead', st('feature', 'origin/main'), 0, { nothing: false, setUpstream: true, branch: 'feature', strayUpstream: 'origin/main' }],
    ['a nested upstream branch is not stray', st('feat/x', 'origin/feat/x'), 1, { nothing: false, setUpstream: false, branch: 'feat/x', strayUpstream: null }],
    ['detached HEAD pushes plainly', st('main', 'origin/main', true), 0, { nothing: false, setUpstream: false, branch: null, strayUpstream: null }],
  ] as const)('%s', (_n, s, ahead, plan) => {
    expect(pushPlan(s, ahead)).toEqual(plan);
  });
});

describe('checking out a remote branch', () => {
  it.each([
    ['origin/feature/x', 'feature/x'],
    ['origin/main', 'main'],
    ['upstream/release/1.0', 'release/1.0'],
    ['solo', 'solo'],
  ])('%s → %s', (remote, local) => {
    expect(localNameOf(remote)).toBe(local);
  });
});
