// The commit graph on 100,000 files, 50,000 commits (a merge every 20th) and 500 branches in Debian's
// Chromium against browser mode: the first page painted after its data, frame times while scrolling at
// 1,000 and 20,000 loaded commits, and each next page appended.
// Usage: node bench/ui_graph_bench.mjs   Environment: VM_SHELL_BINARY, VM_BENCH_DIR.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { benchDir, fastImport } from './ui_support.mjs';

// Bump when the shape changes, so a kept copy is made anew.
const VERSION = '1';
const FILES = 100_000;
const COMMITS = 50_000;

function generate(repo) {
  return fastImport(repo, async (write) => {
    const who = (i) => `committer A${i % 37} <a${i % 37}@example.com> ${1600000000 + i * 60} +0000\n`;
    await write(`commit refs/heads/main\nmark :1\n${who(0)}data 12\nFirst commit\n`);
    for (let f = 0; f < FILES; f++) {
      const body = `file ${f}\n`;
      await write(`M 100644 inline src/m${f % 100}/d${Math.floor(f / 100) % 50}/file${f}.txt\ndata ${body.length}\n${body}`);
    }
    let side = COMMITS + 1;
    for (let i = 1; i <= COMMITS; i++) {
      let merge = '';
      if (i % 20 === 0 && i > 10) {
        merge = `merge :${++side}\n`;
        await write(`commit refs/heads/side\nmark :${side}\n${who(i)}data 9\nSide work\nfrom :${i - 4}\nM 100644 inline s${i % 50}.txt\ndata 2\n${i % 10}\n\n`);
      }
      const msg = `Change ${i}`;
      await write(`commit refs/heads/main\nmark :${i + 1}\n${who(i)}data ${msg.length}\n${msg}\nfrom :${i}\n${merge}`);
      await write(`M 100644 inline src/m${i % 100}/d${Math.floor(i / 100) % 50}/file${(i * 7919) % FILES}.txt\ndata ${String(i).length}\n${i}\n\n`);
    }
    for (let b = 0; b < 500; b++) await write(`reset refs/heads/${b % 2 ? 'feature' : 'fix'}/b${b}\nfrom :${COMMITS + 1 - b * 97}\n\n`);
  });
}

const repo = join(benchDir, 'graph-big');
const stamp = join(repo, '.git', 'vellumora-bench');
if (!existsSync(stamp) || readFileSync(stamp, 'utf8') !== VERSION) {
  console.log(`generating ${repo} ...`);
  await generate(repo);
  writeFileSync(stamp, VERSION);
}
process.env.VM_GRAPH_REPO = repo;

const { journeys } = await import('../ui/e2e/journeys.mjs');
const { benchJourneys } = await import('../ui/e2e/history.mjs');
Object.assign(journeys, benchJourneys);
process.argv = [process.argv[0], process.argv[1], ...Object.keys(benchJourneys)];
await import('../ui/e2e/run.mjs');
