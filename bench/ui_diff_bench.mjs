// Time from clicking a changed file to its diff painted (2,000 and 20,000 diff lines) and frame times
// while scrolling the larger one, in Debian's Chromium against browser mode.
// Usage: node bench/ui_diff_bench.mjs   (VM_SHELL_BINARY names the vellumora program)
import { journeys } from '../ui/e2e/journeys.mjs';
import { benchJourneys } from '../ui/e2e/changes.mjs';

Object.assign(journeys, benchJourneys);
process.argv = [process.argv[0], process.argv[1], ...Object.keys(benchJourneys)];
await import('../ui/e2e/run.mjs');
