// Loads one period of the local store into memory for the reports: the
// sales made (added up in the store along each figure) and those with
// returns in it, the products its figures name, the products in stock that
// did not sell (added up in the store), the categories, stock movement
// totals, new customers and how much history this computer keeps. The whole
// catalogue is read apart, by the tabs and files that list every product.

import { keptReads, type ChangeSource, type KeptRead } from '../engine/kept-reads';
import type { StockMovementTotal } from '../engine/movements';
import type { FactsDetail, IdleStockFacts, MadeFacts, ReportPeriod } from '../engine/report-facts';
import type { SaleReportRow } from '../engine/sales-report';
import { localOffset, type Zone } from '../ui/format';
import { CATALOG_FIELDS, productsNamedBy, reportBucketMs, reportCatalog, viewOfFacts, type DocLike, type ReportCatalog, type ReportView } from './figures';
import { BEST_SELLERS_CHECKED, IDLE_NAMED } from './insights';
import { idleStockOf, type IdleStock } from './stock-people';
import { rangeText, type ReportRange } from './periods';

export interface NewCustomers {
  total: number;
  customers: { id: string; name: string; at: string }[];
}

export interface ReportHistory {
  days: number | null;
  since: number | 'all' | null;
}

export interface ReportData {
  range: ReportRange;
  view: ReportView;
  /**
   * The products the period's figures read beside its lines (see
   * productsNamedBy), with every category: not the whole catalogue, which
   * loadReportCatalog reads.
   */
  catalog: ReportCatalog;
  /** The products in stock with a cost that did not sell; null where the period was read as a comparison. */
  idle: IdleStock | null;
  movements: StockMovementTotal[];
  newCustomers: NewCustomers;
  history: ReportHistory;
  loadedAt: number;
}

/** What the loader needs of the engine. */
export interface ReportEngine extends ChangeSource {
  reportMadeFacts(period: ReportPeriod, bucketMs: number, detail?: FactsDetail, best?: number): Promise<MadeFacts>;
  reportReturnSales(period: ReportPeriod): Promise<SaleReportRow[]>;
  /** Every document of the collection with only `fields`, or only those of `ids`. */
  listDocFields(collection: string, fields: readonly string[], ids?: readonly string[]): Promise<DocLike[]>;
  reportIdleStock(period: ReportPeriod, fields: readonly string[], shown: number): Promise<IdleStockFacts<DocLike>>;
  listCategories(): Promise<DocLike[]>;
  stockMovementTotals(period: { from?: number; to?: number }): Promise<StockMovementTotal[]>;
  newCustomers(options: { from?: number; to?: number; limit?: number }): Promise<NewCustomers>;
  historyDays(): Promise<number | null>;
  getMeta(key: string): Promise<string | null>;
}

export class ReportCancelled extends Error {
  constructor() {
    super('Report cancelled');
    this.name = 'ReportCancelled';
  }
}

export interface LoadOptions {
  signal?: AbortSignal;
  onProgress?: (loaded: number) => void;
  /** The clock the figures are read on: the computer's unless given. */
  zone?: Zone;
  /**
   * 'overview': the period is read only as far as the overview shows it (see
   * FactsDetail): its products only as its totals and best sellers need them.
   * 'comparison': only as far as a comparison shows it; its lines carry no
   * names, codes or variants.
   */
  detail?: FactsDetail;
}

function check(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw new ReportCancelled();
}

/** The stored history start: "all", an instant, or nothing for a missing or unreadable text. */
export function parseHistorySince(text: string | null): number | 'all' | null {
  if (text === 'all') return 'all';
  if (typeof text !== 'string' || text.trim() === '') return null;
  const at = Date.parse(text);
  return Number.isNaN(at) ? null : at;
}

/** Every product's catalogue fields in one read, beside the categories. */
async function readReportCatalog(engine: ReportEngine): Promise<ReportCatalog> {
  const [products, categories] = await Promise.all([engine.listDocFields('inventory_items', CATALOG_FIELDS), engine.listCategories()]);
  return reportCatalog(products, categories);
}

const keptCatalogs = new WeakMap<ReportEngine, KeptRead<ReportCatalog>>();

/**
 * The whole catalogue, for the figures that list every product (stock, what
 * did not sell, profit by product). An engine that announces its changes
 * keeps it until products or categories change, so the tabs and files of one
 * period and the next read it once.
 */
export function loadReportCatalog(engine: ReportEngine): Promise<ReportCatalog> {
  if (typeof engine.subscribe !== 'function') return readReportCatalog(engine);
  let kept = keptCatalogs.get(engine);
  if (!kept) {
    kept = keptReads<ReportCatalog>(engine, ['inventory_items', 'categories']);
    keptCatalogs.set(engine, kept);
  }
  return kept('catalog', () => readReportCatalog(engine));
}

export async function loadReportData(engine: ReportEngine, range: ReportRange, options: LoadOptions = {}): Promise<ReportData> {
  const { signal, onProgress } = options;
  const period = { from: range.from, to: range.to };

  // The store adds the sales made up along each figure; whole sales come
  // only for those whose returns the period may count. Every read is asked
  // for at once, so they share one trip to the store.
  check(signal);
  const bucketMs = reportBucketMs(range, options.zone ?? localOffset);
  const detail = options.detail ?? 'whole';
  const compared = detail === 'comparison';
  const [made, returnSales, categories, idle, movements, newCustomers, days, since] = await Promise.all([
    detail === 'whole' ? engine.reportMadeFacts(period, bucketMs) : engine.reportMadeFacts(period, bucketMs, detail, BEST_SELLERS_CHECKED),
    engine.reportReturnSales(period),
    engine.listCategories(),
    compared ? null : engine.reportIdleStock(period, CATALOG_FIELDS, IDLE_NAMED),
    engine.stockMovementTotals(period),
    engine.newCustomers({ ...period, limit: 200 }),
    engine.historyDays(),
    engine.getMeta('history_since'),
  ]);
  onProgress?.(made.count);
  check(signal);
  const view = viewOfFacts(range, made, returnSales);
  // Then only the products those figures name: a few where the sales carry their cost.
  const products = await engine.listDocFields('inventory_items', CATALOG_FIELDS, productsNamedBy(view, compared ? 0 : BEST_SELLERS_CHECKED));
  check(signal);

  return {
    range,
    view,
    catalog: reportCatalog(products, categories),
    idle: idle ? idleStockOf(idle, IDLE_NAMED) : null,
    movements,
    newCustomers,
    history: { days: typeof days === 'number' && Number.isFinite(days) ? days : null, since: parseHistorySince(since) },
    loadedAt: Date.now(),
  };
}

export const reportDataKey = (range: ReportRange | null | undefined) => ['reports', 'data', rangeText(range)] as const;

/** The whole catalogue as the reports read it (leaves the page as soon as a period's data). */
export const reportCatalogKey = ['reports', 'data', 'catalogue'] as const;

/** A period read as a comparison is kept apart from the same period read whole (and leaves the page as soon). */
export const comparisonDataKey = (range: ReportRange | null | undefined) => [...reportDataKey(range), 'comparison'] as const;

/** A period read as far as its overview shows it, kept apart from the same period read whole. */
export const overviewDataKey = (range: ReportRange | null | undefined) => [...reportDataKey(range), 'overview'] as const;

export const shiftsReportKey = (range: ReportRange | null | undefined, maySeeAll: boolean, operatorId: string | null) =>
  ['shifts', 'report', rangeText(range), maySeeAll, operatorId] as const;

/** Report data counts as fresh this long; its comparison period twice as long. */
export const REPORT_FRESH_MS = 30_000;
export const COMPARISON_FRESH_MS = 60_000;
