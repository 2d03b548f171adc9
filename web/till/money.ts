// Money helpers shared by the whole page. Sums and comparisons happen in whole
// kobo; naira exist only where amounts are typed or shown.

/**
 * Rounds a scaled amount to an integer, halves upward. Products like
 * 1.005 * 100 come out of floating point as 100.49999…; reading the value to 15
 * significant digits first keeps such noise from deciding a half.
 */
export function roundHalfUpClean(value: number): number {
  if (!Number.isFinite(value)) return 0;
  const clean = Number(value.toPrecision(15));
  const rounded = Math.round(clean);
  return rounded === 0 ? 0 : rounded;
}

/** Naira to whole kobo, halves upward. */
export function toKobo(naira: number): number {
  return roundHalfUpClean(naira * 100);
}

export function toNaira(kobo: number): number {
  return kobo / 100;
}

/** An amount typed at the till, in naira, or null when it is not one. */
export function parseNairaInput(text: string): number | null {
  const rest = String(text ?? '').replace(/[,\s₦]/g, '');
  if (rest === '' || rest === '.') return null;
  if (!/^\d*\.?\d*$/.test(rest)) return null;
  const value = Number(rest);
  return Number.isFinite(value) && value >= 0 ? value : null;
}

/** A number as an input box shows it: whole as it is, else two decimals. */
export function plainAmount(value: number): string {
  if (!Number.isFinite(value)) return '';
  return Number.isInteger(value) ? String(value) : value.toFixed(2);
}

/** The strict parser of the settings and stock screens: integer kobo, 0 for an empty text, null when invalid. */
export function parseNaira(text: string): number | null {
  const rest = String(text ?? '').replace(/[,\s₦]/g, '');
  if (rest === '') return 0;
  const match = /^(\d+)(?:\.(\d{1,2}))?$/.exec(rest);
  if (!match) return null;
  const kobo = BigInt(match[1]) * 100n + BigInt((match[2] ?? '').padEnd(2, '0'));
  return kobo <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(kobo) : null;
}

function splitKobo(kobo: number): { negative: boolean; whole: number; cents: string } {
  const k = Number.isFinite(kobo) ? Math.round(kobo) : 0;
  const abs = Math.abs(k);
  return { negative: k < 0, whole: Math.floor(abs / 100), cents: String(abs % 100).padStart(2, '0') };
}

/** Kobo as plain naira for CSV files: 123450 -> "1234.50", -5 -> "-0.05". */
export function plainKobo(kobo: number): string {
  const { negative, whole, cents } = splitKobo(kobo);
  return `${negative ? '-' : ''}${whole}.${cents}`;
}

const GROUPED = new Intl.NumberFormat('en-NG', { maximumFractionDigits: 0, useGrouping: true });

/** Whole naira grouped the en-NG way. */
export function groupNaira(whole: number): string {
  return GROUPED.format(whole);
}

/** Kobo as "₦1,234.50"; the decimals only when there are kobo. */
export function formatNaira(kobo: number): string {
  const { negative, whole, cents } = splitKobo(kobo);
  const decimals = cents === '00' ? '' : `.${cents}`;
  return `${negative ? '-' : ''}₦${groupNaira(whole)}${decimals}`;
}

/** A naira amount shown the same way as formatNaira. */
export function formatNairaAmount(naira: number): string {
  return formatNaira(toKobo(naira));
}

export function roundedAverage(total: number, count: number): number {
  return count > 0 ? Math.round(total / count) : 0;
}

export function percentShare(part: number, whole: number): number | null {
  if (!(whole > 0)) return null;
  return Math.round((part / whole) * 1000) / 10;
}

/** A number as it is when whole, else to two decimals without trailing zeros. */
export function shortDecimal(value: number): string {
  if (Number.isInteger(value)) return String(value);
  return value.toFixed(2).replace(/\.?0+$/, '');
}

export interface DiscountLike {
  mode: 'percent' | 'amount';
  value: number;
}

/** "10% off" or "₦500 off"; empty without a discount. */
export function discountLabel(discount: DiscountLike | null | undefined): string {
  if (!discount || !(discount.value > 0)) return '';
  const v = shortDecimal(discount.value);
  return discount.mode === 'percent' ? `${v}% off` : `₦${v} off`;
}
