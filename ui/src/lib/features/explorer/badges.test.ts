import { describe, expect, it } from 'vitest';
import { badgeTextSize, fileBadge, labelColour, luminance } from './badges';

describe('file-type badges', () => {
  it.each([
    ['src/main.ts', 'TS', '#3178c6', '#ffffff'],
    ['App.TSX', 'TS', '#3178c6', '#ffffff'],
    ['index.mjs', 'JS', '#f1dd35', '#15171c'],
    ['package.json', '{}', '#cbcb41', '#15171c'],
    ['a/b/.gitignore', 'GIT', '#f14e32', '#ffffff'],
    ['.env', 'ENV', '#e3b341', '#15171c'],
    ['Makefile', 'MAK', '#3a3f4b', '#c9ced8'],
    ['archive.tar.gz', 'GZ', '#3a3f4b', '#c9ced8'],
    ['trailing.', '•', '#3a3f4b', '#c9ced8'],
    ['logo.PNG', 'IMG', '#a259ff', '#ffffff'],
    ['Cargo.lock', 'LK', '#7a7a7a', '#ffffff'],
    ['x.rs', 'RS', '#dea584', '#15171c'],
  ])('%s gets %s on %s', (name, label, bg, fg) => {
    expect(fileBadge(name)).toEqual({ label, bg, fg });
  });

  it('puts a dark label on a background brighter than 150 only', () => {
    expect(luminance('#ffffff')).toBeCloseTo(255);
    expect(luminance('#969696')).toBeCloseTo(150);
    expect(labelColour('#969696')).toBe('#ffffff');
    expect(labelColour('#979797')).toBe('#15171c');
  });

  it('uses 8 px labels up to 18 px badges, else 9 px', () => {
    expect([15, 17, 18, 19, 22].map(badgeTextSize)).toEqual([8, 8, 8, 9, 9]);
  });
});
