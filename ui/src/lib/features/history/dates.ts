// The date formats of the history views, in the user's locale. Counts are rounded down.
import type { DateFormat } from '../../platform/types';

const MINUTE = 60;
const HOUR = 3600;
const DAY = 86400;

const fmt = (options: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat(undefined, options);
const SHORT_DATE = fmt({ month: 'short', day: 'numeric', year: '2-digit' });
const SHORT_DATE_FULL_YEAR = fmt({ month: 'short', day: 'numeric', year: 'numeric' });
const MEDIUM_DATE_TIME = fmt({ dateStyle: 'medium', timeStyle: 'short' });
const DETAIL = fmt({ month: 'short', day: 'numeric', year: 'numeric', hour: '2-digit', minute: '2-digit' });
const DAY_HEADER = fmt({ weekday: 'short', month: 'short', day: 'numeric', year: 'numeric' });

const at = (seconds: number) => new Date(seconds * 1000);
const nowSeconds = () => Date.now() / 1000;

/** Graph and list rows: "now", "5m", "3h", "12d", "4mo", "2y" or a short date. */
export function rowDate(time: number, format: DateFormat, now = nowSeconds()): string {
  if (format === 'absolute') return SHORT_DATE.format(at(time));
  const s = Math.max(0, now - time);
  if (s < MINUTE) return 'now';
  if (s < HOUR) return `${Math.floor(s / MINUTE)}m`;
  if (s < DAY) return `${Math.floor(s / HOUR)}h`;
  if (s < 30 * DAY) return `${Math.floor(s / DAY)}d`;
  if (s < 365 * DAY) return `${Math.floor(s / (30 * DAY))}mo`;
  return `${Math.floor(s / (365 * DAY))}y`;
}

/** File history rows: "just now", "5m ago" … "4mo ago", "1y ago" (years of twelve 30-day months). */
export function historyDate(time: number, format: DateFormat, now = nowSeconds()): string {
  if (format === 'absolute') return SHORT_DATE_FULL_YEAR.format(at(time));
  const s = Math.max(0, now - time);
  if (s < MINUTE) return 'just now';
  if (s < HOUR) return `${Math.floor(s / MINUTE)}m ago`;
  if (s < DAY) return `${Math.floor(s / HOUR)}h ago`;
  const days = Math.floor(s / DAY);
  if (days < 30) return `${days}d ago`;
  const months = Math.floor(days / 30);
  if (months < 12) return `${months}mo ago`;
  return `${Math.floor(months / 12)}y ago`;
}

export const hoverDate = (time: number) => MEDIUM_DATE_TIME.format(at(time));
export const detailDate = (time: number) => DETAIL.format(at(time));
export const dayHeader = (time: number) => DAY_HEADER.format(at(time));

/** The local calendar day of a time, for the list mode's day headers. */
export function dayKey(time: number): string {
  const d = at(time);
  return `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
}
