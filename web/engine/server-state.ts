// The server's state arriving: pulled changes after a cursor, and snapshots
// downloaded page by page into a staging table and swapped in at once.
// Pending local effects are never lost: every affected document is rebuilt as
// the new server state with the still-pending effects on top.
import { rebase, rebaseCollection, type DocKey, type RebuildReport } from './doc-store';
import type { TxHandle } from './driver';
import { writeMeta } from './meta';
import { pulledDoc } from './names';

export interface ServerChange {
  /** "delete", or anything else for a write of the whole document. */
  op: string;
  collection: string;
  doc_id: string;
  payload?: unknown;
}

export interface SnapshotRow {
  doc_id: string;
  payload: unknown;
}

export interface ServerStateOutcome {
  collections: string[];
  rebuilt: RebuildReport;
}

// Rows per multi-row INSERT: well inside SQLite's limit on bound parameters.
const WRITE_CHUNK = 200;

function collectionsOf(keys: readonly DocKey[]): string[] {
  return [...new Set(keys.map((key) => key.collection))];
}

/** One pulled batch: server documents replaced or removed, the affected documents rebuilt, the cursor kept. */
export async function applyServerChanges(tx: TxHandle, changes: readonly ServerChange[], cursor: number | string): Promise<ServerStateOutcome> {
  // The last change of a document is the one that stands.
  const last = new Map<string, ServerChange>();
  const noted = new Map<string, DocKey>();
  for (const change of changes) {
    const key = `${change.collection}\u0000${change.doc_id}`;
    last.delete(key);
    last.set(key, change);
    if (!noted.has(key)) noted.set(key, { collection: change.collection, id: change.doc_id });
  }
  const deletes = [...last.values()].filter((change) => change.op === 'delete');
  const writes = [...last.values()].filter((change) => change.op !== 'delete');
  if (deletes.length > 0) {
    await tx.run(
      "DELETE FROM base_docs WHERE (collection, id) IN (SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?))",
      [JSON.stringify(deletes.map((change) => [change.collection, change.doc_id]))],
    );
  }
  for (let start = 0; start < writes.length; start += WRITE_CHUNK) {
    const chunk = writes.slice(start, start + WRITE_CHUNK);
    await tx.run(
      `INSERT OR REPLACE INTO base_docs (collection, id, data) VALUES ${chunk.map(() => '(?, ?, ?)').join(', ')}`,
      chunk.flatMap((change) => [
        change.collection,
        change.doc_id,
        JSON.stringify(change.payload === undefined || change.payload === null ? {} : pulledDoc(change.collection, change.payload)),
      ]),
    );
  }
  const keys = [...noted.values()];
  const rebuilt = await rebase(tx, keys);
  await writeMeta(tx, 'cursor', String(cursor));
  return { collections: collectionsOf(keys), rebuilt };
}

/**
 * Stores one downloaded page. A row without a payload cannot be stored: the
 * driver refuses the missing value and the page's transaction fails.
 */
export async function stageSnapshotRows(tx: TxHandle, collection: string, rows: readonly SnapshotRow[]): Promise<void> {
  for (let start = 0; start < rows.length; start += WRITE_CHUNK) {
    const chunk = rows.slice(start, start + WRITE_CHUNK);
    await tx.run(
      `INSERT OR REPLACE INTO snapshot_stage (collection, id, data) VALUES ${chunk.map(() => '(?, ?, ?)').join(', ')}`,
      chunk.flatMap((row) => [collection, row.doc_id, JSON.stringify(pulledDoc(collection, row.payload))]),
    );
  }
}

async function hasRows(tx: TxHandle, collection: string): Promise<boolean> {
  const rows = await tx.all(
    `SELECT 1 AS one WHERE EXISTS (SELECT 1 FROM base_docs WHERE collection = ?1)
       OR EXISTS (SELECT 1 FROM docs WHERE collection = ?1)
       OR EXISTS (SELECT 1 FROM effects WHERE collection = ?1)`,
    [collection],
  );
  return rows.length > 0;
}

/**
 * Replaces the server state of the listed collections by the staged pages and
 * empties the extra ones, then rebuilds every document of all of them. The
 * screens keep reading the previous state until this one transaction commits.
 */
export async function commitStagedSnapshot(
  tx: TxHandle,
  cursor: number | string,
  collections: readonly string[],
  extras: readonly string[],
): Promise<ServerStateOutcome> {
  const involved = [...new Set([...collections, ...extras])];
  const listed = new Set(collections);
  const noted = new Set<string>();
  for (const collection of involved) {
    if (await hasRows(tx, collection)) noted.add(collection);
    if (!listed.has(collection)) {
      await tx.run('DELETE FROM base_docs WHERE collection = ?', [collection]);
      continue;
    }
    const staged = await tx.all('SELECT 1 AS one FROM snapshot_stage WHERE collection = ? LIMIT 1', [collection]);
    if (staged.length > 0) noted.add(collection);
    // The server state becomes the staged pages; documents that did not change are not rewritten.
    await tx.run(
      'DELETE FROM base_docs WHERE collection = ?1 AND id NOT IN (SELECT id FROM snapshot_stage WHERE collection = ?1)',
      [collection],
    );
    await tx.run(
      `INSERT INTO base_docs (collection, id, data) SELECT collection, id, data FROM snapshot_stage WHERE collection = ?
       ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data WHERE data IS NOT excluded.data`,
      [collection],
    );
  }
  await tx.run('DELETE FROM snapshot_stage');

  // Every document of these collections is rebuilt: the ones that were in docs
  // (a document with neither server state nor effects goes), the new server
  // documents, and those with pending effects.
  const rebuilt: RebuildReport = { written: [], copied: new Set() };
  for (const collection of involved) {
    const report = await rebaseCollection(tx, collection);
    rebuilt.written.push(...report.written);
    for (const copied of report.copied) rebuilt.copied.add(copied);
  }
  await writeMeta(tx, 'cursor', String(cursor));
  await writeMeta(tx, 'snapshot_collections', JSON.stringify(collections));
  return { collections: involved.filter((collection) => noted.has(collection)), rebuilt };
}
