// Money texts of the drawer screens. Amounts are whole kobo; naira appear only
// in what people read and type. The till keeps the same rules for its own
// screens; these are the shift screens' copies until one shared module exists.

const NAIRA_GROUPS = new Intl.NumberFormat('en-NG', { maximumFractionDigits: 0, useGrouping: true });

/** Whole kobo of any value; anything that is not a finite number counts as 0. */
export function wholeKobo(value: unknown): number {
  const n = typeof value === 'number' && Number.isFinite(value) ? Math.round(value) : 0;
  return n === 0 ? 0 : n;
}

/** "₦1,250", "₦1,250.50", "-₦3.10": kobo only when there are some. */
export function formatNaira(kobo: number): string {
  const value = wholeKobo(kobo);
  const abs = Math.abs(value);
  const naira = Math.floor(abs / 100);
  const rest = abs % 100;
  const text = `₦${NAIRA_GROUPS.format(naira)}${rest === 0 ? '' : `.${String(rest).padStart(2, '0')}`}`;
  return value < 0 ? `-${text}` : text;
}

/** Plain naira with two decimals, no symbol or grouping: the form of CSV cells and editable amounts. */
export function plainKobo(kobo: number): string {
  const value = wholeKobo(kobo);
  const abs = Math.abs(value);
  const text = `${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
  return value < 0 ? `-${text}` : text;
}

const AMOUNT = /^(\d+)(?:\.(\d{1,2}))?$/;

/** Kobo of a typed naira amount ("₦1,500.5" is 150050); the empty text is 0; null when unreadable. */
export function parseNaira(text: string): number | null {
  const cleaned = String(text ?? '').replace(/[₦,\s]/g, '');
  if (cleaned === '') return 0;
  const match = AMOUNT.exec(cleaned);
  if (!match) return null;
  // Whole-number arithmetic on the digits, so no float ever decides a kobo.
  const kobo = BigInt(match[1]) * 100n + BigInt((match[2] ?? '').padEnd(2, '0'));
  return kobo > BigInt(Number.MAX_SAFE_INTEGER) ? null : Number(kobo);
}

/** A count and its noun, plural with "s" unless exactly 1: "1 sale", "3 sales". */
export function countWithNoun(count: number, noun: string): string {
  return `${NAIRA_GROUPS.format(count)} ${noun}${count === 1 ? '' : 's'}`;
}
