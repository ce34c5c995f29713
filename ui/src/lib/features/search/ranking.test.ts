import { afterEach, describe, expect, it, vi } from 'vitest';
import { rankPaths } from './fuzzy';
import { QuickOpenRanking, RankService, type RankAnswer, type RankRequest } from './ranking';

const listing = (n: number) =>
  Array.from({ length: n }, (_, i) => ({ path: `pkg${i % 7}/Mod_${i % 13}/file-${i}.${i % 3 ? 'ts' : 'md'}`, is_dir: false }));

/** Stands in for a worker: the same service, answering a moment later across a copy. */
class FakeWorker {
  static made: FakeWorker[] = [];
  static failing = false;
  onmessage: ((e: { data: RankAnswer }) => void) | null = null;
  onerror: (() => void) | null = null;
  readonly requests: RankRequest[] = [];
  private readonly service = new RankService();

  constructor() {
    FakeWorker.made.push(this);
  }

  postMessage(request: RankRequest) {
    this.requests.push(request);
    setTimeout(() => {
      if (FakeWorker.failing) return this.onerror?.();
      const answer = this.service.handle(request, (work) => work());
      if (answer) this.onmessage?.({ data: structuredClone(answer) });
    });
  }

  terminate() {}
}

function useFakeWorkers() {
  vi.stubGlobal('Worker', FakeWorker);
  // The bundler makes the worker's address from the page's.
  vi.stubGlobal('self', { location: 'http://localhost/' });
}

function collect(ranking: QuickOpenRanking): RankAnswer[] {
  const got: RankAnswer[] = [];
  ranking.listen((a) => got.push(a));
  return got;
}

async function rankAll(ranking: QuickOpenRanking, entries: ReturnType<typeof listing>, queries: string[], answers = queries.length) {
  const got = collect(ranking);
  const seqs = queries.map((q) => ranking.rank(entries, q));
  await vi.waitFor(() => expect(got).toHaveLength(answers));
  return { got, seqs };
}

describe('QuickOpenRanking', () => {
  afterEach(() => {
    FakeWorker.made = [];
    FakeWorker.failing = false;
  });

  it('splits a large listing between two workers and answers as one ranking of the whole', async () => {
    useFakeWorkers();
    const entries = listing(24_000);
    const queries = ['', 'f', 'fi', 'file-1', 'file-', 'mod', 'md', 'p 3 m'];
    const { got, seqs } = await rankAll(new QuickOpenRanking(), entries, queries);
    expect(got.map((a) => a.seq)).toEqual(seqs);
    got.forEach((a, n) => {
      expect(a.query).toBe(queries[n]);
      expect(a.results, queries[n]).toEqual(rankPaths(queries[n], entries));
      expect(a.fileCount).toBe(24_000);
    });
    // The listing went once, half to each.
    const sent = FakeWorker.made.map((w) => w.requests.filter((r) => r.kind === 'listing'));
    expect(sent.map((s) => s.length)).toEqual([1, 1]);
    expect(sent.map(([r]) => (r.kind === 'listing' ? r.paths.split('\0').length : 0))).toEqual([12_000, 12_000]);
  });

  it('gives a small listing to one worker, and a second worker lets go of a big one', async () => {
    useFakeWorkers();
    const ranking = new QuickOpenRanking();
    await rankAll(ranking, listing(24_000), ['f']);
    const { got } = await rankAll(ranking, listing(40), ['file-3']);
    expect(got[0].results).toEqual(rankPaths('file-3', listing(40)));
    expect(FakeWorker.made[1].requests.at(-1)).toEqual({ kind: 'listing', paths: '' });
  });

  it('sends a changed listing again', async () => {
    useFakeWorkers();
    const ranking = new QuickOpenRanking();
    const small = listing(50);
    await rankAll(ranking, small, ['f', 'fi']);
    const { got } = await rankAll(ranking, listing(60), ['f']);
    expect(got[0].fileCount).toBe(60);
    expect(FakeWorker.made).toHaveLength(1);
    expect(FakeWorker.made[0].requests.map((r) => r.kind)).toEqual(['listing', 'rank', 'rank', 'listing', 'rank']);
  });

  it('answers on the page thread when a worker fails, starting with the query left waiting', async () => {
    useFakeWorkers();
    FakeWorker.failing = true;
    const entries = listing(30);
    const ranking = new QuickOpenRanking();
    const { got } = await rankAll(ranking, entries, ['f', 'file-2'], 1);
    expect(got.map((a) => a.query)).toEqual(['file-2']);
    expect(got[0].results).toEqual(rankPaths('file-2', entries));
    const later = await rankAll(ranking, entries, ['f']);
    expect(later.got[0].results).toEqual(rankPaths('f', entries));
    expect(FakeWorker.made).toHaveLength(1);
  });

  it('answers on the page thread where no worker can start', async () => {
    const entries = listing(30);
    const { got, seqs } = await rankAll(new QuickOpenRanking(), entries, ['m', 'md', '']);
    expect(got.map((a) => a.seq)).toEqual(seqs);
    expect(got[2].results).toEqual(rankPaths('', entries));
  });
});
