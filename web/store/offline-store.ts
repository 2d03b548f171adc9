// Opening and closing the offline store, strictly one after the other: every
// open and close is appended to one promise chain, and an open that was
// overtaken closes what it opened. What an open store needs while it is open
// (query refreshes, the backup scheduler) is started here and undone on close.

import { ensureAppSchema, readIdentity, type StoreIdentity } from './app-schema';
import type { DesktopDriver, Engine } from '../engine';
import {
  StoreOpenError,
  STORE_NOT_A_STORE,
  batchQueryRefresh,
  openStore,
  problemOf,
  type StoreOpenNative,
  type StoreProblem,
} from './runtime';
import type { InstallRecord } from './settings';

export interface OpenedStore {
  driver: DesktopDriver;
  engine: Engine;
  identity: StoreIdentity;
}

/** What the scheduler of an open store must offer the controller. */
export interface StoreScheduler {
  start(): void;
  stop(): void;
}

export interface OfflineStoreDeps {
  native: StoreOpenNative & { closeGuardSet(enabled: boolean): Promise<null> };
  makeDriver: () => DesktopDriver;
  /** Creates the accounts tables and reads the identity, then opens the engine. */
  openSchema: (driver: DesktopDriver) => Promise<OpenedStore>;
  markStale: (key: string[]) => void;
  makeScheduler: (store: OpenedStore) => StoreScheduler | null;
  /** Settles a restore that was cut short, before the store is opened; never fails. */
  settleRestore?: () => Promise<unknown>;
  /** The install record as it is now (settling a restore may change it). */
  currentInstall?: () => InstallRecord | null | undefined;
  /** Publishes the open store (or null), or the problem that stopped it. */
  onOpened: (store: OpenedStore) => void;
  onClosed: () => void;
  onProblem: (problem: StoreProblem | null) => void;
}

interface Running {
  store: OpenedStore;
  scheduler: StoreScheduler | null;
  undo: Array<() => void>;
}

/** Creates the accounts tables, reads the identity and opens the engine over a fresh driver. */
export async function openStoreSchema(
  driver: DesktopDriver,
  deps: {
    ensureAppSchema: (driver: DesktopDriver) => Promise<void>;
    readIdentity: (driver: DesktopDriver) => Promise<StoreIdentity | null>;
    openEngine: (driver: DesktopDriver, deviceId: string) => Promise<Engine>;
    dbClose: () => Promise<unknown>;
  },
): Promise<OpenedStore> {
  await deps.ensureAppSchema(driver);
  const identity = await deps.readIdentity(driver);
  if (!identity) {
    await deps.dbClose().catch(() => undefined);
    throw new StoreOpenError(STORE_NOT_A_STORE, 'not-a-store');
  }
  const engine = await deps.openEngine(driver, identity.deviceId);
  return { driver, engine, identity };
}

/** The store's own schema step: the accounts tables, its identity and the engine over that driver. */
export function openOfflineSchema(driver: DesktopDriver, dbClose: () => Promise<unknown>): Promise<OpenedStore> {
  return openStoreSchema(driver, {
    ensureAppSchema,
    readIdentity,
    // The engine's code is fetched here, when a store first opens, not with the page's start.
    openEngine: async (d, deviceId) => (await import('../engine')).Engine.open({ driver: d, deviceId }),
    dbClose,
  });
}

export class OfflineStoreController {
  private chain: Promise<void> = Promise.resolve();
  private running: Running | null = null;
  /** Raised by every request; an open that sees another value was overtaken. */
  private generation = 0;

  constructor(private readonly deps: OfflineStoreDeps) {}

  /** Opens the store of this install record, after whatever is queued. */
  open(install: InstallRecord): Promise<void> {
    const generation = ++this.generation;
    return this.enqueue(async () => {
      if (generation !== this.generation) return;
      await this.closeRunning();
      await this.openNow(install, generation);
    });
  }

  /** Closes the open store, after whatever is queued. Never fails. */
  close(): Promise<void> {
    ++this.generation;
    return this.enqueue(() => this.closeRunning());
  }

  /**
   * Closes the store and runs work that moves or checks its files, on the same
   * chain as opening: no open (nor the clean-up of an interrupted restore
   * that comes with it) can run in the middle of it.
   */
  exclusive<T>(work: () => Promise<T>): Promise<T> {
    ++this.generation;
    let result!: Promise<T>;
    const step = async () => {
      await this.closeRunning();
      result = work();
      await result.catch(() => undefined);
    };
    return this.enqueue(step).then(() => result);
  }

  get current(): OpenedStore | null {
    return this.running?.store ?? null;
  }

  private enqueue(step: () => Promise<void>): Promise<void> {
    const next = this.chain.then(step, step);
    this.chain = next.catch(() => undefined);
    return this.chain;
  }

  private async openNow(install: InstallRecord, generation: number): Promise<void> {
    const { deps } = this;
    deps.onProblem(null);
    let store: OpenedStore;
    try {
      await deps.settleRestore?.();
      await openStore(deps.native, deps.currentInstall?.() ?? install);
      store = await deps.openSchema(deps.makeDriver());
    } catch (error) {
      if (generation === this.generation) deps.onProblem(problemOf(error));
      return;
    }
    if (generation !== this.generation) {
      await deps.native.dbClose().catch(() => undefined);
      return;
    }
    const undo = [batchQueryRefresh(store.engine, deps.markStale)];
    const scheduler = deps.makeScheduler(store);
    this.running = { store, scheduler, undo };
    deps.onOpened(store);
    scheduler?.start();
  }

  private async closeRunning(): Promise<void> {
    const running = this.running;
    this.running = null;
    this.deps.onClosed();
    if (running) {
      try {
        running.scheduler?.stop();
      } catch {
        // Closing goes on whatever a scheduler does.
      }
      for (const undo of running.undo) {
        try {
          undo();
        } catch {
          // As above.
        }
      }
      // Work of this store still queued must not reach whatever opens next on the connection.
      await running.store.driver.close?.();
    }
    await this.deps.native.closeGuardSet(false).catch(() => undefined);
    await this.deps.native.dbClose().catch(() => undefined);
  }
}
