// What the reports add up, kept beside the sale documents: one row per sale
// (its figures and the fields a report groups it by), one row per sale line
// and one per dated return. Triggers on docs write them in the
// same statement as the sale document, so they can never disagree with it,
// and a report reads a year of them without opening a single document.
//
// Amounts are cleaned here exactly as the report feed cleans them: a number
// rounded to whole (halves up), anything else 0. Texts stay as their JSON
// text, so the page cleans them with the feed's own code.
import type { SqlHandle } from './driver';
import { cleanText, reportLine, toSaleReportRow, type SaleReportRow } from './sales-report';
import { SALE_TIME_SQL } from './sql-exprs';
import { parseJson, type Doc } from './types';

/** A stored amount at `path` of the JSON `doc`, rounded half up; 0 when it is not a number. */
export function cleanAmountSql(doc: string, path: string): string {
  const value = `json_extract(${doc}, '${path}')`;
  const half = `(${value} + 0.5)`;
  return `(CASE json_type(${doc}, '${path}') WHEN 'integer' THEN ${value}
    WHEN 'real' THEN CAST(${half} AS INTEGER) - (${half} < CAST(${half} AS INTEGER)) ELSE 0 END)`;
}

const LINE_QUANTITY = cleanAmountSql('l.value', '$.quantity');
const LINE_PRICE = cleanAmountSql('l.value', '$.price');
const LINE_DISCOUNT = cleanAmountSql('l.value', '$.discount.amount');
const LINE_SUBTOTAL = `(CASE WHEN json_type(l.value, '$.subtotal') IN ('integer', 'real') THEN ${cleanAmountSql('l.value', '$.subtotal')}
  ELSE max(0, ${LINE_PRICE} * ${LINE_QUANTITY} - ${LINE_DISCOUNT}) END)`;

/** The lines of the sale document `doc` that a report reads: the elements of its items array that are objects. */
const linesOf = (doc: string, alias = 'l') =>
  `json_each(CASE WHEN json_type(${doc}, '$.items') = 'array' THEN ${doc} ELSE '{"items":[]}' END, '$.items') ${alias}
   WHERE ${alias}.type = 'object'`;

/** A line without an item id (none, empty, or neither text nor number): the reports key it by its name. */
const UNNAMED = `(COALESCE(json_type(l.value, '$.item_id'), '') NOT IN ('text', 'integer', 'real') OR json_extract(l.value, '$.item_id') = '')`;

const saleTotal = (doc: string) => cleanAmountSql(doc, '$.total');
/** The sale is not taken back in full (a refunded sale whose returned total is not a number was taken back in full). */
const saleCounts = (doc: string) => `NOT (json_extract(${doc}, '$.status') IS 'refunded'
  AND (COALESCE(json_type(${doc}, '$.returned_total'), '') NOT IN ('integer', 'real') OR ${cleanAmountSql(doc, '$.returned_total')} >= ${saleTotal(doc)}))`;
/** The sale's discount when it carries one (any value but null), else the sum of its lines' discounts. */
const saleDiscount = (doc: string) => `(CASE WHEN COALESCE(json_type(${doc}, '$.total_discount'), 'null') != 'null'
  THEN ${cleanAmountSql(doc, '$.total_discount')} ELSE (SELECT COALESCE(sum(${LINE_DISCOUNT}), 0) FROM ${linesOf(doc)}) END)`;
const saleCustomerJson = (doc: string) => `json_object('customer_id', ${doc} -> '$.customer_id', 'customer_info', ${doc} -> '$.customer_info')`;

const RETURN_AT = "(CASE WHEN r.type = 'object' THEN CAST(strftime('%s', json_extract(r.value, '$.at')) AS INTEGER) END)";

/** The statements that write the facts of the sale `id` whose document is `doc`, when `when` holds. */
function writeFacts(id: string, doc: string, when: string): string[] {
  const time = SALE_TIME_SQL.replace('data', doc);
  return [
    `INSERT INTO report_sales (id, t, refunded, counts, total, discount, units, unverified, method, operator, customer)
     SELECT ${id}, ${time}, json_extract(${doc}, '$.status') IS 'refunded', ${saleCounts(doc)}, ${saleTotal(doc)}, ${saleDiscount(doc)},
       (SELECT COALESCE(sum(${LINE_QUANTITY}), 0) FROM ${linesOf(doc)}),
       json_type(${doc}, '$.payment_unverified') IS 'true',
       ${doc} -> '$.payment.method', ${doc} -> '$.operator.name', ${saleCustomerJson(doc)}
     WHERE ${when}`,
    `INSERT INTO report_lines (sale_id, pos, t, item_id, sku, name, variant, cost, quantity, subtotal, unnamed, item_first)
     SELECT ${id}, l.key, ${time}, l.value -> '$.item_id', l.value -> '$.sku', l.value -> '$.name', l.value -> '$.variant',
       l.value -> '$.cost_price', ${LINE_QUANTITY}, ${LINE_SUBTOTAL}, ${UNNAMED},
       NOT ${UNNAMED} AND l.key = (SELECT min(f.key) FROM ${linesOf(doc, 'f')} AND CASE WHEN f.type = 'object' THEN f.value -> '$.item_id' END = l.value -> '$.item_id')
     FROM ${linesOf(doc)} AND ${when}`,
    `INSERT INTO report_returns (sale_id, at)
     SELECT ${id}, ${RETURN_AT} FROM json_each(CASE WHEN json_type(${doc}, '$.returns') = 'array' THEN ${doc} ELSE '{"returns":[]}' END, '$.returns') r
     WHERE ${RETURN_AT} IS NOT NULL AND ${when}`,
  ];
}

const dropFacts = (id: string, when: string): string[] =>
  ['report_sales WHERE id', 'report_lines WHERE sale_id', 'report_returns WHERE sale_id'].map(
    (target) => `DELETE FROM ${target} = ${id} AND ${when}`,
  );

/** The schema step that creates the tables and their triggers and fills them from the sales already stored. */
export const REPORT_FACTS_STEP: readonly string[] = [
  `CREATE TABLE report_sales (
    id TEXT PRIMARY KEY,
    t INTEGER,
    refunded INTEGER NOT NULL,
    counts INTEGER NOT NULL,
    total INTEGER NOT NULL,
    discount INTEGER NOT NULL,
    units INTEGER NOT NULL,
    unverified INTEGER NOT NULL,
    method TEXT,
    operator TEXT,
    customer TEXT NOT NULL
  )`,
  // Each figure of a period is read from this index alone.
  'CREATE INDEX report_sales_time ON report_sales (t, counts, total, discount, units, unverified, method, operator, customer)',
  'CREATE INDEX report_sales_refunded ON report_sales (t) WHERE refunded',
  `CREATE TABLE report_lines (
    sale_id TEXT NOT NULL,
    pos INTEGER NOT NULL,
    t INTEGER,
    item_id TEXT,
    sku TEXT,
    name TEXT,
    variant TEXT,
    cost TEXT,
    quantity INTEGER NOT NULL,
    subtotal INTEGER NOT NULL,
    unnamed INTEGER NOT NULL,
    -- The first line of its sale with its item id, so a sale counts once per product.
    item_first INTEGER NOT NULL,
    PRIMARY KEY (sale_id, pos)
  )`,
  'CREATE INDEX report_lines_time ON report_lines (t, item_id, sku, name, variant, cost, quantity, subtotal, item_first)',
  'CREATE INDEX report_lines_unnamed ON report_lines (t, sale_id, name) WHERE unnamed',
  'CREATE TABLE report_returns (sale_id TEXT NOT NULL, at INTEGER NOT NULL)',
  'CREATE INDEX report_returns_at ON report_returns (at)',
  'CREATE INDEX report_returns_sale ON report_returns (sale_id)',
  // A document replaced by INSERT OR REPLACE fires no delete trigger, so the insert clears first.
  `CREATE TRIGGER docs_report_insert AFTER INSERT ON docs WHEN new.collection = 'sales' BEGIN
    ${[...dropFacts('new.id', '1'), ...writeFacts('new.id', 'new.data', '1')].join(';\n')};
  END`,
  `CREATE TRIGGER docs_report_update AFTER UPDATE ON docs WHEN old.collection = 'sales' OR new.collection = 'sales' BEGIN
    ${[...dropFacts('old.id', "old.collection = 'sales'"), ...writeFacts('new.id', 'new.data', "new.collection = 'sales'")].join(';\n')};
  END`,
  `CREATE TRIGGER docs_report_delete AFTER DELETE ON docs WHEN old.collection = 'sales' BEGIN
    ${dropFacts('old.id', '1').join(';\n')};
  END`,
  // Touching every sale fires the update trigger, which writes its facts.
  "UPDATE docs SET data = data WHERE collection = 'sales'",
];

// ---------------------------------------------------------------- reads

/** Figures of a group of sales made. */
export interface SalesGroup {
  sales: number;
  sold: number;
  /** Sales not taken back in full. */
  counted: number;
  countedTotal: number;
  /** Discounts of the sales counted. */
  discounts: number;
  units: number;
  /** Sales counted whose payment still waits to be confirmed. */
  unconfirmedCount: number;
  unconfirmedTotal: number;
  firstAtMs: number;
  lastAtMs: number;
}

/** Sales made in one stretch of time: an hour of UTC, or a quarter of one where the clock is set off by part of an hour. */
export interface SaleBucket extends SalesGroup {
  startMs: number;
}

/** Sales made with one payment method as written. */
export interface MethodFacts extends SalesGroup {
  method: string | null;
}

/** Sales made by one seller, by the name as written. */
export interface OperatorFacts extends SalesGroup {
  name: string | null;
}

export interface CustomerFields {
  customerId: string | null;
  customerName: string | null;
  customerPhone: string | null;
  customerEmail: string | null;
}

/** Sales made to one customer as written on them. */
export type CustomerFacts = CustomerFields & SalesGroup;

/** A sale counted whose payment still waits to be confirmed. */
export interface UnconfirmedFact {
  id: string;
  reference: string | null;
  atMs: number;
  total: number;
  operatorName: string | null;
  method: string | null;
}

/** Lines of the period's sales that a report cannot tell apart, added up. */
export interface ReportLineGroup {
  itemId: string | null;
  sku: string | null;
  name: string;
  variant: string | null;
  cost: number | null;
  quantity: number;
  subtotal: number;
  lines: number;
  firstAtMs: number;
}

/**
 * What a report reads of the sales made in its period, added up along each
 * figure it shows. Groups come in the order of their first sale (then of
 * their key), whether the store or the page added them up.
 */
export interface MadeFacts {
  count: number;
  buckets: SaleBucket[];
  methods: MethodFacts[];
  operators: OperatorFacts[];
  customers: CustomerFacts[];
  unconfirmed: UnconfirmedFact[];
  lines: ReportLineGroup[];
  /** Per product key, how many sales carried it. */
  productSaleCounts: Map<string, number>;
}

/** The key of a product in the sales by product: its id, else its name as typed, trimmed and lower-cased. */
export const productKey = (line: { itemId: string | null; name: string }): string => line.itemId ?? `name:${line.name.trim().toLowerCase()}`;

/** A quarter of an hour lies within one hour of every zone's clock; a whole hour, of a clock set off by whole hours. */
export const QUARTER_MS = 900_000;
export const HOUR_MS = 3_600_000;

const figuresOf = (group: SalesGroup): SalesGroup => ({
  sales: group.sales,
  sold: group.sold,
  counted: group.counted,
  countedTotal: group.countedTotal,
  discounts: group.discounts,
  units: group.units,
  unconfirmedCount: group.unconfirmedCount,
  unconfirmedTotal: group.unconfirmedTotal,
  firstAtMs: group.firstAtMs,
  lastAtMs: group.lastAtMs,
});

function merge(into: SalesGroup, from: SalesGroup): void {
  into.sales += from.sales;
  into.sold += from.sold;
  into.counted += from.counted;
  into.countedTotal += from.countedTotal;
  into.discounts += from.discounts;
  into.units += from.units;
  into.unconfirmedCount += from.unconfirmedCount;
  into.unconfirmedTotal += from.unconfirmedTotal;
  into.firstAtMs = Math.min(into.firstAtMs, from.firstAtMs);
  into.lastAtMs = Math.max(into.lastAtMs, from.lastAtMs);
}

/** Groups by a key, merging what the store kept apart but the page cannot tell apart. */
class Groups<T extends SalesGroup> {
  private readonly byKey = new Map<string, T>();

  add(key: string, group: SalesGroup, fields: Omit<T, keyof SalesGroup>): void {
    const seen = this.byKey.get(key);
    if (seen) merge(seen, group);
    else this.byKey.set(key, { ...fields, ...figuresOf(group) } as T);
  }

  ordered(): T[] {
    const keyed = [...this.byKey.entries()];
    keyed.sort(([ka, a], [kb, b]) => a.firstAtMs - b.firstAtMs || (ka < kb ? -1 : ka > kb ? 1 : 0));
    return keyed.map(([, group]) => group);
  }
}

class FactsBuilder {
  readonly buckets = new Groups<SaleBucket>();
  readonly methods = new Groups<MethodFacts>();
  readonly operators = new Groups<OperatorFacts>();
  readonly customers = new Groups<CustomerFacts>();
  private readonly lineGroups = new Map<string, ReportLineGroup>();
  readonly productSaleCounts = new Map<string, number>();
  readonly unconfirmed: UnconfirmedFact[] = [];

  addBucket(startMs: number, group: SalesGroup): void {
    this.buckets.add(String(startMs), group, { startMs });
  }

  addMethod(method: string | null, group: SalesGroup): void {
    this.methods.add(JSON.stringify(method), group, { method });
  }

  addOperator(name: string | null, group: SalesGroup): void {
    this.operators.add(JSON.stringify(name), group, { name });
  }

  addCustomer(fields: CustomerFields, group: SalesGroup): void {
    const { customerId, customerName, customerPhone, customerEmail } = fields;
    this.customers.add(JSON.stringify([customerId, customerName, customerPhone, customerEmail]), group, { customerId, customerName, customerPhone, customerEmail });
  }

  addLines(line: Omit<ReportLineGroup, 'quantity' | 'subtotal' | 'lines' | 'firstAtMs'>, figures: Pick<ReportLineGroup, 'quantity' | 'subtotal' | 'lines' | 'firstAtMs'>): void {
    const key = JSON.stringify([line.itemId, line.sku, line.name, line.variant, line.cost]);
    const group = this.lineGroups.get(key);
    if (!group) {
      this.lineGroups.set(key, { itemId: line.itemId, sku: line.sku, name: line.name, variant: line.variant, cost: line.cost, ...figures });
      return;
    }
    group.quantity += figures.quantity;
    group.subtotal += figures.subtotal;
    group.lines += figures.lines;
    group.firstAtMs = Math.min(group.firstAtMs, figures.firstAtMs);
  }

  facts(): MadeFacts {
    const buckets = this.buckets.ordered().sort((a, b) => a.startMs - b.startMs);
    const lines = [...this.lineGroups.entries()];
    lines.sort(([ka, a], [kb, b]) => a.firstAtMs - b.firstAtMs || (ka < kb ? -1 : ka > kb ? 1 : 0));
    return {
      count: buckets.reduce((sum, bucket) => sum + bucket.sales, 0),
      buckets,
      methods: this.methods.ordered(),
      operators: this.operators.ordered(),
      customers: this.customers.ordered(),
      unconfirmed: this.unconfirmed,
      lines: lines.map(([, group]) => group),
      productSaleCounts: this.productSaleCounts,
    };
  }
}

const unconfirmedOf = (sale: SaleReportRow): UnconfirmedFact => ({
  id: sale.id,
  reference: sale.reference,
  atMs: sale.atMs,
  total: sale.total,
  operatorName: sale.operatorName,
  method: sale.method,
});

/** One sale as a group of its own. */
function saleGroup(row: SaleReportRow): SalesGroup {
  let units = 0;
  let lineDiscount = 0;
  for (const line of row.lines) {
    units += line.quantity;
    lineDiscount += line.discount;
  }
  const counts = !(row.status === 'refunded' && row.returnedTotal >= row.total);
  const unconfirmed = counts && row.unverified;
  return {
    sales: 1,
    sold: row.total,
    counted: counts ? 1 : 0,
    countedTotal: counts ? row.total : 0,
    discounts: counts ? (row.discount ?? lineDiscount) : 0,
    units,
    unconfirmedCount: unconfirmed ? 1 : 0,
    unconfirmedTotal: unconfirmed ? row.total : 0,
    firstAtMs: row.atMs,
    lastAtMs: row.atMs,
  };
}

/** The facts of the sales made, worked out from whole feed rows in their loaded order (by time, then id). */
export function madeFactsOf(rows: readonly SaleReportRow[], bucketMs = QUARTER_MS): MadeFacts {
  const builder = new FactsBuilder();
  for (const row of rows) {
    const group = saleGroup(row);
    builder.addBucket(Math.floor(row.atMs / bucketMs) * bucketMs, group);
    builder.addMethod(row.method, group);
    builder.addOperator(row.operatorName, group);
    builder.addCustomer(row, group);
    if (group.unconfirmedCount > 0) builder.unconfirmed.push(unconfirmedOf(row));
    const products = new Set<string>();
    for (const line of row.lines) {
      builder.addLines(line, { quantity: line.quantity, subtotal: line.subtotal, lines: 1, firstAtMs: row.atMs });
      products.add(productKey(line));
    }
    for (const key of products) builder.productSaleCounts.set(key, (builder.productSaleCounts.get(key) ?? 0) + 1);
  }
  return builder.facts();
}

export interface ReportPeriod {
  from: number;
  to: number;
}

/** A period as whole seconds: a sale at second t lies in it when from <= t * 1000 < to. */
function periodSeconds(period: ReportPeriod): [number, number] {
  return [Math.ceil(period.from / 1000), Math.ceil(period.to / 1000)];
}

const parseRaw = (text: string | null): unknown => (text === null ? undefined : JSON.parse(text));
const rawText = (text: string | null): string | null => cleanText(parseRaw(text));

const GROUP_SQL = `count(*) AS sales, sum(total) AS sold, sum(counts) AS counted, sum(CASE WHEN counts THEN total ELSE 0 END) AS countedTotal,
  sum(CASE WHEN counts THEN discount ELSE 0 END) AS discounts, sum(units) AS units, sum(counts AND unverified) AS unconfirmedCount,
  sum(CASE WHEN counts AND unverified THEN total ELSE 0 END) AS unconfirmedTotal, min(t) * 1000 AS firstAtMs, max(t) * 1000 AS lastAtMs`;

const IN_PERIOD = 'FROM report_sales INDEXED BY report_sales_time WHERE t >= ?1 AND t < ?2';

/** The sales made in the period, added up along each figure a report shows of them, and their lines. */
export async function reportMadeFacts(sql: SqlHandle, period: ReportPeriod, bucketMs = QUARTER_MS): Promise<MadeFacts> {
  const [from, to] = periodSeconds(period);
  const params = [from, to];
  const bucketSeconds = bucketMs === HOUR_MS ? 3600 : 900;
  type Raw = { item_id: string | null; sku: string | null; name: string | null; variant: string | null; cost: string | null };
  const [buckets, methods, operators, customers, unconfirmed, lines, unnamed] = await Promise.all([
    sql.all<SalesGroup & { bucket: number }>(`SELECT t / ${bucketSeconds} AS bucket, ${GROUP_SQL} ${IN_PERIOD} GROUP BY bucket`, params),
    sql.all<SalesGroup & { method: string | null }>(`SELECT method, ${GROUP_SQL} ${IN_PERIOD} GROUP BY method`, params),
    sql.all<SalesGroup & { operator: string | null }>(`SELECT operator, ${GROUP_SQL} ${IN_PERIOD} GROUP BY operator`, params),
    sql.all<SalesGroup & { customer: string }>(`SELECT customer, ${GROUP_SQL} ${IN_PERIOD} GROUP BY customer`, params),
    sql.all<{ id: string; t: number; data: string }>(
      `SELECT s.id, s.t, d.data FROM report_sales s JOIN docs d ON d.collection = 'sales' AND d.id = s.id
       WHERE s.t >= ?1 AND s.t < ?2 AND s.counts AND s.unverified ORDER BY s.t, s.id`,
      params,
    ),
    sql.all<Raw & { quantity: number; subtotal: number; lines: number; firstAt: number; itemSales: number }>(
      `SELECT item_id, sku, name, variant, cost, sum(quantity) AS quantity, sum(subtotal) AS subtotal, count(*) AS lines, min(t) AS firstAt,
         sum(item_first) AS itemSales
       FROM report_lines INDEXED BY report_lines_time WHERE t >= ?1 AND t < ?2 GROUP BY item_id, sku, name, variant, cost`,
      params,
    ),
    sql.all<{ sale_id: string; name: string | null }>(
      'SELECT DISTINCT sale_id, name FROM report_lines INDEXED BY report_lines_unnamed WHERE t >= ?1 AND t < ?2 AND unnamed',
      params,
    ),
  ]);
  const builder = new FactsBuilder();
  for (const row of buckets) builder.addBucket(row.bucket * bucketSeconds * 1000, row);
  for (const row of methods) builder.addMethod(rawText(row.method), row);
  for (const row of operators) builder.addOperator(rawText(row.operator), row);
  for (const row of customers) builder.addCustomer(toSaleReportRow('', 0, parseJson<Doc>(row.customer, {})), row);
  for (const row of unconfirmed) builder.unconfirmed.push(unconfirmedOf(toSaleReportRow(row.id, row.t, parseJson<Doc>(row.data, {}))));
  for (const raw of lines) {
    const line = reportLine({ item_id: parseRaw(raw.item_id), sku: parseRaw(raw.sku), name: parseRaw(raw.name), variant: parseRaw(raw.variant), cost_price: parseRaw(raw.cost) });
    builder.addLines(line, { quantity: raw.quantity, subtotal: raw.subtotal, lines: raw.lines, firstAtMs: raw.firstAt * 1000 });
  }
  const counts = builder.productSaleCounts;
  for (const row of lines) {
    const itemId = rawText(row.item_id);
    if (itemId !== null && row.itemSales > 0) counts.set(itemId, (counts.get(itemId) ?? 0) + row.itemSales);
  }
  const byName = new Map<string, Set<string>>();
  for (const row of unnamed) {
    const name = parseRaw(row.name);
    const key = productKey({ itemId: null, name: typeof name === 'string' ? name : '' });
    let sales = byName.get(key);
    if (!sales) byName.set(key, (sales = new Set()));
    sales.add(row.sale_id);
  }
  for (const [key, sales] of byName) counts.set(key, sales.size);
  return builder.facts();
}

/**
 * Whole feed rows of the sales whose returns a report of the period may
 * count: the refunded sales made in it and those with a return dated in it.
 */
export async function reportReturnSales(sql: SqlHandle, period: ReportPeriod): Promise<SaleReportRow[]> {
  const [from, to] = periodSeconds(period);
  const rows = await sql.all<{ id: string; data: string; t: number | null }>(
    `SELECT id, data, ${SALE_TIME_SQL} AS t FROM docs WHERE collection = 'sales' AND id IN (
       SELECT id FROM report_sales WHERE refunded AND t >= ?1 AND t < ?2
       UNION SELECT r.sale_id FROM report_returns r JOIN report_sales s ON s.id = r.sale_id AND s.refunded
         WHERE r.at >= ?3 AND r.at < ?2)
     ORDER BY t, id`,
    [from, to, Math.floor(period.from / 1000)],
  );
  return rows.map((row) => toSaleReportRow(row.id, typeof row.t === 'number' ? row.t : null, parseJson<Doc>(row.data, {})));
}
