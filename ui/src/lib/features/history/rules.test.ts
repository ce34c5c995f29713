import { describe, expect, it } from 'vitest';
import { avatarColor, initials, loginFromEmail, pictureUrl, seedHash } from './avatar';
import { historyDate, rowDate } from './dates';
import { placeHoverCard } from './hovercard';
import { dropQuestion, resetLabel, resetQuestion } from './questions';
import { EdgeIndex, edgePath } from './geometry';

describe('avatars', () => {
  it.each([
    ['Ada Lovelace', 'AL'],
    ['  grace   brewster murray hopper ', 'GB'],
    ['linus', 'LI'],
    ['Ø', 'Ø'],
    ['', ''],
    ['émile zola', 'ÉZ'],
  ])('initials of %j are %j', (name, expected) => expect(initials(name)).toBe(expected));

  it.each([
    ['', 0, 'hsl(0, 42%, 46%)'],
    ['a', 97, 'hsl(97, 42%, 46%)'],
    ['ab', 3105, 'hsl(225, 42%, 46%)'],
    // Wraps as a signed 32-bit integer; the hue takes the absolute value.
    ['test@example.com', -1405876145, 'hsl(185, 42%, 46%)'],
    ['ada@example.org', 519419838, 'hsl(318, 42%, 46%)'],
  ])('seed %j hashes to %i', (seed, hash, colour) => {
    expect(seedHash(seed)).toBe(hash);
    expect(avatarColor(seed)).toBe(colour);
  });

  it.each([
    ['12345+octo-cat@users.noreply.github.com', 'octo-cat'],
    ['Octo@USERS.NOREPLY.GITHUB.COM', 'Octo'],
    ['octo@example.com', null],
    ['a+b+c@users.noreply.github.com', null],
  ])('login of %j is %j', (email, login) => expect(loginFromEmail(email)).toBe(login));

  it('asks the hosting service for a login, else Gravatar for the digest, at twice the size', async () => {
    expect(await pictureUrl('1+octo@users.noreply.github.com', null, 22)).toBe(
      'https://avatars.githubusercontent.com/octo?s=44',
    );
    expect(await pictureUrl(' Ada@Example.org ', null, 24)).toBe(
      `https://www.gravatar.com/avatar/${await digestOf('ada@example.org')}?s=48&d=404`,
    );
    expect(await pictureUrl('', null, 22)).toBeNull();
  });
});

async function digestOf(text: string): Promise<string> {
  const { createHash } = await import('node:crypto');
  return createHash('sha256').update(text).digest('hex');
}

describe('dates', () => {
  const now = 1_700_000_000;
  const m = 60;
  const h = 3600;
  const d = 86400;
  it.each([
    [0, 'now', 'just now'],
    [59, 'now', 'just now'],
    [m, '1m', '1m ago'],
    [h - 1, '59m', '59m ago'],
    [h, '1h', '1h ago'],
    [d - 1, '23h', '23h ago'],
    [d, '1d', '1d ago'],
    [30 * d - 1, '29d', '29d ago'],
    [30 * d, '1mo', '1mo ago'],
    [360 * d - 1, '11mo', '11mo ago'],
    [360 * d, '12mo', '1y ago'],
    [365 * d - 1, '12mo', '1y ago'],
    [365 * d, '1y', '1y ago'],
    [720 * d, '1y', '2y ago'],
    [730 * d, '2y', '2y ago'],
    [-5 * m, 'now', 'just now'], // a clock ahead of ours
  ])('%i s ago reads %j in rows and %j in file history', (age, row, history) => {
    expect(rowDate(now - age, 'relative', now)).toBe(row);
    expect(historyDate(now - age, 'relative', now)).toBe(history);
  });

  it('absolute dates: two-digit year in rows, full year in file history', () => {
    const noonMidMarch2023 = Date.UTC(2023, 2, 15, 12) / 1000;
    expect(rowDate(noonMidMarch2023, 'absolute')).toMatch(/\b23\b/);
    expect(rowDate(noonMidMarch2023, 'absolute')).not.toMatch(/2023/);
    expect(historyDate(noonMidMarch2023, 'absolute')).toMatch(/2023/);
  });
});

describe('commit action questions', () => {
  const hash = '0123456789abcdef0123456789abcdef01234567';
  it.each([
    [hash, '0123456'],
    ['ABCDEF1', 'ABCDEF1'],
    ['abcdef', 'abcdef'], // six digits: a name, kept whole
    ['feature/0123456789', 'feature/0123456789'],
    ['deadbeefcafe-topic', 'deadbeefcafe-topic'],
  ])('reset target %j is labelled %j', (target, label) => expect(resetLabel(target)).toBe(label));

  it('a hard reset warns that it discards; the others name their mode', () => {
    expect(resetQuestion(hash, 'hard')).toBe(
      'Hard reset to 0123456? This DISCARDS all uncommitted changes and moves the current branch. Cannot be undone.',
    );
    expect(resetQuestion('main', 'soft')).toBe('Reset (soft) the current branch to main?');
  });

  it('dropping warns about a force-push only for a pushed commit', () => {
    const unpushed = 'Drop this commit?\n\n0123456  Fix it\n\nIt will be removed from history (rewrites the branch).';
    expect(dropQuestion(hash, 'Fix it', false)).toBe(unpushed);
    expect(dropQuestion(hash, 'Fix it', true)).toBe(
      unpushed + '\n\n⚠️ This commit appears to be already pushed — dropping it will require a force-push.',
    );
  });
});

describe('hover card placement', () => {
  const node = (left: number, top: number) => ({ left, top, width: 24, height: 24 });
  it.each([
    ['room on the right', node(100, 300), 1200, 800, { left: 134, top: 294 }],
    ['right edge: flips left', node(900, 300), 1200, 800, { left: 560, top: 294 }],
    ['just fits on the right', node(826, 300), 1200, 800, { left: 860, top: 294 }],
    ['top edge: kept 10 px inside', node(100, 4), 1200, 800, { left: 134, top: 10 }],
    ['bottom edge: room for the assumed height', node(100, 780), 1200, 800, { left: 134, top: 640 }],
  ])('%s', (_name, box, width, height, expected) => expect(placeHoverCard(box, width, height)).toEqual(expected));
});

describe('graph geometry', () => {
  const edge = (fromRow: number, fromCol: number, toRow: number, toCol: number) => ({ fromRow, fromCol, toRow, toCol, color: '' });
  it('draws one lane straight and bends below the child across lanes', () => {
    expect(edgePath(edge(0, 0, 3, 0))).toBe('M216 21V147');
    expect(edgePath(edge(0, 0, 1, 1))).toBe('M216 21V34.44C216 63 232 49.56 232 63');
    expect(edgePath(edge(1, 1, 4, 0))).toBe('M232 63V76.44C232 105 216 91.56 216 105V189');
  });

  it('finds the edges crossing a window of rows, long ones included, once each', () => {
    const edges = [edge(0, 0, 1, 0), edge(1, 0, 500, 0), edge(200, 1, 201, 1), edge(300, 2, 301, 2)];
    expect(new EdgeIndex(edges).between(190, 210)).toEqual([edges[1], edges[2]]);
    expect(new EdgeIndex(edges).between(0, 0)).toEqual([edges[0]]);
  });
});
