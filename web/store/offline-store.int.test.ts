// Opening an offline store on real keyed files: what the owner sees when the
// key is gone or wrong, or the file is no store, and that a good store opens
// its engine.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { AppMeta, META, ensureAppSchema } from './app-schema';
import { DesktopDriver } from '../engine';
import { nativeCommands } from '../frame/native';
import { KavraHost } from '../testing/kavra-host';
import { OfflineStoreController, openOfflineSchema, type OpenedStore } from './offline-store';
import { STORE_FILE_MISSING, STORE_KEY_MISSING, STORE_NOT_A_STORE, STORE_WRONG_KEY, type StoreProblem } from './runtime';

const install = { mode: 'offline' as const, dbName: 'offline-0123456789abcdef.db', secretName: 'db-offline-0123456789abcdef' };

describe('opening the offline store', () => {
  let host: KavraHost;
  beforeAll(() => {
    host = new KavraHost();
  });
  afterAll(() => host.close());

  function controller() {
    const native = nativeCommands(host.invoke.bind(host) as never);
    const seen: { problem: StoreProblem | null; store: OpenedStore | null } = { problem: null, store: null };
    const makeDriver = () => new DesktopDriver(host.invoke.bind(host) as never);
    const c = new OfflineStoreController({
      native,
      makeDriver,
      openSchema: (driver) => openOfflineSchema(driver, () => native.dbClose()),
      markStale: () => undefined,
      makeScheduler: () => null,
      onOpened: (store) => (seen.store = store),
      onClosed: () => (seen.store = null),
      onProblem: (problem) => (seen.problem = problem),
    });
    return { c, seen, makeDriver };
  }

  it('reports a missing key, then a missing file (never made empty), then a file that is no store', async () => {
    const { c, seen } = controller();
    await c.open(install);
    expect(seen.problem).toEqual({ kind: 'key-missing', message: STORE_KEY_MISSING });

    const key = await host.invoke<string>('secret_get_or_create', { name: install.secretName });
    await c.open(install);
    expect(seen.problem).toEqual({ kind: 'other', message: STORE_FILE_MISSING });
    expect(await host.invoke('db_file_exists', { name: install.dbName })).toBe(false);

    await host.invoke('db_open', { path: install.dbName, key });
    await host.invoke('db_close');
    await c.open(install);
    expect(seen.problem).toEqual({ kind: 'not-a-store', message: STORE_NOT_A_STORE });
    expect(seen.store).toBeNull();
  });

  it('opens a store with its identity and engine, and refuses another key', async () => {
    const { c, seen, makeDriver } = controller();
    const key = await host.invoke<string>('secret_get_or_create', { name: install.secretName });
    await host.invoke('db_open', { path: install.dbName, key });
    const driver = makeDriver();
    await ensureAppSchema(driver);
    const meta = new AppMeta(driver);
    await meta.set(META.storeId, '0123456789abcdef');
    await meta.set(META.deviceId, '6c1f1d3e-8d0b-4d51-9d7e-0d5c8a7d2a11');
    await meta.setJson(META.storeProfile, { name: 'Mama Put', currency: 'NGN' });
    await host.invoke('db_close');

    await c.open(install);
    expect(seen.problem).toBeNull();
    expect(seen.store?.identity).toMatchObject({ storeId: '0123456789abcdef', profile: { name: 'Mama Put' } });
    expect(seen.store?.engine.deviceId).toBe('6c1f1d3e-8d0b-4d51-9d7e-0d5c8a7d2a11');

    await c.close();
    await host.invoke('secret_set', { name: install.secretName, value: 'b2'.repeat(32) });
    await c.open(install);
    expect(seen.problem).toEqual({ kind: 'wrong-key', message: STORE_WRONG_KEY });
    expect(seen.store).toBeNull();
    await host.invoke('secret_set', { name: install.secretName, value: key });
  });
});
