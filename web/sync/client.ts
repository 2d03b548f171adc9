// One sync run for one engine: push the outbox and record the server's verdict
// on each command, then pull the server's changes since the stored cursor,
// taking a full snapshot first when the local copy needs one. Everything a run
// achieves is stored as it goes, so a failed run leaves a state the next run
// carries on from.

import type { CommandRecord } from '../engine/commands';
import type { Engine } from '../engine/engine';
import type { CommandVerdict } from '../engine/verdicts';
import { TransportError, isTransportError, jitterBackoff, type SyncTransport } from './transport';
import { pushBody, type SnapshotStartReply } from './wire';

/** The collections this computer knows, in the order they are listed. */
export const SYNC_COLLECTIONS = [
  'inventory_items',
  'categories',
  'customers',
  'discounts',
  'tax_config',
  'sales',
  'orders',
  'invoices',
  'ledger',
  'ledger_rollups',
  'shipments',
  'delivery_options',
  'booking_services',
  'booking_availability',
  'booking_appointments',
  'booking_storefront',
  'wallet_summary',
] as const;

/** How many full downloads one run takes before it gives up on a server that keeps asking for one. */
export const MAX_SNAPSHOTS_PER_RUN = 2;
export const RESNAPSHOT_LOOP = 'The server keeps asking for a fresh copy of the store; will retry.';
export const NOT_APPLIED_YET = 'The server could not apply a command yet; will retry.';
const SNAPSHOT_WORKERS = 3;

export type SnapshotProgress = (collection: string, done: number, total: number | null) => void;

export interface SyncClientOptions {
  batchSize?: number;
  linkId?: string;
  historyDays?: number;
  onSnapshotProgress?: SnapshotProgress;
  random?: () => number;
}

export interface SyncRunError {
  kind: string;
  message: string;
  retryable: boolean;
  /** The HTTP status of a refused sign-in ("auth"), which decides how it is worded. */
  status?: number;
}

export interface SyncRunResult {
  ok: boolean;
  pushed: number;
  applied: number;
  adjusted: number;
  attention: number;
  rejected: number;
  pulled: number;
  snapshotTaken: boolean;
  pending: number;
  durationMs: number;
  error?: SyncRunError;
  retryInMs?: number;
}

/** What a run needs of the engine. */
export type SyncEngine = Pick<
  Engine,
  | 'deviceId'
  | 'historyDays'
  | 'setHistoryDays'
  | 'pendingCommands'
  | 'recordResult'
  | 'recordResults'
  | 'pendingCount'
  | 'cursor'
  | 'resnapshotRequested'
  | 'getMeta'
  | 'setMeta'
  | 'clearSnapshotStage'
  | 'stageSnapshotPage'
  | 'commitSnapshot'
  | 'clearResnapshot'
  | 'applyChanges'
>;

export type SyncTransportCalls = Pick<SyncTransport, 'pushCommands' | 'getChanges' | 'snapshotStart' | 'snapshotPage'>;

export function emptyRunResult(): SyncRunResult {
  return {
    ok: true,
    pushed: 0,
    applied: 0,
    adjusted: 0,
    attention: 0,
    rejected: 0,
    pulled: 0,
    snapshotTaken: false,
    pending: 0,
    durationMs: 0,
  };
}

const isText = (value: unknown): value is string => typeof value === 'string';
const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function holdsItemId(value: unknown, created: ReadonlySet<string>): boolean {
  if (Array.isArray(value)) return value.some((entry) => holdsItemId(entry, created));
  if (!isObject(value)) return false;
  for (const [key, field] of Object.entries(value)) {
    if (key === 'item_id' && isText(field) && created.has(field)) return true;
    if (typeof field === 'object' && field !== null && holdsItemId(field, created)) return true;
  }
  return false;
}

/**
 * The longest run of the oldest commands in which none needs a document that
 * an earlier command of the same batch creates: the server must have made that
 * document before it can apply the command. Products matter only while
 * linking, where a merge may swap a new product for an existing one.
 */
export function cutPushBatch(commands: readonly CommandRecord[], linking: boolean): CommandRecord[] {
  const created = new Set<string>();
  const batch: CommandRecord[] = [];
  for (const command of commands) {
    const payload = command.payload ?? {};
    const needsCreated =
      (linking && command.type !== 'inventory.create' && holdsItemId(payload, created)) ||
      (command.type !== 'customer.create' &&
        command.type !== 'category.create' &&
        ((isText(payload.customer_id) && created.has(payload.customer_id)) ||
          (isText(payload.category_id) && created.has(payload.category_id))));
    if (needsCreated && batch.length > 0) break;
    batch.push(command);
    if (linking && command.type === 'inventory.create' && isText(payload.item_id)) created.add(payload.item_id);
    if (command.type === 'customer.create' && isText(payload.customer_id)) created.add(payload.customer_id);
    if (command.type === 'category.create' && isText(payload.category_id)) created.add(payload.category_id);
  }
  return batch;
}

function countVerdict(result: SyncRunResult, status: string): void {
  if (status === 'applied') result.applied += 1;
  else if (status === 'adjusted') result.adjusted += 1;
  else if (status === 'needs_attention') result.attention += 1;
  else if (status === 'rejected') result.rejected += 1;
}

function verdictsById(results: unknown): Map<string, CommandVerdict> {
  const byId = new Map<string, CommandVerdict>();
  if (!Array.isArray(results)) return byId;
  for (const verdict of results) {
    if (isObject(verdict) && isText(verdict.command_id) && isText(verdict.status) && !byId.has(verdict.command_id)) {
      byId.set(verdict.command_id, verdict as unknown as CommandVerdict);
    }
  }
  return byId;
}

function parseNameList(text: string | null): string[] {
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter(isText) : [];
  } catch {
    return [];
  }
}

function listedCollections(reply: SnapshotStartReply): { name: string; count: number | null }[] {
  const list = Array.isArray(reply?.collections) ? reply.collections : [];
  return list
    .filter((entry) => isObject(entry) && isText(entry.name))
    .map((entry) => ({ name: entry.name, count: typeof entry.count === 'number' ? entry.count : null }));
}

export class SyncClient {
  private running: Promise<SyncRunResult> | null = null;
  private failures = 0;
  private newCollectionsChecked = false;
  private readonly batchSize: number;
  private readonly random: () => number;

  constructor(
    private readonly engine: SyncEngine,
    private readonly transport: SyncTransportCalls,
    private readonly options: SyncClientOptions = {},
  ) {
    this.batchSize = options.batchSize ?? 50;
    this.random = options.random ?? Math.random;
  }

  /** One run at a time: a call while one runs gets that run's result. */
  run(): Promise<SyncRunResult> {
    if (!this.running) {
      this.running = this.runOnce().finally(() => {
        this.running = null;
      });
    }
    return this.running;
  }

  async runOnce(): Promise<SyncRunResult> {
    const result = emptyRunResult();
    const started = Date.now();
    if (this.options.historyDays !== undefined && (await this.engine.historyDays()) === null) {
      await this.engine.setHistoryDays(this.options.historyDays);
    }
    try {
      await this.push(result);
      await this.pull(result);
      this.failures = 0;
    } catch (error) {
      if (!isTransportError(error)) throw error;
      result.ok = false;
      result.error = { kind: error.kind, message: error.message, retryable: error.retryable };
      if (error.kind === 'auth' && error.status !== undefined) result.error.status = error.status;
      if (error.retryable) {
        result.retryInMs = error.retryAfterMs ?? jitterBackoff(this.failures, { random: this.random });
        this.failures += 1;
      }
    }
    result.pending = await this.engine.pendingCount();
    result.durationMs = Date.now() - started;
    return result;
  }

  async push(result: SyncRunResult): Promise<void> {
    for (;;) {
      const batch = cutPushBatch(await this.engine.pendingCommands(this.batchSize), Boolean(this.options.linkId));
      if (batch.length === 0) return;
      const reply = await this.transport.pushCommands(pushBody(this.engine.deviceId, batch, this.options.linkId));
      result.pushed += batch.length;
      const verdicts = verdictsById(reply?.results);
      // The batch's verdicts in order, up to the first command without one or the first "retry".
      const settled: CommandVerdict[] = [];
      for (const [index, command] of batch.entries()) {
        const verdict = verdicts.get(command.commandId);
        if (!verdict) {
          // A later command without a verdict leads the next batch; none for the first means no progress at all.
          if (index === 0) throw new TransportError('server', NOT_APPLIED_YET);
          break;
        }
        settled.push(verdict);
        if (verdict.status === 'retry') break;
      }
      await this.engine.recordResults(settled);
      for (const verdict of settled) countVerdict(result, verdict.status);
      if (settled.at(-1)?.status === 'retry') throw new TransportError('server', NOT_APPLIED_YET);
    }
  }

  async pull(result: SyncRunResult): Promise<void> {
    let cursor = await this.engine.cursor();
    let snapshots = 0;
    if (cursor === null || (await this.engine.resnapshotRequested()) || (await this.hasNewCollections())) {
      await this.snapshot(result);
      snapshots += 1;
      this.newCollectionsChecked = true;
      cursor = await this.engine.cursor();
    }
    for (;;) {
      const reply = await this.transport.getChanges({ cursor, deviceId: this.engine.deviceId });
      if (reply?.resnapshot_required === true) {
        // A server that asks again for a copy it was just given would keep
        // this run downloading the store for ever: the run ends and backs off.
        if (snapshots >= MAX_SNAPSHOTS_PER_RUN) throw new TransportError('server', RESNAPSHOT_LOOP);
        snapshots += 1;
        await this.snapshot(result);
        cursor = await this.engine.cursor();
        continue;
      }
      const changes = Array.isArray(reply?.changes) ? reply.changes : [];
      const next = typeof reply?.next_cursor === 'number' ? reply.next_cursor : (cursor ?? 0);
      await this.engine.applyChanges(changes, next);
      result.pulled += changes.length;
      // A page that claims more but does not move the cursor would be asked for forever.
      if (reply?.has_more !== true || next === cursor) return;
      cursor = next;
    }
  }

  /** Whether the server offers a collection this copy never received; asked once per client. */
  async hasNewCollections(): Promise<boolean> {
    if (this.newCollectionsChecked) return false;
    try {
      const days = await this.engine.historyDays();
      const reply = await this.transport.snapshotStart(this.engine.deviceId, days === null ? {} : { historyDays: days });
      this.newCollectionsChecked = true;
      const known = new Set(parseNameList(await this.engine.getMeta('snapshot_collections')));
      return listedCollections(reply).some((entry) => !known.has(entry.name));
    } catch (error) {
      if (isTransportError(error) && !error.retryable) this.newCollectionsChecked = true;
      return false;
    }
  }

  async snapshot(result: SyncRunResult): Promise<void> {
    const request = await this.engine.getMeta('resnapshot');
    const days = await this.engine.historyDays();
    const start = await this.transport.snapshotStart(this.engine.deviceId, days === null ? {} : { historyDays: days });
    if (typeof start?.snapshot_seq !== 'number') throw new Error('The snapshot start reply has no snapshot_seq.');
    await this.engine.clearSnapshotStage();
    const windowed = typeof start.history_days === 'number';
    const historySince = windowed ? (start.history_since ?? 'all') : null;
    const pageSize = start.max_page_size ?? start.default_page_size ?? null;
    const listed = listedCollections(start);

    const failures: unknown[] = [];
    let next = 0;
    const worker = async (slot: number) => {
      while (next < listed.length) {
        const entry = listed[next++];
        try {
          await this.snapshotCollection(entry.name, entry.count, historySince, pageSize);
        } catch (error) {
          failures[slot] ??= error;
          return;
        }
      }
    };
    await Promise.all(Array.from({ length: Math.min(SNAPSHOT_WORKERS, listed.length) }, (_, slot) => worker(slot)));
    const failure = failures.find((entry) => entry !== undefined);
    if (failure !== undefined) throw failure;

    const names = listed.map((entry) => entry.name);
    const unlisted = SYNC_COLLECTIONS.filter((name) => !names.includes(name));
    await this.engine.commitSnapshot(start.snapshot_seq, names, unlisted);
    await this.engine.clearResnapshot(request);
    if (windowed) await this.engine.setMeta('history_since', start.history_since ?? 'all');
    result.snapshotTaken = true;
  }

  async snapshotCollection(
    collection: string,
    total: number | null,
    historySince: string | null,
    pageSize: number | null,
  ): Promise<void> {
    const progress = this.options.onSnapshotProgress;
    let done = 0;
    progress?.(collection, done, total);
    let after: string | null = null;
    for (;;) {
      const page = await this.transport.snapshotPage({ collection, after, limit: pageSize, historySince });
      const rows = Array.isArray(page?.items) ? page.items : [];
      await this.engine.stageSnapshotPage(collection, rows);
      done += rows.length;
      progress?.(collection, done, total);
      if (page?.has_more !== true) return;
      const nextAfter: string | null = isText(page.next_after) && page.next_after !== '' ? page.next_after : null;
      // Paging that does not move would never end; the snapshot is taken again next run.
      if (nextAfter === null || nextAfter === after) {
        throw new TransportError('server', `The server's snapshot of ${collection} did not move to a next page.`);
      }
      after = nextAfter;
    }
  }
}
