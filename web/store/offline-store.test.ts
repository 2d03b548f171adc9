import { describe, expect, it, vi } from 'vitest';
import { OfflineStoreController, openStoreSchema, type OfflineStoreDeps, type OpenedStore } from './offline-store';
import { STORE_NOT_A_STORE } from './runtime';
import type { DesktopDriver, Engine } from '../engine';

const install = { mode: 'offline' as const, dbName: 'offline-ab.db', secretName: 'db-offline-ab' };
const tick = () => new Promise((resolve) => setTimeout(resolve, 1));

function harness(overrides: Partial<OfflineStoreDeps> = {}) {
  let openConnections = 0;
  let most = 0;
  const log: string[] = [];
  const engine = { subscribe: () => () => log.push('unsubscribed') } as unknown as Engine;
  const deps: OfflineStoreDeps = {
    native: {
      secretGet: async () => 'k'.repeat(64),
      dbOpen: async () => {
        await tick();
        openConnections += 1;
        most = Math.max(most, openConnections);
        log.push('open');
        return null;
      },
      dbClose: async () => {
        if (openConnections > 0) openConnections -= 1;
        log.push('close');
        return null;
      },
      closeGuardSet: async () => null,
    },
    makeDriver: () => ({}) as DesktopDriver,
    openSchema: async (driver) => {
      await tick();
      return { driver, engine, identity: { storeId: 'ab', deviceId: 'd', profile: { name: 'S', currency: 'NGN' }, createdAt: '', recoveryBlob: null } };
    },
    markStale: () => undefined,
    makeScheduler: () => ({ start: () => log.push('scheduler on'), stop: () => log.push('scheduler off') }),
    onOpened: () => log.push('published'),
    onClosed: () => undefined,
    onProblem: vi.fn(),
    ...overrides,
  };
  return { controller: new OfflineStoreController(deps), deps, log, peak: () => most, open: () => openConnections };
}

describe('offline store controller', () => {
  it('never holds two connections when opens are requested back to back', async () => {
    const h = harness();
    const first = h.controller.open(install);
    const second = h.controller.open(install);
    await Promise.all([first, second]);
    expect(h.peak()).toBe(1);
    expect(h.open()).toBe(1);
    expect(h.controller.current).not.toBeNull();
  });

  it('closes what an overtaken open opened, and undoes what the open store started', async () => {
    const h = harness();
    await h.controller.open(install);
    h.log.length = 0;
    // The reopen has begun (its file is opening) when the close arrives.
    const reopen = h.controller.open(install);
    await tick();
    const close = h.controller.close();
    await Promise.all([reopen, close]);
    expect(h.open()).toBe(0);
    expect(h.controller.current).toBeNull();
    expect(h.log).toEqual(['scheduler off', 'unsubscribed', 'close', 'open', 'close', 'close']);
  });

  it('reports why the store could not be opened and keeps nothing open', async () => {
    const onProblem = vi.fn();
    const h = harness({
      onProblem,
      openSchema: () => openStoreSchema({} as DesktopDriver, {
        ensureAppSchema: async () => undefined,
        readIdentity: async () => null,
        openEngine: async () => ({}) as Engine,
        dbClose: async () => {
          h.log.push('closed the foreign file');
        },
      }) as Promise<OpenedStore>,
    });
    await h.controller.open(install);
    expect(onProblem).toHaveBeenLastCalledWith({ kind: 'not-a-store', message: STORE_NOT_A_STORE });
    expect(h.log).toContain('closed the foreign file');
    expect(h.controller.current).toBeNull();
  });
});
