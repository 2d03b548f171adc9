// The plain-text receipt: 40 columns, saved as a file (never printed). It
// ignores the receipt settings on purpose: a saved copy always says the same.

import { withoutControls } from '../engine/names';
import { toKobo } from '../till/money';
import { paymentMethodName, type ReceiptData } from './receipt-data';

export const RECEIPT_TEXT_WIDTH = 40;

const W = RECEIPT_TEXT_WIDTH;
const rule = (): string => '-'.repeat(W);

const GRAPHEMES = new Intl.Segmenter('en', { granularity: 'grapheme' });
// A cluster of nothing but combining and format marks (a tone mark typed on
// its own, a zero-width joiner) takes no column.
const NO_COLUMN = /^[\p{Mn}\p{Me}\p{Cf}]+$/u;
// East Asian wide and full-width letters and emoji take two columns in a text viewer.
const TWO_COLUMNS =
  /[\u1100-\u115f\u2e80-\u303e\u3041-\u33ff\u3400-\u4dbf\u4e00-\u9fff\ua000-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6\u{20000}-\u{3fffd}]|\p{Emoji_Presentation}|\ufe0f/u;

/**
 * The columns a text takes where it is shown: one per letter as a reader sees
 * it, so a letter with its tone marks ("ọ̀") is one column and "₦" is one.
 */
export function shownWidth(text: string): number {
  let width = 0;
  for (const { segment } of GRAPHEMES.segment(text)) {
    if (NO_COLUMN.test(segment)) continue;
    width += TWO_COLUMNS.test(segment) ? 2 : 1;
  }
  return width;
}

const spaces = (n: number): string => ' '.repeat(Math.max(0, n));

/** A text alone on its line, in the middle; one as wide as the line or wider stands as it is. */
function centred(text: string): string {
  const width = shownWidth(text);
  if (width >= W) return text;
  return spaces(Math.floor((W - width) / 2)) + text;
}

/** Left and right text on one line when a space fits between them, else on two lines. */
function row(left: string, right: string): string[] {
  const leftWidth = shownWidth(left);
  const rightWidth = shownWidth(right);
  if (leftWidth + rightWidth + 1 <= W) return [left + spaces(W - leftWidth - rightWidth) + right];
  return [left, rightWidth >= W ? right : spaces(W - rightWidth) + right];
}

/** A text of the record on one line: control characters as spaces, direction controls dropped. */
const oneLine = (text: string): string => withoutControls(text);

const AMOUNT = new Intl.NumberFormat('en-NG', { minimumFractionDigits: 0, maximumFractionDigits: 2 });

/** "₦15,000", "₦1,500.5": up to two decimals, none when whole. */
export function textAmount(naira: number): string {
  return `₦${AMOUNT.format(naira)}`;
}

const minus = (naira: number): string => `-${textAmount(naira)}`;

/** Day/month/year, a comma, then the 24-hour time with seconds: "14/12/2026, 10:05:33". */
export function textReceiptDate(date: ReceiptData['date']): string {
  const instant = new Date(date);
  if (Number.isNaN(instant.getTime())) return '';
  const pad = (n: number) => String(n).padStart(2, '0');
  const day = `${pad(instant.getDate())}/${pad(instant.getMonth() + 1)}/${instant.getFullYear()}`;
  return `${day}, ${pad(instant.getHours())}:${pad(instant.getMinutes())}:${pad(instant.getSeconds())}`;
}

export function receiptText(data: ReceiptData): string {
  const out: string[] = [];
  const push = (...lines: string[]) => out.push(...lines);
  const returned = data.returnState !== 'none';
  const taxes = data.taxes ?? [];
  const taxOnTop = data.taxOnTop === true && taxes.length > 0;

  push(centred(oneLine(data.businessName).toUpperCase()));
  if (data.businessAddress) push(centred(oneLine(data.businessAddress)));
  if (data.businessPhone) push(centred(oneLine(data.businessPhone)));
  push(rule());
  push(`Receipt: ${oneLine(data.reference)}`);
  if (data.tillRef) push(`Till number: ${oneLine(data.tillRef)}`);
  push(`Date: ${textReceiptDate(data.date)}`);
  if (data.servedBy) push(`Served by: ${oneLine(data.servedBy)}`);
  if (data.customer) {
    push(oneLine(`Customer: ${data.customer.name}${data.customer.phone ? ` (${data.customer.phone})` : ''}`));
  }
  push(rule());

  for (const line of data.lines) {
    push(...row(oneLine(line.name), textAmount((toKobo(line.unitPrice) * line.quantity) / 100)));
    push(`  ${line.quantity} x ${textAmount(line.unitPrice)}`);
    if (line.discount > 0) push(...row('  Discount', minus(line.discount)));
    if (line.returned > 0) push(...row(`  Returned ${line.returned} of ${line.quantity}`, minus(line.returnedAmount)));
  }
  push(rule());

  if (data.discount > 0 || taxOnTop) push(...row('Subtotal', textAmount(data.subtotal)));
  if (data.discount > 0) push(...row('Discount', minus(data.discount)));
  if (taxOnTop) for (const tax of taxes) push(...row(oneLine(tax.label), textAmount(tax.amount)));
  push(...row(returned ? 'Sale total' : 'TOTAL', textAmount(data.total)));
  if (taxes.length > 0 && !taxOnTop) {
    push('Included in the total:');
    for (const tax of taxes) push(...row(`  ${oneLine(tax.label)}`, textAmount(tax.amount)));
  }
  if (returned) {
    push(...row('Returned', minus(data.returnedTotal)));
    push(...row('NET PAID', textAmount(data.netPaid)));
  }

  push(...row('Paid by', paymentMethodName(data.method)));
  if (data.cardLast4) push(...row('  Card', `**** ${oneLine(data.cardLast4)}`));
  if (data.cardRef) push(...row('  Ref', oneLine(data.cardRef)));
  if (data.tendered !== undefined && data.method === 'cash') {
    push(...row('Cash received', textAmount(data.tendered)));
    push(...row('Change', textAmount(data.change ?? 0)));
  }

  if (data.returnState === 'full') push(rule(), centred('RETURNED - the customer was refunded'));
  if (data.returnState === 'partial') push(rule(), centred('PARTLY RETURNED'));
  push(rule(), centred('Thank you for your business!'));
  return `${out.join('\n')}\n`;
}
