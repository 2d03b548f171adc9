// The sales CSV: one row per sale, through the application's one CSV writer.
import { csvMoney, toCsv, type CsvValue } from '../products/csv';
import {
  saleCustomerName,
  saleNetTotal,
  salePaymentInfo,
  saleReceiptRef,
  saleReturnedTotal,
  saleReturnState,
  saleSeller,
  saleUnits,
  toDayKey,
  type DateRange,
  type SaleLike,
} from './rules';

export const SALES_CSV_HEADER = [
  'Receipt',
  'Date',
  'Sold by',
  'Customer',
  'Payment',
  'Card reference',
  'Card last 4',
  'Payment confirmed',
  'Items',
  'Units',
  'Discount',
  'Total',
  'Returned',
  'Net',
  'Status',
] as const;

const STATUS_WORDS = { none: 'Completed', partial: 'Partly returned', full: 'Returned' } as const;

/** Naira with two decimals; anything that is not a finite number reads 0.00. */
const money = (value: unknown): string => csvMoney(typeof value === 'number' && Number.isFinite(value) ? value : 0);

function itemsText(sale: SaleLike): string {
  const items = Array.isArray(sale.items) ? sale.items : [];
  return items.map((item) => `${item?.name ?? ''} x${item?.quantity ?? 0}`).join('; ');
}

function saleRow(sale: SaleLike): CsvValue[] {
  const payment = salePaymentInfo(sale);
  const card = payment.method.toLowerCase() === 'card';
  const cash = payment.method.toLowerCase() === 'cash';
  return [
    saleReceiptRef(sale),
    sale.created_at ?? '',
    saleSeller(sale),
    saleCustomerName(sale) || 'Walk-in',
    payment.method,
    card ? (sale.payment?.reference ?? '') : '',
    card ? (sale.payment?.last4 ?? '') : '',
    cash ? '' : payment.unconfirmed ? 'No' : 'Yes',
    itemsText(sale),
    saleUnits(sale),
    money(sale.total_discount),
    money(sale.total),
    money(saleReturnedTotal(sale)),
    money(saleNetTotal(sale)),
    STATUS_WORDS[saleReturnState(sale)],
  ];
}

export function salesCsv(sales: readonly SaleLike[]): string {
  return toCsv(SALES_CSV_HEADER, sales.map(saleRow));
}

/** "kavra-sales-<first day>-to-<last day>.csv", or the day of the export without a range. */
export function salesCsvFileName(range: DateRange | null | undefined, today: Date): string {
  if (!range) return `kavra-sales-${toDayKey(today)}.csv`;
  const lastDay = new Date(range.to.getFullYear(), range.to.getMonth(), range.to.getDate() - 1);
  return `kavra-sales-${toDayKey(range.from)}-to-${toDayKey(lastDay)}.csv`;
}
