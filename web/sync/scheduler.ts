// Decides when the sync client runs for an open linked store: at start, a
// minute after each good run, soon after local changes, after a back-off when
// the cloud failed, and at once when asked. It stops by itself when the
// connection is gone or a failure cannot be retried, and publishes a status
// record for the screens.

import type { ChangeEvent } from '../engine/engine';
import {
  emptyRunResult,
  SyncClient,
  type SnapshotProgress,
  type SyncClientOptions,
  type SyncEngine,
  type SyncRunResult,
  type SyncTransportCalls,
} from './client';
import { failureText, jitterBackoff } from './transport';

export type SyncState = 'idle' | 'syncing' | 'offline' | 'paused' | 'error' | 'backoff';

export interface SnapshotStatus {
  active: true;
  collection: string;
  done: number;
  total: number | null;
}

export interface SyncStatus {
  state: SyncState;
  lastSyncAt: string | null;
  lastError: string | null;
  pending: number;
  attention: number;
  nextTryAt: string | null;
  snapshot: SnapshotStatus | null;
}

export const DEFAULT_SYNC_STATUS: Readonly<SyncStatus> = Object.freeze({
  state: 'idle',
  lastSyncAt: null,
  lastError: null,
  pending: 0,
  attention: 0,
  nextTryAt: null,
  snapshot: null,
});

export const OFFLINE_TEXT = 'Offline';
export const PAUSED_TEXT = 'Sync is paused';
export const SYNC_FAILED_TEXT = 'Sync failed';

export interface SchedulerTimers {
  set(callback: () => void, ms: number): unknown;
  clear(handle: unknown): void;
  now(): number;
}

const platformTimers: SchedulerTimers = {
  set: (callback, ms) => setTimeout(callback, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  now: () => Date.now(),
};

export type SchedulerEngine = SyncEngine & {
  subscribe(listener: (event: ChangeEvent) => void): () => void;
  attentionCount(): Promise<number>;
};

export interface SyncSchedulerOptions {
  isOnline: () => boolean;
  intervalMs?: number;
  debounceMs?: number;
  debounceMaxMs?: number;
  timers?: SchedulerTimers;
  syncOptions?: SyncClientOptions;
  /** Builds the client from the options it is given; a SyncClient for the engine and transport by default. */
  makeClient?: (options: SyncClientOptions) => Pick<SyncClient, 'run'>;
  random?: () => number;
}

export type SyncStatusListener = (status: SyncStatus) => void;

/** A run that did not happen: no request was made. */
export function skippedRunResult(reason: 'offline' | 'paused', pending: number): SyncRunResult {
  return {
    ...emptyRunResult(),
    ok: false,
    pending,
    error:
      reason === 'offline'
        ? { kind: 'offline', message: OFFLINE_TEXT, retryable: true }
        : { kind: 'paused', message: PAUSED_TEXT, retryable: false },
  };
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : '';
}

export class SyncScheduler {
  private status: SyncStatus = { ...DEFAULT_SYNC_STATUS };
  private readonly listeners = new Set<SyncStatusListener>();
  private readonly client: Pick<SyncClient, 'run'>;
  private readonly timers: SchedulerTimers;
  private readonly intervalMs: number;
  private readonly debounceMs: number;
  private readonly debounceMaxMs: number;
  private readonly random: () => number;
  private started = false;
  private stopped = false;
  private paused = false;
  private online = true;
  private running: Promise<SyncRunResult> | null = null;
  private timer: unknown = null;
  private firstGrowthAt: number | null = null;
  private failures = 0;
  private progress = new Map<string, { done: number; total: number | null }>();
  private lastProgressCollection = '';
  private unsubscribe: (() => void) | null = null;
  private refreshing = false;
  private refreshAgain = false;
  private refreshGrowth = false;

  constructor(
    private readonly engine: SchedulerEngine,
    transport: SyncTransportCalls,
    private readonly options: SyncSchedulerOptions,
  ) {
    this.timers = options.timers ?? platformTimers;
    this.intervalMs = options.intervalMs ?? 60_000;
    this.debounceMs = options.debounceMs ?? 1500;
    this.debounceMaxMs = options.debounceMaxMs ?? 10 * this.debounceMs;
    this.random = options.random ?? Math.random;
    const syncOptions = options.syncOptions ?? {};
    const callerProgress = syncOptions.onSnapshotProgress;
    const onSnapshotProgress: SnapshotProgress = (collection, done, total) => {
      this.noteProgress(collection, done, total);
      callerProgress?.(collection, done, total);
    };
    const clientOptions = { ...syncOptions, onSnapshotProgress };
    this.client = options.makeClient?.(clientOptions) ?? new SyncClient(engine, transport, clientOptions);
  }

  getStatus(): SyncStatus {
    return { ...this.status };
  }

  subscribe(listener: SyncStatusListener): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  start(): void {
    if (this.started) return;
    this.started = true;
    this.stopped = false;
    this.unsubscribe = this.engine.subscribe((event) => {
      if (event.commands || event.inbox) void this.refreshCounts(event.commands);
    });
    void this.refreshCounts(false);
    this.kick();
  }

  stop(): void {
    if (!this.started) return;
    this.started = false;
    this.stopped = true;
    this.unsubscribe?.();
    this.unsubscribe = null;
    this.clearTimer();
    if (!this.running) this.update({ state: 'idle' });
  }

  pause(): void {
    this.paused = true;
    this.clearTimer();
    if (!this.running) this.update({ state: 'paused' });
  }

  resume(): void {
    if (!this.paused) return;
    this.paused = false;
    if (this.running) return;
    this.update({ state: 'idle' });
    if (this.started) this.kick();
  }

  notifyOnline(): void {
    this.online = true;
    if (this.started && !this.paused && !this.running && this.status.state !== 'error') this.kick();
  }

  notifyOffline(): void {
    this.online = false;
    this.clearTimer();
    if (this.started && !this.paused && !this.running && this.status.state !== 'error') this.update({ state: 'offline' });
  }

  /** Runs now, even after a failure that stopped automatic runs. */
  syncNow(): Promise<SyncRunResult> {
    if (this.running) return this.running;
    if (this.paused) return Promise.resolve(skippedRunResult('paused', this.status.pending));
    if (this.isOnlineNow()) return this.startRun();
    this.clearTimer();
    this.update({ state: 'offline' });
    return Promise.resolve(skippedRunResult('offline', this.status.pending));
  }

  /** The monitor may only take the flag offline; notifyOnline brings it back. */
  private isOnlineNow(): boolean {
    if (this.online && !this.options.isOnline()) this.online = false;
    return this.online;
  }

  private kick(): void {
    if (this.paused) {
      this.update({ state: 'paused' });
    } else if (!this.isOnlineNow()) {
      this.clearTimer();
      this.update({ state: 'offline' });
    } else {
      void this.startRun();
    }
  }

  private startRun(): Promise<SyncRunResult> {
    this.clearTimer();
    this.progress = new Map();
    this.update({ state: 'syncing', snapshot: null });
    const run = this.runClient();
    this.running = run;
    void run.then(() => {
      this.running = null;
    });
    return run;
  }

  private async runClient(): Promise<SyncRunResult> {
    let result: SyncRunResult;
    try {
      result = await this.client.run();
    } catch (error) {
      result = skippedRunResult('paused', this.status.pending);
      result.error = { kind: 'internal', message: errorText(error), retryable: false };
    }
    this.progress = new Map();
    const counted = await this.readCounts();
    this.running = null;
    this.settle(result, counted ? this.status.pending : result.pending);
    return result;
  }

  private settle(result: SyncRunResult, pending: number): void {
    const error = result.ok ? undefined : result.error;
    if (!error) {
      this.failures = 0;
      this.status.lastSyncAt = new Date(this.timers.now()).toISOString();
      this.status.lastError = null;
    } else {
      this.status.lastError = failureText(error) || SYNC_FAILED_TEXT;
    }
    this.status.snapshot = null;
    if (this.paused) return this.update({ state: 'paused' });
    if (error && !error.retryable) return this.update({ state: 'error' });
    const offline = !this.isOnlineNow() || (error?.kind === 'network' && !this.options.isOnline());
    if (offline) {
      this.online = false;
      return this.update({ state: 'offline' });
    }
    if (this.stopped) return this.update({ state: 'idle' });
    if (error) {
      let wait = result.retryInMs;
      if (wait === undefined) {
        wait = jitterBackoff(this.failures, { random: this.random });
        this.failures += 1;
      }
      return this.schedule(wait, 'backoff');
    }
    this.schedule(pending > 0 ? this.debounceMs : this.intervalMs, 'idle');
  }

  private schedule(delayMs: number, state: SyncState): void {
    this.clearTimer(false);
    const due = this.timers.now() + delayMs;
    this.timer = this.timers.set(() => {
      this.timer = null;
      this.firstGrowthAt = null;
      this.status.nextTryAt = null;
      this.kick();
    }, delayMs);
    this.update({ state, nextTryAt: new Date(due).toISOString() });
  }

  private clearTimer(notify = true): void {
    this.firstGrowthAt = null;
    if (this.timer === null && this.status.nextTryAt === null) return;
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
    this.status.nextTryAt = null;
    if (notify) this.emit();
  }

  /** Reads both counts; a failed read changes nothing. */
  private async readCounts(): Promise<boolean> {
    try {
      const [pending, attention] = await Promise.all([this.engine.pendingCount(), this.engine.attentionCount()]);
      this.status.pending = pending;
      this.status.attention = attention;
      return true;
    } catch {
      return false;
    }
  }

  /** Refreshes never overlap: one asked for meanwhile makes the running one read again. */
  private async refreshCounts(growth: boolean): Promise<void> {
    if (this.refreshing) {
      this.refreshAgain = true;
      this.refreshGrowth ||= growth;
      return;
    }
    this.refreshing = true;
    try {
      let checkGrowth = growth;
      for (;;) {
        const before = this.status.pending;
        if (!(await this.readCounts())) return;
        this.emit();
        if (checkGrowth && this.status.pending > before) this.outboxGrew();
        if (!this.refreshAgain) return;
        this.refreshAgain = false;
        checkGrowth = this.refreshGrowth;
        this.refreshGrowth = false;
      }
    } finally {
      this.refreshing = false;
      this.refreshAgain = false;
      this.refreshGrowth = false;
    }
  }

  /** New local commands: send them 1.5 s after the latest, never later than 15 s after the first. */
  private outboxGrew(): void {
    if (!this.started || this.paused || this.running || this.status.state !== 'idle' || !this.isOnlineNow()) return;
    const now = this.timers.now();
    const first = this.firstGrowthAt ?? now;
    const wait = Math.max(0, Math.min(this.debounceMs, first + this.debounceMaxMs - now));
    this.schedule(wait, 'idle');
    this.firstGrowthAt = first;
  }

  private noteProgress(collection: string, done: number, total: number | null): void {
    if (this.stopped) return;
    this.progress.set(collection, { done, total });
    this.lastProgressCollection = collection;
    let sum = 0;
    let expected: number | null = 0;
    for (const entry of this.progress.values()) {
      sum += entry.done;
      expected = expected === null || entry.total === null ? null : expected + entry.total;
    }
    this.update({ snapshot: { active: true, collection: this.lastProgressCollection, done: sum, total: expected } });
  }

  private update(patch: Partial<SyncStatus>): void {
    this.status = { ...this.status, ...patch };
    this.emit();
  }

  private emit(): void {
    const status = this.getStatus();
    for (const listener of [...this.listeners]) listener(status);
  }
}
