// The server's verdict on each pushed command. A confirmed command's effects
// move into the server state; a refused one's effects, stock movements and
// shift entries go; a sale that needs review stays, marked; ids the server
// matched to its own records are re-targeted through the pending queue; codes
// the server gave products are adopted. Every note and refusal leaves an
// inbox row for the sync screen.
import type { CommandStatus } from './commands';
import { basesByKey, readPendingAndRefs, rebase, rebaseFrom, txGetDoc, txWriteDoc, type DocKey, type RebuildReport, type ReplayInputs } from './doc-store';
import type { SqlHandle, TxHandle } from './driver';
import { applyEffect, type Effect } from './effects';
import type { Payload } from './plan-context';
import { isRecord, parseJson, type Doc } from './types';

export interface CommandVerdict {
  command_id: string;
  /** "applied", "adjusted", "needs_attention", "rejected" or "retry"; anything else counts as "rejected". */
  status: string;
  result?: unknown;
  adjustments?: unknown;
  error?: unknown;
}

/** One id move: what this computer created is the server's existing record. */
export interface Retarget {
  collection: string;
  from: string;
  to: string;
  fields: string[];
}

export interface InboxEntry {
  id: number;
  commandId: string;
  kind: string;
  detail: Record<string, unknown>;
  createdAt: string;
  resolvedAt: string | null;
}

const RETARGET_RULES: { type: string; from: string; to: string; collection: string; field: string }[] = [
  { type: 'duplicate_customer', from: 'client_customer_id', to: 'existing_customer_id', collection: 'customers', field: 'customer_id' },
  { type: 'matched_existing_item', from: 'client_id', to: 'existing_id', collection: 'inventory_items', field: 'item_id' },
  { type: 'matched_existing_customer', from: 'client_id', to: 'existing_id', collection: 'customers', field: 'customer_id' },
  { type: 'matched_existing_category', from: 'client_id', to: 'existing_id', collection: 'categories', field: 'category_id' },
  { type: 'duplicate_category', from: 'client_category_id', to: 'existing_category_id', collection: 'categories', field: 'category_id' },
];

const KNOWN_FINAL_VERDICTS = ['applied', 'adjusted', 'needs_attention', 'rejected'];

/** The command's status after a final verdict; an unknown verdict counts as a refusal. */
export function statusAfter(verdict: unknown): Exclude<CommandStatus, 'pending'> {
  if (verdict === 'applied' || verdict === 'adjusted') return verdict;
  if (verdict === 'needs_attention') return 'attention';
  return 'rejected';
}

export function retargetsFromAdjustments(adjustments: unknown): Retarget[] {
  if (!Array.isArray(adjustments)) return [];
  const moves: Retarget[] = [];
  for (const adjustment of adjustments) {
    if (!isRecord(adjustment)) continue;
    const rule = RETARGET_RULES.find((candidate) => candidate.type === adjustment.type);
    if (!rule) continue;
    const from = adjustment[rule.from];
    const to = adjustment[rule.to];
    if (typeof from === 'string' && typeof to === 'string') {
      moves.push({ collection: rule.collection, from, to, fields: [rule.field] });
    }
  }
  return moves;
}

/** "collection/from" of every re-target: documents whose effects are not folded into server state. */
export function retargetedDocKeys(adjustments: unknown): Set<string> {
  return new Set(retargetsFromAdjustments(adjustments).map((move) => `${move.collection}/${move.from}`));
}

/** Replaces from by to in every property named in fields, at any depth; true when something changed. */
export function rewriteIds(value: unknown, fields: readonly string[], from: string, to: string): boolean {
  let changed = false;
  if (Array.isArray(value)) {
    for (const element of value) if (rewriteIds(element, fields, from, to)) changed = true;
    return changed;
  }
  if (!isRecord(value)) return false;
  for (const [name, inner] of Object.entries(value)) {
    if (fields.includes(name) && inner === from) {
      value[name] = to;
      changed = true;
    } else if (typeof inner === 'object' && inner !== null && rewriteIds(inner, fields, from, to)) {
      changed = true;
    }
  }
  return changed;
}

/**
 * Matches the server's variants to ours: by equal combination (as JSON text,
 * property order included), else by position; each server variant serves
 * once. Matched variants take the server's sku and barcode_ref.
 */
export function adoptServerVariants(local: readonly unknown[], server: readonly unknown[]): {
  variants: unknown[];
  renames: Map<string, string>;
} {
  const used = new Set<number>();
  const renames = new Map<string, string>();
  const variants = local.map((entry, position) => {
    if (!isRecord(entry)) return entry;
    let match = -1;
    if (entry.combination !== undefined && entry.combination !== null) {
      const text = JSON.stringify(entry.combination);
      match = server.findIndex((candidate, i) => !used.has(i) && isRecord(candidate) && JSON.stringify(candidate.combination) === text);
    }
    if (match < 0 && position < server.length && !used.has(position)) match = position;
    if (match < 0) return entry;
    used.add(match);
    const chosen = server[match];
    if (!isRecord(chosen) || typeof chosen.sku !== 'string') return entry;
    const adopted: Doc = { ...entry, sku: chosen.sku };
    if (typeof chosen.barcode_ref === 'string') adopted.barcode_ref = chosen.barcode_ref;
    if (typeof entry.sku === 'string' && entry.sku !== chosen.sku) renames.set(entry.sku, chosen.sku);
    return adopted;
  });
  return { variants, renames };
}

/**
 * Pending commands whose payload may hold the value. Payloads are stored as
 * JSON.stringify text, so a property equal to a plain text holds exactly its
 * JSON form; a text that JSON would escape is looked for in every payload.
 */
async function pendingPayloadsHolding(tx: TxHandle, value: string): Promise<{ seq: number; payload: Payload }[]> {
  const form = JSON.stringify(value);
  const plain = form === `"${value}"`;
  const rows = await tx.all<{ seq: number; payload: string }>(
    `SELECT seq, payload FROM commands WHERE status = 'pending'${plain ? ' AND instr(payload, ?) > 0' : ''} ORDER BY seq`,
    plain ? [form] : [],
  );
  return rows.map((row) => ({ seq: Number(row.seq), payload: parseJson<Payload>(row.payload, {}) }));
}

async function writePayload(tx: TxHandle, seq: number, payload: Payload): Promise<void> {
  await tx.run('UPDATE commands SET payload = ? WHERE seq = ?', [JSON.stringify(payload), seq]);
}

/** Moves every effect on the local document to the server's, and rewrites the id in every pending payload. */
export async function retarget(tx: TxHandle, move: Retarget): Promise<void> {
  await tx.run("UPDATE effects SET doc_id = ?, effect = json_set(effect, '$.id', ?) WHERE collection = ? AND doc_id = ?", [
    move.to,
    move.to,
    move.collection,
    move.from,
  ]);
  for (const { seq, payload } of await pendingPayloadsHolding(tx, move.from)) {
    if (rewriteIds(payload, move.fields, move.from, move.to)) await writePayload(tx, seq, payload);
  }
}

function renameSkus(payload: Payload, itemId: string, renames: Map<string, string>): boolean {
  let changed = false;
  const rename = (record: Record<string, unknown>) => {
    const next = typeof record.sku === 'string' ? renames.get(record.sku) : undefined;
    if (next !== undefined) {
      record.sku = next;
      changed = true;
    }
  };
  if (payload.item_id === itemId) rename(payload);
  if (Array.isArray(payload.items)) {
    for (const line of payload.items) if (isRecord(line) && line.item_id === itemId) rename(line);
  }
  return changed;
}

/** The server's variant codes for a product, carried into its movements, pending effects and payloads. */
export async function adoptVariants(tx: TxHandle, itemId: string, serverVariants: readonly unknown[]): Promise<void> {
  const base = await txGetDoc(tx, 'inventory_items', itemId, 'base_docs');
  if (!base || !Array.isArray(base.variant_combinations)) return;
  const { variants, renames } = adoptServerVariants(base.variant_combinations, serverVariants);
  await txWriteDoc(tx, 'base_docs', 'inventory_items', itemId, { ...base, variant_combinations: variants });
  if (renames.size === 0) return;

  // One statement for all codes, so a swap of two codes cannot run into itself.
  const pairs = [...renames];
  await tx.run(
    `UPDATE stock_movements SET sku = CASE sku ${pairs.map(() => 'WHEN ? THEN ?').join(' ')} END
     WHERE item_id = ? AND sku IN (${pairs.map(() => '?').join(', ')})`,
    [...pairs.flat(), itemId, ...pairs.map(([old]) => old)],
  );
  const effects = await tx.all<{ seq: number; idx: number; effect: string }>(
    "SELECT seq, idx, effect FROM effects WHERE collection = 'inventory_items' AND doc_id = ?",
    [itemId],
  );
  for (const row of effects) {
    const effect = parseJson<Doc>(row.effect, {});
    const next = typeof effect.variant_sku === 'string' ? renames.get(effect.variant_sku) : undefined;
    if (next === undefined) continue;
    await tx.run('UPDATE effects SET effect = ? WHERE seq = ? AND idx = ?', [JSON.stringify({ ...effect, variant_sku: next }), row.seq, row.idx]);
  }
  for (const { seq, payload } of await pendingPayloadsHolding(tx, itemId)) {
    if (renameSkus(payload, itemId, renames)) await writePayload(tx, seq, payload);
  }
}

/** A "retry": one more attempt and the last error, only while the command is still pending. */
export async function countRetry(sql: SqlHandle, verdict: CommandVerdict): Promise<void> {
  await sql.run("UPDATE commands SET attempts = attempts + 1, error = ? WHERE command_id = ? AND status = 'pending'", [
    typeof verdict.error === 'string' ? verdict.error : null,
    verdict.command_id,
  ]);
}

export interface VerdictOutcome {
  /** Collections of the documents the verdict touched, each once, in first-touched order. */
  collections: string[];
  inbox: boolean;
  rebuilt: RebuildReport | null;
  /** The verdict's status when this engine does not know it (it was treated as a refusal). */
  unknownStatus: string | null;
}

/** An ordered set of document keys. */
export class Touched {
  private readonly keys = new Map<string, DocKey>();

  add(collection: string, id: string): void {
    const key = `${collection}/${id}`;
    if (!this.keys.has(key)) this.keys.set(key, { collection, id });
  }

  list(): DocKey[] {
    return [...this.keys.values()];
  }

  collections(): string[] {
    return [...new Set(this.list().map((key) => key.collection))];
  }
}

export const docKey = (collection: string, id: string): string => `${collection}/${id}`;

/** Folds a command's effects into the server state, each document read and written once. */
async function foldIntoServerState(tx: TxHandle, effects: Effect[], skip: Set<string>): Promise<{ key: DocKey; doc: Doc | null }[]> {
  const folded = new Map<string, { key: DocKey; doc: Doc | null }>();
  const kept = effects.filter((effect) => !skip.has(docKey(effect.collection, effect.id)));
  // Every document's server state read together, then folded in the effects' order.
  for (const effect of kept) {
    const key = docKey(effect.collection, effect.id);
    if (!folded.has(key)) folded.set(key, { key: { collection: effect.collection, id: effect.id }, doc: null });
  }
  const entries = [...folded.values()];
  const bases = await Promise.all(entries.map((entry) => txGetDoc(tx, entry.key.collection, entry.key.id, 'base_docs')));
  entries.forEach((entry, i) => (entry.doc = bases[i]));
  for (const effect of kept) {
    const entry = folded.get(docKey(effect.collection, effect.id))!;
    entry.doc = applyEffect(entry.doc, effect);
  }
  for (const { key, doc } of folded.values()) await txWriteDoc(tx, 'base_docs', key.collection, key.id, doc);
  return entries;
}

/**
 * A document needs no rebuild after its oldest pending effects were folded
 * into its server state: server state plus the remaining effects is what docs
 * already holds. Only an earlier effect still pending (a sale kept for
 * review) changes the order and asks for the rebuild.
 */
async function hasEarlierEffects(tx: TxHandle, key: DocKey, seq: number): Promise<boolean> {
  const rows = await tx.all('SELECT 1 AS one FROM effects WHERE collection = ? AND doc_id = ? AND seq < ? LIMIT 1', [
    key.collection,
    key.id,
    seq,
  ]);
  return rows.length > 0;
}

/**
 * `hasEarlierEffects` for several documents, answered from their other
 * pending effects, read together with their local references: should a
 * document need its rebuild, what the rebuild reads is then in hand already.
 */
async function earlierEffects(
  tx: TxHandle,
  keys: DocKey[],
  seq: number,
): Promise<{ earlier: Map<string, boolean>; pending: Awaited<ReturnType<typeof readPendingAndRefs>> }> {
  const pending = await readPendingAndRefs(tx, keys, seq);
  const earlier = new Map(keys.map((key) => [docKey(key.collection, key.id), false]));
  for (const row of pending.effects) if (row.seq < seq) earlier.set(docKey(row.collection, row.doc_id), true);
  return { earlier, pending };
}

function adjustmentKind(adjustment: unknown): string {
  const type = isRecord(adjustment) ? adjustment.type : undefined;
  return type === undefined || type === null || type === '' ? 'adjustment' : String(type);
}

/** The text kept with a refusal for a verdict status this engine does not know, so the user learns why the change went. */
export function unknownVerdictError(status: unknown): string {
  return `The server sent a verdict this app does not know (${JSON.stringify(status) ?? 'none'}), so the change was treated as rejected.`;
}

/** A command's row and its effects, as settling it reads them. */
export interface SettleRows {
  row: SettlingRow | undefined;
  effectRows: { effect: string; collection: string; doc_id: string }[];
}

/** The row of a command being settled. */
export interface SettlingRow {
  seq: number;
  type: string;
  payload: string;
  status: string;
}

async function readSettleRows(tx: TxHandle, commandId: string): Promise<SettleRows> {
  // The command and its effects in one go: the effects are found through the command's seq.
  const [rows, effectRows] = await Promise.all([
    tx.all<SettlingRow>('SELECT seq, type, payload, status FROM commands WHERE command_id = ?', [commandId]),
    tx.all<{ effect: string; collection: string; doc_id: string }>(
      'SELECT collection, doc_id, effect FROM effects WHERE seq = (SELECT seq FROM commands WHERE command_id = ?) ORDER BY idx',
      [commandId],
    ),
  ]);
  return { row: rows[0], effectRows };
}

/**
 * Whether settling this verdict may change another command's effects (ids
 * moved to the server's, or variants given their codes), so that rows read
 * before it for later verdicts would be out of date.
 */
export function changesOtherCommands(verdict: CommandVerdict): boolean {
  const result = isRecord(verdict.result) ? verdict.result : null;
  return retargetsFromAdjustments(verdict.adjustments).length > 0 || Array.isArray(result?.variants);
}

export function parseEffects(effectRows: SettleRows['effectRows']): Effect[] {
  return effectRows.map((effect) => parseJson<Effect>(effect.effect, { op: 'merge', collection: effect.collection, id: effect.doc_id, fields: {} }));
}

/** What a final verdict means for its command, before anything is written. */
export interface VerdictReading {
  seq: number;
  status: Exclude<CommandStatus, 'pending'>;
  confirmed: boolean;
  unknownStatus: string | null;
  adjustments: unknown[];
  /** The product a creation or an update names, for the codes the server gives it. */
  itemId: string | null;
  result: Record<string, unknown> | null;
}

export function readVerdict(verdict: CommandVerdict, row: SettlingRow): VerdictReading {
  const status = statusAfter(verdict.status);
  const payload = parseJson<Payload>(row.payload, {});
  return {
    seq: Number(row.seq),
    status,
    confirmed: status === 'applied' || status === 'adjusted',
    unknownStatus: KNOWN_FINAL_VERDICTS.includes(verdict.status) ? null : String(verdict.status),
    adjustments: Array.isArray(verdict.adjustments) ? verdict.adjustments : [],
    itemId: typeof payload.item_id === 'string' ? payload.item_id : null,
    result: isRecord(verdict.result) ? verdict.result : null,
  };
}

/** The SKU the server gave a product this computer created, when it gave one. */
export function serverSku(row: SettlingRow, reading: VerdictReading): string | null {
  if (!reading.confirmed || row.type !== 'inventory.create' || reading.itemId === null) return null;
  return typeof reading.result?.sku === 'string' ? reading.result.sku : null;
}

/** A sale held for review keeps its effects, marked; every other settled command's effects go. */
export function keepsEffects(row: SettlingRow, reading: VerdictReading): boolean {
  return reading.status === 'attention' && row.type === 'sale.create';
}

/**
 * The writes that close a command after its verdict: its effects go (a sale
 * held for review keeps them, marked), a refusal takes its movements and
 * shift entries along, the command keeps the verdict, and every note and
 * refusal leaves an inbox row. Gives the sale marked for review, if any.
 */
export async function writeClosing(
  tx: TxHandle,
  verdict: CommandVerdict,
  row: SettlingRow,
  reading: VerdictReading,
  effects: readonly Effect[],
  now: Date,
): Promise<{ marked: DocKey | null; inbox: boolean }> {
  const { seq, status, confirmed, unknownStatus, adjustments } = reading;
  let marked: DocKey | null = null;
  if (keepsEffects(row, reading)) {
    const sale = effects.find((effect) => effect.op === 'create' && effect.collection === 'sales');
    if (sale) {
      const mark: Effect = { op: 'merge', collection: 'sales', id: sale.id, fields: { sync_state: 'attention' } };
      await tx.run('INSERT INTO effects (seq, idx, collection, doc_id, effect) VALUES (?, ?, ?, ?, ?)', [
        seq,
        effects.length,
        'sales',
        sale.id,
        JSON.stringify(mark),
      ]);
      marked = { collection: 'sales', id: sale.id };
    }
  } else {
    await tx.run('DELETE FROM effects WHERE seq = ?', [seq]);
    if (!confirmed) {
      await tx.run('DELETE FROM stock_movements WHERE command_id = ?', [verdict.command_id]);
      await tx.run('DELETE FROM shift_entries WHERE command_id = ?', [verdict.command_id]);
    }
  }

  const error = typeof verdict.error === 'string' ? verdict.error : unknownStatus !== null ? unknownVerdictError(verdict.status) : null;
  await tx.run('UPDATE commands SET status = ?, result = ?, adjustments = ?, error = ?, resolved_at = ? WHERE seq = ?', [
    status,
    JSON.stringify(verdict.result ?? {}),
    JSON.stringify(adjustments),
    error,
    now.toISOString(),
    seq,
  ]);

  const notes: { kind: string; detail: Record<string, unknown> }[] = adjustments.map((adjustment) => ({
    kind: adjustmentKind(adjustment),
    detail: { type: row.type, adjustment },
  }));
  if (!confirmed) {
    const detail: Record<string, unknown> = { type: row.type, error };
    if (unknownStatus !== null) detail.status = verdict.status ?? null;
    notes.push({ kind: status === 'attention' ? 'needs_attention' : 'rejected', detail });
  }
  for (const note of notes) {
    await tx.run('INSERT INTO inbox (command_id, kind, detail, created_at) VALUES (?, ?, ?, ?)', [
      verdict.command_id,
      note.kind,
      JSON.stringify(note.detail),
      now.toISOString(),
    ]);
  }
  return { marked, inbox: notes.length > 0 };
}

/**
 * Of the documents a settled command touched, those docs must be rebuilt
 * for: after a refusal all of them; after a confirmation those named in
 * mustRebuild or with an earlier pending effect.
 */
export async function keysToRebuild(
  touched: readonly DocKey[],
  confirmed: boolean,
  mustRebuild: ReadonlySet<string>,
  hasEarlier: (key: DocKey) => boolean | Promise<boolean>,
): Promise<DocKey[]> {
  if (!confirmed) return [...touched];
  const needed: DocKey[] = [];
  for (const key of touched) if (mustRebuild.has(docKey(key.collection, key.id)) || (await hasEarlier(key))) needed.push(key);
  return needed;
}

/** Settles one pending command by a final verdict, inside the caller's transaction. */
export async function settleCommand(tx: TxHandle, verdict: CommandVerdict, now: Date): Promise<VerdictOutcome> {
  const { row, effectRows } = await readSettleRows(tx, verdict.command_id);
  if (!row || row.status !== 'pending') return { collections: [], inbox: false, rebuilt: null, unknownStatus: null };
  const reading = readVerdict(verdict, row);
  const { seq, confirmed, adjustments, result, itemId } = reading;
  const effects = parseEffects(effectRows);

  const touched = new Touched();
  for (const effect of effects) touched.add(effect.collection, effect.id);
  const mustRebuild = new Set<string>();

  let earlier: Map<string, boolean> | null = null;
  // What a rebuild after a plain confirmation needs, read with the fold.
  let replay: ReplayInputs | null = null;
  if (confirmed) {
    const moved = retargetedDocKeys(adjustments);
    const moves = retargetsFromAdjustments(adjustments);
    // Without a move of ids nothing below changes which earlier effects a
    // document has, so that question is asked together with the fold's reads.
    const [folded, ahead] = await Promise.all([
      foldIntoServerState(tx, effects, moved),
      moves.length === 0 ? earlierEffects(tx, touched.list(), seq) : null,
    ]);
    if (ahead) {
      earlier = ahead.earlier;
      replay = { bases: basesByKey(folded), ...ahead.pending };
    }
    for (const move of moves) {
      await retarget(tx, move);
      touched.add(move.collection, move.to);
      touched.add(move.collection, move.from);
      mustRebuild.add(docKey(move.collection, move.to)).add(docKey(move.collection, move.from));
    }
    const sku = serverSku(row, reading);
    if (sku !== null && itemId !== null) {
      const base = await txGetDoc(tx, 'inventory_items', itemId, 'base_docs');
      if (base) await txWriteDoc(tx, 'base_docs', 'inventory_items', itemId, { ...base, SKU: sku });
      mustRebuild.add(docKey('inventory_items', itemId));
    }
    if ((row.type === 'inventory.create' || row.type === 'inventory.update') && Array.isArray(result?.variants) && itemId !== null) {
      await adoptVariants(tx, itemId, result.variants);
      touched.add('inventory_items', itemId);
      mustRebuild.add(docKey('inventory_items', itemId));
    }
  }

  const { marked, inbox } = await writeClosing(tx, verdict, row, reading, effects, now);
  if (marked) mustRebuild.add(docKey(marked.collection, marked.id));
  const rebuild = await keysToRebuild(
    touched.list(),
    confirmed,
    mustRebuild,
    (key) => earlier?.get(docKey(key.collection, key.id)) ?? hasEarlierEffects(tx, key, seq),
  );
  // A plain confirmation rebuilds only documents with an earlier pending
  // effect, from what was read with the fold; anything else reads afresh.
  const prefetched = replay !== null && mustRebuild.size === 0 && !keepsEffects(row, reading);
  const rebuilt = prefetched && replay ? await rebaseFrom(tx, rebuild, replay) : await rebase(tx, rebuild);
  return { collections: touched.collections(), inbox, rebuilt, unknownStatus: reading.unknownStatus };
}

export const DISCARD_PENDING = 'Cannot discard a command that is still waiting to sync.';
export const DISCARD_CONFIRMED = 'Cannot discard a command that the server has already applied.';

/**
 * Removes what a refused command left on this computer: its kept effects,
 * stock movements and shift entries, and the command itself. A command the
 * server applied is refused: its movements and shift entries are part of the
 * store's record, and the drawer's expected cash is built from them.
 */
export async function discardSettled(tx: TxHandle, commandId: string): Promise<{ found: boolean; collections: string[]; rebuilt: RebuildReport | null }> {
  const rows = await tx.all<{ seq: number; status: string }>('SELECT seq, status FROM commands WHERE command_id = ?', [commandId]);
  const row = rows[0];
  if (!row) return { found: false, collections: [], rebuilt: null };
  if (row.status === 'pending') throw new Error(DISCARD_PENDING);
  if (row.status !== 'attention' && row.status !== 'rejected') throw new Error(DISCARD_CONFIRMED);
  const seq = Number(row.seq);
  const touched = new Touched();
  const effects = await tx.all<{ collection: string; doc_id: string }>(
    'SELECT collection, doc_id FROM effects WHERE seq = ? ORDER BY idx',
    [seq],
  );
  for (const effect of effects) touched.add(effect.collection, effect.doc_id);
  await tx.run('DELETE FROM effects WHERE seq = ?', [seq]);
  await tx.run('DELETE FROM commands WHERE seq = ?', [seq]);
  await tx.run('DELETE FROM stock_movements WHERE command_id = ?', [commandId]);
  await tx.run('DELETE FROM shift_entries WHERE command_id = ?', [commandId]);
  const rebuilt = await rebase(tx, touched.list());
  return { found: true, collections: touched.collections(), rebuilt };
}

interface InboxRow {
  id: number;
  command_id: string;
  kind: string;
  detail: string;
  created_at: string;
  resolved_at: string | null;
}

export interface InboxListOptions {
  includeResolved?: boolean;
  /**
   * With includeResolved: of the resolved rows, only the newest this many
   * notes (by resolved time, then id), leaving out the rows of removed
   * commands ("needs_attention", "rejected"), which a list of seen notes skips.
   */
  seenLimit?: number;
}

/** The open rows of the inbox through their index, and, when asked, resolved ones; by id. */
export async function listInbox(sql: SqlHandle, options: InboxListOptions = {}): Promise<InboxEntry[]> {
  const open = 'SELECT * FROM inbox WHERE resolved_at IS NULL';
  let text = `${open} ORDER BY id`;
  const params: number[] = [];
  if (options.includeResolved && typeof options.seenLimit === 'number') {
    text = `SELECT * FROM (${open}) UNION ALL SELECT * FROM (SELECT * FROM inbox
        WHERE resolved_at IS NOT NULL AND kind NOT IN ('needs_attention', 'rejected') ORDER BY resolved_at DESC, id DESC LIMIT ?)
      ORDER BY id`;
    params.push(Math.max(0, Math.trunc(options.seenLimit)));
  } else if (options.includeResolved) {
    text = 'SELECT * FROM inbox ORDER BY id';
  }
  const rows = await sql.all<InboxRow>(text, params);
  return rows.map((row) => ({
    id: Number(row.id),
    commandId: row.command_id,
    kind: row.kind,
    detail: parseJson<Record<string, unknown>>(row.detail, {}),
    createdAt: row.created_at,
    resolvedAt: row.resolved_at ?? null,
  }));
}

export async function resolveInbox(sql: SqlHandle, id: number, now: Date): Promise<void> {
  await sql.run('UPDATE inbox SET resolved_at = ? WHERE id = ? AND resolved_at IS NULL', [now.toISOString(), id]);
}
