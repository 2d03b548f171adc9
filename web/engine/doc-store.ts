// The two document tables and the rebuild of what the screens read. docs holds
// the server's state (base_docs) with every pending local effect applied on
// top, plus the local reference and seller of documents made here.
import type { SqlHandle, TxHandle } from './driver';
import { applyEffect, type Effect } from './effects';
import { parseJson, parseOperator, type Doc } from './types';

export type DocTable = 'docs' | 'base_docs';
const DOC_TABLES: readonly DocTable[] = ['docs', 'base_docs'];

function tableName(table: DocTable): DocTable {
  // The name is written into the SQL text, so only the two document tables pass.
  if (!DOC_TABLES.includes(table)) throw new Error(`Not a document table: ${String(table)}`);
  return table;
}

export async function txGetDoc(tx: SqlHandle, collection: string, id: string, table: DocTable = 'docs'): Promise<Doc | null> {
  const rows = await tx.all<{ data: string }>(`SELECT data FROM ${tableName(table)} WHERE collection = ? AND id = ?`, [
    collection,
    id,
  ]);
  return rows.length > 0 ? parseJson<Doc | null>(rows[0].data, null) : null;
}

// Only a text field names the linked document, as a number never names an id.
const LINKED_DOC_SQL = `SELECT d.data AS data,
  (SELECT l.data FROM docs l WHERE l.collection = ? AND l.id =
    CASE WHEN json_type(d.data, ?) = 'text' THEN json_extract(d.data, ?) END) AS linked
  FROM docs d WHERE d.collection = ? AND d.id = ?`;

/**
 * A document and the one whose id it holds in `field` (a top-level text
 * field), read in one statement: a screen that shows both waits for one round
 * trip, not two in a row.
 */
export async function txGetDocWithLinked(
  tx: SqlHandle,
  collection: string,
  id: string,
  field: string,
  linkedCollection: string,
): Promise<{ doc: Doc | null; linked: Doc | null }> {
  const path = `$.${field}`;
  const rows = await tx.all<{ data: string; linked: string | null }>(LINKED_DOC_SQL, [linkedCollection, path, path, collection, id]);
  if (rows.length === 0) return { doc: null, linked: null };
  const doc = parseJson<Doc | null>(rows[0].data, null);
  return { doc, linked: doc && rows[0].linked !== null ? parseJson<Doc | null>(rows[0].linked, null) : null };
}

/** Writes a document; null removes its row. */
export async function txWriteDoc(
  tx: SqlHandle,
  table: DocTable,
  collection: string,
  id: string,
  doc: Doc | null,
): Promise<void> {
  const name = tableName(table);
  if (doc === null) await tx.run(`DELETE FROM ${name} WHERE collection = ? AND id = ?`, [collection, id]);
  else await tx.run(`INSERT OR REPLACE INTO ${name} (collection, id, data) VALUES (?, ?, ?)`, [collection, id, JSON.stringify(doc)]);
}

export interface DocKey {
  collection: string;
  id: string;
}

/** What a rebuild wrote, so callers can keep caches of documents current. */
export interface RebuildReport {
  /** Documents rebuilt in the page, as written (null: removed). */
  written: { collection: string; id: string; doc: Doc | null }[];
  /** Collections some of whose documents were copied from server state inside the database. */
  copied: Set<string>;
}

const keyText = (collection: string, id: string): string => `${collection}\u0000${id}`;

/** The keys as one JSON parameter, read back as rows by KEYS_SQL. */
const keysParam = (keys: readonly DocKey[]): string => JSON.stringify(keys.map((key) => [key.collection, key.id]));
const KEYS_SQL = "SELECT json_extract(value, '$[0]') AS collection, json_extract(value, '$[1]') AS id FROM json_each(?)";

/**
 * The local reference and seller laid over a server document, in SQL, as the
 * page does it: local_ref always, operator only when the document has none.
 */
const OVERLAY_SQL = `CASE
  WHEN r.ref IS NULL THEN b.data
  WHEN (json_type(b.data, '$.operator') IS NULL OR json_type(b.data, '$.operator') = 'null')
    AND json_valid(r.operator) AND json_type(r.operator, '$.id') = 'text' AND json_type(r.operator, '$.name') = 'text'
  THEN json_set(b.data, '$.local_ref', r.ref, '$.operator', CASE
    WHEN json_type(r.operator, '$.role') = 'text'
    THEN json_object('id', json_extract(r.operator, '$.id'), 'name', json_extract(r.operator, '$.name'),
      'role', json_extract(r.operator, '$.role'))
    ELSE json_object('id', json_extract(r.operator, '$.id'), 'name', json_extract(r.operator, '$.name')) END)
  ELSE json_set(b.data, '$.local_ref', r.ref) END`;

/** A server document that can be shown: a JSON object. */
const VALID_DOC_SQL = "json_valid(b.data) AND json_type(b.data) = 'object'";

/** The document of row `alias` has no pending effect. */
const noEffects = (alias: string): string => `NOT EXISTS (SELECT 1 FROM effects e WHERE e.collection = ${alias}.collection AND e.doc_id = ${alias}.id)`;
const NO_EFFECTS_SQL = noEffects('k');

// Rows per multi-row INSERT: well inside SQLite's limit on bound parameters.
const WRITE_CHUNK = 300;

function dedupe(keys: readonly DocKey[]): DocKey[] {
  const seen = new Set<string>();
  const out: DocKey[] = [];
  for (const key of keys) {
    const text = keyText(key.collection, key.id);
    if (seen.has(text)) continue;
    seen.add(text);
    out.push({ collection: key.collection, id: key.id });
  }
  return out;
}

/**
 * Rebuilds the listed documents in docs: the server state with every pending
 * effect applied in order of seq and idx, then the local reference and seller
 * laid over it. A document without pending effects is its server state, so it
 * is copied inside the database without crossing the bridge; only documents
 * with effects are rebuilt here, with their rows read in three queries.
 */
export async function rebase(tx: TxHandle, keys: readonly DocKey[]): Promise<RebuildReport> {
  const report: RebuildReport = { written: [], copied: new Set() };
  const unique = dedupe(keys);
  if (unique.length === 0) return report;
  const all = keysParam(unique);

  const withEffects = await tx.all<{ collection: string; id: string }>(
    `SELECT DISTINCT collection, doc_id AS id FROM effects WHERE (collection, doc_id) IN (${KEYS_SQL})`,
    [all],
  );
  if (withEffects.length < unique.length) {
    await copyServerState(tx, all);
    const effectKeys = new Set(withEffects.map((row) => keyText(row.collection, row.id)));
    for (const key of unique) if (!effectKeys.has(keyText(key.collection, key.id))) report.copied.add(key.collection);
  }
  if (withEffects.length > 0) report.written = await replayEffects(tx, withEffects);
  return report;
}

/**
 * docs := server state plus overlay, for each listed document that has no
 * pending effect. A row that would not change is left alone, so a snapshot
 * that brings back what this computer already shows writes next to nothing.
 */
async function copyServerState(tx: TxHandle, keys: string): Promise<void> {
  await tx.run(
    `DELETE FROM docs WHERE (collection, id) IN (SELECT k.collection, k.id FROM (${KEYS_SQL}) k WHERE ${NO_EFFECTS_SQL}
       AND NOT EXISTS (SELECT 1 FROM base_docs b WHERE b.collection = k.collection AND b.id = k.id AND ${VALID_DOC_SQL}))`,
    [keys],
  );
  await tx.run(
    `INSERT INTO docs (collection, id, data)
     SELECT b.collection, b.id, ${OVERLAY_SQL}
     FROM (${KEYS_SQL}) k
     JOIN base_docs b ON b.collection = k.collection AND b.id = k.id
     LEFT JOIN local_refs r ON r.collection = b.collection AND r.id = b.id
     WHERE ${VALID_DOC_SQL} AND ${NO_EFFECTS_SQL}
     ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data WHERE data IS NOT excluded.data`,
    [keys],
  );
}

/**
 * `rebase` for every document of a collection: those in docs, in the server
 * state or named by a pending effect. The copies are made collection-wide
 * inside the database, so a whole downloaded collection never crosses the
 * bridge, neither as rows nor as a list of keys.
 */
export async function rebaseCollection(tx: TxHandle, collection: string): Promise<RebuildReport> {
  const report: RebuildReport = { written: [], copied: new Set() };
  const [withEffects, toCopy] = await Promise.all([
    tx.all<DocKey>('SELECT DISTINCT collection, doc_id AS id FROM effects WHERE collection = ?', [collection]),
    tx.all(
      `SELECT 1 AS one WHERE EXISTS (SELECT 1 FROM docs d WHERE d.collection = ?1 AND ${noEffects('d')})
         OR EXISTS (SELECT 1 FROM base_docs b WHERE b.collection = ?1 AND ${noEffects('b')})`,
      [collection],
    ),
  ]);
  if (toCopy.length > 0) {
    await tx.run(
      `DELETE FROM docs WHERE collection = ?1 AND ${noEffects('docs')}
         AND NOT EXISTS (SELECT 1 FROM base_docs b WHERE b.collection = docs.collection AND b.id = docs.id AND ${VALID_DOC_SQL})`,
      [collection],
    );
    await tx.run(
      `INSERT INTO docs (collection, id, data)
       SELECT b.collection, b.id, ${OVERLAY_SQL}
       FROM base_docs b
       LEFT JOIN local_refs r ON r.collection = b.collection AND r.id = b.id
       WHERE b.collection = ? AND ${VALID_DOC_SQL} AND ${noEffects('b')}
       ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data WHERE data IS NOT excluded.data`,
      [collection],
    );
    report.copied.add(collection);
  }
  if (withEffects.length > 0) report.written = await replayEffects(tx, withEffects);
  return report;
}

/** Server states by document, in the form ReplayInputs keeps them. */
export function basesByKey(entries: readonly { key: DocKey; doc: Doc | null }[]): Map<string, Doc | null> {
  return new Map(entries.map((entry) => [keyText(entry.key.collection, entry.key.id), entry.doc]));
}

/** `rebase` of documents that all have pending effects, from inputs read already: no read of its own. */
export async function rebaseFrom(tx: TxHandle, keys: readonly DocKey[], inputs: ReplayInputs): Promise<RebuildReport> {
  const unique = dedupe(keys);
  return { written: unique.length > 0 ? await writeReplayed(tx, unique, inputs) : [], copied: new Set() };
}

/** What rebuilding documents from their server state and pending effects reads. */
export interface ReplayInputs {
  /** Server state by document (keyText), null or absent when there is none. */
  bases: Map<string, Doc | null>;
  /** Pending effects of the documents, in seq and idx order. */
  effects: { collection: string; doc_id: string; effect: string }[];
  refs: { collection: string; id: string; ref: string; operator: string | null }[];
}

/**
 * The pending effects and local references of `keys`, read together (so they
 * share one native call with whatever else is asked at the same time);
 * `exceptSeq` leaves out the effects of a command about to be settled.
 */
export async function readPendingAndRefs(
  tx: SqlHandle,
  keys: readonly DocKey[],
  exceptSeq = -1,
): Promise<{ effects: (ReplayInputs['effects'][number] & { seq: number })[]; refs: ReplayInputs['refs'] }> {
  const param = keysParam(keys);
  const [effects, refs] = await Promise.all([
    tx.all<{ collection: string; doc_id: string; effect: string; seq: number }>(
      `SELECT collection, doc_id, effect, seq FROM effects WHERE (collection, doc_id) IN (${KEYS_SQL}) AND seq <> ? ORDER BY seq, idx`,
      [param, exceptSeq],
    ),
    tx.all<{ collection: string; id: string; ref: string; operator: string | null }>(
      `SELECT collection, id, ref, operator FROM local_refs WHERE (collection, id) IN (${KEYS_SQL})`,
      [param],
    ),
  ]);
  return { effects, refs };
}

async function replayEffects(tx: TxHandle, keys: DocKey[]): Promise<RebuildReport['written']> {
  const param = keysParam(keys);
  // Asked together, so the reads share one native call.
  const [bases, pending] = await Promise.all([
    tx.all<{ collection: string; id: string; data: string }>(`SELECT collection, id, data FROM base_docs WHERE (collection, id) IN (${KEYS_SQL})`, [
      param,
    ]),
    readPendingAndRefs(tx, keys),
  ]);
  const baseDocs = new Map(bases.map((row) => [keyText(row.collection, row.id), parseJson<Doc | null>(row.data, null)]));
  return writeReplayed(tx, keys, { bases: baseDocs, ...pending });
}

/**
 * docs := server state, then each pending effect in order, with the local
 * reference laid over, for documents whose inputs were read already.
 */
export async function writeReplayed(tx: TxHandle, keys: readonly DocKey[], inputs: ReplayInputs): Promise<RebuildReport['written']> {
  const docs = new Map<string, Doc | null>();
  for (const key of keys) docs.set(keyText(key.collection, key.id), inputs.bases.get(keyText(key.collection, key.id)) ?? null);
  for (const row of inputs.effects) {
    const key = keyText(row.collection, row.doc_id);
    if (!docs.has(key)) continue;
    const effect = parseJson<Effect>(row.effect, { op: 'merge', collection: row.collection, id: row.doc_id, fields: {} });
    docs.set(key, applyEffect(docs.get(key) ?? null, effect));
  }
  for (const row of inputs.refs) {
    const key = keyText(row.collection, row.id);
    const doc = docs.get(key);
    if (!doc) continue;
    const laid: Doc = { ...doc, local_ref: row.ref };
    const operator = parseOperator(row.operator);
    if ((laid.operator === undefined || laid.operator === null) && operator) laid.operator = operator;
    docs.set(key, laid);
  }

  const written = keys.map((key) => ({ ...key, doc: docs.get(keyText(key.collection, key.id)) ?? null }));
  const removed = written.filter((entry) => entry.doc === null);
  if (removed.length > 0) {
    await tx.run(`DELETE FROM docs WHERE (collection, id) IN (${KEYS_SQL})`, [keysParam(removed)]);
  }
  const kept = written.filter((entry) => entry.doc !== null);
  for (let start = 0; start < kept.length; start += WRITE_CHUNK) {
    const chunk = kept.slice(start, start + WRITE_CHUNK);
    await tx.run(
      `INSERT OR REPLACE INTO docs (collection, id, data) VALUES ${chunk.map(() => '(?, ?, ?)').join(', ')}`,
      chunk.flatMap((entry) => [entry.collection, entry.id, JSON.stringify(entry.doc)]),
    );
  }
  return written;
}
