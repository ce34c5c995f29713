// An error toast shows git's telling line; the whole stderr stays one click away.

const NOISE = /^(hint:|remote:\s*$|To\s|\s*$)/;
const TELLING = /^(remote:\s*)?(fatal|error):|\[(remote )?rejected\]/i;

/** The line that says what went wrong, or null when the text is already one line. */
export function errorSummary(text: string): string | null {
  const lines = text.split('\n').map((l) => l.trimEnd());
  const meaningful = lines.filter((l) => !NOISE.test(l));
  if (lines.filter((l) => l.trim()).length <= 1) return null;
  const line = meaningful.find((l) => TELLING.test(l)) ?? meaningful[0] ?? lines.find((l) => l.trim())!;
  return line.trim();
}
