// Report CSV files and printouts. Money cells are plain naira with two
// decimals; every file goes through the one CSV writer.

import { toCsv, type CsvValue } from '../products/csv';
import type { Zone } from '../ui/format';
import { printInHiddenFrame, standalonePrintDocument } from '../ui/print-frame';
import type {
  CategoryRow,
  PaymentFigures,
  ProductSalesRow,
  ProfitFigures,
  SalesSummary,
  StaffSummaryRow,
  VariantRow,
} from './figures';
import type { HourBucket } from './insights';
import { hourLabel } from '../ui/format';
import { plainKobo } from './money';
import type { CustomerSummary, DrawerResult, NotSellingRow, RestockSuggestion, StockChangeRow, StockSummary } from './stock-people';

type Row = CsvValue[];

/** "Kavra_<kind>_<name>.csv" with every run of unsafe characters in the name made one "_". */
export function reportFileName(kind: string, name: string): string {
  return `Kavra_${kind}_${name.replace(/[^A-Za-z0-9_.-]+/g, '_')}.csv`;
}

const pct = (value: number | null): CsvValue => (value === null ? '' : value);
const dayCell = (day: { day: string; net: number } | null): string => (day ? `${day.day} (${plainKobo(day.net)})` : '');

export function salesSummaryCsv(summary: SalesSummary): string {
  const rows: Row[] = [
    ['Total sales (naira)', plainKobo(summary.totalSales)],
    ['Returned (naira)', plainKobo(summary.returns)],
    ['Sales returned (count)', summary.returnCount],
    ['Net sales (naira)', plainKobo(summary.netSales)],
    ['Number of sales', summary.count],
    ['Average sale (naira)', plainKobo(summary.averageSale)],
    ['Items sold', summary.itemsSold],
    ['Discounts given (naira)', plainKobo(summary.discounts)],
    ['Best day', dayCell(summary.bestDay)],
    ['Slowest day with sales', dayCell(summary.worstDay)],
    ['Days with no sales', summary.daysWithoutSales],
    [],
    [summary.grain === 'day' ? 'Day' : 'Week starting', 'Number of sales', 'Net sales (naira)'],
    ...summary.trend.map((point) => [point.key, point.count, plainKobo(point.net)]),
  ];
  return toCsv(['Measure', 'Value'], rows);
}

export function paymentMethodsCsv(payments: PaymentFigures): string {
  const rows: Row[] = payments.rows.map((row) => [
    row.label,
    row.count,
    plainKobo(row.sold),
    plainKobo(row.returnedTotal),
    plainKobo(row.total),
    pct(row.share),
    row.returnedCount,
  ]);
  rows.push([], ['Card and transfer payments not yet confirmed', payments.unconfirmed.count, plainKobo(payments.unconfirmed.total)]);
  for (const sale of payments.unconfirmed.sales) rows.push([`  ${sale.reference ?? sale.id}`, '', plainKobo(sale.total), '', '', sale.staff]);
  return toCsv(['Payment method', 'Sales', 'Taken (naira)', 'Given back (naira)', 'Kept (naira)', 'Share (%)', 'Returns'], rows);
}

export function profitCsv(profit: ProfitFigures): string {
  const rows: Row[] = profit.rows.map((row) => [row.name, row.quantity, plainKobo(row.revenue), plainKobo(row.cost), plainKobo(row.profit), pct(row.margin)]);
  rows.push(
    [],
    ['All products with a cost', '', plainKobo(profit.revenue), plainKobo(profit.cost), plainKobo(profit.profit), pct(profit.margin)],
    ['Left out: no cost price known', profit.excluded.units, plainKobo(profit.excluded.revenue), '', '', `${profit.excluded.lines} sale lines`],
    ['Cost kept when the sale was made', '', '', '', '', `${profit.costAtSale} sale lines`],
    ["Older sales priced at today's cost", '', '', '', '', `${profit.costNow} sale lines`],
  );
  return toCsv(['Product', 'Units sold', 'Sales (naira)', 'Cost (naira)', 'Profit (naira)', 'Margin (%)'], rows);
}

export function productSalesCsv(rows: readonly ProductSalesRow[]): string {
  return toCsv(
    ['Product', 'SKU', 'Category', 'Units sold', 'Units taken back', 'Units kept', 'Sales (naira)', 'Given back (naira)', 'Kept (naira)', 'In how many sales'],
    rows.map((row) => [
      row.name,
      row.sku ?? '',
      row.category,
      row.sold,
      row.returned,
      row.quantity,
      plainKobo(row.grossRevenue),
      plainKobo(row.returnedValue),
      plainKobo(row.revenue),
      row.sales,
    ]),
  );
}

export function categorySalesCsv(rows: readonly CategoryRow[]): string {
  return toCsv(
    ['Category', 'Units sold', 'Sales (naira)', 'Share of sales (%)'],
    rows.map((row) => [row.name, row.quantity, plainKobo(row.revenue), pct(row.share)]),
  );
}

export function variantSalesCsv(rows: readonly VariantRow[]): string {
  return toCsv(
    ['Product', 'Variant', 'SKU', 'Units kept', 'Units taken back', 'Kept (naira)'],
    rows.map((row) => [row.product, row.variant, row.sku ?? '', row.quantity, row.returned, plainKobo(row.revenue)]),
  );
}

export function stockValueCsv(rows: readonly NotSellingRow[]): string {
  return toCsv(
    ['Product', 'SKU', 'In stock', 'Stock at cost (naira)', 'Stock at selling price (naira)'],
    rows.map((row) => [row.item.name, row.item.sku ?? '', row.quantity, row.valueAtCost === null ? '' : plainKobo(row.valueAtCost), plainKobo(row.valueAtPrice)]),
  );
}

export function stockReportCsv(summary: StockSummary, suggestions: readonly RestockSuggestion[], changes: { rows: readonly StockChangeRow[] }): string {
  const rows: Row[] = [
    ['Stock value', 'At cost (naira)', '', '', plainKobo(summary.valueAtCost)],
    ['Stock value', 'At selling price (naira)', '', '', plainKobo(summary.valueAtPrice)],
    ...summary.outOfStock.map((item) => ['Out of stock', item.name, item.sku ?? '', item.quantity]),
    ...summary.lowStock.map((item) => ['Running low', item.name, item.sku ?? '', item.quantity, `Reorder level ${item.reorderPoint ?? 0}`]),
    ...suggestions.map((s) => ['Suggested to buy', s.item.name, s.item.sku ?? '', s.inStock, `Buy ${s.suggested}. ${s.why}`]),
    ...changes.rows.map((c) => ['Stock changes', c.label, '', '', `${c.count} ${c.count === 1 ? 'change' : 'changes'}`, c.unitsIn, c.unitsOut]),
  ];
  return toCsv(['Section', 'Product or change', 'SKU', 'In stock', 'Detail', 'Units in', 'Units out'], rows);
}

export function staffSalesCsv(rows: readonly StaffSummaryRow[]): string {
  return toCsv(
    ['Staff member', 'Sales', 'Rung up (naira)', 'Returns taken back', 'Given back (naira)', 'Net sales (naira)', 'Average sale (naira)', 'Items kept', 'Discounts given (naira)'],
    rows.map((row) => [
      row.name,
      row.count,
      plainKobo(row.sold),
      row.returnCount,
      plainKobo(row.returnTotal),
      plainKobo(row.net),
      plainKobo(row.averageSale),
      row.items,
      plainKobo(row.discounts),
    ]),
  );
}

export function cashOverShortRows(results: readonly DrawerResult[]): Row[] {
  return results.map((r) => [r.name, r.shifts, r.over, r.short, plainKobo(r.variance)]);
}

/** The staff file: sales per person, then their drawers straight after, under one byte-order mark. */
export function staffFileCsv(rows: readonly StaffSummaryRow[], drawers: readonly DrawerResult[]): string {
  const second = toCsv(['Cash over and short: staff member', 'Shifts ended', 'Over', 'Short', 'Total difference (naira)'], cashOverShortRows(drawers), { bom: false });
  return staffSalesCsv(rows) + second;
}

export function timeOfDayCsv(buckets: readonly HourBucket[]): string {
  const rows: Row[] = Array.from({ length: 24 }, (_, hour) => {
    const bucket = buckets.find((b) => b.hour === hour);
    return [`${hourLabel(hour)} to ${hourLabel((hour + 1) % 24)}`, bucket?.count ?? 0, plainKobo(bucket?.net ?? 0)];
  });
  return toCsv(['Time of day', 'Sales', 'Net sales (naira)'], rows);
}

const utcDay = (at: number): string => new Date(at).toISOString().slice(0, 10);

export function customersReportCsv(summary: CustomerSummary): string {
  const rows: Row[] = summary.top.map((row) => [
    row.name,
    row.phone ?? '',
    row.count,
    plainKobo(row.net),
    plainKobo(row.averageSale),
    row.lastAtMs === null ? '' : utcDay(row.lastAtMs),
  ]);
  rows.push([], ['Sales to named customers', '', summary.named.count, plainKobo(summary.named.net)], ['Sales with no customer', '', summary.walkIn.count, plainKobo(summary.walkIn.net)]);
  return toCsv(['Customer', 'Phone', 'Sales', 'Spent (naira)', 'Average sale (naira)', 'Last bought'], rows);
}

// ---------------------------------------------------------------- printing

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

export function printRow(label: string, value: string, strong = false): string {
  return `<tr${strong ? ' class="strong"' : ''}><td>${escapeHtml(label)}</td><td class="n">${escapeHtml(value)}</td></tr>`;
}

export const PRINT_CSS = `@page { margin: 14mm; }
body { font-family: -apple-system, 'Segoe UI', Roboto, Arial, sans-serif; font-size: 13px; color: #111; margin: 0; max-width: 520px; }
h1 { font-size: 20px; margin: 0 0 2px; }
h2 { font-size: 13px; text-transform: uppercase; letter-spacing: .04em; margin: 18px 0 4px; color: #333; border-bottom: 1px solid #ccc; padding-bottom: 3px; }
.sub { margin: 0 0 8px; color: #444; }
table { width: 100%; border-collapse: collapse; }
td { padding: 3px 0; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
tr.strong td { font-weight: 500; border-top: 1px solid #999; padding-top: 5px; }
.note { color: #555; font-size: 11px; margin: 4px 0 0; }`;

export { PRINT_FRAME_KEEP_MS, PRINT_GIVE_UP_MS } from '../ui/print-frame';

/**
 * Prints an HTML body from a hidden frame. Answers true once the print
 * dialog was asked for, false when that failed or the frame did not load in
 * time; it never rejects.
 */
export function printHtml(title: string, body: string, doc: Document = document): Promise<boolean> {
  return printInHiddenFrame(standalonePrintDocument(title, body, PRINT_CSS), { doc });
}
