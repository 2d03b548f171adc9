// The inside of enqueue: everything from reading the device sequence to
// writing it back runs in one transaction, so a refusal or a failure at any
// step leaves no trace (no command, effect, document, movement, shift row or
// sequence number).
import type { ProductCodes } from './code-index';
import { rowToCommand, type CommandRecord, type CommandRow } from './commands';
import { txGetDoc, txWriteDoc } from './doc-store';
import type { TxHandle } from './driver';
import { applyEffect, type Effect } from './effects';
import { deviceRefOf, localRef, uuidV7, type RandomSource } from './ids';
import { readMetaKeys, writeMeta } from './meta';
import { movementsFromEffect, type DerivedMovement, type MovementContext } from './movements';
import type { DocHint, Payload, PlanContext, Planner, PlanResult } from './plan-context';
import { isShiftCommand } from './planners';
import { returnedByEffects } from './sale-planners';
import { recordShiftEntry, runShiftCommand, shiftForSale } from './shift-commands';

type ShiftRow = Record<string, unknown>;
import { newestOpenShift, parseShiftSettings } from './shift-store';
import { isRecord, operatorJson, parseJson, type Doc, type DocRow, type OperatorRef } from './types';

export interface EnqueueJob {
  type: string;
  payload: Payload;
  planner: Planner;
  now: Date;
  occurredAt: Date;
  operator: OperatorRef | null;
  deviceId: string;
  newId(): string;
  random: RandomSource;
  codes: ProductCodes;
}

export interface EnqueueOutcome {
  record: CommandRecord;
  /** Collections whose documents may have changed, each once, in the order first touched. */
  changed: string[];
  /** Products written by the command, for the code index once the transaction commits. */
  productsWritten: Map<string, Doc | null>;
  /** The engine's meta keys as the command left them, for the next command of the same transaction. */
  meta: ReadonlyMap<string, string>;
}

const META_KEYS = ['device_seq', 'snapshot_collections', 'shift_settings'];

// More candidates than this and reading them one by one is no cheaper than the scan.
const MAX_CANDIDATES = 500;

/** Reads and caches documents within one transaction, so a planner's reads and the effects share them. */
class TxDocs {
  private readonly cache = new Map<string, Doc | null>();
  /** Whole-collection reads made ahead of the planner, dropped once the collection is written. */
  private readonly scans = new Map<string, Promise<{ id: string; data: string }[]>>();
  readonly productsWritten = new Map<string, Doc | null>();

  constructor(
    private readonly tx: TxHandle,
    private readonly codes: ProductCodes,
  ) {}

  private key(collection: string, id: string): string {
    return `${collection}\u0000${id}`;
  }

  /** Notes a document that cannot exist yet (its id was made for this command), so it is not read. */
  absent(collection: string, id: string): void {
    const key = this.key(collection, id);
    if (!this.cache.has(key)) this.cache.set(key, null);
  }

  async get(collection: string, id: string): Promise<Doc | null> {
    const key = this.key(collection, id);
    if (this.cache.has(key)) return this.cache.get(key) ?? null;
    const doc = await txGetDoc(this.tx, collection, id);
    this.cache.set(key, doc);
    return doc;
  }

  async put(collection: string, id: string, doc: Doc | null): Promise<void> {
    this.scans.delete(collection);
    await txWriteDoc(this.tx, 'docs', collection, id, doc);
    this.cache.set(this.key(collection, id), doc);
    if (collection === 'inventory_items') this.productsWritten.set(id, doc);
  }

  async find(collection: string, predicate: (data: Doc) => boolean, hint?: DocHint): Promise<DocRow[]> {
    if (hint && collection === 'inventory_items') {
      const ids = await this.codes.candidates(this.tx, hint.values);
      if (ids.length > 0 && ids.length <= MAX_CANDIDATES) {
        const rows = await this.tx.all<{ id: string; data: string }>(
          `SELECT id, data FROM docs WHERE collection = ? AND id IN (${ids.map(() => '?').join(', ')}) ORDER BY id`,
          [collection, ...ids],
        );
        const found = this.keep(collection, rows, predicate);
        if (found.length > 0) return found;
      }
    }
    return this.scan(collection, predicate, hint);
  }

  /**
   * Every document of the collection through the predicate. With a hint only
   * rows whose JSON text holds one of the values' JSON forms are read: every
   * row is written as JSON.stringify text, so a field equal to a value
   * contains exactly that form.
   */
  /** Reads every document of the collection now, for a later `find` without a hint. */
  async readAhead(collection: string): Promise<void> {
    if (!this.scans.has(collection)) this.scans.set(collection, this.scanRows(collection));
    await this.scans.get(collection);
  }

  private scanRows(collection: string): Promise<{ id: string; data: string }[]> {
    return this.tx.all<{ id: string; data: string }>(`SELECT id, data FROM docs WHERE collection = ? ORDER BY id`, [collection]);
  }

  private async scan(collection: string, predicate: (data: Doc) => boolean, hint?: DocHint): Promise<DocRow[]> {
    const early = hint ? undefined : this.scans.get(collection);
    if (early) return this.keep(collection, await early, predicate);
    const values = hint?.values ?? [];
    const narrow = hint ? ` AND (${values.map(() => 'instr(data, ?) > 0').join(' OR ') || '0'})` : '';
    const rows = await this.tx.all<{ id: string; data: string }>(
      `SELECT id, data FROM docs WHERE collection = ?${narrow} ORDER BY id`,
      [collection, ...values.map((value) => JSON.stringify(value))],
    );
    return this.keep(collection, rows, predicate);
  }

  private keep(collection: string, rows: { id: string; data: string }[], predicate: (data: Doc) => boolean): DocRow[] {
    const found: DocRow[] = [];
    for (const row of rows) {
      const key = this.key(collection, row.id);
      const data = this.cache.has(key) ? this.cache.get(key) : parseJson<Doc | null>(row.data, null);
      if (data && predicate(data)) found.push({ id: row.id, data });
    }
    return found;
  }
}

const isSale = (type: string): boolean => type === 'sale.create' || type === 'sale.return';

/** The product ids a sale's or a return's lines name. */
function lineItemIds(payload: Payload): string[] {
  const items = Array.isArray(payload.items) ? payload.items : [];
  const ids = items.map((line) => (isRecord(line) && typeof line.item_id === 'string' && line.item_id !== '' ? line.item_id : null));
  return [...new Set(ids.filter((id): id is string => id !== null))];
}

/**
 * The reads every command starts with and, for a sale or a return, the ones
 * its planner will make first (the open shift, the tax settings, promotions,
 * the products its lines name, the sale it names), asked for together: a
 * driver that gathers statements answers them all in one native call, and the
 * planner then finds them in the transaction's cache.
 */
async function readAhead(
  tx: TxHandle,
  docs: TxDocs,
  job: EnqueueJob,
  known?: ReadonlyMap<string, string>,
): Promise<{ meta: ReadonlyMap<string, string>; openShift?: ShiftRow | null }> {
  const readMeta = () => (known ? Promise.resolve(known) : readMetaKeys(tx, META_KEYS));
  if (!isSale(job.type)) return { meta: await readMeta() };
  const saleId = job.payload.sale_id;
  const [meta, openShift] = await Promise.all([
    readMeta(),
    newestOpenShift(tx),
    docs.readAhead('tax_config'),
    docs.readAhead('discounts'),
    ...lineItemIds(job.payload).map((id) => docs.get('inventory_items', id)),
    typeof saleId === 'string' ? docs.get('sales', saleId) : null,
  ]);
  return { meta, openShift };
}

/** The caller's payload with the shift the engine chose; a shift_id of the caller's own never passes. */
async function withChosenShift(
  tx: TxHandle,
  job: EnqueueJob,
  settingsText: string | null,
  openShift: ShiftRow | null | undefined,
): Promise<{ input: Payload; shiftId: string | null }> {
  if (!isSale(job.type)) return { input: job.payload, shiftId: null };
  const shiftId = await shiftForSale(tx, job.operator, parseShiftSettings(settingsText), openShift);
  const { shift_id: _callers, ...rest } = job.payload;
  return { input: shiftId !== null ? { ...rest, shift_id: shiftId } : rest, shiftId };
}

async function movementContextFor(job: EnqueueJob, stored: Payload, docs: TxDocs, saleRef: string): Promise<{
  context: MovementContext;
  returnedSale: Doc | null;
}> {
  const context: MovementContext = { type: job.type, payload: stored };
  if (job.type === 'sale.create') context.saleRef = saleRef;
  if (job.type !== 'sale.return' || typeof stored.sale_id !== 'string') return { context, returnedSale: null };
  const returnedSale = await docs.get('sales', stored.sale_id);
  const ref = textOf(returnedSale?.local_ref) ?? textOf(returnedSale?.reference);
  context.returnedSale = ref !== undefined ? { id: stored.sale_id, ref } : { id: stored.sale_id };
  return { context, returnedSale };
}

const textOf = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);

async function insertCommand(tx: TxHandle, seq: number, commandId: string, job: EnqueueJob, stored: Payload): Promise<void> {
  await tx.run(
    `INSERT INTO commands (seq, command_id, type, payload, occurred_at, status, created_at, operator)
     VALUES (?, ?, ?, ?, ?, 'pending', ?, ?)`,
    [
      seq,
      commandId,
      job.type,
      JSON.stringify(stored),
      job.occurredAt.toISOString(),
      job.now.toISOString(),
      operatorJson(job.operator),
    ],
  );
}

async function insertMovement(tx: TxHandle, movement: DerivedMovement, commandId: string, job: EnqueueJob): Promise<void> {
  await tx.run(
    `INSERT INTO stock_movements (command_id, item_id, sku, item_name, delta, quantity_after, kind, reason, reference,
       ref_collection, ref_id, operator, at, at_ms)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [
      commandId,
      movement.item_id,
      movement.sku,
      movement.item_name,
      movement.delta,
      movement.quantity_after,
      movement.kind,
      movement.reason,
      movement.reference,
      movement.ref_collection,
      movement.ref_id,
      operatorJson(job.operator),
      job.occurredAt.toISOString(),
      job.occurredAt.getTime(),
    ],
  );
}

/** Stores each effect, applies it to the current document, and writes the movements and local references it causes. */
async function applyEffects(
  tx: TxHandle,
  docs: TxDocs,
  seq: number,
  commandId: string,
  job: EnqueueJob,
  effects: Effect[],
  movements: MovementContext,
  touch: (collection: string) => void,
  fresh: ReadonlySet<string>,
): Promise<void> {
  // The documents the effects change, read together before the first is written;
  // one whose id was made for this command cannot exist yet.
  for (const effect of effects) if (effect.op === 'create' && fresh.has(effect.id)) docs.absent(effect.collection, effect.id);
  await Promise.all(effects.map((effect) => docs.get(effect.collection, effect.id)));
  for (const [idx, effect] of effects.entries()) {
    await tx.run('INSERT INTO effects (seq, idx, collection, doc_id, effect) VALUES (?, ?, ?, ?, ?)', [
      seq,
      idx,
      effect.collection,
      effect.id,
      JSON.stringify(effect),
    ]);
    const before = await docs.get(effect.collection, effect.id);
    const after = applyEffect(before, effect);
    await docs.put(effect.collection, effect.id, after);
    touch(effect.collection);
    for (const movement of movementsFromEffect(movements, effect, before, after)) {
      await insertMovement(tx, movement, commandId, job);
    }
    if (effect.op === 'create' && typeof effect.data.local_ref === 'string') {
      await tx.run(
        `INSERT INTO local_refs (collection, id, ref, operator) VALUES (?, ?, ?, ?)
         ON CONFLICT(collection, id) DO UPDATE SET ref = excluded.ref, operator = excluded.operator`,
        [effect.collection, effect.id, effect.data.local_ref, operatorJson(job.operator)],
      );
    }
  }
}

/** The sale or return entry of the shift the engine chose for it. */
async function writeShiftEntry(
  tx: TxHandle,
  job: EnqueueJob,
  plan: PlanResult,
  returnedSale: Doc | null,
  shiftId: string,
  commandId: string,
): Promise<void> {
  const payload = plan.payload;
  if (job.type === 'sale.create') {
    const create = plan.effects.find((effect) => effect.op === 'create' && effect.collection === 'sales');
    const data = create?.op === 'create' ? create.data : {};
    const payment = isRecord(data.payment) ? data.payment : {};
    await recordShiftEntry(tx, shiftId, commandId, job.operator, {
      kind: 'sale',
      refId: typeof payload.sale_id === 'string' ? payload.sale_id : '',
      method: textOf(payment.method) ?? null,
      amount: typeof data.total === 'number' ? data.total : 0,
      discount: typeof data.total_discount === 'number' ? data.total_discount : 0,
      at: job.occurredAt,
    });
  } else if (job.type === 'sale.return' && typeof payload.sale_id === 'string') {
    const payment = isRecord(returnedSale?.payment) ? returnedSale.payment : {};
    await recordShiftEntry(tx, shiftId, commandId, job.operator, {
      kind: 'return',
      refId: payload.sale_id,
      method: textOf(payment.method) ?? null,
      amount: returnedByEffects(plan.effects) ?? 0,
      discount: 0,
      at: job.occurredAt,
    });
  }
}

/**
 * The command that already stored the sale this one names, when it is
 * stored: a sale sent again (a till that lost the answer, a page that came
 * back after a crash with the sale still open) is the same sale, so it
 * changes nothing, and above all takes no stock again.
 */
async function saleAlreadyTaken(tx: TxHandle, docs: TxDocs, job: EnqueueJob): Promise<CommandRecord | null> {
  const saleId = job.payload.sale_id;
  if (job.type !== 'sale.create' || typeof saleId !== 'string' || saleId === '') return null;
  // Read ahead already: this costs nothing more when the sale is new.
  if (!(await docs.get('sales', saleId))) return null;
  const rows = await tx.all<CommandRow>(
    `SELECT * FROM commands WHERE type = 'sale.create' AND json_extract(payload, '$.sale_id') = ? ORDER BY seq DESC LIMIT 1`,
    [saleId],
  );
  if (rows[0]) return rowToCommand(rows[0]);
  // Stored without a command of this computer's (it came with the server's copy): already settled.
  return {
    seq: 0,
    commandId: '',
    type: 'sale.create',
    payload: { sale_id: saleId },
    occurredAt: job.occurredAt.toISOString(),
    status: 'applied',
    result: null,
    adjustments: [],
    error: null,
    attempts: 0,
    createdAt: job.now.toISOString(),
    resolvedAt: null,
    operator: job.operator,
  };
}

/**
 * Plans one command and stores it with everything it causes, inside the
 * caller's transaction. `knownMeta`, the `meta` of the command recorded just
 * before in the same transaction, spares reading the meta keys again.
 */
export async function recordCommand(tx: TxHandle, job: EnqueueJob, knownMeta?: ReadonlyMap<string, string>): Promise<EnqueueOutcome> {
  const changed: string[] = [];
  const touch = (collection: string) => {
    if (!changed.includes(collection)) changed.push(collection);
  };
  const docs = new TxDocs(tx, job.codes);
  const { meta, openShift } = await readAhead(tx, docs, job, knownMeta);
  const taken = await saleAlreadyTaken(tx, docs, job);
  if (taken) return { record: taken, changed: [], productsWritten: new Map(), meta };
  const seq = (Number(meta.get('device_seq') ?? 0) || 0) + 1;
  const settingsText = meta.get('shift_settings') ?? null;
  const { input, shiftId } = await withChosenShift(tx, job, settingsText, openShift);

  const deviceRef = deviceRefOf(job.deviceId);
  const fresh = new Set<string>();
  const snapshot = parseJson<unknown>(meta.get('snapshot_collections') ?? null, []);
  const context: PlanContext = {
    getDoc: (collection, id) => docs.get(collection, id),
    findDocs: (collection, predicate, hint) => docs.find(collection, predicate, hint),
    newId: () => {
      const id = job.newId();
      fresh.add(id);
      return id;
    },
    now: job.now,
    occurredAt: job.occurredAt,
    seq,
    operator: job.operator,
    deviceRef,
    discountsKnown: Array.isArray(snapshot) && snapshot.includes('discounts'),
  };
  const plan = await job.planner(input, context);
  const commandId = uuidV7(job.random, job.now.getTime());

  let stored = plan.payload;
  if (isShiftCommand(job.type)) {
    const shiftContext = { newId: job.newId, occurredAt: job.occurredAt, operator: job.operator, commandId, deviceId: job.deviceId };
    stored = await runShiftCommand(tx, job.type, stored, shiftContext, settingsText);
    touch(job.type === 'shift.cash_movement' ? 'cash_movements' : 'shifts');
  }

  const { context: movements, returnedSale } = await movementContextFor(job, stored, docs, localRef(deviceRef, seq));
  await insertCommand(tx, seq, commandId, job, stored);
  await applyEffects(tx, docs, seq, commandId, job, plan.effects, movements, touch, fresh);
  if (shiftId !== null) await writeShiftEntry(tx, job, { payload: stored, effects: plan.effects }, returnedSale, shiftId, commandId);
  await writeMeta(tx, 'device_seq', String(seq));

  const record: CommandRecord = {
    seq,
    commandId,
    type: job.type,
    payload: stored,
    occurredAt: job.occurredAt.toISOString(),
    status: 'pending',
    result: null,
    adjustments: [],
    error: null,
    attempts: 0,
    createdAt: job.now.toISOString(),
    resolvedAt: null,
    operator: job.operator,
  };
  const metaAfter = new Map(meta);
  metaAfter.set('device_seq', String(seq));
  return { record, changed, productsWritten: docs.productsWritten, meta: metaAfter };
}
