// The sync client's rules over a real engine on kavra-host, with a scripted
// server standing in for the transport.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { openStore, type OpenStore } from '../engine/int-helpers';
import type { SnapshotRow } from '../engine/server-state';
import type { CommandVerdict } from '../engine/verdicts';
import { NOT_APPLIED_YET, RESNAPSHOT_LOOP, SYNC_COLLECTIONS, SyncClient, type SyncClientOptions, type SyncTransportCalls } from './client';
import { TransportError, type ChangesQuery, type SnapshotPageQuery } from './transport';
import type { ChangesReply, PushBody, SnapshotStartReply, WireCommand } from './wire';

/** A server whose answers each test scripts; it records what it was asked. */
class ScriptedServer implements SyncTransportCalls {
  pushes: PushBody[] = [];
  changeQueries: ChangesQuery[] = [];
  pageQueries: SnapshotPageQuery[] = [];
  starts = 0;
  verdict: (command: WireCommand, index: number) => CommandVerdict | null = (command) => ({ command_id: command.command_id, status: 'applied' });
  changes: (ChangesReply | Error)[] = [];
  start: SnapshotStartReply = { snapshot_seq: 1, collections: [] };
  rows: Record<string, SnapshotRow[]> = {};
  failPages: Record<string, Error> = {};

  async pushCommands(body: PushBody) {
    this.pushes.push(body);
    const results = body.commands.map((command, index) => this.verdict(command, index)).filter((v): v is CommandVerdict => v !== null);
    return { results };
  }

  async getChanges(query: ChangesQuery) {
    this.changeQueries.push(query);
    const next = this.changes.shift() ?? { changes: [], next_cursor: query.cursor ?? 0, has_more: false };
    if (next instanceof Error) throw next;
    return next;
  }

  async snapshotStart() {
    this.starts += 1;
    return this.start;
  }

  async snapshotPage(query: SnapshotPageQuery) {
    this.pageQueries.push(query);
    const failure = this.failPages[query.collection];
    if (failure) throw failure;
    const rows = this.rows[query.collection] ?? [];
    const from = query.after ? Number(query.after) : 0;
    const size = query.limit ?? rows.length;
    const page = rows.slice(from, from + size);
    return { items: page, next_after: String(from + page.length), has_more: from + size < rows.length };
  }
}

let store: OpenStore;
let server: ScriptedServer;
const client = (options: SyncClientOptions = {}) => new SyncClient(store.engine, server, { random: () => 0.5, ...options });

beforeEach(async () => {
  store = await openStore();
  server = new ScriptedServer();
});
afterEach(async () => {
  await store.host.close();
});

async function customers(count: number): Promise<string[]> {
  const ids: string[] = [];
  for (let i = 0; i < count; i += 1) ids.push((await store.engine.enqueue('customer.create', { name: `Customer ${i}` })).commandId);
  return ids;
}

/** A store that synced before: it has a cursor and knows the listed collections. */
async function synced(cursor = 5): Promise<void> {
  await store.engine.applyChanges([], cursor);
  await store.engine.setMeta('snapshot_collections', JSON.stringify([]));
}

const statusOf = async (id: string) => (await store.engine.getCommand(id))?.status;

describe('push', () => {
  it('sends 120 commands as 50, 50 and 20 in one run', async () => {
    await synced();
    await customers(120);
    const result = await client().run();
    expect(server.pushes.map((push) => push.commands.length)).toEqual([50, 50, 20]);
    expect(result).toMatchObject({ ok: true, pushed: 120, applied: 120, pending: 0 });
    expect(server.pushes[0].commands[0]).toMatchObject({ type: 'customer.create', device_seq: 1 });
    expect(server.pushes[0]).not.toHaveProperty('link_id');
  });

  it('commands without a verdict lead the next batch of the same run', async () => {
    await synced();
    const ids = await customers(50);
    let pushes = 0;
    server.verdict = (command, index) => {
      if (index === 0) pushes += 1;
      return pushes === 1 && index >= 30 ? null : { command_id: command.command_id, status: 'applied' };
    };
    const result = await client().run();
    expect(server.pushes.map((push) => push.commands.length)).toEqual([50, 20]);
    expect(server.pushes[1].commands[0].command_id).toBe(ids[30]);
    expect(result).toMatchObject({ ok: true, pushed: 70, applied: 50, pending: 0 });
  });

  it('no verdict for the first command fails the run as retryable and records nothing', async () => {
    await synced();
    const ids = await customers(3);
    server.verdict = () => null;
    const result = await client().run();
    expect(result).toMatchObject({
      ok: false,
      pushed: 3,
      applied: 0,
      pending: 3,
      error: { kind: 'server', message: NOT_APPLIED_YET, retryable: true },
      retryInMs: 500,
    });
    expect(server.changeQueries).toEqual([]);
    for (const id of ids) expect(await store.engine.getCommand(id)).toMatchObject({ status: 'pending', attempts: 0 });
  });

  it('a "retry" verdict counts an attempt, keeps the rest pending and fails the run', async () => {
    await synced();
    const ids = await customers(5);
    server.verdict = (command, index) =>
      index === 2 ? { command_id: command.command_id, status: 'retry', error: 'Stock is being counted' } : { command_id: command.command_id, status: 'applied' };
    const result = await client().run();
    expect(result).toMatchObject({ ok: false, pushed: 5, applied: 2, pending: 3, error: { kind: 'server', message: NOT_APPLIED_YET, retryable: true } });
    expect(await statusOf(ids[0])).toBe('applied');
    expect(await statusOf(ids[1])).toBe('applied');
    expect(await store.engine.getCommand(ids[2])).toMatchObject({ status: 'pending', attempts: 1, error: 'Stock is being counted' });
    expect(await store.engine.getCommand(ids[3])).toMatchObject({ status: 'pending', attempts: 0 });
    expect(await statusOf(ids[4])).toBe('pending');
  });

  it('counts verdicts by status and sends the link id while linking', async () => {
    await synced();
    await customers(4);
    const statuses = ['applied', 'adjusted', 'needs_attention', 'rejected'];
    server.verdict = (command, index) => ({ command_id: command.command_id, status: statuses[index], error: 'because' });
    const result = await client({ linkId: 'L1' }).run();
    expect(result).toMatchObject({ ok: true, applied: 1, adjusted: 1, attention: 1, rejected: 1, pending: 0 });
    expect(server.pushes[0].link_id).toBe('L1');
  });

  it('two runs at once are one run', async () => {
    await synced();
    await customers(2);
    const c = client();
    const [a, b] = await Promise.all([c.run(), c.run()]);
    expect(a).toBe(b);
    expect(server.pushes).toHaveLength(1);
  });
});

describe('pull', () => {
  it('applies change pages until has_more is false and stores each cursor', async () => {
    await synced(5);
    server.changes = [
      { changes: [{ op: 'upsert', collection: 'customers', doc_id: 'c1', payload: { name: 'Ada' } }], next_cursor: 6, has_more: true },
      { changes: [{ op: 'delete', collection: 'customers', doc_id: 'c1' }, { op: 'upsert', collection: 'categories', doc_id: 'k1' }], next_cursor: 8, has_more: false },
    ];
    const result = await client().run();
    expect(server.changeQueries.map((query) => query.cursor)).toEqual([5, 6]);
    expect(server.changeQueries[0]).toEqual({ cursor: 5, deviceId: store.engine.deviceId });
    expect(result).toMatchObject({ ok: true, pulled: 3, snapshotTaken: false });
    expect(await store.engine.getDoc('customers', 'c1')).toBeNull();
    expect(await store.engine.getDoc('categories', 'k1')).toEqual({});
    expect(await store.engine.cursor()).toBe(8);
  });

  it('a store that never synced takes a snapshot, then asks for changes from its cursor', async () => {
    const progress: unknown[] = [];
    server.start = { snapshot_seq: 9, collections: [{ name: 'inventory_items', count: 3 }, { name: 'customers' }], max_page_size: 2 };
    server.rows = {
      inventory_items: [1, 2, 3].map((n) => ({ doc_id: `p${n}`, payload: { name: `Product ${n}` } })),
      customers: [{ doc_id: 'c1', payload: { name: 'Ada' } }],
    };
    const result = await client({ onSnapshotProgress: (...args) => progress.push(args) }).run();
    expect(result).toMatchObject({ ok: true, snapshotTaken: true, pulled: 0 });
    expect(server.changeQueries.map((query) => query.cursor)).toEqual([9]);
    expect(await store.engine.countDocs('inventory_items')).toBe(3);
    expect(await store.engine.getDoc('customers', 'c1')).toEqual({ name: 'Ada' });
    expect(server.pageQueries.filter((q) => q.collection === 'inventory_items').map((q) => [q.after, q.limit])).toEqual([
      [null, 2],
      ['2', 2],
    ]);
    expect(progress).toEqual(
      expect.arrayContaining([
        ['inventory_items', 0, 3],
        ['inventory_items', 2, 3],
        ['inventory_items', 3, 3],
        ['customers', 0, null],
        ['customers', 1, null],
      ]),
    );
    expect(JSON.parse(String(await store.engine.getMeta('snapshot_collections')))).toEqual(['inventory_items', 'customers']);
    expect(await store.engine.getMeta('history_since')).toBeNull();
  });

  it('a snapshot empties the server state of every known collection it does not list', async () => {
    await store.engine.applyChanges(
      [
        { op: 'upsert', collection: 'sales', doc_id: 's1', payload: { total: 100 } },
        { op: 'upsert', collection: 'discounts', doc_id: 'd1', payload: {} },
      ],
      3,
    );
    await store.engine.requestResnapshot();
    server.start = { snapshot_seq: 12, collections: [{ name: 'inventory_items' }, { name: 'customers' }] };
    await client().run();
    expect(SYNC_COLLECTIONS).toHaveLength(17);
    expect(await store.engine.getDoc('sales', 's1')).toBeNull();
    expect(await store.engine.getDoc('discounts', 'd1')).toBeNull();
    expect(await store.engine.resnapshotRequested()).toBe(false);
    expect(await store.engine.cursor()).toBe(12);
  });

  it('a resnapshot demand in the middle of paging takes a snapshot and restarts from its cursor', async () => {
    await synced(5);
    server.changes = [{ changes: [], next_cursor: 6, has_more: true }, { resnapshot_required: true }];
    server.start = { snapshot_seq: 20, collections: [] };
    const result = await client().run();
    expect(result.snapshotTaken).toBe(true);
    expect(server.changeQueries.map((query) => query.cursor)).toEqual([5, 6, 20]);
    expect(await store.engine.cursor()).toBe(20);
  });

  it('a server that always demands a new snapshot ends the run after two, as a retryable failure', async () => {
    server.changes = Array.from({ length: 10 }, () => ({ resnapshot_required: true }));
    server.start = { snapshot_seq: 20, collections: [] };
    const result = await client().run();
    expect(server.starts).toBe(2);
    expect(result).toMatchObject({
      ok: false,
      snapshotTaken: true,
      error: { kind: 'server', message: RESNAPSHOT_LOOP, retryable: true },
      retryInMs: 500,
    });
  });

  it('a snapshot with a history window records its start, or "all"', async () => {
    server.start = { snapshot_seq: 2, collections: [], history_days: 0, history_since: null };
    await client({ historyDays: 0 }).run();
    expect(await store.engine.historyDays()).toBe(0);
    expect(await store.engine.getMeta('history_since')).toBe('all');
  });

  it('a failed collection commits nothing, and the next run takes the snapshot again', async () => {
    await store.engine.applyChanges([{ op: 'upsert', collection: 'customers', doc_id: 'old', payload: {} }], 3);
    await store.engine.requestResnapshot();
    server.start = { snapshot_seq: 30, collections: ['customers', 'sales', 'orders', 'ledger'].map((name) => ({ name })) };
    server.rows = { customers: [{ doc_id: 'new', payload: {} }] };
    server.failPages = { sales: new TransportError('server', 'HTTP 503', 503) };
    const failedRun = await client().run();
    expect(failedRun).toMatchObject({ ok: false, snapshotTaken: false, error: { kind: 'server', message: 'HTTP 503' } });
    // The other workers carried on through the list.
    expect(server.pageQueries.map((q) => q.collection).sort()).toEqual(['customers', 'ledger', 'orders', 'sales']);
    expect(await store.engine.cursor()).toBe(3);
    expect(await store.engine.getDoc('customers', 'old')).toEqual({});

    server.failPages = {};
    expect(await client().run()).toMatchObject({ ok: true, snapshotTaken: true });
    expect(await store.engine.getDoc('customers', 'old')).toBeNull();
    expect(await store.engine.getDoc('customers', 'new')).toEqual({});
  });

  it('a collection the server newly offers causes one snapshot; the check is made once per client', async () => {
    await store.engine.applyChanges([], 4);
    await store.engine.setMeta('snapshot_collections', JSON.stringify(['inventory_items']));
    server.start = { snapshot_seq: 7, collections: [{ name: 'inventory_items' }, { name: 'wallet_summary' }] };
    const c = client();
    expect(await c.run()).toMatchObject({ ok: true, snapshotTaken: true });
    expect(server.starts).toBe(2);
    server.start = { snapshot_seq: 8, collections: [{ name: 'bookings_new' }] };
    expect(await c.run()).toMatchObject({ ok: true, snapshotTaken: false });
    expect(server.starts).toBe(2);
  });

  it('an error that is not a transport failure rejects the run', async () => {
    await synced();
    server.changes = [new Error('The server reply is not JSON.')];
    await expect(client().run()).rejects.toThrow('The server reply is not JSON.');
  });

  it('a changes page that claims more but does not move the cursor ends the pull', async () => {
    await synced(5);
    server.changes = [{ changes: [], next_cursor: 5, has_more: true }];
    const result = await client().run();
    expect(result.ok).toBe(true);
    expect(server.changeQueries).toHaveLength(1);
  });
});

describe('failure count', () => {
  it('retryable failures back off further each time until a run succeeds', async () => {
    await synced();
    const c = client();
    const waits: (number | undefined)[] = [];
    for (let i = 0; i < 3; i += 1) {
      server.changes = [new TransportError('network', 'fetch failed')];
      waits.push((await c.run()).retryInMs);
    }
    server.changes = [new TransportError('rate_limited', 'HTTP 429', 429, 7000)];
    waits.push((await c.run()).retryInMs);
    await c.run();
    server.changes = [new TransportError('network', 'fetch failed')];
    waits.push((await c.run()).retryInMs);
    expect(waits).toEqual([500, 1000, 2000, 7000, 500]);
  });

  it('a failure that cannot be retried has no wait', async () => {
    await synced();
    server.changes = [new TransportError('auth', 'HTTP 401', 401)];
    const result = await client().run();
    expect(result).toMatchObject({ ok: false, error: { kind: 'auth', retryable: false } });
    expect(result).not.toHaveProperty('retryInMs');
  });
});
