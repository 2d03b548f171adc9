// The plain-text receipt: 40 columns, saved as a file (never printed). It
// ignores the receipt settings on purpose: a saved copy always says the same.

import { toKobo } from '../till/money';
import { paymentMethodName, type ReceiptData } from './receipt-data';

export const RECEIPT_TEXT_WIDTH = 40;

const W = RECEIPT_TEXT_WIDTH;
const rule = (): string => '-'.repeat(W);

/** Lengths are UTF-16 code units, so "₦" counts as one column. */
function centred(text: string): string {
  if (text.length >= W) return text;
  return ' '.repeat(Math.floor((W - text.length) / 2)) + text;
}

/** Left and right text on one line when a space fits between them, else on two lines. */
function row(left: string, right: string): string[] {
  if (left.length + right.length + 1 <= W) return [left + ' '.repeat(W - left.length - right.length) + right];
  return [left, right.length >= W ? right : right.padStart(W)];
}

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

  push(centred(data.businessName.toUpperCase()));
  if (data.businessAddress) push(centred(data.businessAddress));
  if (data.businessPhone) push(centred(data.businessPhone));
  push(rule());
  push(`Receipt: ${data.reference}`);
  if (data.tillRef) push(`Till number: ${data.tillRef}`);
  push(`Date: ${textReceiptDate(data.date)}`);
  if (data.servedBy) push(`Served by: ${data.servedBy}`);
  if (data.customer) push(`Customer: ${data.customer.name}${data.customer.phone ? ` (${data.customer.phone})` : ''}`);
  push(rule());

  for (const line of data.lines) {
    push(...row(line.name, textAmount((toKobo(line.unitPrice) * line.quantity) / 100)));
    push(`  ${line.quantity} x ${textAmount(line.unitPrice)}`);
    if (line.discount > 0) push(...row('  Discount', minus(line.discount)));
    if (line.returned > 0) push(...row(`  Returned ${line.returned} of ${line.quantity}`, minus(line.returnedAmount)));
  }
  push(rule());

  if (data.discount > 0 || taxOnTop) push(...row('Subtotal', textAmount(data.subtotal)));
  if (data.discount > 0) push(...row('Discount', minus(data.discount)));
  if (taxOnTop) for (const tax of taxes) push(...row(tax.label, textAmount(tax.amount)));
  push(...row(returned ? 'Sale total' : 'TOTAL', textAmount(data.total)));
  if (taxes.length > 0 && !taxOnTop) {
    push('Included in the total:');
    for (const tax of taxes) push(...row(`  ${tax.label}`, textAmount(tax.amount)));
  }
  if (returned) {
    push(...row('Returned', minus(data.returnedTotal)));
    push(...row('NET PAID', textAmount(data.netPaid)));
  }

  push(...row('Paid by', paymentMethodName(data.method)));
  if (data.cardLast4) push(...row('  Card', `**** ${data.cardLast4}`));
  if (data.cardRef) push(...row('  Ref', data.cardRef));
  if (data.tendered !== undefined && data.method === 'cash') {
    push(...row('Cash received', textAmount(data.tendered)));
    push(...row('Change', textAmount(data.change ?? 0)));
  }

  if (data.returnState === 'full') push(rule(), centred('RETURNED - the customer was refunded'));
  if (data.returnState === 'partial') push(rule(), centred('PARTLY RETURNED'));
  push(rule(), centred('Thank you for your business!'));
  return `${out.join('\n')}\n`;
}
