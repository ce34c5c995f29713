// The commit graph on 50,000 commits and 500 branches in Debian's Chromium against browser mode: the
// first page painted after its data, frame times while scrolling at 1,000 and 20,000 loaded commits,
// and each next page appended. Usage: node bench/ui_graph_bench.mjs   (VM_SHELL_BINARY names vellumora)
import { journeys } from '../ui/e2e/journeys.mjs';
import { benchJourneys } from '../ui/e2e/history.mjs';

Object.assign(journeys, benchJourneys);
process.argv = [process.argv[0], process.argv[1], ...Object.keys(benchJourneys)];
await import('../ui/e2e/run.mjs');
