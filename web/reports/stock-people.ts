// Stock and people figures: stock on the shelf and what to buy next, what did
// not sell or sold for little profit, stock changes, drawer results and
// customers. Pure functions over the loaded report; amounts are kobo.

import type { ShiftRecord } from '../engine/shift-store';
import type { StockMovementTotal } from '../engine/movements';
import type { SaleReportRow } from '../engine/sales-report';
import type { IdleStockFacts } from '../engine/report-facts';
import {
  firstInOrder,
  reportCatalog,
  type DocLike,
  NOT_RECORDED,
  personName,
  productSales,
  staffSummary,
  topProducts,
  categorySales,
  type CatalogItem,
  type ProductSalesRow,
  type ProfitRow,
  type ReportCatalog,
  type ReportView,
  type StaffSummaryRow,
} from './figures';
import { groupCount, percentShare, roundHalf, roundedAverage } from './money';

export const BUY_NEXT_DAYS = 14;
export const LOW_MARGIN_PERCENT = 10;

// ---------------------------------------------------------------- stock

export interface StockSummary {
  products: number;
  units: number;
  valueAtCost: number;
  valueAtPrice: number;
  withoutCost: number;
  lowStock: CatalogItem[];
  outOfStock: CatalogItem[];
  variantsOut: { item: CatalogItem; labels: string[] }[];
}

const byName = (a: string, b: string): number => a.localeCompare(b);

export function stockValueAtPrice(item: CatalogItem): number {
  if (item.variants.length === 0) return item.price * item.quantity;
  return item.variants.reduce((sum, variant) => sum + (variant.price ?? item.price) * variant.quantity, 0);
}

export function stockSummary(catalog: ReportCatalog): StockSummary {
  const summary: StockSummary = { products: catalog.items.length, units: 0, valueAtCost: 0, valueAtPrice: 0, withoutCost: 0, lowStock: [], outOfStock: [], variantsOut: [] };
  for (const item of catalog.items) {
    if (item.quantity <= 0) {
      summary.outOfStock.push(item);
      continue;
    }
    summary.units += item.quantity;
    summary.valueAtPrice += stockValueAtPrice(item);
    if (item.cost !== null) summary.valueAtCost += item.cost * item.quantity;
    else summary.withoutCost += 1;
    if (item.reorderPoint !== null && item.quantity <= item.reorderPoint) summary.lowStock.push(item);
    const out = item.variants.filter((variant) => variant.quantity <= 0);
    if (out.length > 0) summary.variantsOut.push({ item, labels: out.map((variant) => variant.label || variant.sku) });
  }
  summary.lowStock.sort((a, b) => a.quantity - b.quantity || byName(a.name, b.name));
  summary.outOfStock.sort((a, b) => byName(a.name, b.name));
  summary.variantsOut.sort((a, b) => byName(a.item.name, b.item.name));
  return summary;
}

export interface NotSellingRow {
  item: CatalogItem;
  quantity: number;
  valueAtCost: number | null;
  valueAtPrice: number;
}

const notSellingRow = (item: CatalogItem): NotSellingRow => ({
  item,
  quantity: item.quantity,
  valueAtCost: item.cost === null ? null : item.cost * item.quantity,
  valueAtPrice: stockValueAtPrice(item),
});

function notSellingRows(view: ReportView, catalog: ReportCatalog): NotSellingRow[] {
  const sold = new Set<string>();
  for (const group of view.lines) if (group.itemId) sold.add(group.itemId);
  return catalog.items.filter((item) => item.quantity > 0 && !sold.has(item.id)).map(notSellingRow);
}

const weight = (row: NotSellingRow) => row.valueAtCost ?? row.valueAtPrice;
const heavierFirst = (a: NotSellingRow, b: NotSellingRow) => weight(b) - weight(a) || byName(a.item.name, b.item.name);

export function notSelling(view: ReportView, catalog: ReportCatalog): NotSellingRow[] {
  return notSellingRows(view, catalog).sort(heavierFirst);
}

/**
 * The products in stock with a cost that did not sell, as notSelling lists
 * them: how many, the money they tie up at cost, and the first `shown` of
 * them, without sorting them all.
 */
export interface IdleStock {
  count: number;
  atCost: number;
  first: NotSellingRow[];
}

export function idleStock(view: ReportView, catalog: ReportCatalog, shown: number): IdleStock {
  const idle = notSellingRows(view, catalog).filter((row) => (row.valueAtCost ?? 0) > 0);
  return { count: idle.length, atCost: idle.reduce((sum, row) => sum + (row.valueAtCost ?? 0), 0), first: firstInOrder(idle, heavierFirst, shown) };
}

/** The same figures as idleStock, from what the store added up: the heaviest products come with their ties, in id order as the catalogue lists them. */
export function idleStockOf(facts: IdleStockFacts<DocLike>, shown: number): IdleStock {
  const rows = reportCatalog(facts.heaviest, []).items.map(notSellingRow);
  return { count: facts.count, atCost: facts.atCost, first: firstInOrder(rows, heavierFirst, shown) };
}

/** Net units per item id over the period; lines without an item are left out. */
export function soldByItem(view: ReportView): Map<string, number> {
  const sold = new Map<string, number>();
  for (const group of view.lines) if (group.itemId) sold.set(group.itemId, (sold.get(group.itemId) ?? 0) + group.quantity);
  for (const entry of view.returns) for (const line of entry.lines) if (line.itemId) sold.set(line.itemId, (sold.get(line.itemId) ?? 0) - line.quantity);
  return sold;
}

export interface RestockSuggestion {
  item: CatalogItem;
  inStock: number;
  sold: number;
  suggested: number;
  why: string;
}

export function restockSuggestions(summary: StockSummary, sold: Map<string, number>, days: number): RestockSuggestion[] {
  const d = Math.max(1, days);
  const out: RestockSuggestion[] = [];
  for (const item of [...summary.outOfStock, ...summary.lowStock]) {
    const s = sold.get(item.id) ?? 0;
    const inStock = Math.max(0, item.quantity);
    // Multiplied before dividing: 29 sold in 7 days is exactly 58 for 14 days, where
    // 29 / 7 * 14 comes out a hair above 58 and would be rounded up to 59.
    const target = s > 0 ? Math.ceil((s * BUY_NEXT_DAYS) / d) : (item.reorderPoint ?? 0) * 2;
    const suggested = Math.max(0, target - inStock);
    if (suggested === 0) continue;
    const pace = s > 0 ? `Sold ${s} in ${d === 1 ? 'the last day' : `these ${d} days`}. ` : 'No sales in this period. ';
    out.push({ item, inStock, sold: s, suggested, why: `${pace}${inStock === 0 ? 'None left.' : `${inStock} left.`}` });
  }
  return out.sort((a, b) => b.suggested - a.suggested || byName(a.item.name, b.item.name));
}

export interface BuyNextRow {
  item: CatalogItem;
  inStock: number;
  suggested: number | null;
  cost: number | null;
  reason: string;
  urgent: boolean;
}

/** "Size: M" → "M": the option name is clear from the product. */
const shortLabel = (label: string): string => {
  const colon = label.indexOf(':');
  return colon < 0 ? label : label.slice(colon + 1).trimStart();
};

/** What to buy next; the catalogue is read through the stock summary. */
export function buyNextList(_catalog: ReportCatalog, view: ReportView, days: number, summary: StockSummary): BuyNextRow[] {
  const d = Math.max(1, days);
  const ranked = restockSuggestions(summary, soldByItem(view), d).map((row) => {
    const pace = row.sold / d;
    const daysLeft = row.inStock === 0 ? -1 : pace > 0 ? (row.inStock * d) / row.sold : Number.POSITIVE_INFINITY;
    let reason: string;
    if (row.inStock === 0) reason = row.sold > 0 ? `None left · sold ${groupCount(row.sold)} in this period` : 'None left';
    else if (pace > 0) {
      const n = Math.max(1, Math.floor(daysLeft));
      reason = `${groupCount(row.inStock)} left · about ${groupCount(n)} ${n === 1 ? 'day' : 'days'} at this pace`;
    } else reason = `${groupCount(row.inStock)} left · no sales in this period`;
    const entry: BuyNextRow = {
      item: row.item,
      inStock: row.inStock,
      suggested: row.suggested,
      cost: row.item.cost === null ? null : row.item.cost * row.suggested,
      reason,
      urgent: row.inStock === 0 && row.sold > 0,
    };
    return { entry, daysLeft };
  });
  ranked.sort((a, b) => Number(b.entry.urgent) - Number(a.entry.urgent) || a.daysLeft - b.daysLeft || byName(a.entry.item.name, b.entry.item.name));
  const rows = ranked.map((r) => r.entry);
  const listed = new Set(rows.map((row) => row.item.id));
  for (const { item, labels } of summary.variantsOut) {
    if (listed.has(item.id)) continue;
    rows.push({ item, inStock: item.quantity, suggested: null, cost: null, urgent: false, reason: `Out of ${labels.map(shortLabel).join(', ')} · the rest are in stock` });
  }
  return rows;
}

export const STOCK_CHANGE_LABELS: Readonly<Record<string, string>> = {
  sale: 'Sold to customers',
  return: 'Returned by customers',
  restock: 'New stock added',
  initial: 'Stock a new product started with',
  removal: 'Stock taken off',
  edit: 'Changed while editing a product',
  order: 'Used for orders',
};

const CORRECTION_WORDS: Readonly<Record<string, string>> = { damaged: 'damaged', counted: 'recounted', expired: 'expired', other: 'other reason' };

function stockChangeLabel(total: StockMovementTotal): string {
  if (total.kind !== 'correction') return STOCK_CHANGE_LABELS[total.kind] ?? total.kind;
  const reason = (total.reason ?? '').replace(/^\s*correction:\s*/i, '').trim().toLowerCase();
  return `Correction: ${reason === '' ? 'no reason given' : (CORRECTION_WORDS[reason] ?? reason)}`;
}

export interface StockChangeRow {
  label: string;
  count: number;
  unitsIn: number;
  unitsOut: number;
}

export function stockChangeSummary(movements: readonly StockMovementTotal[]): { rows: StockChangeRow[]; unitsIn: number; unitsOut: number } {
  const rows = new Map<string, StockChangeRow>();
  for (const total of movements) {
    const label = stockChangeLabel(total);
    let row = rows.get(label);
    if (!row) rows.set(label, (row = { label, count: 0, unitsIn: 0, unitsOut: 0 }));
    row.count += total.count;
    row.unitsIn += total.unitsIn;
    row.unitsOut += total.unitsOut;
  }
  const list = [...rows.values()].sort((a, b) => byName(a.label, b.label));
  return { rows: list, unitsIn: list.reduce((s, r) => s + r.unitsIn, 0), unitsOut: list.reduce((s, r) => s + r.unitsOut, 0) };
}

export function lowMarginProducts(profit: { rows: readonly ProfitRow[] }): ProfitRow[] {
  return profit.rows
    .filter((row) => row.quantity > 0 && row.revenue > 0 && row.margin !== null && row.margin < LOW_MARGIN_PERCENT)
    .sort((a, b) => (a.margin ?? 0) - (b.margin ?? 0) || b.revenue - a.revenue || byName(a.name, b.name));
}

export interface ProductsTabFigures {
  itemsSold: number;
  productsSold: number;
  inventory: StockSummary;
  buy: BuyNextRow[];
  buyCost: number | null;
  runOut: number;
  notSelling: NotSellingRow[];
  tiedUp: number;
  best(by: 'revenue' | 'quantity'): ProductSalesRow[];
  categories: string;
}

export function productsTabFigures(view: ReportView, catalog: ReportCatalog, days: number): ProductsTabFigures {
  const rows = productSales(view, catalog);
  const inventory = stockSummary(catalog);
  const buy = buyNextList(catalog, view, days, inventory);
  const suggested = buy.filter((row) => row.suggested !== null);
  const buyCost = suggested.length > 0 && suggested.every((row) => row.cost !== null) ? suggested.reduce((sum, row) => sum + (row.cost ?? 0), 0) : null;
  const idle = notSelling(view, catalog);
  const selling = rows.filter((row) => row.quantity > 0);
  const shares = categorySales(rows).filter((row) => row.share !== null && row.share > 0);
  const categories =
    shares.length >= 2
      ? `${shares[0].name} brought in ${roundHalf(shares[0].share ?? 0)}% of sales, ${shares[1].name} ${roundHalf(shares[1].share ?? 0)}%.`
      : '';
  return {
    itemsSold: rows.reduce((sum, row) => sum + row.quantity, 0),
    productsSold: selling.length,
    inventory,
    buy,
    buyCost,
    runOut: inventory.outOfStock.length,
    notSelling: idle,
    tiedUp: idle.reduce((sum, row) => sum + (row.valueAtCost ?? 0), 0),
    best: (by) => topProducts(selling, by, 5),
    categories,
  };
}

// ---------------------------------------------------------------- people

export interface DrawerResult {
  name: string;
  shifts: number;
  over: number;
  short: number;
  variance: number;
}

const openerName = (shift: ShiftRecord): string => personName(shift.openedBy?.name);

export function varianceByPerson(shifts: readonly ShiftRecord[], tolerance = 0): DrawerResult[] {
  const rows = new Map<string, DrawerResult>();
  for (const shift of shifts) {
    if (shift.status === 'open') continue;
    const name = openerName(shift);
    let row = rows.get(name);
    if (!row) rows.set(name, (row = { name, shifts: 0, over: 0, short: 0, variance: 0 }));
    const variance = shift.variance ?? 0;
    row.shifts += 1;
    row.variance += variance;
    if (variance > tolerance) row.over += 1;
    if (variance < -tolerance) row.short += 1;
  }
  return [...rows.values()].sort((a, b) => a.variance - b.variance || byName(a.name, b.name));
}

export interface StaffRow {
  name: string;
  sales: StaffSummaryRow | null;
  open: number;
  drawer: { shifts: number; off: number; variance: number } | null;
}

export function staffRows(view: ReportView, shifts: readonly ShiftRecord[]): StaffRow[] {
  const sales = staffSummary(view);
  const drawers = varianceByPerson(shifts);
  const openers = shifts.filter((shift) => shift.status === 'open').map(openerName);
  const names: string[] = [];
  for (const name of [...sales.map((r) => r.name), ...drawers.map((r) => r.name), ...openers]) if (!names.includes(name)) names.push(name);
  const rows = names.map((name) => {
    const drawer = drawers.find((r) => r.name === name);
    return {
      name,
      sales: sales.find((r) => r.name === name) ?? null,
      open: openers.filter((opener) => opener === name).length,
      drawer: drawer ? { shifts: drawer.shifts, off: drawer.variance < 0 ? drawer.short : drawer.variance > 0 ? drawer.over : 0, variance: drawer.variance } : null,
    };
  });
  return rows.sort((a, b) => {
    if (a.sales && b.sales) return b.sales.net - a.sales.net || byName(a.name, b.name);
    if (a.sales || b.sales) return a.sales ? -1 : 1;
    return byName(a.name, b.name);
  });
}

/** Who bought, as one key: the customer id, else the phone, e-mail or name; null for a walk-in. */
type CustomerFields = Pick<SaleReportRow, 'customerId' | 'customerName' | 'customerPhone' | 'customerEmail'>;

export function customerKey(sale: CustomerFields): string | null {
  if (sale.customerId) return `id:${sale.customerId}`;
  const digits = (sale.customerPhone ?? '').replace(/\D/g, '');
  if (digits !== '') return `phone:${digits.startsWith('234') ? `0${digits.slice(3)}` : digits}`;
  const email = (sale.customerEmail ?? '').trim().toLowerCase();
  if (email !== '') return `email:${email}`;
  const name = (sale.customerName ?? '').trim().toLowerCase();
  return name !== '' ? `name:${name}` : null;
}

export interface CustomerRow {
  key: string;
  name: string;
  phone: string | null;
  count: number;
  net: number;
  averageSale: number;
  lastAtMs: number | null;
}

export interface CustomerSummary {
  top: CustomerRow[];
  named: { count: number; net: number };
  walkIn: { count: number; net: number };
  namedShare: number | null;
}

export function customerSummary(view: ReportView): CustomerSummary {
  const rows = new Map<string, CustomerRow>();
  const named = { count: 0, net: 0 };
  const walkIn = { count: 0, net: 0 };
  const rowOf = (key: string, sale: CustomerFields) => {
    let row = rows.get(key);
    if (!row) {
      const name = (sale.customerName ?? '').trim() || sale.customerPhone || sale.customerEmail || 'Customer';
      rows.set(key, (row = { key, name, phone: sale.customerPhone, count: 0, net: 0, averageSale: 0, lastAtMs: null }));
    }
    return row;
  };
  // The customers come in the order of their first sale; a row takes the name of its latest named sale.
  const namedAt = new Map<string, number>();
  for (const group of view.customers) {
    const key = customerKey(group);
    const bucket = key ? named : walkIn;
    bucket.count += group.counted;
    bucket.net += group.sold;
    if (!key) continue;
    const row = rowOf(key, group);
    const name = (group.customerName ?? '').trim();
    if (name !== '' && group.lastAtMs >= (namedAt.get(key) ?? Number.NEGATIVE_INFINITY)) {
      row.name = name;
      namedAt.set(key, group.lastAtMs);
    }
    row.count += group.counted;
    row.net += group.sold;
    row.lastAtMs = row.lastAtMs === null ? group.lastAtMs : Math.max(row.lastAtMs, group.lastAtMs);
  }
  for (const entry of view.returns) {
    const key = customerKey(entry.sale);
    if (!key) {
      walkIn.net -= entry.total;
      continue;
    }
    named.net -= entry.total;
    rowOf(key, entry.sale).net -= entry.total;
  }
  const top = [...rows.values()]
    .filter((row) => row.count > 0 || row.net !== 0)
    .map((row) => ({ ...row, averageSale: roundedAverage(row.net, row.count) }))
    .sort((a, b) => b.net - a.net || b.count - a.count || byName(a.name, b.name));
  return { top, named, walkIn, namedShare: percentShare(named.net, named.net + walkIn.net) };
}

export { NOT_RECORDED };
