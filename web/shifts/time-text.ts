// How the shift screens write times. Built by hand where the runtime's own
// formats differ between versions (for example the narrow space before "AM").

const SHORT_WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const SHORT_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function readTime(value: string | number | Date | null | undefined): Date | null {
  if (value === null || value === undefined || value === '') return null;
  const d = value instanceof Date ? value : new Date(value);
  return Number.isNaN(d.getTime()) ? null : d;
}

const sameLocalDay = (a: Date, b: Date): boolean =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

/** "9:05 am" in the computer's zone. */
export function clockText(d: Date): string {
  const hour = d.getHours();
  return `${hour % 12 === 0 ? 12 : hour % 12}:${String(d.getMinutes()).padStart(2, '0')} ${hour < 12 ? 'am' : 'pm'}`;
}

/** "3 Feb". */
export function dayMonthText(d: Date): string {
  return `${d.getDate()} ${SHORT_MONTHS[d.getMonth()]}`;
}

/** "Today, 9:05 am" or "Mon 3 Feb, 9:05 am"; the empty text for no time. */
export function shiftTimeText(time: string | number | Date | null | undefined, now: Date = new Date()): string {
  const d = readTime(time);
  if (!d) return '';
  if (sameLocalDay(d, now)) return `Today, ${clockText(d)}`;
  return `${SHORT_WEEKDAYS[d.getDay()]} ${dayMonthText(d)}, ${clockText(d)}`;
}

/** "3 Feb 2025, 14:05" (24-hour clock); the empty text for a missing or unreadable time. */
export function shiftDateTimeText(time: string | number | Date | null | undefined): string {
  const d = readTime(time);
  if (!d) return '';
  const hh = String(d.getHours()).padStart(2, '0');
  const mm = String(d.getMinutes()).padStart(2, '0');
  return `${dayMonthText(d)} ${d.getFullYear()}, ${hh}:${mm}`;
}

/** "3 Feb, since 9:05 am" while open; "3 Feb, 9:05 am – 5:40 pm" once ended (the closing day only when it differs). */
export function shiftSpanText(shift: { status: string; openedAt: string; closedAt?: string | null }): string {
  const opened = readTime(shift.openedAt);
  if (!opened) return '';
  if (shift.status === 'open') return `${dayMonthText(opened)}, since ${clockText(opened)}`;
  const closed = readTime(shift.closedAt ?? null);
  const start = `${dayMonthText(opened)}, ${clockText(opened)}`;
  if (!closed) return `${start} – ?`;
  const end = sameLocalDay(opened, closed) ? clockText(closed) : `${dayMonthText(closed)}, ${clockText(closed)}`;
  return `${start} – ${end}`;
}
