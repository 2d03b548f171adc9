// A pushed batch's verdicts settled together, with the fewest native calls:
// every row the verdicts need is read in one go, the server state is folded
// here in the verdicts' order, the writes leave together, and a document that
// needs a rebuild is rebuilt once, after the last verdict. The outcome is the
// one settling the verdicts one by one leaves.
import { rebase, type DocKey, type RebuildReport } from './doc-store';
import type { TxHandle } from './driver';
import { applyEffect } from './effects';
import { parseJson, type Doc } from './types';
import {
  changesOtherCommands,
  countRetry,
  docKey,
  keepsEffects,
  keysToRebuild,
  parseEffects,
  readVerdict,
  serverSku,
  settleCommand,
  Touched,
  writeClosing,
  type SettlingRow,
  type CommandVerdict,
} from './verdicts';

export interface BatchOutcome {
  collections: string[];
  inbox: boolean;
  rebuilt: RebuildReport;
  /** The verdicts whose status this engine does not know (each was treated as a refusal). */
  unknown: CommandVerdict[];
}

/** The batch's command ids, as one JSON parameter (?1 in the reads below). */
const BATCH_SEQS = 'SELECT seq FROM commands WHERE command_id IN (SELECT value FROM json_each(?1))';
/** Every document an effect of the batch names. */
const BATCH_DOCS = `SELECT collection, doc_id FROM effects WHERE seq IN (${BATCH_SEQS})`;

interface BatchRows {
  commands: Map<string, SettlingRow>;
  effects: Map<number, { collection: string; doc_id: string; effect: string }[]>;
  /** Server state of every document the batch may fold into; null where there is none. */
  bases: Map<string, Doc | null>;
  /** Seqs of the pending effects on each document the batch touches, older than the batch's newest command. */
  older: Map<string, Set<number>>;
}

async function readBatchRows(tx: TxHandle, ids: readonly string[]): Promise<BatchRows> {
  const param = [JSON.stringify(ids)];
  const [commands, effects, bases, older] = await Promise.all([
    tx.all<SettlingRow & { command_id: string }>(
      'SELECT command_id, seq, type, payload, status FROM commands WHERE command_id IN (SELECT value FROM json_each(?1))',
      param,
    ),
    tx.all<{ seq: number; collection: string; doc_id: string; effect: string }>(
      `SELECT seq, collection, doc_id, effect FROM effects WHERE seq IN (${BATCH_SEQS}) ORDER BY seq, idx`,
      param,
    ),
    // The products a creation names are read too: the server may give them their SKU.
    // Joined, not matched with IN: a row-value IN over a compound query scans every server document.
    tx.all<{ collection: string; id: string; data: string }>(
      `SELECT b.collection, b.id, b.data FROM (${BATCH_DOCS}
         UNION SELECT 'inventory_items', json_extract(payload, '$.item_id') FROM commands
         WHERE command_id IN (SELECT value FROM json_each(?1)) AND type = 'inventory.create') k
       JOIN base_docs b ON b.collection = k.collection AND b.id = k.doc_id`,
      param,
    ),
    tx.all<{ collection: string; doc_id: string; seq: number }>(
      `SELECT DISTINCT collection, doc_id, seq FROM effects WHERE (collection, doc_id) IN (${BATCH_DOCS})
         AND seq < (SELECT max(seq) FROM commands WHERE command_id IN (SELECT value FROM json_each(?1)))`,
      param,
    ),
  ]);
  const rows: BatchRows = { commands: new Map(), effects: new Map(), bases: new Map(), older: new Map() };
  for (const { command_id: id, ...row } of commands) rows.commands.set(id, row);
  for (const { seq, ...effect } of effects) {
    const list = rows.effects.get(Number(seq)) ?? [];
    list.push(effect);
    rows.effects.set(Number(seq), list);
  }
  for (const row of bases) rows.bases.set(docKey(row.collection, row.id), parseJson<Doc | null>(row.data, null));
  for (const row of older) {
    const key = docKey(row.collection, row.doc_id);
    const seqs = rows.older.get(key) ?? new Set<number>();
    seqs.add(Number(row.seq));
    rows.older.set(key, seqs);
  }
  return rows;
}

/**
 * Settles the verdicts in order inside the caller's transaction ("retry" only
 * counts an attempt). Gives null, having done nothing, when a verdict would
 * change other commands' effects or a command is named twice: those must be
 * settled one at a time, each reading what the one before it left.
 */
export async function settleBatch(tx: TxHandle, verdicts: readonly CommandVerdict[], now: Date): Promise<BatchOutcome | null> {
  const ids = verdicts.map((verdict) => verdict.command_id);
  if (new Set(ids).size !== ids.length || verdicts.some((verdict) => verdict.status !== 'retry' && changesOtherCommands(verdict))) return null;
  const rows = await readBatchRows(
    tx,
    verdicts.filter((verdict) => verdict.status !== 'retry').map((verdict) => verdict.command_id),
  );
  const outcome: BatchOutcome = { collections: [], inbox: false, rebuilt: { written: [], copied: new Set() }, unknown: [] };
  const collections = new Set<string>();
  const folded = new Map<string, DocKey>();
  const rebuild: DocKey[] = [];
  const serverState = (key: string): Doc | null => rows.bases.get(key) ?? null;
  const hasEarlier = (key: DocKey, seq: number): boolean => {
    for (const other of rows.older.get(docKey(key.collection, key.id)) ?? []) if (other < seq) return true;
    return false;
  };

  for (const verdict of verdicts) {
    if (verdict.status === 'retry') {
      await countRetry(tx, verdict);
      continue;
    }
    const row = rows.commands.get(verdict.command_id);
    if (!row || row.status !== 'pending') continue;
    const reading = readVerdict(verdict, row);
    const { seq, confirmed, itemId } = reading;
    const effects = parseEffects(rows.effects.get(seq) ?? []);
    const touched = new Touched();
    for (const effect of effects) touched.add(effect.collection, effect.id);
    const mustRebuild = new Set<string>();
    // Asked before this command's own effects go, as one by one.
    const earlier = new Map(touched.list().map((key) => [docKey(key.collection, key.id), hasEarlier(key, seq)]));

    if (confirmed) {
      for (const effect of effects) {
        const key = docKey(effect.collection, effect.id);
        rows.bases.set(key, applyEffect(serverState(key), effect));
        folded.set(key, { collection: effect.collection, id: effect.id });
      }
      const sku = serverSku(row, reading);
      if (sku !== null && itemId !== null) {
        const key = docKey('inventory_items', itemId);
        const base = serverState(key);
        if (base) {
          rows.bases.set(key, { ...base, SKU: sku });
          folded.set(key, { collection: 'inventory_items', id: itemId });
        }
        mustRebuild.add(key);
      }
    }

    const { marked, inbox } = await writeClosing(tx, verdict, row, reading, effects, now);
    if (marked) mustRebuild.add(docKey(marked.collection, marked.id));
    if (!keepsEffects(row, reading)) for (const key of touched.list()) rows.older.get(docKey(key.collection, key.id))?.delete(seq);
    rebuild.push(...(await keysToRebuild(touched.list(), confirmed, mustRebuild, (key) => earlier.get(docKey(key.collection, key.id)) ?? false)));
    for (const collection of touched.collections()) collections.add(collection);
    outcome.inbox ||= inbox;
    if (reading.unknownStatus !== null) outcome.unknown.push(verdict);
  }

  await writeServerState(tx, [...folded.values()], rows.bases);
  outcome.rebuilt = await rebase(tx, rebuild);
  outcome.collections = [...collections];
  return outcome;
}

/** Settles the verdicts one after another, each reading what the one before it left. */
export async function settleInTurn(tx: TxHandle, verdicts: readonly CommandVerdict[], now: Date): Promise<BatchOutcome> {
  const collections = new Set<string>();
  const outcome: BatchOutcome = { collections: [], inbox: false, rebuilt: { written: [], copied: new Set() }, unknown: [] };
  for (const verdict of verdicts) {
    if (verdict.status === 'retry') {
      await countRetry(tx, verdict);
      continue;
    }
    const settled = await settleCommand(tx, verdict, now);
    for (const collection of settled.collections) collections.add(collection);
    outcome.inbox ||= settled.inbox;
    outcome.rebuilt.written.push(...(settled.rebuilt?.written ?? []));
    for (const collection of settled.rebuilt?.copied ?? []) outcome.rebuilt.copied.add(collection);
    if (settled.unknownStatus !== null) outcome.unknown.push(verdict);
  }
  outcome.collections = [...collections];
  return outcome;
}

/** The folded server state of each document, in one statement for the kept and one for the removed. */
async function writeServerState(tx: TxHandle, keys: readonly DocKey[], bases: ReadonlyMap<string, Doc | null>): Promise<void> {
  const kept: [string, string, string][] = [];
  const removed: [string, string][] = [];
  for (const { collection, id } of keys) {
    const doc = bases.get(docKey(collection, id)) ?? null;
    if (doc === null) removed.push([collection, id]);
    else kept.push([collection, id, JSON.stringify(doc)]);
  }
  if (removed.length > 0) {
    await tx.run("DELETE FROM base_docs WHERE (collection, id) IN (SELECT value ->> '$[0]', value ->> '$[1]' FROM json_each(?))", [
      JSON.stringify(removed),
    ]);
  }
  if (kept.length > 0) {
    await tx.run(
      "INSERT OR REPLACE INTO base_docs (collection, id, data) SELECT value ->> '$[0]', value ->> '$[1]', value ->> '$[2]' FROM json_each(?)",
      [JSON.stringify(kept)],
    );
  }
}
