import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChangeEvent } from '../engine/engine';
import { emptyRunResult, type SnapshotProgress, type SyncRunResult } from './client';
import { SyncScheduler, type SchedulerEngine, type SyncStatus } from './scheduler';
import { friendlyError } from './wording';

const T0 = Date.parse('2026-03-09T10:00:00.000Z');

/** The counts and change events of an engine, without a database. */
class FakeEngine {
  pending = 0;
  attention = 0;
  failCounts = false;
  listeners = new Set<(event: ChangeEvent) => void>();
  subscribe(listener: (event: ChangeEvent) => void) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
  async pendingCount() {
    if (this.failCounts) throw new Error('disk I/O error');
    return this.pending;
  }
  async attentionCount() {
    return this.attention;
  }
  /** A command was recorded locally. */
  enqueue() {
    this.pending += 1;
    for (const listener of [...this.listeners]) listener({ collections: ['sales'], commands: true, inbox: false });
  }
}

/** A client whose runs the test answers one by one. */
class FakeClient {
  runs = 0;
  private waiting: ((result: SyncRunResult | Error) => void)[] = [];
  auto: ((run: number) => SyncRunResult | Error) | null = () => ok();
  run(): Promise<SyncRunResult> {
    this.runs += 1;
    const run = this.runs;
    return new Promise((resolve, reject) => {
      const settle = (result: SyncRunResult | Error) => (result instanceof Error ? reject(result) : resolve(result));
      if (this.auto) settle(this.auto(run));
      else this.waiting.push(settle);
    });
  }
  finish(result: SyncRunResult | Error) {
    this.waiting.shift()?.(result);
  }
}

const ok = (fields: Partial<SyncRunResult> = {}): SyncRunResult => ({ ...emptyRunResult(), ...fields });
const failed = (kind: string, message: string, retryable: boolean, retryInMs?: number): SyncRunResult => ({
  ...emptyRunResult(),
  ok: false,
  error: { kind, message, retryable },
  ...(retryInMs === undefined ? {} : { retryInMs }),
});

let engine: FakeEngine;
let client: FakeClient;
let online: boolean;
let scheduler: SyncScheduler;
let statuses: SyncStatus[];

function build(options: { random?: () => number } = {}) {
  scheduler = new SyncScheduler(engine as unknown as SchedulerEngine, {} as never, {
    isOnline: () => online,
    makeClient: () => client,
    random: options.random ?? (() => 0.5),
  });
  statuses = [];
  scheduler.subscribe((status) => statuses.push(status));
}

const flush = () => vi.advanceTimersByTimeAsync(0);
const elapsed = () => Date.now() - T0;
const nextTryIn = () => {
  const at = scheduler.getStatus().nextTryAt;
  return at === null ? null : Date.parse(at) - Date.now();
};

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  engine = new FakeEngine();
  client = new FakeClient();
  online = true;
  build();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('when runs happen', () => {
  it('runs at start, then 60 s after a good run with nothing pending', async () => {
    scheduler.start();
    await flush();
    expect(client.runs).toBe(1);
    expect(scheduler.getStatus()).toMatchObject({ state: 'idle', lastSyncAt: new Date(T0).toISOString(), lastError: null });
    expect(nextTryIn()).toBe(60_000);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(client.runs).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(client.runs).toBe(2);
  });

  it('runs again 1.5 s later while commands are still pending', async () => {
    engine.pending = 3;
    scheduler.start();
    await flush();
    expect(scheduler.getStatus()).toMatchObject({ state: 'idle', pending: 3 });
    expect(nextTryIn()).toBe(1500);
    await vi.advanceTimersByTimeAsync(1500);
    expect(client.runs).toBe(2);
  });

  it('sends a burst of local commands 1.5 s after the latest, but never later than 15 s after the first', async () => {
    scheduler.start();
    await flush();
    const startedAt = elapsed();
    for (let i = 0; i < 20 && client.runs === 1; i += 1) {
      engine.enqueue();
      await flush();
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(client.runs).toBe(2);
    expect(elapsed() - startedAt).toBe(15_000);
  });

  it('a single local command is sent 1.5 s later', async () => {
    scheduler.start();
    await flush();
    engine.enqueue();
    await flush();
    expect(nextTryIn()).toBe(1500);
    await vi.advanceTimersByTimeAsync(1500);
    expect(client.runs).toBe(2);
  });

  it('one run at a time: syncNow during a run returns that run', async () => {
    client.auto = null;
    scheduler.start();
    await flush();
    const again = scheduler.syncNow();
    expect(client.runs).toBe(1);
    client.finish(ok({ pushed: 2 }));
    expect((await again).pushed).toBe(2);
  });
});

describe('failures', () => {
  it('a rate limit waits the server’s Retry-After in state backoff', async () => {
    client.auto = (run) => (run === 1 ? failed('rate_limited', 'Slow down', true, 30_000) : ok());
    scheduler.start();
    await flush();
    expect(scheduler.getStatus()).toMatchObject({ state: 'backoff', lastError: 'Slow down' });
    expect(nextTryIn()).toBe(30_000);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(client.runs).toBe(2);
    expect(scheduler.getStatus()).toMatchObject({ state: 'idle', lastError: null });
  });

  it('without a wait from the client it backs off by its own failure count', async () => {
    client.auto = () => failed('server', 'HTTP 500', true);
    build({ random: () => 0.5 });
    scheduler.start();
    await flush();
    expect(nextTryIn()).toBe(500);
    await vi.advanceTimersByTimeAsync(500);
    expect(nextTryIn()).toBe(1000);
    await vi.advanceTimersByTimeAsync(1000);
    expect(nextTryIn()).toBe(2000);
  });

  it('a 401 stops automatic runs in state error until a write asks for a sync', async () => {
    client.auto = (run) => (run === 1 ? failed('auth', 'HTTP 401', false) : ok());
    scheduler.start();
    await flush();
    expect(scheduler.getStatus()).toMatchObject({ state: 'error', lastError: 'HTTP 401', nextTryAt: null });
    engine.enqueue();
    await vi.advanceTimersByTimeAsync(600_000);
    expect(client.runs).toBe(1);
    scheduler.notifyOnline();
    expect(client.runs).toBe(1);
    await scheduler.syncNow();
    expect(client.runs).toBe(2);
    expect(scheduler.getStatus().state).toBe('idle');
  });

  it.each([
    [401, 'Not authenticated', 'HTTP 401: Not authenticated'],
    [403, 'Invalid or expired device token', 'HTTP 403: Invalid or expired device token'],
    [401, 'HTTP 401', 'HTTP 401'],
  ])('a refused sign-in (%i %j) is remembered by its status, which the screens word as the sign-in text', async (status, detail, remembered) => {
    client.auto = () => ({ ...failed('auth', detail, false), error: { kind: 'auth', message: detail, retryable: false, status } });
    scheduler.start();
    await flush();
    expect(scheduler.getStatus().lastError).toBe(remembered);
    expect(friendlyError(scheduler.getStatus().lastError)).toBe(
      "Kavra did not accept this device's sign-in. Sign out and sign in again with internet.",
    );
  });

  it('a run that rejects is an internal failure', async () => {
    client.auto = () => new Error('database is locked');
    scheduler.start();
    await flush();
    expect(scheduler.getStatus()).toMatchObject({ state: 'error', lastError: 'database is locked' });
  });

  it('a failure without a message reads "Sync failed"', async () => {
    client.auto = () => failed('client', '', false);
    scheduler.start();
    await flush();
    expect(scheduler.getStatus().lastError).toBe('Sync failed');
  });

  it('a network failure while the monitor still says online backs off; while it says offline, goes offline', async () => {
    client.auto = () => failed('network', 'fetch failed', true, 800);
    scheduler.start();
    await flush();
    expect(scheduler.getStatus().state).toBe('backoff');

    online = false;
    await vi.advanceTimersByTimeAsync(800);
    expect(client.runs).toBe(1);
    expect(scheduler.getStatus()).toMatchObject({ state: 'offline', nextTryAt: null });
  });

  it('a failed count read leaves the state alone', async () => {
    scheduler.start();
    await flush();
    engine.failCounts = true;
    engine.enqueue();
    await flush();
    expect(scheduler.getStatus()).toMatchObject({ state: 'idle', pending: 0 });
  });
});

describe('connectivity, pause and stop', () => {
  it('losing the connection clears the timer; coming back runs at once', async () => {
    scheduler.start();
    await flush();
    scheduler.notifyOffline();
    expect(scheduler.getStatus()).toMatchObject({ state: 'offline', nextTryAt: null });
    await vi.advanceTimersByTimeAsync(120_000);
    expect(client.runs).toBe(1);
    scheduler.notifyOnline();
    expect(client.runs).toBe(2);
  });

  it('syncNow while offline skips without a request and says so', async () => {
    online = false;
    scheduler.start();
    await flush();
    const result = await scheduler.syncNow();
    expect(result).toMatchObject({ ok: false, pushed: 0, durationMs: 0, error: { kind: 'offline', message: 'Offline', retryable: true } });
    expect(client.runs).toBe(0);
    expect(scheduler.getStatus().state).toBe('offline');
  });

  it('the monitor saying online does not bring the flag back; only notifyOnline does', async () => {
    online = false;
    scheduler.start();
    online = true;
    expect((await scheduler.syncNow()).error?.kind).toBe('offline');
    scheduler.notifyOnline();
    await flush();
    expect(client.runs).toBe(1);
  });

  it('syncNow while paused skips with "Sync is paused"; resume runs', async () => {
    scheduler.start();
    await flush();
    scheduler.pause();
    expect(scheduler.getStatus()).toMatchObject({ state: 'paused', nextTryAt: null });
    expect(await scheduler.syncNow()).toMatchObject({ ok: false, error: { kind: 'paused', message: 'Sync is paused', retryable: false } });
    await vi.advanceTimersByTimeAsync(120_000);
    expect(client.runs).toBe(1);
    scheduler.resume();
    expect(client.runs).toBe(2);
  });

  it('a run that ends after pause or stop settles in paused or idle with no timer', async () => {
    client.auto = null;
    scheduler.start();
    scheduler.pause();
    expect(scheduler.getStatus().state).toBe('syncing');
    client.finish(ok());
    await flush();
    expect(scheduler.getStatus()).toMatchObject({ state: 'paused', nextTryAt: null });

    scheduler.resume();
    scheduler.stop();
    client.finish(ok());
    await flush();
    expect(scheduler.getStatus()).toMatchObject({ state: 'idle', nextTryAt: null });
    await vi.advanceTimersByTimeAsync(600_000);
    expect(client.runs).toBe(2);
    engine.enqueue();
    await vi.advanceTimersByTimeAsync(600_000);
    expect(client.runs).toBe(2);
  });

  it('a listener may unsubscribe while being called', async () => {
    const calls: string[] = [];
    const stop = scheduler.subscribe(() => {
      calls.push('once');
      stop();
    });
    scheduler.subscribe(() => calls.push('always'));
    scheduler.start();
    await flush();
    expect(calls.filter((c) => c === 'once')).toHaveLength(1);
    expect(calls.filter((c) => c === 'always').length).toBeGreaterThan(1);
  });
});

describe('snapshot progress', () => {
  it('sums the collections, totals only when all are known, passes the reports on and ends with the run', async () => {
    const passedOn: unknown[] = [];
    let report: SnapshotProgress = () => {};
    let finish: () => void = () => {};
    scheduler = new SyncScheduler(engine as unknown as SchedulerEngine, {} as never, {
      isOnline: () => true,
      syncOptions: { onSnapshotProgress: (...args) => passedOn.push(args) },
      makeClient: (options) => {
        report = options.onSnapshotProgress ?? report;
        return { run: () => new Promise<SyncRunResult>((resolve) => (finish = () => resolve(ok({ snapshotTaken: true })))) };
      },
    });
    scheduler.start();
    report('sales', 0, 120);
    report('customers', 40, 40);
    report('sales', 100, 120);
    expect(scheduler.getStatus()).toMatchObject({ state: 'syncing', snapshot: { active: true, collection: 'sales', done: 140, total: 160 } });
    report('orders', 5, null);
    expect(scheduler.getStatus().snapshot).toEqual({ active: true, collection: 'orders', done: 145, total: null });
    expect(passedOn).toEqual([
      ['sales', 0, 120],
      ['customers', 40, 40],
      ['sales', 100, 120],
      ['orders', 5, null],
    ]);
    finish();
    await flush();
    expect(scheduler.getStatus()).toMatchObject({ state: 'idle', snapshot: null });
  });
});
