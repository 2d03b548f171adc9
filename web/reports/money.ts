// Money and counting helpers of the reports. Amounts are whole kobo; naira
// appear only in the texts made here.

/** Nearest whole number, halves going up: -2.5 gives -2, 2.5 gives 3. */
export function roundHalf(value: number): number {
  return Math.floor(value + 0.5);
}

const NAIRA_GROUPS = new Intl.NumberFormat('en-NG', { maximumFractionDigits: 0 });
const COUNT_GROUPS = new Intl.NumberFormat('en-NG', { maximumFractionDigits: 0 });

/** "₦1,234.50", "₦1,234", "-₦50": kobo digits only when they are not zero. */
export function formatNaira(kobo: number): string {
  const whole = Number.isFinite(kobo) ? roundHalf(kobo) : 0;
  const abs = Math.abs(whole);
  const naira = NAIRA_GROUPS.format(Math.floor(abs / 100));
  const rest = abs % 100;
  return `${whole < 0 ? '-' : ''}₦${naira}${rest === 0 ? '' : `.${String(rest).padStart(2, '0')}`}`;
}

/** Plain naira with two decimals for CSV cells: "1234.50", "-12.50". */
export function plainKobo(kobo: number): string {
  const whole = Number.isFinite(kobo) ? roundHalf(kobo) : 0;
  const abs = Math.abs(whole);
  return `${whole < 0 ? '-' : ''}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

/** round(total ÷ count), 0 for no count. */
export function roundedAverage(total: number, count: number): number {
  return count > 0 ? roundHalf(total / count) : 0;
}

/** A percentage with one decimal, or null when the whole is not above 0. */
export function percentShare(part: number, whole: number): number | null {
  if (!(whole > 0)) return null;
  return roundHalf((part / whole) * 1000) / 10;
}

/** A whole number grouped in thousands. */
export function groupCount(n: number): string {
  return COUNT_GROUPS.format(n);
}

/** "1 sale", "2 sales", "1,200 products". */
export function countWithNoun(n: number, noun: string): string {
  return `${groupCount(n)} ${noun}${n === 1 ? '' : 's'}`;
}

/** The words for a payment method. */
export function paymentMethodLabel(method: string | null | undefined): string {
  const text = (method ?? '').trim();
  switch (text.toLowerCase()) {
    case 'cash':
      return 'Cash';
    case 'transfer':
      return 'Bank transfer';
    case 'card':
      return 'Card';
    case 'pos':
      return 'Card (POS machine)';
    case '':
      return 'Not recorded';
    default: {
      const words = text.replace(/[_-]+/g, ' ');
      return words.charAt(0).toUpperCase() + words.slice(1);
    }
  }
}

/** A drawer difference in a few words: "Matched", "₦500 over", "₦800 short". */
export function varianceShortLabel(variance: number): string {
  if (variance === 0) return 'Matched';
  return variance > 0 ? `${formatNaira(variance)} over` : `${formatNaira(-variance)} short`;
}

/** "₦13m", "₦1.5m", "₦10k", "₦999": the short money over a chart's highest bar. */
export function shortNaira(kobo: number): string {
  const n = kobo / 100;
  const abs = Math.abs(n);
  if (abs >= 1_000_000) {
    const millions = n / 1_000_000;
    const text = abs >= 10_000_000 ? String(roundHalf(millions)) : (roundHalf(millions * 10) / 10).toFixed(1).replace(/\.0$/, '');
    return `₦${text}m`;
  }
  if (abs >= 1_000) return `₦${roundHalf(n / 1_000)}k`;
  return formatNaira(kobo);
}
