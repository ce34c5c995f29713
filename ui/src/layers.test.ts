// The interface's import rules, checked on the sources: each layer imports only the layers below
// it, and features reach each other only through their index.ts.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const lib = resolve(dirname(fileURLToPath(import.meta.url)), 'lib');
const BELOW: Record<string, string[]> = {
  platform: ['platform'],
  ui: ['platform', 'ui'],
  state: ['platform', 'ui', 'state'],
  features: ['platform', 'ui', 'state', 'features'],
  frame: ['platform', 'ui', 'state', 'features', 'frame'],
};

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = join(dir, e.name);
    if (e.isDirectory()) return sources(p);
    return /\.(ts|svelte)$/.test(e.name) && !/\.test\.ts$/.test(e.name) ? [p] : [];
  });
}

/** Every rule broken by one file's relative imports, as "file → import". */
function violations(file: string): string[] {
  const from = relative(lib, file).split('/');
  const text = readFileSync(file, 'utf8');
  const found: string[] = [];
  for (const [, spec] of text.matchAll(/from '(\.{1,2}\/[^']+)'/g)) {
    const to = relative(lib, resolve(dirname(file), spec)).split('/');
    const crossFeature = to[0] === 'features' && (from[0] !== 'features' || from[1] !== to[1]);
    const ok = BELOW[from[0]]?.includes(to[0]) && (!crossFeature || to.length === 2 || to[2] === 'index');
    if (!ok) found.push(`${from.join('/')} → ${spec}`);
  }
  return found;
}

describe('layers', () => {
  it('every module imports only what its layer allows', () => {
    expect(sources(lib).flatMap(violations)).toEqual([]);
  });
});
