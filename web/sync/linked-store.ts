// The local copy of a cloud business: an encrypted database on this computer
// with its own engine, kept in step with the cloud by the sync scheduler.
// Openings and closings run strictly one after another on one promise chain;
// a closing marks the opening it ends, which then closes what it opened.

import type { DesktopDriver, Engine } from '../engine';
import { batchQueryRefresh } from '../store/runtime';
import type { InstallRecord, SettingsAccess } from '../store/settings';
import type { LocalStoreApi } from '../store-api/types';
import type { SyncRunResult } from './client';
import type { DeviceKey } from './device';
import { DeviceTokenSource, deviceTokenWithReregister } from './device-token';
import { DEFAULT_SYNC_STATUS, SyncScheduler, type SyncSchedulerOptions, type SyncStatus } from './scheduler';
import { failureText, SYNC_DATA_TIMEOUT_MS, SyncTransport, TransportError, type SyncFetch } from './transport';

export type LinkedPhase = 'off' | 'opening' | 'first-sync' | 'ready' | 'error';

export const CONNECT_ONCE_TEXT = 'Connect to the internet once to set up this computer. After that it works offline.';
export const TEARDOWN_WAIT_MS = 8000;

export interface SnapshotCount {
  done: number;
  total: number | null;
}

export interface LinkedStoreState {
  phase: LinkedPhase;
  error: string | null;
  engine: Engine | null;
  driver: DesktopDriver | null;
  status: SyncStatus;
  snapshotProgress: Record<string, SnapshotCount>;
  deviceId: string | null;
  storeId: string | null;
}

export const LINKED_STORE_OFF: LinkedStoreState = Object.freeze({
  phase: 'off',
  error: null,
  engine: null,
  driver: null,
  status: DEFAULT_SYNC_STATUS as SyncStatus,
  snapshotProgress: {},
  deviceId: null,
  storeId: null,
});

/** The database file and the keychain entry of its key for a business. */
export function linkedStoreFiles(install: InstallRecord | null | undefined, businessId: string): { dbName: string; secretName: string } {
  // A store linked from an offline store keeps its own file and key.
  if (install?.mode === 'linked' && install.storeId === businessId && install.dbName && install.secretName) {
    return { dbName: install.dbName, secretName: install.secretName };
  }
  return { dbName: `linked-${businessId}.db`, secretName: `db-${businessId}` };
}

/** Waits until the scheduler is not syncing, checking every 100 ms, at most `limitMs`. */
export async function waitForSyncIdle(
  scheduler: Pick<SyncScheduler, 'getStatus'>,
  limitMs: number,
  sleep: (ms: number) => Promise<void> = (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
): Promise<void> {
  const deadline = Date.now() + limitMs;
  while (scheduler.getStatus().state === 'syncing' && Date.now() < deadline) await sleep(Math.min(100, Math.max(0, deadline - Date.now())));
}

export interface LinkedStoreDeps {
  inShell: boolean;
  native: {
    secretGetOrCreate(name: string): Promise<string>;
    dbOpen(path: string, key: string, options?: { create?: boolean }): Promise<unknown>;
    dbClose(): Promise<unknown>;
  };
  settings: SettingsAccess;
  deviceIdFor(businessId: string): Promise<string>;
  makeDriver(): DesktopDriver;
  openEngine(driver: DesktopDriver, deviceId: string): Promise<Engine>;
  makeKey(deviceId: string): DeviceKey;
  setUpDevice(businessId: string, deviceId: string, key: DeviceKey): Promise<void>;
  isOnline(): boolean;
  subscribeConnectivity(listener: (online: boolean) => void): () => void;
  baseUrl(): string;
  clientId(): string;
  fetch: SyncFetch;
  setStoreOpening(opening: boolean): void;
  setLocalStoreApi(api: LocalStoreApi | null): void;
  makeLocalStoreApi(engine: Engine, syncNow: () => Promise<unknown>): LocalStoreApi;
  markStale(key: string[]): void;
  /** Scheduler options for tests (timers, intervals). */
  schedulerOptions?: Partial<SyncSchedulerOptions>;
  teardownWaitMs?: number;
  warn?: (message: string, error: unknown) => void;
}

interface Session {
  businessId: string;
  engine: Engine;
  driver: DesktopDriver;
  runner: SyncScheduler;
  auth: DeviceTokenSource;
  deviceId: string;
  key: DeviceKey;
  unsubscribers: Array<() => void>;
}

/** One opening: its closing flag and what it has built so far. */
interface Opening {
  closing: boolean;
  dbOpen: boolean;
  driver: DesktopDriver | null;
  session: Session | null;
  readyDone: boolean;
  /** Cancels every cloud request of this opening when it closes. */
  requests: AbortController;
}

export const STORE_CLOSING_TEXT = 'The store was closed while this request was waiting.';

/**
 * The fetch of one opening: every request it sends ends when the opening
 * closes, even one whose transport ignores the abort, so that a late reply
 * can never be taken for the next store's.
 */
export function cancelledOnClose(fetchFn: SyncFetch, closing: AbortSignal): SyncFetch {
  return (url, init = {}) => {
    if (closing.aborted) return Promise.reject(new Error(STORE_CLOSING_TEXT));
    const both = new AbortController();
    const abort = () => both.abort();
    closing.addEventListener('abort', abort, { once: true });
    if (init.signal?.aborted) both.abort();
    else init.signal?.addEventListener('abort', abort, { once: true });
    let stop: () => void = () => undefined;
    const closed = new Promise<never>((_, reject) => {
      stop = () => reject(new Error(STORE_CLOSING_TEXT));
      closing.addEventListener('abort', stop, { once: true });
    });
    return Promise.race([fetchFn(url, { ...init, signal: both.signal }), closed]).finally(() => {
      closing.removeEventListener('abort', abort);
      closing.removeEventListener('abort', stop);
      init.signal?.removeEventListener('abort', abort);
    });
  };
}

const messageOf = (error: unknown): string =>
  error instanceof TransportError ? failureText(error) : error instanceof Error ? error.message : String(error);

export class LinkedStoreController {
  private chain: Promise<void> = Promise.resolve();
  private current: Opening | null = null;
  private state: LinkedStoreState = LINKED_STORE_OFF;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: LinkedStoreDeps) {}

  getState = (): LinkedStoreState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  private publish(patch: Partial<LinkedStoreState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  /** The open session's scheduler, for tests and the sync screen. */
  get session(): Session | null {
    return this.current?.session ?? null;
  }

  /** Opens the store of a business (or nothing, for null), after whatever is queued. */
  open(businessId: string | null, options: { onlineOnly?: boolean } = {}): Promise<void> {
    if (!this.deps.inShell || !businessId || options.onlineOnly) {
      this.chain = this.chain.then(() => {
        this.deps.setStoreOpening(false);
        this.publish({ ...LINKED_STORE_OFF });
      });
      return this.chain;
    }
    const opening: Opening = {
      closing: false,
      dbOpen: false,
      driver: null,
      session: null,
      readyDone: false,
      requests: new AbortController(),
    };
    this.current = opening;
    this.chain = this.chain.then(() => this.runOpen(opening, businessId));
    return this.chain;
  }

  /** Closes the store that is open or opening; the phase passes through "opening". */
  close(): Promise<void> {
    const opening = this.current;
    if (opening) opening.closing = true;
    this.current = null;
    if (this.state.phase !== 'off') this.publish({ phase: 'opening' });
    this.chain = this.chain.then(() => this.teardown(opening));
    return this.chain;
  }

  /** Runs a sync now; null without an open store. A stopped scheduler signs in afresh. */
  async syncNow(): Promise<SyncRunResult | null> {
    const session = this.current?.session;
    if (!session) return null;
    if (session.runner.getStatus().state === 'error') session.auth.invalidate();
    return session.runner.syncNow();
  }

  /**
   * After a failure: an open store whose sync stopped registers the device
   * again and syncs; anything else is closed and opened again by the caller
   * (the answer "reopen").
   */
  async retry(): Promise<'synced' | 'reopen'> {
    const session = this.current?.session;
    if (!session || this.state.phase === 'error') return 'reopen';
    try {
      if (this.deps.isOnline() && session.runner.getStatus().state === 'error') {
        await this.deps.setUpDevice(session.businessId, session.deviceId, session.key);
      }
      await this.syncNow();
    } catch (error) {
      this.publish({ error: messageOf(error) });
    }
    return 'synced';
  }

  private async runOpen(opening: Opening, businessId: string): Promise<void> {
    if (opening.closing) return;
    const { deps } = this;
    deps.setStoreOpening(true);
    this.publish({ ...LINKED_STORE_OFF, phase: 'opening', storeId: businessId });
    try {
      const install = deps.settings.get().install;
      const { dbName, secretName } = linkedStoreFiles(install, businessId);
      const key = await deps.native.secretGetOrCreate(secretName);
      // A business's own copy is made on first use; a linked offline store's file must already be there.
      await deps.native.dbOpen(dbName, key, { create: dbName !== install?.dbName });
      opening.dbOpen = true;
      const deviceId = await deps.deviceIdFor(businessId);
      if (opening.closing) return;

      const driver = deps.makeDriver();
      opening.driver = driver;
      const engine = await deps.openEngine(driver, deviceId);
      const deviceKey = deps.makeKey(deviceId);
      const cursor = await engine.cursor();
      await this.register(businessId, deviceId, deviceKey, cursor);
      if (opening.closing) return;

      const session = this.buildSession(opening, businessId, engine, driver, deviceId, deviceKey);
      opening.session = session;
      this.publish({ engine, driver, deviceId, snapshotProgress: {} });
      this.subscribeSession(opening, session);

      if (cursor !== null) {
        this.readyStep(opening, session);
      } else {
        this.publish({ phase: 'first-sync' });
        const watch = session.runner.subscribe((status) => {
          if (status.state === 'syncing' || opening.readyDone || opening.closing) return;
          void engine.cursor().then(
            (now) => {
              if (now !== null) this.readyStep(opening, session);
            },
            () => undefined,
          );
        });
        session.unsubscribers.push(watch);
      }
      this.publish({ status: session.runner.getStatus() });
      session.runner.start();
    } catch (error) {
      if (opening.closing) return;
      deps.setStoreOpening(false);
      this.publish({ phase: 'error', error: messageOf(error), engine: null, driver: null, deviceId: null });
      await this.teardownParts(opening);
    }
  }

  private async register(businessId: string, deviceId: string, key: DeviceKey, cursor: number | null): Promise<void> {
    const { deps } = this;
    if (deps.settings.get().registeredDevices?.[businessId] === true) return;
    if (!deps.isOnline()) {
      if (cursor === null) throw new Error(CONNECT_ONCE_TEXT);
      return;
    }
    try {
      await deps.setUpDevice(businessId, deviceId, key);
    } catch (error) {
      if (cursor === null) throw error;
      (deps.warn ?? console.warn)('Device registration failed; continuing from local data:', error);
    }
  }

  private buildSession(
    opening: Opening,
    businessId: string,
    engine: Engine,
    driver: DesktopDriver,
    deviceId: string,
    key: DeviceKey,
  ): Session {
    const { deps } = this;
    const fetch = cancelledOnClose(deps.fetch, opening.requests.signal);
    const auth = new DeviceTokenSource({ baseUrl: deps.baseUrl(), businessId, deviceId, key, fetch });
    const getToken = deviceTokenWithReregister(auth, () => deps.setUpDevice(businessId, deviceId, key), deps.isOnline);
    const transport = new SyncTransport({
      baseUrl: deps.baseUrl(),
      clientId: deps.clientId(),
      getToken,
      fetch,
      timeoutMs: SYNC_DATA_TIMEOUT_MS,
    });
    const progress: Record<string, SnapshotCount> = {};
    const runner = new SyncScheduler(engine, transport, {
      isOnline: deps.isOnline,
      ...deps.schedulerOptions,
      syncOptions: {
        ...deps.schedulerOptions?.syncOptions,
        onSnapshotProgress: (collection, done, total) => {
          if (opening.closing) return;
          progress[collection] = { done, total };
          this.publish({ snapshotProgress: { ...progress } });
        },
      },
    });
    return { businessId, engine, driver, runner, auth, deviceId, key, unsubscribers: [] };
  }

  private subscribeSession(opening: Opening, session: Session): void {
    const { deps } = this;
    session.unsubscribers.push(
      session.runner.subscribe((status) => {
        if (!opening.closing) this.publish({ status });
      }),
      deps.subscribeConnectivity((online) => (online ? session.runner.notifyOnline() : session.runner.notifyOffline())),
      batchQueryRefresh(session.engine, deps.markStale),
    );
  }

  private readyStep(opening: Opening, session: Session): void {
    if (opening.readyDone || opening.closing) return;
    opening.readyDone = true;
    this.deps.setLocalStoreApi(this.deps.makeLocalStoreApi(session.engine, () => this.syncNow()));
    this.publish({ phase: 'ready' });
  }

  private async teardown(opening: Opening | null): Promise<void> {
    this.publish({ engine: null, driver: null, deviceId: null, status: DEFAULT_SYNC_STATUS as SyncStatus });
    this.deps.setLocalStoreApi(null);
    if (opening) await this.teardownParts(opening);
  }

  private async teardownParts(opening: Opening): Promise<void> {
    const session = opening.session;
    opening.session = null;
    if (session) {
      for (const undo of session.unsubscribers.splice(0)) {
        try {
          undo();
        } catch {
          // A failing unsubscriber must not keep the database open.
        }
      }
      session.runner.stop();
    }
    // A run still waiting on the network ends now, and its late replies with it.
    opening.requests.abort();
    if (session) await waitForSyncIdle(session.runner, this.deps.teardownWaitMs ?? TEARDOWN_WAIT_MS);
    // Whatever is still running of this store's work is refused from here on:
    // the connection is about to be closed and may next hold another store.
    await opening.driver?.close();
    opening.driver = null;
    if (opening.dbOpen) {
      opening.dbOpen = false;
      try {
        await this.deps.native.dbClose();
      } catch (error) {
        (this.deps.warn ?? console.warn)('Could not close the local database:', error);
      }
    }
  }
}
