// The two sales files: the Sales page's list export and the store-data export
// of Settings. Both are built from one table of cells, so a sale reads the same
// in either file: who sold it, what came back, and figures that add up.
import { CSV_BOM, csvCell, csvMoney, toCsv, type CsvValue } from '../products/csv';
import { toKobo, toNaira } from '../till/money';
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

const STATUS_WORDS = { none: 'Completed', partial: 'Partly returned', full: 'Returned' } as const;

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
/** Naira with two decimals; anything that is not a finite number reads 0.00. */
const money = (value: unknown): string => csvMoney(finite(value) ? value : 0);
/** Naira with two decimals; empty when the sale does not carry the figure. */
const moneyOrEmpty = (value: unknown): string => csvMoney(value);
const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function itemsText(sale: SaleLike): string {
  const items = Array.isArray(sale.items) ? sale.items : [];
  return items.map((item) => `${item?.name ?? ''} x${finite(item?.quantity) ? item.quantity : 0}`).join('; ');
}

const methodOf = (sale: SaleLike): string => salePaymentInfo(sale).method.toLowerCase();

/**
 * The price of the goods before any discount. A sale keeps its subtotal after
 * the line discounts, so the file adds them back: Subtotal − Discount is then
 * the Total (plus the tax when it is added on top of the prices).
 */
function subtotalBeforeDiscount(sale: SaleLike): string {
  if (!finite(sale.subtotal)) return '';
  return csvMoney(toNaira(toKobo(sale.subtotal) + (finite(sale.total_discount) ? toKobo(sale.total_discount) : 0)));
}

type Cell = (sale: SaleLike) => CsvValue;

const CELLS = {
  receipt: saleReceiptRef,
  date: (sale) => sale.created_at ?? '',
  seller: saleSeller,
  customer: (sale) => saleCustomerName(sale) || 'Walk-in',
  phone: (sale) => text(sale.customer_info?.phone_no),
  paymentWord: (sale) => salePaymentInfo(sale).method,
  paymentMethod: (sale) => text(sale.payment?.method),
  cardReference: (sale) => (methodOf(sale) === 'card' ? (sale.payment?.reference ?? '') : ''),
  cardLast4: (sale) => (methodOf(sale) === 'card' ? (sale.payment?.last4 ?? '') : ''),
  confirmed: (sale) => (methodOf(sale) === 'cash' ? '' : salePaymentInfo(sale).unconfirmed ? 'No' : 'Yes'),
  items: itemsText,
  units: saleUnits,
  subtotal: subtotalBeforeDiscount,
  discount: (sale) => money(sale.total_discount),
  tax: (sale) => moneyOrEmpty(sale.tax_total),
  total: (sale) => money(sale.total),
  paid: (sale) => moneyOrEmpty(sale.payment?.amount),
  change: (sale) => moneyOrEmpty(sale.change),
  returned: (sale) => money(saleReturnedTotal(sale)),
  net: (sale) => money(saleNetTotal(sale)),
  status: (sale) => STATUS_WORDS[saleReturnState(sale)],
} satisfies Record<string, Cell>;

type Column = readonly [header: string, cell: keyof typeof CELLS];

/** The Sales page's file: the list as the owner filtered it. */
const LIST_COLUMNS: readonly Column[] = [
  ['Receipt', 'receipt'],
  ['Date', 'date'],
  ['Sold by', 'seller'],
  ['Customer', 'customer'],
  ['Payment', 'paymentWord'],
  ['Card reference', 'cardReference'],
  ['Card last 4', 'cardLast4'],
  ['Payment confirmed', 'confirmed'],
  ['Items', 'items'],
  ['Units', 'units'],
  ['Discount', 'discount'],
  ['Total', 'total'],
  ['Returned', 'returned'],
  ['Net', 'net'],
  ['Status', 'status'],
];

/** The store-data export: every sale of a range, for the books. */
const EXPORT_COLUMNS: readonly Column[] = [
  ['Receipt', 'receipt'],
  ['Date', 'date'],
  ['Cashier', 'seller'],
  ['Customer', 'customer'],
  ['Phone', 'phone'],
  ['Payment', 'paymentMethod'],
  ['Items', 'items'],
  ['Units', 'units'],
  ['Subtotal', 'subtotal'],
  ['Discount', 'discount'],
  ['Tax', 'tax'],
  ['Total', 'total'],
  ['Paid', 'paid'],
  ['Change', 'change'],
  ['Returned', 'returned'],
  ['Net', 'net'],
  ['Status', 'status'],
];

const headerOf = (columns: readonly Column[]) => columns.map(([header]) => header);

function salesFile(columns: readonly Column[], sales: readonly SaleLike[]): string {
  return toCsv(
    headerOf(columns),
    sales.map((sale) => columns.map(([, cell]) => CELLS[cell](sale))),
  );
}

export const SALES_CSV_HEADER = headerOf(LIST_COLUMNS);
export const SALES_EXPORT_HEADER = headerOf(EXPORT_COLUMNS);

export function salesCsv(sales: readonly SaleLike[]): string {
  return salesFile(LIST_COLUMNS, sales);
}

export function salesExportCsv(sales: readonly SaleLike[]): string {
  return salesFile(EXPORT_COLUMNS, sales);
}

/**
 * The store-data export a page at a time: the file's start (byte-order mark
 * and header line), then each page's lines. Joined in order they are
 * salesExportCsv of all the pages' sales, byte for byte.
 */
export const salesExportCsvStart = (): string => `${CSV_BOM}${SALES_EXPORT_HEADER.map(csvCell).join(',')}\r\n`;

export function salesExportCsvLines(sales: readonly SaleLike[]): string {
  let text = '';
  for (const sale of sales) text += `${EXPORT_COLUMNS.map(([, cell]) => csvCell(CELLS[cell](sale))).join(',')}\r\n`;
  return text;
}

/** "kavra-sales-<first day>-to-<last day>.csv", or the day of the export without a range. */
export function salesCsvFileName(range: DateRange | null | undefined, today: Date): string {
  if (!range) return `kavra-sales-${toDayKey(today)}.csv`;
  const lastDay = new Date(range.to.getFullYear(), range.to.getMonth(), range.to.getDate() - 1);
  return `kavra-sales-${toDayKey(range.from)}-to-${toDayKey(lastDay)}.csv`;
}
