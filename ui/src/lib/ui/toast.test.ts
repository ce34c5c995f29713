import { describe, expect, it } from 'vitest';
import { errorSummary } from './toast';

const REJECTED = [
  'To /tmp/remote.git',
  ' ! [rejected]        main -> main (fetch first)',
  "error: failed to push some refs to '/tmp/remote.git'",
  'hint: Updates were rejected because the remote contains work that you do not',
  'hint: have locally. This is usually caused by another repository pushing to',
  'hint: the same ref.',
].join('\n');

describe('the line an error toast shows', () => {
  it.each([
    ['one line stays whole', 'Nothing to commit', null],
    ['a rejected push shows the rejection', REJECTED, '! [rejected]        main -> main (fetch first)'],
    ['hints never lead', 'hint: try again\nfatal: not a git repository', 'fatal: not a git repository'],
    ['without a telling line, the first real one', 'Something broke\nmore detail\nhint: x', 'Something broke'],
    ['trailing blank lines count for nothing', 'fatal: bad\n\n', null],
  ])('%s', (_, text, want) => {
    expect(errorSummary(text)).toBe(want);
  });
});
