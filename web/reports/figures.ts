// Sales, profit and payment figures: pure computations over the sales of a
// period as the report feed gives them. Amounts are whole kobo throughout.

import { HOUR_MS, madeFactsOf, productKey, QUARTER_MS, type MadeFacts } from '../engine/report-facts';
import type { SaleReportLine, SaleReportRow } from '../engine/sales-report';
import { dayParts, nextDay, weekStart, type Zone } from '../ui/format';
import { returnBreakdown } from '../store-api/refunds';
import { paymentMethodLabel, percentShare, roundHalf, roundedAverage } from './money';
import type { ReportRange } from './periods';

export const NOT_RECORDED = 'Not recorded';
export const DAY_TREND_MAX_DAYS = 62;
const UNNAMED = '(unnamed)';

export interface DocLike {
  id: string;
  data: Record<string, unknown>;
}

// ---------------------------------------------------------------- catalogue

export interface CatalogVariant {
  sku: string;
  label: string;
  quantity: number;
  price: number | null;
}

export interface CatalogItem {
  id: string;
  name: string;
  sku: string | null;
  categoryId: string | null;
  price: number;
  cost: number | null;
  quantity: number;
  reorderPoint: number | null;
  variants: CatalogVariant[];
}

export interface ReportCatalog {
  items: CatalogItem[];
  byId: Map<string, CatalogItem>;
  categoryNames: Map<string, string>;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const present = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';
const num = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const positive = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : null);

/** "Colour: Red, Size: M" from a variant's combination. */
export function combinationLabel(combination: unknown): string {
  if (!isObject(combination)) return '';
  return Object.entries(combination)
    .filter(([, value]) => value !== null && value !== undefined && value !== '')
    .map(([key, value]) => `${key}: ${typeof value === 'string' ? value : String(value)}`)
    .join(', ');
}

/** The fields of a product document that the catalogue reads. */
export const CATALOG_FIELDS = ['name', 'SKU', 'category_id', 'price', 'cost_price', 'quantity_in_stock', 'reorder_point', 'variant_combinations'] as const;

function catalogItem(doc: DocLike): CatalogItem {
  const d = doc.data ?? {};
  const variants = Array.isArray(d.variant_combinations) ? d.variant_combinations : [];
  return {
    id: doc.id,
    name: present(d.name) ? d.name : UNNAMED,
    sku: present(d.SKU) ? d.SKU : null,
    categoryId: present(d.category_id) ? d.category_id : null,
    price: num(d.price),
    cost: positive(d.cost_price),
    quantity: num(d.quantity_in_stock),
    reorderPoint: positive(d.reorder_point),
    variants: variants
      .filter((v): v is Record<string, unknown> => isObject(v) && typeof v.sku === 'string')
      .map((v) => ({ sku: v.sku as string, label: combinationLabel(v.combination), quantity: num(v.quantity_in_stock), price: positive(v.price) })),
  };
}

export function reportCatalog(products: readonly DocLike[], categories: readonly DocLike[]): ReportCatalog {
  const items = products.map(catalogItem);
  const categoryNames = new Map<string, string>();
  for (const category of categories) {
    const name = category.data?.name;
    if (typeof name === 'string') categoryNames.set(category.id, name.charAt(0).toUpperCase() + name.slice(1));
  }
  return { items, byId: new Map(items.map((item) => [item.id, item])), categoryNames };
}

// ---------------------------------------------------------------- sale rules

// Whether a sale counts (not taken back in full), its discount and its units
// are worked out where the sales are added up (the store's report facts and
// madeFactsOf), so the reports and the end of day read them alike.
type CountedLines = { lines: readonly { quantity: number }[] };

// ---------------------------------------------------------------- returns

export interface ReportReturnLine {
  itemId: string | null;
  sku: string | null;
  name: string;
  variant: string | null;
  quantity: number;
  value: number;
  /** The tax inside the value, where prices include tax: profit leaves it out. */
  taxIncluded: number;
  cost: number | null;
}

export interface ReportReturn {
  sale: SaleReportRow;
  saleId: string;
  atMs: number;
  dated: boolean;
  by: string | null;
  method: string | null;
  total: number;
  lines: ReportReturnLine[];
}

/** The sales made in a period (each without its lines), their lines added up, and the returns made in it. */
export interface ReportView extends MadeFacts {
  range: ReportRange;
  returns: ReportReturn[];
  undated: number;
}

export const returnUnits = (entry: CountedLines): number => entry.lines.reduce((sum, line) => sum + line.quantity, 0);

interface MergedLine {
  first: SaleReportLine;
  quantity: number;
  subtotal: number;
  taxAdded: number;
  taxIncluded: number;
}

const lineKey = (itemId: string | null, sku: string | null): string => `${itemId ?? ''}\u0000${sku ?? ''}`;

function mergeLines(lines: readonly SaleReportLine[]): Map<string, MergedLine> {
  const merged = new Map<string, MergedLine>();
  for (const line of lines) {
    const key = lineKey(line.itemId, line.sku);
    const seen = merged.get(key);
    if (seen) {
      seen.quantity += line.quantity;
      seen.subtotal += line.subtotal;
      seen.taxAdded += line.taxAdded;
      seen.taxIncluded += line.taxIncluded;
    } else {
      merged.set(key, { first: line, quantity: line.quantity, subtotal: line.subtotal, taxAdded: line.taxAdded, taxIncluded: line.taxIncluded });
    }
  }
  return merged;
}

/**
 * The worth of each returned item, without its tax. Rounding each line on
 * its own may miss the recorded total by a kobo or so; the largest line takes
 * the difference so the lines add up to what was given back less tax.
 */
function valueReturnItems(
  merged: Map<string, MergedLine>,
  items: readonly { itemId: string | null; sku: string; quantity: number }[],
  total: number,
): ReportReturnLine[] {
  const lines: ReportReturnLine[] = [];
  let taxShare = 0;
  for (const item of items) {
    let line = merged.get(lineKey(item.itemId, item.sku));
    if (!line) line = [...merged.values()].find((candidate) => (candidate.first.itemId ?? '') === (item.itemId ?? ''));
    if (!line || line.quantity <= 0) continue;
    const q = Math.min(item.quantity, line.quantity);
    taxShare += roundHalf((line.taxAdded * q) / line.quantity);
    lines.push({
      itemId: line.first.itemId,
      sku: line.first.sku,
      name: line.first.name,
      variant: line.first.variant,
      quantity: q,
      value: roundHalf((line.subtotal * q) / line.quantity),
      taxIncluded: roundHalf((line.taxIncluded * q) / line.quantity),
      cost: line.first.cost,
    });
  }
  const target = Math.max(0, total - taxShare);
  const sum = lines.reduce((acc, line) => acc + line.value, 0);
  if (lines.length > 0 && total > 0 && sum !== target) {
    let largest = lines[0];
    for (const line of lines) if (line.value > largest.value) largest = line;
    largest.value += target - sum;
  }
  return lines;
}

/** Lines of a return recorded without details, from what the sale shows as taken back. */
function breakdownLines(sale: SaleReportRow): ReportReturnLine[] {
  const breakdown = returnBreakdown({
    status: sale.status,
    totalKobo: sale.total,
    returned_items: (sale.returnedItems ?? []).map((item) => ({ item_id: item.itemId ?? '', sku: item.sku, quantity: item.quantity })),
    items: sale.lines.map((line) => ({ item_id: line.itemId ?? '', name: line.name, sku: line.sku ?? '', quantity: line.quantity, subtotalKobo: line.subtotal })),
  });
  return breakdown.lines
    .filter((line) => line.returned > 0)
    .map((line) => {
      const source = sale.lines.find((l) => (l.itemId ?? '') === line.item_id && (l.sku ?? '') === line.sku);
      return {
        itemId: source?.itemId ?? null,
        sku: source?.sku ?? null,
        name: source?.name ?? line.name,
        variant: source?.variant ?? null,
        quantity: line.returned,
        value: line.returnedKobo,
        taxIncluded: source && source.quantity > 0 ? roundHalf((source.taxIncluded * line.returned) / source.quantity) : 0,
        cost: source?.cost ?? null,
      };
    });
}

/** Every return of a sale that a report counts, recorded ones first, then any rest without a date. */
export function saleReturns(sale: SaleReportRow): ReportReturn[] {
  if (sale.returnedTotal <= 0 && sale.status !== 'refunded') return [];
  const merged = mergeLines(sale.lines);
  const out: ReportReturn[] = sale.returns.map((entry) => {
    const lines = valueReturnItems(merged, entry.items, entry.total);
    return {
      sale,
      saleId: sale.id,
      atMs: entry.atMs ?? sale.atMs,
      dated: entry.atMs !== null,
      by: entry.byName ?? sale.operatorName,
      method: sale.method,
      total: entry.total > 0 ? entry.total : lines.reduce((sum, line) => sum + line.value, 0),
      lines,
    };
  });
  const covered = out.reduce((sum, entry) => sum + entry.total, 0);
  if (out.length === 0 || covered < sale.returnedTotal) {
    out.push({
      sale,
      saleId: sale.id,
      atMs: sale.atMs,
      dated: false,
      by: sale.operatorName,
      method: sale.method,
      total: out.length === 0 ? sale.returnedTotal : sale.returnedTotal - covered,
      lines: out.length === 0 ? breakdownLines(sale) : [],
    });
  }
  return out;
}

const inRange = (range: ReportRange, at: number) => at >= range.from && at < range.to;

/** The view of a period from the facts of its sales and the whole rows of the sales that may hold its returns. */
export function viewOfFacts(range: ReportRange, facts: MadeFacts, returnSales: readonly SaleReportRow[]): ReportView {
  const returns = returnSales.flatMap(saleReturns).filter((entry) => inRange(range, entry.atMs));
  returns.sort((a, b) => a.atMs - b.atMs);
  return { range, ...facts, returns, undated: returns.filter((entry) => !entry.dated).length };
}

/** The view of a period from whole feed rows in their loaded order (by time, then id). */
export function reportView(sales: readonly SaleReportRow[], range: ReportRange, bucketMs = QUARTER_MS): ReportView {
  return viewOfFacts(range, madeFactsOf(sales.filter((sale) => inRange(range, sale.atMs)), bucketMs), sales);
}

/** Sales are added up by the hour where the zone's clock is set off by whole hours all through the range, else by the quarter. */
export function reportBucketMs(range: ReportRange, zone: Zone): number {
  const offsetAt = (at: number) => (typeof zone === 'function' ? zone(at) : zone);
  for (let at = range.from; at < range.to; at += 86_400_000) if (offsetAt(at) % 60 !== 0) return QUARTER_MS;
  return offsetAt(range.to - 1) % 60 === 0 ? HOUR_MS : QUARTER_MS;
}

// ---------------------------------------------------------------- summary

export interface TrendPoint {
  key: string;
  endKey: string;
  count: number;
  net: number;
}

export interface DayFigure {
  day: string;
  net: number;
  count: number;
}

export interface SalesSummary {
  totalSales: number;
  returns: number;
  returnCount: number;
  netSales: number;
  count: number;
  averageSale: number;
  itemsSold: number;
  discounts: number;
  grain: 'day' | 'week';
  trend: TrendPoint[];
  bestDay: DayFigure | null;
  worstDay: DayFigure | null;
  daysWithoutSales: number;
}

function trendDays(range: ReportRange, zone: Zone, now: number): string[] {
  const first = dayParts(range.from, zone).day;
  const lastOfRange = dayParts(range.to - 1, zone).day;
  const today = dayParts(now, zone).day;
  const last = lastOfRange < today ? lastOfRange : today;
  const days: string[] = [];
  for (let day = first; day <= last && days.length < 5000; day = nextDay(day)) days.push(day);
  return days;
}

export function summarizeSales(view: ReportView, zone: Zone, now: number = Date.now()): SalesSummary {
  const byDay = new Map<string, { gross: number; returned: number; count: number }>();
  const dayOf = (at: number) => {
    const day = dayParts(at, zone).day;
    let entry = byDay.get(day);
    if (!entry) byDay.set(day, (entry = { gross: 0, returned: 0, count: 0 }));
    return entry;
  };
  let totalSales = 0;
  let count = 0;
  let discounts = 0;
  let itemsSold = 0;
  // A bucket lies within one day of the zone's clock.
  for (const bucket of view.buckets) {
    totalSales += bucket.sold;
    itemsSold += bucket.units;
    const day = dayOf(bucket.startMs);
    day.gross += bucket.sold;
    count += bucket.counted;
    day.count += bucket.counted;
    discounts += bucket.discounts;
  }
  let returns = 0;
  for (const entry of view.returns) {
    returns += entry.total;
    itemsSold -= returnUnits(entry);
    dayOf(entry.atMs).returned += entry.total;
  }
  const netSales = totalSales - returns;
  const netOf = (day: string): number => {
    const entry = byDay.get(day);
    return entry ? entry.gross - entry.returned : 0;
  };

  const days = trendDays(view.range, zone, now);
  const grain = days.length <= DAY_TREND_MAX_DAYS ? 'day' : 'week';
  let trend: TrendPoint[];
  if (grain === 'day') {
    trend = days.map((day) => ({ key: day, endKey: day, count: byDay.get(day)?.count ?? 0, net: netOf(day) }));
  } else {
    const weeks = new Map<string, TrendPoint>();
    for (const day of days) {
      const monday = weekStart(day);
      let point = weeks.get(monday);
      if (!point) weeks.set(monday, (point = { key: monday, endKey: day, count: 0, net: 0 }));
      point.endKey = day;
      point.count += byDay.get(day)?.count ?? 0;
      point.net += netOf(day);
    }
    trend = [...weeks.values()];
    if (trend.length > 0 && days[0] > trend[0].key) trend[0].key = days[0];
  }

  let bestDay: DayFigure | null = null;
  let worstDay: DayFigure | null = null;
  for (const day of [...byDay.keys()].sort()) {
    const entry = byDay.get(day);
    if (!entry || entry.count <= 0) continue;
    const figure = { day, net: entry.gross - entry.returned, count: entry.count };
    if (!bestDay || figure.net > bestDay.net) bestDay = figure;
    if (!worstDay || figure.net < worstDay.net) worstDay = figure;
  }

  return {
    totalSales,
    returns,
    returnCount: view.returns.length,
    netSales,
    count,
    averageSale: roundedAverage(netSales, count),
    itemsSold,
    discounts,
    grain,
    trend,
    bestDay,
    worstDay,
    daysWithoutSales: days.filter((day) => (byDay.get(day)?.count ?? 0) === 0).length,
  };
}

// ---------------------------------------------------------------- profit

export interface ProfitRow {
  key: string;
  name: string;
  quantity: number;
  revenue: number;
  cost: number;
  profit: number;
  margin: number | null;
}

export interface ProfitFigures {
  revenue: number;
  cost: number;
  profit: number;
  margin: number | null;
  lines: number;
  costAtSale: number;
  costNow: number;
  excluded: { lines: number; units: number; revenue: number; products: string[] };
  rows: ProfitRow[];
}

/** The profit of a period without its rows by product: what the headline figures need. */
export type ProfitTotals = Omit<ProfitFigures, 'rows'>;

const byName = (a: string, b: string): number => a.localeCompare(b);

export function profitByProduct(view: ReportView, catalog: ReportCatalog): ProfitFigures {
  return profitOf(view, catalog, true);
}

/** The same totals as profitByProduct, without building and sorting a row for each product sold. */
export function profitTotals(view: ReportView, catalog: ReportCatalog): ProfitTotals {
  const { rows: _rows, ...totals } = profitOf(view, catalog, false);
  return totals;
}

function profitOf(view: ReportView, catalog: ReportCatalog, withRows: boolean): ProfitFigures {
  let revenue = 0;
  let cost = 0;
  let lines = 0;
  let costAtSale = 0;
  let costNow = 0;
  const excluded = { lines: 0, units: 0, revenue: 0, products: new Set<string>() };
  const rows = new Map<string, ProfitRow>();
  const rowOf = (line: { itemId: string | null; name: string }) => {
    const key = line.itemId ?? `name:${line.name}`;
    let row = rows.get(key);
    if (!row) {
      const name = (line.itemId && catalog.byId.get(line.itemId)?.name) || line.name || UNNAMED;
      rows.set(key, (row = { key, name, quantity: 0, revenue: 0, cost: 0, profit: 0, margin: null }));
    }
    return row;
  };
  const currentCost = (itemId: string | null) => (itemId ? (catalog.byId.get(itemId)?.cost ?? null) : null);

  for (const group of view.lines) {
    const unit = group.cost ?? currentCost(group.itemId);
    if (unit === null) {
      excluded.lines += group.lines;
      excluded.units += group.quantity;
      excluded.revenue += group.subtotal;
      excluded.products.add((group.itemId && catalog.byId.get(group.itemId)?.name) || group.name || UNNAMED);
      continue;
    }
    // What the store keeps of the sale: tax inside the price is the tax office's, not profit.
    const kept = group.subtotal - group.taxIncluded;
    revenue += kept;
    cost += unit * group.quantity;
    lines += group.lines;
    if (group.cost !== null) costAtSale += group.lines;
    else costNow += group.lines;
    if (!withRows) continue;
    const row = rowOf(group);
    row.quantity += group.quantity;
    row.revenue += kept;
    row.cost += unit * group.quantity;
  }
  if (view.linesAtCost) {
    const { lines: count, subtotal, taxIncluded, cost: atCost } = view.linesAtCost;
    revenue += subtotal - taxIncluded;
    cost += atCost;
    lines += count;
    costAtSale += count;
  }
  for (const entry of view.returns) {
    for (const line of entry.lines) {
      const unit = line.cost ?? currentCost(line.itemId);
      if (unit === null) {
        excluded.units -= line.quantity;
        excluded.revenue -= line.value;
        continue;
      }
      const kept = line.value - line.taxIncluded;
      revenue -= kept;
      cost -= unit * line.quantity;
      if (!withRows) continue;
      const row = rowOf(line);
      row.quantity -= line.quantity;
      row.revenue -= kept;
      row.cost -= unit * line.quantity;
    }
  }
  // Filled in place, not copied: a period can hold ten thousand products.
  const list = [...rows.values()];
  for (const row of list) {
    row.profit = row.revenue - row.cost;
    row.margin = percentShare(row.profit, row.revenue);
  }
  list.sort((a, b) => b.profit - a.profit || byName(a.name, b.name));
  return {
    revenue,
    cost,
    profit: revenue - cost,
    margin: percentShare(revenue - cost, revenue),
    lines,
    costAtSale,
    costNow,
    excluded: { lines: excluded.lines, units: excluded.units, revenue: excluded.revenue, products: [...excluded.products].sort(byName) },
    rows: list,
  };
}

/** Units sold in the period less those given back, as the products tab adds them up product by product. */
export function unitsSold(view: ReportView): number {
  let units = view.linesAtCost?.quantity ?? 0;
  for (const group of view.lines) units += group.quantity;
  for (const entry of view.returns) units -= returnUnits(entry);
  return units;
}

// ---------------------------------------------------------------- payments

export interface PaymentRow {
  method: string;
  label: string;
  count: number;
  sold: number;
  total: number;
  share: number | null;
  returnedCount: number;
  returnedTotal: number;
}

export interface UnconfirmedSale {
  id: string;
  reference: string | null;
  atMs: number;
  total: number;
  staff: string;
  method: string;
}

export interface PaymentFigures {
  rows: PaymentRow[];
  total: number;
  averageSale: number;
  unconfirmed: { count: number; total: number; sales: UnconfirmedSale[] };
}

export function paymentsByMethod(view: ReportView): PaymentFigures {
  const rows = new Map<string, PaymentRow>();
  const rowOf = (method: string | null) => {
    const key = (method ?? '').toLowerCase();
    let row = rows.get(key);
    if (!row) {
      const label = paymentMethodLabel(method);
      rows.set(key, (row = { method: key, label, count: 0, sold: 0, total: 0, share: null, returnedCount: 0, returnedTotal: 0 }));
    }
    return row;
  };
  let counted = 0;
  for (const group of view.methods) {
    const row = rowOf(group.method);
    row.sold += group.sold;
    row.count += group.counted;
    counted += group.counted;
  }
  const unconfirmed: UnconfirmedSale[] = view.unconfirmed.map((sale) => ({
    id: sale.id,
    reference: sale.reference,
    atMs: sale.atMs,
    total: sale.total,
    staff: sale.operatorName ?? NOT_RECORDED,
    method: paymentMethodLabel(sale.method),
  }));
  for (const entry of view.returns) {
    const row = rowOf(entry.method);
    row.returnedCount += 1;
    row.returnedTotal += entry.total;
  }
  const list = [...rows.values()].map((row) => ({ ...row, total: row.sold - row.returnedTotal }));
  const total = list.reduce((sum, row) => sum + row.total, 0);
  for (const row of list) row.share = percentShare(row.total, total);
  list.sort((a, b) => b.total - a.total || byName(a.label, b.label));
  unconfirmed.sort((a, b) => b.atMs - a.atMs);
  return {
    rows: list,
    total,
    averageSale: roundedAverage(total, counted),
    unconfirmed: { count: unconfirmed.length, total: unconfirmed.reduce((sum, sale) => sum + sale.total, 0), sales: unconfirmed },
  };
}

// ---------------------------------------------------------------- products

export interface ProductSalesRow {
  key: string;
  itemId: string | null;
  name: string;
  sku: string | null;
  category: string;
  sold: number;
  returned: number;
  quantity: number;
  grossRevenue: number;
  returnedValue: number;
  revenue: number;
  sales: number;
}

export const NO_CATEGORY = 'No category';

/**
 * The period's sales by product. Of a period read as far as its overview
 * shows it, only the products that may rank among its best sellers (see
 * MadeFacts.bestSellers), each with its figures whole.
 */
export function productSales(view: ReportView, catalog: ReportCatalog): ProductSalesRow[] {
  const rows = new Map<string, ProductSalesRow>();
  const rowOf = (line: { itemId: string | null; name: string; sku: string | null }) => {
    const key = productKey(line);
    let row = rows.get(key);
    if (!row) {
      const item = line.itemId ? catalog.byId.get(line.itemId) : undefined;
      const category = item?.categoryId ? catalog.categoryNames.get(item.categoryId) : undefined;
      rows.set(key, (row = {
        key,
        itemId: line.itemId,
        name: item?.name || line.name || UNNAMED,
        sku: item?.sku ?? line.sku,
        category: category ?? NO_CATEGORY,
        sold: 0,
        returned: 0,
        quantity: 0,
        grossRevenue: 0,
        returnedValue: 0,
        revenue: 0,
        sales: 0,
      }));
    }
    return row;
  };
  for (const group of view.bestSellers ?? view.lines) {
    const row = rowOf(group);
    row.sold += group.quantity;
    row.grossRevenue += group.subtotal;
    row.sales = view.productSaleCounts.get(row.key) ?? 0;
  }
  for (const entry of view.returns) {
    for (const line of entry.lines) {
      const row = rowOf(line);
      row.returned += line.quantity;
      row.returnedValue += line.value;
    }
  }
  const list = [...rows.values()];
  for (const row of list) {
    row.quantity = row.sold - row.returned;
    row.revenue = row.grossRevenue - row.returnedValue;
  }
  return list;
}

const NO_CATALOG: ReportCatalog = { items: [], byId: new Map(), categoryNames: new Map() };

/**
 * The products whose catalogue entries the period's figures read beside its
 * lines: those its lines and its returns carry without a cost at sale (profit
 * takes today's cost for them, or leaves them out by name), and
 * its `best` best sellers by revenue with every product tied with the last on
 * revenue and units (their names only order such ties). Every other product's
 * row ranks below them whatever its name.
 */
export function productsNamedBy(view: ReportView, best: number): string[] {
  const ids = new Set<string>();
  for (const group of view.lines) if (group.itemId !== null && group.cost === null) ids.add(group.itemId);
  for (const entry of view.returns) for (const line of entry.lines) if (line.itemId !== null && line.cost === null) ids.add(line.itemId);
  if (best > 0) {
    const rows = productSales(view, NO_CATALOG);
    const byTakings = (a: ProductSalesRow, b: ProductSalesRow) => b.revenue - a.revenue || b.quantity - a.quantity;
    const last = rows.length > best ? firstInOrder(rows, byTakings, best)[best - 1] : null;
    for (const row of rows) if (row.itemId !== null && (last === null || byTakings(row, last) <= 0)) ids.add(row.itemId);
  }
  return [...ids];
}

/**
 * The first `limit` of `rows` sorted (stably) by `before`. The first few of
 * thousands are kept in order as the rows pass, each placed after those it
 * ties with, as the stable sort would place it: no sort of every row.
 */
export function firstInOrder<T>(rows: readonly T[], before: (a: T, b: T) => number, limit = Number.POSITIVE_INFINITY): T[] {
  if (!(Number.isInteger(limit) && limit > 0 && limit < rows.length)) return [...rows].sort(before).slice(0, limit);
  const top: T[] = [];
  for (const row of rows) {
    if (top.length === limit && before(row, top[limit - 1]) >= 0) continue;
    let at = top.length;
    while (at > 0 && before(row, top[at - 1]) < 0) at -= 1;
    top.splice(at, 0, row);
    if (top.length > limit) top.pop();
  }
  return top;
}

export function topProducts(rows: readonly ProductSalesRow[], by: 'revenue' | 'quantity', limit = Number.POSITIVE_INFINITY): ProductSalesRow[] {
  const other = by === 'revenue' ? 'quantity' : 'revenue';
  return firstInOrder(rows, (a, b) => b[by] - a[by] || b[other] - a[other] || byName(a.name, b.name), limit);
}

export interface CategoryRow {
  name: string;
  quantity: number;
  revenue: number;
  share: number | null;
}

export function categorySales(rows: readonly ProductSalesRow[]): CategoryRow[] {
  const byCategory = new Map<string, CategoryRow>();
  for (const row of rows) {
    if (row.quantity === 0 && row.revenue === 0) continue;
    let entry = byCategory.get(row.category);
    if (!entry) byCategory.set(row.category, (entry = { name: row.category, quantity: 0, revenue: 0, share: null }));
    entry.quantity += row.quantity;
    entry.revenue += row.revenue;
  }
  const list = [...byCategory.values()];
  const all = list.reduce((sum, entry) => sum + entry.revenue, 0);
  for (const entry of list) entry.share = all > 0 ? roundHalf((entry.revenue / all) * 1000) / 10 : null;
  return list.sort((a, b) => b.revenue - a.revenue || byName(a.name, b.name));
}

export interface VariantRow {
  key: string;
  product: string;
  variant: string;
  sku: string | null;
  quantity: number;
  returned: number;
  revenue: number;
}

export function variantSales(view: ReportView, catalog: ReportCatalog): VariantRow[] {
  const rows = new Map<string, VariantRow>();
  const rowOf = (line: { itemId: string | null; name: string; sku: string | null; variant: string | null }) => {
    const variant = line.variant ?? '';
    const key = `${line.itemId ?? line.name}\u0000${line.sku ?? variant}`;
    let row = rows.get(key);
    if (!row) {
      const product = (line.itemId && catalog.byId.get(line.itemId)?.name) || line.name || UNNAMED;
      rows.set(key, (row = { key, product, variant, sku: line.sku, quantity: 0, returned: 0, revenue: 0 }));
    }
    return row;
  };
  for (const group of view.lines) {
    if (!group.variant) continue;
    const row = rowOf(group);
    row.quantity += group.quantity;
    row.revenue += group.subtotal;
  }
  for (const entry of view.returns) {
    for (const line of entry.lines) {
      if (!line.variant) continue;
      const row = rowOf(line);
      row.quantity -= line.quantity;
      row.revenue -= line.value;
      row.returned += line.quantity;
    }
  }
  return [...rows.values()].sort((a, b) => b.revenue - a.revenue || b.quantity - a.quantity || byName(a.product, b.product));
}

// ---------------------------------------------------------------- staff

export interface StaffSummaryRow {
  name: string;
  count: number;
  sold: number;
  net: number;
  averageSale: number;
  items: number;
  discounts: number;
  returnCount: number;
  returnTotal: number;
}

export const personName = (name: string | null | undefined): string => (name ?? '').trim() || NOT_RECORDED;

export function staffSummary(view: ReportView): StaffSummaryRow[] {
  const rows = new Map<string, StaffSummaryRow>();
  const rowOf = (raw: string | null) => {
    const name = personName(raw);
    let row = rows.get(name);
    if (!row) rows.set(name, (row = { name, count: 0, sold: 0, net: 0, averageSale: 0, items: 0, discounts: 0, returnCount: 0, returnTotal: 0 }));
    return row;
  };
  for (const group of view.operators) {
    const row = rowOf(group.name);
    row.sold += group.sold;
    row.items += group.units;
    row.count += group.counted;
    row.discounts += group.discounts;
  }
  for (const entry of view.returns) {
    const row = rowOf(entry.by);
    row.returnCount += 1;
    row.returnTotal += entry.total;
    row.items -= returnUnits(entry);
  }
  const list = [...rows.values()].map((row) => {
    const net = row.sold - row.returnTotal;
    return { ...row, net, averageSale: roundedAverage(net, row.count) };
  });
  return list.sort((a, b) => b.net - a.net || byName(a.name, b.name));
}
