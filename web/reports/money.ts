// Money and counting helpers of the reports. Amounts are whole kobo; naira
// appear only in the texts made here. The page-wide money texts come from the
// till's helpers and the drawer wording from the shift rules.

export { formatNaira, percentShare, plainKobo, roundedAverage } from '../till/money';
export { paymentMethodLabel, varianceShortLabel } from '../shifts/rules';
import { formatNaira, groupNaira } from '../till/money';

/** Nearest whole number, halves going up: -2.5 gives -2, 2.5 gives 3. */
export function roundHalf(value: number): number {
  return Math.floor(value + 0.5);
}

/** A whole number grouped in thousands, the way the till groups whole naira. */
export function groupCount(n: number): string {
  return groupNaira(n);
}

/** "1 sale", "2 sales", "1,200 products". */
export function countWithNoun(n: number, noun: string): string {
  return `${groupCount(n)} ${noun}${n === 1 ? '' : 's'}`;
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
