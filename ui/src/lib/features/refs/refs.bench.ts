// Run on purpose with `npx vitest bench --run src/lib/features/refs/refs.bench.ts`; never part of the
// tests. Target: ordering and filtering 5,000 branches and searching a picker over them stay under
// 2 ms per keystroke; the 500-branch size is the benchmark repository's.
import { bench, describe } from 'vitest';
import type { BranchInfo } from '../../platform/types';
import { localBranches, pickerMatches, sectionView } from './lists';

const branches = (n: number): BranchInfo[] =>
  Array.from({ length: n }, (_, i) => ({
    name: i % 2 ? `origin/feature/topic-${i}` : `feature/topic-${i}`,
    oid: 'abc1234',
    upstream: null,
    track: null,
    is_remote: i % 2 === 1,
    committed: 1_700_000_000 + ((i * 7919) % 100_000),
  }));

for (const n of [500, 5000]) {
  const all = branches(n);
  const names = all.map((b) => b.name);
  describe(`${n} branches`, () => {
    bench('order and filter the local section', () => {
      sectionView(localBranches(all, 'feature/topic-0'), (b) => b.name, 'topic-1', false, true);
    });
    bench('picker search', () => {
      pickerMatches(names, 'TOPIC-4');
    });
  });
}
