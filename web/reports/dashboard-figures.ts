// The home dashboard's small computations: the greeting, the seven day
// buckets, today against the same weekday last week, and how today was paid.

import { dayParts, dayStart, type Zone } from '../ui/format';
import { pageStorage } from '../ui/pageStorage';

export const DASHBOARD_COLORS = {
  surface: '#FAF9F6',
  fill: '#EDEBE4',
  hover: '#F4F2EB',
  line: '#DFDED8',
  text: '#000',
  secondary: '#625849',
  green: '#51C17E',
  up: '#1F7A45',
  danger: '#C42020',
} as const;

export const PAYMENT_METHOD_COLORS: Readonly<Record<string, string>> = { transfer: '#8A9EE4', cash: '#37D275', card: '#E8C900', pos: '#E8C900' };
export const OTHER_METHOD_COLOR = '#C2B8AA';
export const SETUP_CHECKLIST_HIDDEN_KEY = 'kavra.firstRunChecklist.hidden';

const DAY_MS = 86_400_000;
const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

export function greetingFor(hour: number): string {
  if (hour < 12) return 'Good morning';
  if (hour < 17) return 'Good afternoon';
  return 'Good evening';
}

export interface DayBucket {
  from: number;
  to: number;
  label: string;
}

/** Seven days, oldest first; the last one ends now. */
export function lastSevenDays(now: number, zone: Zone): DayBucket[] {
  const midnight = dayStart(now, zone);
  // Each bucket ends where the next begins (the end is not included), so a sale
  // in a day's last second falls in that day whatever precision the store
  // compares times at; today's ends at the coming midnight, so sales made after
  // the screen opened count too.
  return Array.from({ length: 7 }, (_, r) => {
    const from = midnight - (6 - r) * DAY_MS;
    return {
      from,
      to: midnight - (5 - r) * DAY_MS,
      label: r === 6 ? 'Today' : WEEKDAYS[dayParts(from, zone).weekday].slice(0, 3),
    };
  });
}

/** " · ₦2,000 ahead of last Tuesday at this time", or null when there is nothing to compare. */
export function againstLastWeek(
  todayKobo: number,
  lastWeek: { count: number; total: number } | null,
  now: number,
  zone: Zone,
): { naira: number; ahead: boolean; weekday: string } | null {
  if (!lastWeek || lastWeek.count < 1) return null;
  const naira = (todayKobo - lastWeek.total) / 100;
  if (naira === 0) return null;
  return { naira: Math.abs(naira), ahead: naira > 0, weekday: WEEKDAYS[dayParts(now - 7 * DAY_MS, zone).weekday] };
}

export interface PaymentSegment {
  method: string;
  total: number;
  share: number;
  color: string;
}

/** Today's methods with money, widest first, each with its share of the sum. */
export function paymentSplit(byMethod: Record<string, { count: number; total: number }>): PaymentSegment[] {
  const entries = Object.entries(byMethod).filter(([, v]) => v.total > 0);
  const sum = entries.reduce((s, [, v]) => s + v.total, 0);
  if (sum <= 0) return [];
  return entries
    .map(([method, v]) => ({ method, total: v.total, share: v.total / sum, color: PAYMENT_METHOD_COLORS[method.toLowerCase()] ?? OTHER_METHOD_COLOR }))
    .sort((a, b) => b.total - a.total);
}

/** The hidden flag of the first-run checklist; unreadable storage counts as not hidden. */
export function checklistHidden(storage: Pick<Storage, 'getItem'> | null = pageStorage()): boolean {
  try {
    return storage?.getItem(SETUP_CHECKLIST_HIDDEN_KEY) === '1';
  } catch {
    return false;
  }
}

export function hideChecklist(storage: Pick<Storage, 'setItem'> | null = pageStorage()): void {
  try {
    storage?.setItem(SETUP_CHECKLIST_HIDDEN_KEY, '1');
  } catch {
    // Not being able to remember it only means the card shows again next time.
  }
}

