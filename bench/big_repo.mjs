// The generated large repository of the launch and refresh benchmark: 100,000 files, 50,000
// commits, 500 branches along the history, made once and kept in the bench folder.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { fastImport } from './ui_support.mjs';

const FILES = 100_000;
const COMMITS = 50_000;
const BRANCHES = 500;

function generate(repo) {
  return fastImport(repo, async (write) => {
    const path = (i) => `src/m${i % 100}/d${Math.floor(i / 100) % 50}/file${i}.txt`;
    let t = 1_600_000_000;
    await write(`commit refs/heads/main\nmark :1\ncommitter Bench <bench@example.com> ${t} +0000\ndata 4\nroot\n`);
    for (let i = 0; i < FILES; i++) {
      const body = `file ${i}\n`;
      await write(`M 100644 inline ${path(i)}\ndata ${body.length}\n${body}`);
    }
    for (let c = 1; c < COMMITS; c++) {
      const body = `file ${c} v${c}\n`;
      const msg = `change ${c}`;
      await write(`commit refs/heads/main\nmark :${c + 1}\ncommitter Bench <bench@example.com> ${++t} +0000\ndata ${msg.length}\n${msg}\n`);
      await write(`M 100644 inline ${path((c * 7919) % FILES)}\ndata ${body.length}\n${body}`);
    }
    for (let b = 1; b <= BRANCHES; b++) await write(`reset refs/heads/branch-${b}\nfrom :${Math.floor((b * COMMITS) / (BRANCHES + 1))}\n\n`);
  });
}

/** The repository's path; VM_BENCH_REPO measures an existing repository instead of the generated one. */
export async function bigRepo(dir) {
  const repo = process.env.VM_BENCH_REPO ?? join(dir, 'big-branches');
  if (!existsSync(join(repo, '.git'))) {
    const t0 = performance.now();
    await generate(repo);
    console.log(`generated ${FILES} files / ${COMMITS} commits / ${BRANCHES} branches in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
  }
  return repo;
}
