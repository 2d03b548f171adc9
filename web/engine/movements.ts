// Stock movements: one row per change of a product's stock on this computer,
// derived inside enqueue from the effects on "inventory_items", and shown
// merged with the server's own stock log.
import { variantsOf } from './checks';
import type { SqlHandle } from './driver';
import type { Effect } from './effects';
import { planInventoryAdjustStock } from './catalogue-planners';
import type { Payload, Planner } from './plan-context';
import { PlanError } from './plan-error';
import { isoToMsSql } from './sql-exprs';
import { isRecord, numberOr0, parseOperator, type Doc, type OperatorRef } from './types';

export interface MovementContext {
  type: string;
  payload: Payload;
  /** The local reference of a sale being created. */
  saleRef?: string;
  /** The sale a return takes goods back from, as it was before the return. */
  returnedSale?: { id: string; ref?: string };
}

/** A movement as derived from one effect; enqueue adds the command id, operator and times. */
export interface DerivedMovement {
  item_id: string;
  sku: string | null;
  item_name: string;
  delta: number;
  quantity_after: number;
  kind: string;
  reason: string | null;
  reference: string | null;
  ref_collection: string | null;
  ref_id: string | null;
}

export interface StockMovement {
  id: string;
  source: 'device' | 'server';
  itemId: string;
  sku: string | null;
  itemName: string;
  delta: number;
  quantityAfter: number | null;
  kind: string;
  reason: string | null;
  reference: string | null;
  refCollection: string | null;
  refId: string | null;
  operator: OperatorRef | null;
  at: string;
  commandId: string | null;
  waiting: boolean;
}

export interface StockMovementTotal {
  kind: string;
  reason: string | null;
  count: number;
  unitsIn: number;
  unitsOut: number;
}

const REASON_LIMIT = 80;

/** The kind of a stock adjustment from its reason. */
export function adjustKind(reason: unknown, delta: number): string {
  const text = typeof reason === 'string' ? reason.trim().toLowerCase() : '';
  if (text.startsWith('correction')) return 'correction';
  if (text === 'edit') return 'edit';
  return delta < 0 ? 'removal' : 'restock';
}

function kindFor(type: string, payload: Payload, delta: number): string {
  switch (type) {
    case 'sale.create':
      return 'sale';
    case 'sale.return':
      return 'return';
    case 'order.create':
      return 'order';
    case 'inventory.create':
      return 'initial';
    case 'inventory.update':
      return 'edit';
    case 'inventory.adjust_stock':
      return adjustKind(payload.reason, delta);
    default:
      return delta < 0 ? 'removal' : 'restock';
  }
}

type Refs = Pick<DerivedMovement, 'reason' | 'reference' | 'ref_collection' | 'ref_id'>;

function refsFor(context: MovementContext): Refs {
  const none: Refs = { reason: null, reference: null, ref_collection: null, ref_id: null };
  const { type, payload } = context;
  if (type === 'sale.create') {
    const saleId = typeof payload.sale_id === 'string' ? payload.sale_id : null;
    return { ...none, reference: context.saleRef ?? null, ref_collection: saleId ? 'sales' : null, ref_id: saleId };
  }
  if (type === 'sale.return') {
    const sale = context.returnedSale;
    return {
      reason: typeof payload.reason === 'string' ? payload.reason : null,
      reference: sale?.ref ?? null,
      ref_collection: sale ? 'sales' : null,
      ref_id: sale?.id ?? null,
    };
  }
  if (type === 'order.create') {
    const orderId = typeof payload.order_id === 'string' ? payload.order_id : null;
    return { ...none, ref_collection: orderId ? 'orders' : null, ref_id: orderId };
  }
  if (type === 'inventory.adjust_stock' && typeof payload.reason === 'string' && payload.reason.trim() !== '') {
    return { ...none, reason: payload.reason.trim().slice(0, REASON_LIMIT) };
  }
  return none;
}

const stockOf = (entry: Doc | null | undefined): number => numberOr0(entry?.quantity_in_stock);

/** The movements one applied effect causes; only effects that leave a product behind have any. */
export function movementsFromEffect(
  context: MovementContext,
  effect: Effect,
  before: Doc | null,
  after: Doc | null,
): DerivedMovement[] {
  if (effect.collection !== 'inventory_items' || !after) return [];
  const refs = refsFor(context);
  const name = typeof after.name === 'string' ? after.name : '';
  const row = (sku: string | null, delta: number, quantityAfter: number, kind?: string): DerivedMovement => ({
    item_id: effect.id,
    sku,
    item_name: name,
    delta,
    quantity_after: quantityAfter,
    kind: kind ?? kindFor(context.type, context.payload, delta),
    ...refs,
  });
  const rows: DerivedMovement[] = [];
  const variantsAfter = variantsOf(after);

  if (effect.op === 'inc') {
    if (effect.field !== 'quantity_in_stock') return [];
    if (typeof effect.variant_sku === 'string') {
      const variant = variantsAfter.find((v) => v.sku === effect.variant_sku);
      if (variant) rows.push(row(variant.sku, effect.by, stockOf(variant)));
    } else {
      rows.push(row(null, effect.by, stockOf(after)));
    }
  } else if (effect.op === 'create') {
    if (variantsAfter.length > 0) {
      for (const variant of variantsAfter) rows.push(row(variant.sku, stockOf(variant), stockOf(variant), 'initial'));
    } else {
      rows.push(row(null, stockOf(after), stockOf(after), 'initial'));
    }
  } else if (effect.op === 'merge' && before) {
    const variantsBefore = variantsOf(before);
    if (variantsBefore.length > 0 || variantsAfter.length > 0) {
      for (const variant of variantsAfter) {
        const old = variantsBefore.find((v) => v.sku === variant.sku);
        rows.push(row(variant.sku, stockOf(variant) - stockOf(old), stockOf(variant), 'edit'));
      }
      for (const old of variantsBefore) {
        if (!variantsAfter.some((v) => v.sku === old.sku)) rows.push(row(old.sku, -stockOf(old), 0, 'edit'));
      }
    } else {
      rows.push(row(null, stockOf(after) - stockOf(before), stockOf(after), 'edit'));
    }
  }
  return rows.filter((movement) => movement.delta !== 0);
}

const tx = (path: string) => `json_extract(d.data, '$.${path}')`;

/** A server stock log entry as a movement: units with their sign, kind and reason as the device rows have them. */
const SERVER_DELTA = `CASE ${tx('transaction_type')}
      WHEN 'sale' THEN -abs(${tx('quantity')})
      WHEN 'return' THEN abs(${tx('quantity')})
      ELSE ${tx('quantity')} END`;
const SERVER_KIND = `CASE
      WHEN ${tx('transaction_type')} = 'sale' THEN 'sale'
      WHEN ${tx('transaction_type')} = 'return' THEN 'return'
      WHEN ${tx('transaction_type')} = 'new stock' THEN 'initial'
      WHEN substr(lower(${tx('reason')}), 1, 10) = 'correction' THEN 'correction'
      WHEN lower(${tx('reason')}) = 'edit' THEN 'edit'
      WHEN ${tx('quantity')} < 0 THEN 'removal'
      ELSE 'restock' END`;
const SERVER_REASON = `CASE WHEN ${tx('reason')} IN ('sale', 'return', 'restock', 'new stock') THEN NULL ELSE ${tx('reason')} END`;
const SERVER_AT_MS = isoToMsSql(tx('transaction_date'));

/** The time of a server stock log entry as its index has it (the same expression, unqualified). */
export const STOCK_LOG_AT_MS_SQL = isoToMsSql("json_extract(data, '$.transaction_date')");

/** The server's entries, less those that stand for a command recorded here (the device row has more to say). */
const SERVER_ROWS = `FROM docs d
  WHERE d.collection = 'inventory_transactions'
    AND NOT EXISTS (
      SELECT 1 FROM stock_movements m
      WHERE m.command_id = ${tx('command_id')} AND m.item_id = ${tx('inventory_item_id')}
        AND (COALESCE(${tx('sku')}, '') = '' OR m.sku = ${tx('sku')}))`;

/** A device row as a movement; `seq` is its row id, which orders it among rows of the same time as its key does. */
const DEVICE_MOVEMENTS = `SELECT 'L' || printf('%012d', m.id) AS key, m.id AS seq, 'device' AS source, m.item_id AS item_id, m.sku AS sku,
    m.item_name AS item_name, m.delta AS delta, m.quantity_after AS quantity_after, m.kind AS kind,
    m.reason AS reason, m.reference AS reference, m.ref_collection AS ref_collection, m.ref_id AS ref_id,
    m.operator AS operator_json, json_extract(m.operator, '$.name') AS operator_name, m.at AS at,
    m.at_ms AS at_ms, m.command_id AS command_id,
    (SELECT c.status FROM commands c WHERE c.command_id = m.command_id) AS cmd_status
  FROM stock_movements m`;

/**
 * The server's stock log as movements. A server entry that stands for a
 * command recorded here is left out: the local row keeps its stock-after
 * figure and its operator.
 */
const SERVER_MOVEMENTS = `SELECT 'S' || d.id AS key, NULL AS seq, 'server' AS source, ${tx('inventory_item_id')} AS item_id, ${tx('sku')} AS sku,
    ${tx('item_name')} AS item_name, ${SERVER_DELTA} AS delta, NULL AS quantity_after, ${SERVER_KIND} AS kind,
    ${SERVER_REASON} AS reason, ${tx('reference')} AS reference,
    CASE WHEN ${tx('sale_id')} IS NOT NULL THEN 'sales' END AS ref_collection, ${tx('sale_id')} AS ref_id,
    NULL AS operator_json, ${tx('actor')} AS operator_name, ${tx('transaction_date')} AS at, ${SERVER_AT_MS} AS at_ms,
    ${tx('command_id')} AS command_id, NULL AS cmd_status
  ${SERVER_ROWS}`;

interface MovementRow {
  key: string;
  source: string;
  item_id: unknown;
  sku: unknown;
  item_name: unknown;
  delta: unknown;
  quantity_after: unknown;
  kind: unknown;
  reason: unknown;
  reference: unknown;
  ref_collection: unknown;
  ref_id: unknown;
  operator_json: unknown;
  operator_name: unknown;
  at: unknown;
  at_ms: unknown;
  command_id: unknown;
  cmd_status: unknown;
}

const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

export function rowToMovement(row: MovementRow): StockMovement {
  const device = row.source === 'device';
  const name = typeof row.operator_name === 'string' ? row.operator_name : '';
  return {
    id: row.key,
    source: device ? 'device' : 'server',
    itemId: typeof row.item_id === 'string' ? row.item_id : String(row.item_id ?? ''),
    sku: textOrNull(row.sku),
    itemName: typeof row.item_name === 'string' ? row.item_name : '',
    delta: numberOr0(row.delta),
    quantityAfter: device && typeof row.quantity_after === 'number' ? row.quantity_after : null,
    kind: typeof row.kind === 'string' ? row.kind : '',
    reason: textOrNull(row.reason),
    reference: textOrNull(row.reference),
    refCollection: textOrNull(row.ref_collection),
    refId: textOrNull(row.ref_id),
    operator: device ? parseOperator(row.operator_json) : name !== '' ? { id: '', name } : null,
    at: typeof row.at === 'string' ? row.at : '',
    commandId: textOrNull(row.command_id),
    waiting: device && row.cmd_status === 'pending',
  };
}

export interface MovementQuery {
  itemId?: string;
  sku?: string;
  kinds?: string[];
  operator?: string;
  before?: string;
  limit?: number;
}

const BAD_BEFORE = 'Invalid `before` cursor.';

function beforeCondition(before: string): { sql: string; params: (string | number)[] } {
  const bar = before.indexOf('|');
  if (bar >= 0) {
    const head = before.slice(0, bar).trim();
    const ms = Number(head);
    if (head === '' || !Number.isFinite(ms)) throw new Error(BAD_BEFORE);
    // The first term alone bounds the index range; the second keeps the rows of that very time after the cursor's key.
    return { sql: 'at_ms <= ? AND (at_ms < ? OR key < ?)', params: [ms, ms, before.slice(bar + 1)] };
  }
  const ms = Date.parse(before);
  if (Number.isNaN(ms)) throw new Error(BAD_BEFORE);
  return { sql: 'at_ms < ?', params: [ms] };
}

export function clampLimit(limit: unknown, fallback: number, max: number): number {
  const value = typeof limit === 'number' && Number.isFinite(limit) ? Math.trunc(limit) : fallback;
  return Math.min(max, Math.max(1, value));
}

/** One page of movements, newest first; next is the cursor of the page after it. */
export async function listStockMovements(
  sql: SqlHandle,
  query: MovementQuery = {},
): Promise<{ items: StockMovement[]; next: string | null }> {
  const limit = clampLimit(query.limit, 30, 500);
  const conditions: string[] = [];
  const params: (string | number)[] = [];
  if (query.itemId !== undefined) {
    conditions.push('item_id = ?');
    params.push(query.itemId);
  }
  if (query.sku !== undefined) {
    conditions.push('sku = ?');
    params.push(query.sku);
  }
  if (query.kinds && query.kinds.length > 0) {
    conditions.push(`kind IN (${query.kinds.map(() => '?').join(', ')})`);
    params.push(...query.kinds);
  }
  if (query.operator !== undefined) {
    conditions.push('operator_name = ?');
    params.push(query.operator);
  }
  if (query.before !== undefined) {
    const before = beforeCondition(query.before);
    conditions.push(before.sql);
    params.push(...before.params);
  }
  const where = conditions.length > 0 ? `WHERE ${conditions.join(' AND ')}` : '';
  // Each side is read newest first on its own, through its own index (the
  // device rows by time and row id, which is their key's order), and only
  // the page's worth of each is merged: a year of movements is never sorted.
  const rows = await sql.all<MovementRow>(
    `SELECT * FROM (SELECT * FROM (${DEVICE_MOVEMENTS}) ${where} ORDER BY at_ms DESC, seq DESC LIMIT ?)
     UNION ALL
     SELECT * FROM (SELECT * FROM (${SERVER_MOVEMENTS}) ${where} ORDER BY at_ms DESC, key DESC LIMIT ?)
     ORDER BY at_ms DESC, key DESC LIMIT ?`,
    [...params, limit + 1, ...params, limit + 1, limit + 1],
  );
  const page = rows.slice(0, limit);
  const last = page[page.length - 1];
  const next = rows.length > limit && last ? `${numberOr0(last.at_ms)}|${last.key}` : null;
  return { items: page.map(rowToMovement), next };
}

/** The operator's name of a device row, as the index stock_movements_operator holds it. */
export const MOVEMENT_OPERATOR_SQL = "json_extract(operator, '$.name')";

/**
 * The distinct operators of the device rows, one index seek each: a handful
 * of people, however many movements they made.
 */
const DEVICE_OPERATORS = `operators(name) AS (
  SELECT (SELECT min(${MOVEMENT_OPERATOR_SQL}) FROM stock_movements INDEXED BY stock_movements_operator WHERE ${MOVEMENT_OPERATOR_SQL} IS NOT NULL)
  UNION ALL
  SELECT (SELECT min(${MOVEMENT_OPERATOR_SQL}) FROM stock_movements INDEXED BY stock_movements_operator WHERE ${MOVEMENT_OPERATOR_SQL} > operators.name)
  FROM operators WHERE operators.name IS NOT NULL)`;

/** The names of everyone who moved stock, for the given product when one is given. */
export async function stockMovementOperators(sql: SqlHandle, itemId?: string): Promise<string[]> {
  const names =
    itemId !== undefined
      ? {
          sql: `SELECT operator_name AS name FROM (${DEVICE_MOVEMENTS}) WHERE item_id = ?1
                UNION ALL SELECT operator_name FROM (${SERVER_MOVEMENTS}) WHERE item_id = ?1`,
          params: [itemId],
        }
      : { sql: `SELECT name FROM operators UNION ALL SELECT operator_name FROM (${SERVER_MOVEMENTS})`, params: [] };
  const rows = await sql.all<{ name: string }>(
    `WITH RECURSIVE ${DEVICE_OPERATORS}
     SELECT name FROM (${names.sql}) WHERE name IS NOT NULL AND name != ''
     GROUP BY name ORDER BY lower(name), name`,
    names.params,
  );
  return rows.map((row) => row.name);
}

export type TimeInput = Date | string | number;

export function toMs(value: TimeInput): number {
  const ms = value instanceof Date ? value.getTime() : typeof value === 'number' ? value : Date.parse(value);
  if (!Number.isFinite(ms)) throw new Error(`Not a date: ${String(value)}`);
  return ms;
}

/** Units in and out of a group of movements whose signed units are `delta`. */
const UNITS_SQL = (delta: string) => `SUM(CASE WHEN ${delta} > 0 THEN ${delta} ELSE 0 END), SUM(CASE WHEN ${delta} < 0 THEN -${delta} ELSE 0 END)`;

/**
 * The kinds of the device rows, one index seek each: a handful, however many
 * rows there are.
 */
const DEVICE_KINDS = `kinds(kind) AS (
  SELECT (SELECT min(kind) FROM stock_movements INDEXED BY stock_movements_kinds)
  UNION ALL
  SELECT (SELECT min(kind) FROM stock_movements INDEXED BY stock_movements_kinds WHERE kind > kinds.kind) FROM kinds WHERE kinds.kind IS NOT NULL)`;

/**
 * Units in and out per kind and reason over a period. Only kind, reason and
 * units are read, so the device rows come straight from their table by time,
 * without the view's per-row command lookup. A period holds tens of thousands
 * of sale rows and no sort of them is needed: the rows without a reason (all
 * but a few) are added up kind by kind, each a range of an index ordered by
 * kind and time; the few with a reason are grouped from an index of their own.
 */
export async function stockMovementTotals(
  sql: SqlHandle,
  period: { from?: TimeInput; to?: TimeInput } = {},
): Promise<StockMovementTotal[]> {
  const params: number[] = [];
  const bounds = (at: string): string => {
    const conditions: string[] = [];
    if (period.from !== undefined) {
      conditions.push(`${at} >= ?`);
      params.push(toMs(period.from));
    }
    if (period.to !== undefined) {
      conditions.push(`${at} < ?`);
      params.push(toMs(period.to));
    }
    return conditions.map((condition) => ` AND ${condition}`).join('');
  };
  const plain = `SELECT kind, NULL AS reason, (SELECT json_array(count(*), ${UNITS_SQL('m.delta')}) FROM stock_movements m INDEXED BY stock_movements_kinds
      WHERE m.kind = kinds.kind AND m.reason IS NULL${bounds('m.at_ms')}) AS totals FROM kinds WHERE kind IS NOT NULL`;
  const reasoned = `SELECT kind, reason, count(*), ${UNITS_SQL('delta')} FROM stock_movements INDEXED BY stock_movements_reasons
      WHERE reason IS NOT NULL${bounds('at_ms')} GROUP BY kind, reason`;
  // A period reads the server's entries of that period through their time index, not the whole stock log.
  const rows = period.from !== undefined || period.to !== undefined ? SERVER_ROWS.replace('FROM docs d', 'FROM docs d INDEXED BY docs_invtx_at') : SERVER_ROWS;
  const server = `SELECT kind, reason, count(*), ${UNITS_SQL('delta')} FROM (
      SELECT ${SERVER_KIND} AS kind, ${SERVER_REASON} AS reason, ${SERVER_DELTA} AS delta ${rows}${bounds(SERVER_AT_MS)}) GROUP BY kind, reason`;
  const totals = await sql.all<{ kind: string; reason: string | null; count: number; units_in: number; units_out: number }>(
    // Materialized, so each kind's range is added up once, not once per figure read from it.
    `WITH RECURSIVE ${DEVICE_KINDS}, plain AS MATERIALIZED (${plain})
     SELECT kind, reason, sum(n) AS count, sum(units_in) AS units_in, sum(units_out) AS units_out FROM (
       SELECT kind, reason, totals ->> 0 AS n, totals ->> 1 AS units_in, totals ->> 2 AS units_out FROM plain
       UNION ALL ${reasoned}
       UNION ALL ${server}
     ) WHERE n > 0 GROUP BY kind, reason ORDER BY kind, reason`,
    params,
  );
  return totals.map((row) => ({
    kind: row.kind,
    reason: row.reason ?? null,
    count: numberOr0(row.count),
    unitsIn: numberOr0(row.units_in),
    unitsOut: numberOr0(row.units_out),
  }));
}

export const CORRECTION_REASONS = ['damaged', 'counted', 'expired', 'other'] as const;

export interface CorrectionInput {
  itemId: string;
  sku?: string;
  counted: number;
  reason: string;
  note?: string;
}

interface CorrectionHost<R> {
  enqueue(type: string, payload: Payload, options: { planWith: Planner }): Promise<R>;
}

/**
 * Turns a counted quantity into a stock adjustment of the difference. The
 * difference is taken inside the adjustment's own transaction, so a sale or
 * restock recorded a moment before the count cannot leave the stock off the
 * counted figure.
 */
export async function correctStock<R>(host: CorrectionHost<R>, input: CorrectionInput): Promise<R> {
  const { counted } = input;
  if (typeof counted !== 'number' || !Number.isInteger(counted) || counted < 0) {
    throw new PlanError('bad_count', 'Enter the counted quantity as a whole number, zero or more.');
  }
  if (!(CORRECTION_REASONS as readonly string[]).includes(input.reason)) {
    throw new PlanError('bad_reason', 'Choose a reason: damaged, counted, expired or other.');
  }
  const note = typeof input.note === 'string' ? input.note.trim() : '';
  const reason = (`correction: ${input.reason}` + (note !== '' ? ` - ${note}` : '')).slice(0, REASON_LIMIT);
  const planWith: Planner = async (_payload, context) => {
    const product = await context.getDoc('inventory_items', input.itemId);
    if (!product) throw new PlanError('item_not_found', 'Product not found on this computer.');
    let recorded = numberOr0(product.quantity_in_stock);
    const list = product.variant_combinations;
    if (Array.isArray(list) && list.length > 0) {
      if (input.sku === undefined || input.sku === '') {
        throw new PlanError('variant_required', 'Choose which variant you counted.');
      }
      const variant = list.find((entry) => isRecord(entry) && entry.sku === input.sku) as Doc | undefined;
      if (!variant) throw new PlanError('variant_not_found', `Variant not found: ${input.sku}`);
      recorded = numberOr0(variant.quantity_in_stock);
    }
    const delta = counted - recorded;
    if (delta === 0) {
      throw new PlanError('no_change', 'That is the quantity already recorded, so there is nothing to correct.');
    }
    const payload: Payload = { item_id: input.itemId };
    if (input.sku !== undefined) payload.sku = input.sku;
    payload.quantity = delta;
    payload.reason = reason;
    return planInventoryAdjustStock(payload, context);
  };
  return host.enqueue('inventory.adjust_stock', { item_id: input.itemId }, { planWith });
}
