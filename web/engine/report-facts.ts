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
import { cleanCost, cleanText, saleCustomer, toSaleReportRow, variantText, type SaleReportRow } from './sales-report';
import { SALE_TIME_SQL, STOCK_AT_COST_SQL } from './sql-exprs';
import { isRecord, parseJson, type Doc } from './types';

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

/**
 * The tax held inside a line's price (0 when its tax was added on top or it
 * has none), cleaned as the feed's `reportLine` cleans it: profit leaves it out.
 */
const LINE_TAX_INCLUDED = `(CASE WHEN json_type(l.value, '$.tax') = 'object' AND json_type(l.value, '$.tax.prices_include_tax') IS NOT 'false'
    AND json_type(l.value, '$.tax.lines') = 'array'
  THEN (SELECT COALESCE(sum(${cleanAmountSql('x.value', '$.amount_kobo')}), 0) FROM json_each(l.value, '$.tax.lines') x WHERE x.type = 'object')
  ELSE 0 END)`;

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

/** One text that tells the values `exprs` apart, NULL and text and number alike: their SQL literals, comma-joined. */
const keyOf = (exprs: readonly string[]) => exprs.map((expr) => `quote(${expr})`).join(" || ',' || ");

/**
 * Each distinct value a report groups sales by (a payment method, a seller, a
 * customer as written), and each distinct line a report keeps apart, has a
 * small integer key: the groups are read by walking the keys and seeking
 * each one's sales of the period, with no sort of the period's rows.
 */
const SALE_VALUES = ['method', 'operator', 'customer'] as const;
const saleValue = (doc: string): Record<(typeof SALE_VALUES)[number], string> => ({
  method: `${doc} -> '$.payment.method'`,
  operator: `${doc} -> '$.operator.name'`,
  customer: saleCustomerJson(doc),
});
const LINE_FIELDS = ['item_id', 'sku', 'name', 'variant', 'cost'] as const;
const LINE_VALUES = ["l.value -> '$.item_id'", "l.value -> '$.sku'", "l.value -> '$.name'", "l.value -> '$.variant'", "l.value -> '$.cost_price'"];

/**
 * New keys are added only where missing, one row per distinct value, so no
 * statement here ever meets a uniqueness conflict: inside a trigger it would
 * take the conflict rule of the statement writing the document (a REPLACE
 * would give an existing value a new key behind its sales' backs).
 */
function writeKeys(doc: string, when: string): string[] {
  const values = saleValue(doc);
  return [
    `INSERT INTO report_values (kind, key, value)
     SELECT DISTINCT v.kind, v.key, v.value FROM (${SALE_VALUES.map((kind) => `SELECT '${kind}' AS kind, ${keyOf([values[kind]])} AS key, ${values[kind]} AS value`).join(' UNION ALL ')}) v
     WHERE ${when} AND NOT EXISTS (SELECT 1 FROM report_values x WHERE x.kind = v.kind AND x.key = v.key)`,
    `INSERT INTO report_line_keys (key, ${LINE_FIELDS.join(', ')})
     SELECT DISTINCT ${keyOf(LINE_FIELDS.map((field) => `v.${field}`))} AS key, ${LINE_FIELDS.map((field) => `v.${field}`).join(', ')}
     FROM (SELECT ${LINE_VALUES.map((value, i) => `${value} AS ${LINE_FIELDS[i]}`).join(', ')} FROM ${linesOf(doc)} AND ${when}) v
     WHERE NOT EXISTS (SELECT 1 FROM report_line_keys x WHERE x.key = ${keyOf(LINE_FIELDS.map((field) => `v.${field}`))})`,
  ];
}

const valueKey = (kind: string, value: string) => `(SELECT k FROM report_values WHERE kind = '${kind}' AND key = ${keyOf([value])})`;

/** The statements that write the facts of the sale `id` whose document is `doc`, when `when` holds. */
function writeFacts(id: string, doc: string, when: string): string[] {
  const time = SALE_TIME_SQL.replace('data', doc);
  const values = saleValue(doc);
  return [
    ...writeKeys(doc, when),
    `INSERT INTO report_sales (id, t, hour, quarter, refunded, counts, total, discount, units, unverified, method, operator, customer)
     SELECT ${id}, ${time}, ${time} / 3600, ${time} / 900, json_extract(${doc}, '$.status') IS 'refunded', ${saleCounts(doc)}, ${saleTotal(doc)}, ${saleDiscount(doc)},
       (SELECT COALESCE(sum(${LINE_QUANTITY}), 0) FROM ${linesOf(doc)}),
       json_type(${doc}, '$.payment_unverified') IS 'true',
       ${SALE_VALUES.map((kind) => valueKey(kind, values[kind])).join(', ')}
     WHERE ${when}`,
    `INSERT INTO report_lines (sale_id, pos, t, k, quantity, subtotal, tax_included, unnamed, item_first)
     SELECT ${id}, l.key, ${time}, (SELECT k FROM report_line_keys WHERE key = ${keyOf(LINE_VALUES)}),
       ${LINE_QUANTITY}, ${LINE_SUBTOTAL}, ${LINE_TAX_INCLUDED}, ${UNNAMED},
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

/** A sale's figures, after its key of the value it is grouped by (or its hour and quarter), and its time. */
const SALE_FIGURES = 'counts, total, discount, units, unverified';

/**
 * The schema step that (re)creates the tables and their triggers and fills
 * them from the sales already stored. It first drops what an earlier version
 * of these tables left, so a store that had them is rebuilt in the new shape.
 */
export const REPORT_FACTS_STEP: readonly string[] = [
  ...['docs_report_insert', 'docs_report_update', 'docs_report_delete'].map((name) => `DROP TRIGGER IF EXISTS ${name}`),
  ...['report_sales', 'report_lines', 'report_returns', 'report_values', 'report_line_keys'].map((name) => `DROP TABLE IF EXISTS ${name}`),
  `CREATE TABLE report_values (
    k INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    -- The value's SQL literal: tells NULL, texts and numbers apart.
    key TEXT NOT NULL,
    value TEXT,
    UNIQUE (kind, key)
  )`,
  `CREATE TABLE report_line_keys (
    k INTEGER PRIMARY KEY,
    key TEXT NOT NULL UNIQUE,
    item_id TEXT,
    sku TEXT,
    name TEXT,
    variant TEXT,
    cost TEXT
  )`,
  `CREATE TABLE report_sales (
    id TEXT PRIMARY KEY,
    t INTEGER,
    hour INTEGER,
    quarter INTEGER,
    refunded INTEGER NOT NULL,
    counts INTEGER NOT NULL,
    total INTEGER NOT NULL,
    discount INTEGER NOT NULL,
    units INTEGER NOT NULL,
    unverified INTEGER NOT NULL,
    method INTEGER,
    operator INTEGER,
    customer INTEGER
  )`,
  // Each figure of a period is read from one of these alone, already in the order of its groups.
  `CREATE INDEX report_sales_time ON report_sales (hour, quarter, t, ${SALE_FIGURES})`,
  ...SALE_VALUES.map((kind) => `CREATE INDEX report_sales_${kind} ON report_sales (${kind}, t, ${SALE_FIGURES})`),
  'CREATE INDEX report_sales_refunded ON report_sales (t) WHERE refunded',
  `CREATE TABLE report_lines (
    sale_id TEXT NOT NULL,
    pos INTEGER NOT NULL,
    t INTEGER,
    k INTEGER NOT NULL,
    quantity INTEGER NOT NULL,
    subtotal INTEGER NOT NULL,
    tax_included INTEGER NOT NULL,
    unnamed INTEGER NOT NULL,
    -- The first line of its sale with its item id, so a sale counts once per product.
    item_first INTEGER NOT NULL,
    PRIMARY KEY (sale_id, pos)
  )`,
  'CREATE INDEX report_lines_key ON report_lines (k, t, quantity, subtotal, tax_included, item_first)',
  'CREATE INDEX report_lines_unnamed ON report_lines (t, sale_id, k) WHERE unnamed',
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
  // The sales already stored, written through a trigger of their own on a
  // scratch table: touching every sale document instead would rewrite each
  // one and every index on docs along with it.
  'CREATE TEMP TABLE report_fill (id TEXT NOT NULL, data TEXT NOT NULL)',
  `CREATE TEMP TRIGGER report_fill_insert AFTER INSERT ON report_fill BEGIN
    ${writeFacts('new.id', 'new.data', '1').join(';\n')};
  END`,
  "INSERT INTO report_fill (id, data) SELECT id, data FROM docs WHERE collection = 'sales'",
  'DROP TRIGGER report_fill_insert',
  'DROP TABLE report_fill',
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

type LineFigure = 'quantity' | 'subtotal' | 'taxIncluded' | 'lines' | 'firstAtMs';

/** Lines of the period's sales that a report cannot tell apart, added up. */
export interface ReportLineGroup {
  itemId: string | null;
  sku: string | null;
  name: string;
  variant: string | null;
  cost: number | null;
  quantity: number;
  subtotal: number;
  /** The tax inside the lines' subtotals, where prices include tax. */
  taxIncluded: number;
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
  /**
   * Lines added up whole in the store, each sold at a cost kept on it, which
   * `lines` then leaves out: a comparison's, whose figures need only their
   * totals (its profit and units; not its rows by product).
   */
  linesAtCost?: LinesAtCost;
  /**
   * The line groups of every product that may rank among the period's best
   * sellers, whole, where `lines` holds only those sold without a kept cost:
   * an overview's, whose best sellers are all it lists of its products.
   */
  bestSellers?: ReportLineGroup[];
}

/** Lines sold at a cost kept on each, added up. */
export interface LinesAtCost {
  lines: number;
  quantity: number;
  subtotal: number;
  taxIncluded: number;
  /** Each line's cost (as cleanCost reads it) times its quantity. */
  cost: number;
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

const byFirstThenKey = <T extends { firstAtMs: number }>([ka, a]: [string, T], [kb, b]: [string, T]): number =>
  a.firstAtMs - b.firstAtMs || (ka < kb ? -1 : ka > kb ? 1 : 0);

/**
 * Keyed groups in the order of their first sale, then of their key. The store
 * sends them by their first sale already, so usually only groups whose first
 * sale fell in the same second are put in order among themselves: a year's
 * ten thousand groups are not sorted whole each time a report opens.
 */
function inFirstSaleOrder<T extends { firstAtMs: number }>(keyed: [string, T][]): T[] {
  let ordered = true;
  for (let i = 1; i < keyed.length && ordered; i += 1) ordered = keyed[i - 1][1].firstAtMs <= keyed[i][1].firstAtMs;
  if (!ordered) keyed.sort(byFirstThenKey);
  else {
    for (let start = 0, end = 1; start < keyed.length; start = end, end = start + 1) {
      while (end < keyed.length && keyed[end][1].firstAtMs === keyed[start][1].firstAtMs) end += 1;
      if (end - start > 1) keyed.slice(start, end).sort(byFirstThenKey).forEach((entry, i) => (keyed[start + i] = entry));
    }
  }
  return keyed.map(([, group]) => group);
}

/** Groups by a key, merging what the store kept apart but the page cannot tell apart. */
class Groups<T extends SalesGroup> {
  private readonly byKey = new Map<string, T>();

  add(key: string, group: SalesGroup, fields: Omit<T, keyof SalesGroup>): void {
    const seen = this.byKey.get(key);
    if (seen) merge(seen, group);
    // Object.assign, not two spreads: V8 builds the spread of two objects several times slower, and a year has thousands of groups.
    else this.byKey.set(key, Object.assign({}, fields, figuresOf(group)) as T);
  }

  ordered(): T[] {
    return inFirstSaleOrder([...this.byKey.entries()]);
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

  addLines(line: Omit<ReportLineGroup, LineFigure>, figures: Pick<ReportLineGroup, LineFigure>): void {
    const key = JSON.stringify([line.itemId, line.sku, line.name, line.variant, line.cost]);
    const group = this.lineGroups.get(key);
    if (!group) {
      // Named fields, not a spread: a period can hold ten thousand groups.
      this.lineGroups.set(key, {
        itemId: line.itemId,
        sku: line.sku,
        name: line.name,
        variant: line.variant,
        cost: line.cost,
        quantity: figures.quantity,
        subtotal: figures.subtotal,
        taxIncluded: figures.taxIncluded,
        lines: figures.lines,
        firstAtMs: figures.firstAtMs,
      });
      return;
    }
    group.quantity += figures.quantity;
    group.subtotal += figures.subtotal;
    group.taxIncluded += figures.taxIncluded;
    group.lines += figures.lines;
    group.firstAtMs = Math.min(group.firstAtMs, figures.firstAtMs);
  }

  facts(): MadeFacts {
    const buckets = this.buckets.ordered();
    let byStart = true;
    for (let i = 1; i < buckets.length && byStart; i += 1) byStart = buckets[i - 1].startMs <= buckets[i].startMs;
    if (!byStart) buckets.sort((a, b) => a.startMs - b.startMs);
    const lines = inFirstSaleOrder([...this.lineGroups.entries()]);
    return {
      count: buckets.reduce((sum, bucket) => sum + bucket.sales, 0),
      buckets,
      methods: this.methods.ordered(),
      operators: this.operators.ordered(),
      customers: this.customers.ordered(),
      unconfirmed: this.unconfirmed,
      lines,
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
      builder.addLines(line, { quantity: line.quantity, subtotal: line.subtotal, taxIncluded: line.taxIncluded, lines: 1, firstAtMs: row.atMs });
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

/** The figures of a group of sales, in the order of SalesGroup's fields. */
const GROUP_SQL = `count(*) AS sales, sum(total) AS sold, sum(counts) AS counted, sum(CASE WHEN counts THEN total ELSE 0 END) AS countedTotal,
  sum(CASE WHEN counts THEN discount ELSE 0 END) AS discounts, sum(units) AS units, sum(counts AND unverified) AS unconfirmedCount,
  sum(CASE WHEN counts AND unverified THEN total ELSE 0 END) AS unconfirmedTotal, min(t) * 1000 AS firstAtMs, max(t) * 1000 AS lastAtMs`;
const GROUP_COLUMNS: readonly string[] = ['sales', 'sold', 'counted', 'countedTotal', 'discounts', 'units', 'unconfirmedCount', 'unconfirmedTotal', 'firstAtMs', 'lastAtMs'];

/** The figures of a packed group row (GROUP_COLUMNS in order) whose first `skip` columns are its key. */
function groupOf(row: readonly unknown[], skip: number): SalesGroup {
  const at = (i: number) => Number(row[skip + i]);
  return {
    sales: at(0),
    sold: at(1),
    counted: at(2),
    countedTotal: at(3),
    discounts: at(4),
    units: at(5),
    unconfirmedCount: at(6),
    unconfirmedTotal: at(7),
    firstAtMs: at(8),
    lastAtMs: at(9),
  };
}

/**
 * The rows of `query` as one JSON array of arrays, `columns` in order. A
 * period's groups come to thousands of rows: packed, they are a fraction of
 * the bytes to carry across and of the objects to parse. Texts that hold JSON
 * go in as JSON (json(x)), so they arrive parsed.
 */
async function packedRows(sql: SqlHandle, columns: readonly string[], query: string, params: readonly unknown[], orderBy?: string): Promise<unknown[][]> {
  const order = orderBy ? ` ORDER BY ${orderBy}` : '';
  const [row] = await sql.all<{ rows: string | null }>(`SELECT json_group_array(json_array(${columns.join(', ')})${order}) AS rows FROM (${query})`, params);
  return typeof row?.rows === 'string' ? (JSON.parse(row.rows) as unknown[][]) : [];
}


/** Sales of the period by hour, then quarter: ?3 and ?4 are the hours of its first and last second. */
const IN_HOURS = 'FROM report_sales INDEXED BY report_sales_time WHERE hour >= ?3 AND hour <= ?4 AND t >= ?1 AND t < ?2';

/** Sales of the period grouped by their `kind` of value: each key in turn, with its sales of the period found by seeking it. */
const byValue = (kind: (typeof SALE_VALUES)[number]) =>
  `SELECT x.value AS value, ${GROUP_SQL} FROM report_values x NOT INDEXED CROSS JOIN report_sales s INDEXED BY report_sales_${kind} ON s.${kind} = x.k
   WHERE x.kind = '${kind}' AND s.t >= ?1 AND s.t < ?2 GROUP BY x.k`;

/** What the unconfirmed list reads of a sale document. */
const UNCONFIRMED_FIELDS = ['total', 'payment', 'operator', 'local_ref', 'reference'].map((field) => `'${field}', d.data -> '$.${field}'`).join(', ');

const LINE_KEY_FIELDS = ['item_id', 'sku', 'name', 'variant', 'cost'] as const;

/**
 * How much of the period a report reads: all of it; what its overview shows
 * (its sales by time and payment method, the unconfirmed ones, its totals of
 * profit and units and its best sellers); or what a comparison with another
 * period shows of it (its sales by time and by customer, and its lines added
 * up by product and cost only, which is all its totals of profit and units
 * need).
 */
export type FactsDetail = 'whole' | 'overview' | 'comparison';

/** A line key's cost as cleanCost reads it: a number above 0, rounded half up; NULL when there is none. */
const KEY_COST = `(CASE WHEN json_type(x.cost) IN ('integer', 'real') AND json_extract(x.cost, '$') > 0 THEN ${cleanAmountSql('x.cost', '$')} END)`;

/**
 * A period up to this long reads its lines by time: a few days of a busy
 * shop touch a fraction of the line keys, which a longer period walks one by
 * one instead (seeking each key's lines of the period, with no sort).
 */
const SHORT_PERIOD_SECONDS = 16 * 86_400;

/** Whether the period of `from` and `to` (in seconds) reads its lines by time. */
const readsByTime = (from: number, to: number) => to - from <= SHORT_PERIOD_SECONDS;

/** The period's lines (?1 to ?2) with their keys (l and x), grouped by key: `columns` of each group. */
const linesByKey = (columns: string, byTime: boolean) =>
  byTime
    ? `SELECT ${columns} FROM report_lines l INDEXED BY report_lines_time CROSS JOIN report_line_keys x ON x.k = l.k
       WHERE l.t >= ?1 AND l.t < ?2 GROUP BY l.k`
    : `SELECT ${columns} FROM report_line_keys x NOT INDEXED CROSS JOIN report_lines l INDEXED BY report_lines_key ON l.k = x.k
       WHERE l.t >= ?1 AND l.t < ?2 GROUP BY x.k`;

/** The lines of the period by line key, with the key's item id and cost. */
const LINES_BY_KEY = (byTime: boolean) =>
  linesByKey(
    `x.item_id, ${KEY_COST} AS unit, sum(l.quantity) AS quantity, sum(l.subtotal) AS subtotal, sum(l.tax_included) AS taxIncluded,
    count(*) AS lines, min(l.t) AS firstAt`,
    byTime,
  );

/** The lines sold at a cost kept on them, of the `groups` of a statement (LINES_BY_KEY's), added up whole as one JSON array. */
const AT_COST_TOTALS = `(SELECT json_array(count(*), sum(lines), sum(quantity), sum(subtotal), sum(taxIncluded), sum(unit * quantity))
  FROM groups WHERE unit IS NOT NULL)`;

/** The lines at a kept cost of AT_COST_TOTALS, where there are any. */
function linesAtCostOf(json: string | null | undefined): LinesAtCost | undefined {
  const totals = typeof json === 'string' ? (JSON.parse(json) as (number | null)[]).map(Number) : [];
  if (!(totals[0] > 0)) return undefined;
  const [, lines, quantity, subtotal, taxIncluded, cost] = totals;
  return { lines, quantity, subtotal, taxIncluded, cost };
}

/**
 * A comparison's lines in one statement, its lines walked once: those sold at
 * a cost kept on them added up whole, the others (whose cost is today's, or
 * none) added up by item id as written.
 */
const COMPARISON_LINES = (byTime: boolean) => `WITH groups AS MATERIALIZED (${LINES_BY_KEY(byTime)})
  SELECT ${AT_COST_TOTALS} AS atCost,
    (SELECT json_group_array(json_array(json(item_id), quantity, subtotal, taxIncluded, lines, firstAt) ORDER BY firstAt) FROM (
      SELECT item_id, sum(quantity) AS quantity, sum(subtotal) AS subtotal, sum(taxIncluded) AS taxIncluded, sum(lines) AS lines, min(firstAt) AS firstAt
      FROM groups WHERE unit IS NULL GROUP BY item_id)) AS lines`;

/**
 * What a comparison period shows of its sales: the same buckets and
 * customers as reportMadeFacts; its lines sold at a cost kept on them added
 * up whole, the rest by item id (no name, code or variant); and nothing of
 * payment methods, sellers, unconfirmed sales or how many sales carried each
 * product. Its profit and units come to what the whole period's do.
 */
async function comparisonFacts(sql: SqlHandle, period: ReportPeriod, bucketMs: number): Promise<MadeFacts> {
  const [from, to] = periodSeconds(period);
  const hourly = bucketMs === HOUR_MS;
  const [buckets, customers, [lines]] = await Promise.all([
    bucketRows(sql, hourParams(from, to), hourly),
    packedRows(sql, ['json(value)', ...GROUP_COLUMNS], byValue('customer'), [from, to], 'firstAtMs'),
    sql.all<{ atCost: string | null; lines: string | null }>(COMPARISON_LINES(readsByTime(from, to)), [from, to]),
  ]);
  const builder = new FactsBuilder();
  for (const row of buckets) builder.addBucket(Number(row[0]) * (hourly ? 3600 : 900) * 1000, groupOf(row, 1));
  for (const row of customers) builder.addCustomer(saleCustomer(isRecord(row[0]) ? row[0] : {}), groupOf(row, 1));
  for (const [itemId, quantity, subtotal, taxIncluded, count, firstAt] of typeof lines?.lines === 'string' ? (JSON.parse(lines.lines) as unknown[][]) : []) {
    builder.addLines(
      { itemId: cleanText(itemId), sku: null, name: '', variant: null, cost: null },
      { quantity: Number(quantity), subtotal: Number(subtotal), taxIncluded: Number(taxIncluded), lines: Number(count), firstAtMs: Number(firstAt) * 1000 },
    );
  }
  const facts = builder.facts();
  const atCost = linesAtCostOf(lines?.atCost);
  if (atCost) facts.linesAtCost = atCost;
  return facts;
}

/** A period's first and end second, then the hours of its first and last second (by SQLite's integer division, as the hour column was written). */
const hourParams = (from: number, to: number) => [from, to, Math.trunc(from / 3600), Math.trunc((to - 1) / 3600)];

/** The period's sales by bucket (hour, else quarter), read with hourParams. */
const bucketRows = (sql: SqlHandle, hours: readonly number[], hourly: boolean) =>
  packedRows(sql, ['bucket', ...GROUP_COLUMNS], `SELECT ${hourly ? 'hour' : 'quarter'} AS bucket, ${GROUP_SQL} ${IN_HOURS} GROUP BY hour${hourly ? '' : ', quarter'}`, hours);

/** The period's sales counted whose payment waits to be confirmed, read with hourParams. */
const unconfirmedRows = (sql: SqlHandle, hours: readonly number[]) =>
  sql.all<{ id: string; t: number; data: string }>(
    `SELECT s.id, s.t, json_object(${UNCONFIRMED_FIELDS}) AS data FROM report_sales s INDEXED BY report_sales_time
       JOIN docs d ON d.collection = 'sales' AND d.id = s.id
     WHERE s.hour >= ?3 AND s.hour <= ?4 AND s.t >= ?1 AND s.t < ?2 AND s.counts AND s.unverified ORDER BY s.t, s.id`,
    hours,
  );

const addUnconfirmed = (builder: FactsBuilder, rows: readonly { id: string; t: number; data: string }[]) => {
  for (const row of rows) builder.unconfirmed.push(unconfirmedOf(toSaleReportRow(row.id, row.t, parseJson<Doc>(row.data, {}))));
};

/** A packed line group (LINE_KEY_FIELDS as JSON, then its figures) cleaned as reportLine cleans a line, without building a whole line. */
function lineGroupOf(row: readonly unknown[]): [Omit<ReportLineGroup, LineFigure>, Pick<ReportLineGroup, LineFigure>] {
  const [itemId, sku, name, variant, cost, quantity, subtotal, taxIncluded, count, firstAt] = row;
  return [
    { itemId: cleanText(itemId), sku: cleanText(sku), name: typeof name === 'string' ? name : '', variant: variantText(variant), cost: cleanCost(cost) },
    { quantity: Number(quantity), subtotal: Number(subtotal), taxIncluded: Number(taxIncluded), lines: Number(count), firstAtMs: Number(firstAt) * 1000 },
  ];
}

const LINE_GROUP_COLUMNS = [...LINE_KEY_FIELDS.map((field) => `json(${field})`), 'quantity', 'subtotal', 'taxIncluded', 'lines', 'firstAt'];

/**
 * The sales whose returns a report of the period may count: the refunded
 * sales made in it and those with a return dated in it (?3: the period's
 * first second, rounded down).
 */
const RETURN_SALE_IDS = `SELECT id FROM report_sales WHERE refunded AND t >= ?1 AND t < ?2
  UNION SELECT r.sale_id FROM report_returns r JOIN report_sales s ON s.id = r.sale_id AND s.refunded WHERE r.at >= ?3 AND r.at < ?2`;

/**
 * A line's product as the reports key it (productKey), where SQL writes it
 * alike: an item id that is a text (an empty one is none) or a whole number
 * JavaScript holds exactly. NULL for every other line: a line without an item
 * id, keyed by its name, or one whose id is a fraction.
 */
const productOf = (json: string) =>
  `(CASE json_type(${json}) WHEN 'text' THEN nullif(${json} ->> '$', '')
    WHEN 'integer' THEN CASE WHEN abs(${json} ->> '$') <= 9007199254740991 THEN CAST(${json} ->> '$' AS TEXT) END END)`;

/**
 * What an overview reads of the period's lines, in one statement (?4: how
 * many best sellers it names). The lines sold at a cost kept on them come
 * added up whole; the groups sold without one come whole (profit takes
 * today's cost for them, or names them as left out), and so do the groups of
 * every product that may rank among the best sellers once the period's
 * returns are taken off: each product a return sale carries (only those can
 * lose takings to a return), every line whose product SQL cannot key, and
 * the products with the most takings, as many as the best sellers named and
 * the products of the return sales together, with every one tied with the
 * last. Any product left out takes less than that many products, of which
 * the best sellers' number lose nothing to returns.
 */
const OVERVIEW_LINES = (byTime: boolean) => `WITH groups AS MATERIALIZED (${linesByKey(
  `x.k, ${productOf('x.item_id')} AS product, ${KEY_COST} AS unit, sum(l.quantity) AS quantity, sum(l.subtotal) AS subtotal,
      sum(l.tax_included) AS taxIncluded, count(*) AS lines, min(l.t) AS firstAt`,
  byTime,
)}),
  takings AS MATERIALIZED (SELECT product, sum(subtotal) AS takings FROM groups WHERE product IS NOT NULL GROUP BY product),
  returned AS MATERIALIZED (
    SELECT DISTINCT ${productOf('x.item_id')} AS product FROM report_lines l JOIN report_line_keys x ON x.k = l.k
    WHERE l.sale_id IN (${RETURN_SALE_IDS})),
  cut AS (SELECT takings FROM takings ORDER BY takings DESC LIMIT 1 OFFSET ?4 - 1 + (SELECT count(*) FROM returned WHERE product IS NOT NULL)),
  ranked AS MATERIALIZED (
    SELECT product FROM takings WHERE takings >= COALESCE((SELECT takings FROM cut), (SELECT min(takings) FROM takings))
    UNION SELECT product FROM returned WHERE product IS NOT NULL),
  chosen AS (
    SELECT g.*, g.product IS NULL OR g.product IN (SELECT product FROM ranked) AS seller FROM groups g)
  SELECT
    ${AT_COST_TOTALS} AS atCost,
    (SELECT json_group_array(json_array(${LINE_GROUP_COLUMNS.map((column) => (column.startsWith('json(') ? column.replace('json(', 'json(x.') : `c.${column}`)).join(', ')}, c.seller) ORDER BY c.firstAt)
     FROM chosen c CROSS JOIN report_line_keys x ON x.k = c.k WHERE c.unit IS NULL OR c.seller) AS groups`;

/**
 * What an overview shows of the period's sales: its buckets, payment
 * methods and unconfirmed sales as reportMadeFacts reads them; its lines sold
 * at a kept cost added up whole, those sold without one whole; and the whole
 * groups of every product that may rank among its `best` best sellers by
 * takings after returns. Nothing of sellers, customers or how many sales
 * carried each product.
 */
async function overviewFacts(sql: SqlHandle, period: ReportPeriod, bucketMs: number, best: number): Promise<MadeFacts> {
  const [from, to] = periodSeconds(period);
  const hours = hourParams(from, to);
  const hourly = bucketMs === HOUR_MS;
  const [buckets, methods, unconfirmed, [lines]] = await Promise.all([
    bucketRows(sql, hours, hourly),
    packedRows(sql, ['json(value)', ...GROUP_COLUMNS], byValue('method'), [from, to], 'firstAtMs'),
    unconfirmedRows(sql, hours),
    sql.all<{ atCost: string | null; groups: string | null }>(OVERVIEW_LINES(readsByTime(from, to)), [from, to, Math.floor(period.from / 1000), Math.max(1, Math.trunc(best))]),
  ]);
  const builder = new FactsBuilder();
  for (const row of buckets) builder.addBucket(Number(row[0]) * (hourly ? 3600 : 900) * 1000, groupOf(row, 1));
  for (const row of methods) builder.addMethod(cleanText(row[0]), groupOf(row, 1));
  addUnconfirmed(builder, unconfirmed);
  const sellers = new FactsBuilder();
  for (const row of typeof lines?.groups === 'string' ? (JSON.parse(lines.groups) as unknown[][]) : []) {
    const [line, figures] = lineGroupOf(row);
    if (line.cost === null) builder.addLines(line, figures);
    if (row[LINE_GROUP_COLUMNS.length]) sellers.addLines(line, figures);
  }
  const facts = builder.facts();
  facts.bestSellers = sellers.facts().lines;
  const atCost = linesAtCostOf(lines?.atCost);
  if (atCost) facts.linesAtCost = atCost;
  return facts;
}

/**
 * The sales made in the period, added up along each figure a report shows
 * of them, and their lines; as far as `detail` reads them (an overview's
 * naming its `best` best sellers).
 */
export async function reportMadeFacts(sql: SqlHandle, period: ReportPeriod, bucketMs = QUARTER_MS, detail: FactsDetail = 'whole', best = 0): Promise<MadeFacts> {
  if (detail === 'comparison') return comparisonFacts(sql, period, bucketMs);
  if (detail === 'overview') return overviewFacts(sql, period, bucketMs, best);
  const [from, to] = periodSeconds(period);
  const params = [from, to];
  const hours = hourParams(from, to);
  const hourly = bucketMs === HOUR_MS;
  const bucketSeconds = hourly ? 3600 : 900;
  // Groups come by their first sale, the order the page keeps them in.
  const byValueRows = (kind: (typeof SALE_VALUES)[number]) => packedRows(sql, ['json(value)', ...GROUP_COLUMNS], byValue(kind), params, 'firstAtMs');
  const [buckets, methods, operators, customers, unconfirmed, lines, unnamed] = await Promise.all([
    bucketRows(sql, hours, hourly),
    byValueRows('method'),
    byValueRows('operator'),
    byValueRows('customer'),
    unconfirmedRows(sql, hours),
    packedRows(
      sql,
      [...LINE_GROUP_COLUMNS, 'itemSales'],
      `SELECT x.item_id, x.sku, x.name, x.variant, x.cost, sum(l.quantity) AS quantity, sum(l.subtotal) AS subtotal,
         sum(l.tax_included) AS taxIncluded, count(*) AS lines,
         min(l.t) AS firstAt, sum(l.item_first) AS itemSales
       FROM report_line_keys x NOT INDEXED CROSS JOIN report_lines l INDEXED BY report_lines_key ON l.k = x.k
       WHERE l.t >= ?1 AND l.t < ?2 GROUP BY x.k`,
      params,
      'firstAt',
    ),
    sql.all<{ sale_id: string; name: string | null }>(
      `SELECT DISTINCT l.sale_id, x.name FROM report_lines l INDEXED BY report_lines_unnamed JOIN report_line_keys x ON x.k = l.k
       WHERE l.t >= ?1 AND l.t < ?2 AND l.unnamed`,
      params,
    ),
  ]);
  const builder = new FactsBuilder();
  for (const row of buckets) builder.addBucket(Number(row[0]) * bucketSeconds * 1000, groupOf(row, 1));
  for (const row of methods) builder.addMethod(cleanText(row[0]), groupOf(row, 1));
  for (const row of operators) builder.addOperator(cleanText(row[0]), groupOf(row, 1));
  for (const row of customers) builder.addCustomer(saleCustomer(isRecord(row[0]) ? row[0] : {}), groupOf(row, 1));
  addUnconfirmed(builder, unconfirmed);
  const counts = builder.productSaleCounts;
  for (const row of lines) {
    const [line, figures] = lineGroupOf(row);
    builder.addLines(line, figures);
    const itemSales = Number(row[LINE_GROUP_COLUMNS.length]);
    if (line.itemId !== null && itemSales > 0) counts.set(line.itemId, (counts.get(line.itemId) ?? 0) + itemSales);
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
    `SELECT id, data, ${SALE_TIME_SQL} AS t FROM docs WHERE collection = 'sales' AND id IN (${RETURN_SALE_IDS}) ORDER BY t, id`,
    [from, to, Math.floor(period.from / 1000)],
  );
  return rows.map((row) => toSaleReportRow(row.id, typeof row.t === 'number' ? row.t : null, parseJson<Doc>(row.data, {})));
}

/**
 * An item id as the reports clean it (cleanText): a text as it is (an empty
 * one is no id), a number as its text, anything else no id; of the JSON text
 * `json`.
 */
const itemIdText = (json: string) =>
  `(CASE json_type(${json}) WHEN 'text' THEN nullif(${json} ->> '$', '') WHEN 'integer' THEN CAST(${json} ->> '$' AS TEXT)
    WHEN 'real' THEN CAST(${json} ->> '$' AS TEXT) END)`;


/** What the store adds up of the products in stock that did not sell in a period. */
export interface IdleStockFacts<T = unknown[]> {
  /** Products in stock with a cost that no sale of the period carried. */
  count: number;
  /** Their stock at cost. */
  atCost: number;
  /** The heaviest of them at cost (every one tied with the last shown), as [id, ...fields] in id order. */
  heaviest: T[];
}

/**
 * The products in stock with a cost above 0 that no line sold in the period
 * names (by item id): how many, their stock at cost, and the heaviest
 * `shown` of them with any tied with the last, their `paths` read, so the
 * page orders them by name as it orders the whole list. The whole catalogue
 * never leaves the store for these figures.
 */
export async function reportIdleStock(sql: SqlHandle, period: ReportPeriod, paths: readonly string[], shown: number): Promise<IdleStockFacts> {
  const [from, to] = periodSeconds(period);
  const fields = paths.map((_, i) => `p.data -> ?${i + 4}`).join(', ');
  const [row] = await sql.all<{ count: number; atCost: number | null; heaviest: string | null }>(
    `WITH sold AS MATERIALIZED (
       SELECT DISTINCT ${itemIdText('x.item_id')} AS id FROM report_line_keys x
       WHERE ${
         readsByTime(from, to)
           ? 'x.k IN (SELECT l.k FROM report_lines l INDEXED BY report_lines_time WHERE l.t >= ?1 AND l.t < ?2)'
           : 'EXISTS (SELECT 1 FROM report_lines l INDEXED BY report_lines_key WHERE l.k = x.k AND l.t >= ?1 AND l.t < ?2)'
       }),
     -- The products in stock with a cost, read from the index of their stock at cost alone.
     idle AS MATERIALIZED (
       SELECT id, ${STOCK_AT_COST_SQL} AS value FROM docs INDEXED BY docs_inv_stock_at_cost
       WHERE collection = 'inventory_items' AND ${STOCK_AT_COST_SQL} IS NOT NULL AND id NOT IN (SELECT id FROM sold WHERE id IS NOT NULL)),
     cut AS (SELECT value FROM idle ORDER BY value DESC LIMIT 1 OFFSET max(?3 - 1, 0))
     SELECT (SELECT count(*) FROM idle) AS count, (SELECT sum(value) FROM idle) AS atCost,
       (SELECT json_group_array(json_array(p.id${fields ? `, ${fields}` : ''}) ORDER BY p.id) FROM idle i CROSS JOIN docs p ON p.collection = 'inventory_items' AND p.id = i.id
        WHERE ?3 > 0 AND i.value >= COALESCE((SELECT value FROM cut), (SELECT min(value) FROM idle))) AS heaviest`,
    [from, to, shown, ...paths],
  );
  return {
    count: Number(row?.count ?? 0),
    atCost: Number(row?.atCost ?? 0),
    heaviest: typeof row?.heaviest === 'string' ? (JSON.parse(row.heaviest) as unknown[][]) : [],
  };
}
