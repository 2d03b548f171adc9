// The linked store on kavra-host against the cloud stand-in: it opens its own
// database with a key kept in the keychain, registers the device, takes its
// first download, and sends and receives sales.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startCloudStandin, type CloudStandin } from '../../tools/cloud-standin/standin.mjs';
import { DesktopDriver } from '../engine/driver';
import { Engine } from '../engine/engine';
import { MemorySettings } from '../store/memory-settings';
import type { LocalStoreApi } from '../store-api/types';
import { KavraHost } from '../testing/kavra-host';
import { standinDeviceId, standinSetUpDeps } from '../testing/linked-device';
import { nativeDeviceKey, setUpDevice } from './device';
import { CONNECT_ONCE_TEXT, LinkedStoreController, type LinkedPhase, type LinkedStoreDeps } from './linked-store';
import { firstBusinessId, ownerToken } from './standin-owner';

const OWNER = { email: 'linked@shop.test', password: 'correct horse battery' };
const CLIENT_ID = 'desktop-tests';

let standin: CloudStandin;
let userToken: string;
let businessId: string;
let secondBusinessId: string;

beforeAll(async () => {
  standin = await startCloudStandin({ accounts: [{ ...OWNER, businesses: [{ name: 'Corner Shop' }, { name: 'Market Stall' }] }] });
  userToken = await ownerToken(standin, OWNER);
  businessId = await firstBusinessId(standin, userToken);
  const list = await fetch(`${standin.url}/users/businesses`, { headers: { Authorization: `Bearer ${userToken}` } });
  secondBusinessId = ((await list.json()) as { business: { id: string }[] }).business.map((b) => b.id).find((id) => id !== businessId)!;
  standin.putDoc(businessId, 'inventory_items', 'soap', { name: 'Soap', price: 50_000, quantity_in_stock: 10 });
});
afterAll(async () => {
  await standin.close();
});

interface Computer {
  host: KavraHost;
  settings: MemorySettings;
  controller: LinkedStoreController;
  installed: (LocalStoreApi | null)[];
  opened: string[];
  online: { value: boolean };
}

const computers: Computer[] = [];
afterEach(async () => {
  for (const computer of computers.splice(0)) {
    await computer.controller.close();
    await computer.host.close();
  }
});

function computer(settings = new MemorySettings(), host = new KavraHost()): Computer {
  const installed: (LocalStoreApi | null)[] = [];
  const opened: string[] = [];
  const online = { value: true };
  const setUpDeps = standinSetUpDeps({ baseUrl: standin.url, userToken, clientId: CLIENT_ID }, settings, host.invoke);
  const deps: LinkedStoreDeps = {
    inShell: true,
    native: {
      secretGetOrCreate: (name) => host.invoke<string>('secret_get_or_create', { name }),
      dbOpen: (path, key) => {
        opened.push(path);
        return host.invoke('db_open', { path, key });
      },
      dbClose: () => host.invoke('db_close', {}),
    },
    settings,
    deviceIdFor: (id) => standinDeviceId(id, settings, host.invoke),
    makeDriver: () => new DesktopDriver(host.invoke),
    openEngine: (driver, deviceId) => Engine.open({ driver, deviceId }),
    makeKey: (deviceId) => nativeDeviceKey(deviceId, host.invoke),
    setUpDevice: (id, deviceId, key) => setUpDevice(id, deviceId, key, setUpDeps),
    isOnline: () => online.value,
    subscribeConnectivity: () => () => undefined,
    baseUrl: () => standin.url,
    clientId: () => CLIENT_ID,
    fetch,
    setStoreOpening: () => undefined,
    setLocalStoreApi: (api) => installed.push(api),
    makeLocalStoreApi: (engine) => ({ engine }) as unknown as LocalStoreApi,
    markStale: () => undefined,
  };
  const made = { host, settings, controller: new LinkedStoreController(deps), installed, opened, online };
  computers.push(made);
  return made;
}

async function until(test: () => boolean, what: string, ms = 10_000): Promise<void> {
  const deadline = Date.now() + ms;
  while (!test()) {
    if (Date.now() > deadline) throw new Error(`Timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

function phases(controller: LinkedStoreController): LinkedPhase[] {
  const seen: LinkedPhase[] = [];
  controller.subscribe(() => {
    const phase = controller.getState().phase;
    if (seen.at(-1) !== phase) seen.push(phase);
  });
  return seen;
}

describe('a business opened on this computer', () => {
  it('opens its own keyed database, registers, downloads, and sends and receives sales', async () => {
    const till = computer();
    const seen = phases(till.controller);
    await till.controller.open(businessId);
    await until(() => till.controller.getState().phase === 'ready', 'the first download');
    expect(seen).toEqual(['opening', 'first-sync', 'ready']);

    expect(till.opened).toEqual([`linked-${businessId}.db`]);
    const key = await till.host.invoke<string>('secret_get', { name: `db-${businessId}` });
    expect(key).toMatch(/^[0-9a-f]{64}$/);
    expect(till.settings.record.registeredDevices).toEqual({ [businessId]: true });
    expect(till.installed.filter(Boolean)).toHaveLength(1);
    const state = till.controller.getState();
    expect(state.snapshotProgress.inventory_items).toMatchObject({ done: 1 });
    const engine = state.engine as Engine;
    expect(await engine.getDoc('inventory_items', 'soap')).toMatchObject({ name: 'Soap' });

    // A sale made here reaches the cloud.
    const sale = await engine.enqueue('sale.create', { items: [{ item_id: 'soap', quantity: 2 }], payment: { method: 'cash', amount: 100_000 } });
    const sent = await till.controller.syncNow();
    expect(sent).toMatchObject({ ok: true, pushed: 1, applied: 1 });
    expect(standin.docs(businessId, 'sales')[String(sale.payload.sale_id)]).toMatchObject({ total: 100_000 });

    // A sale made elsewhere arrives here.
    standin.putDoc(businessId, 'sales', 'elsewhere', { total: 25_000, status: 'completed', items: [] });
    await till.controller.syncNow();
    expect(await engine.getDoc('sales', 'elsewhere')).toMatchObject({ total: 25_000 });

    // Closed and opened again, the store has synced before: ready at once, no second registration.
    const registrations = standin.requests.filter((r) => r.path === '/sync/v2/devices').length;
    await till.controller.close();
    expect(till.installed.at(-1)).toBeNull();
    seen.length = 0;
    await till.controller.open(businessId);
    expect(till.controller.getState().phase).toBe('ready');
    expect(seen).toEqual(['opening', 'ready']);
    expect(standin.requests.filter((r) => r.path === '/sync/v2/devices').length).toBe(registrations);
  });

  it('switching business while a sync waits on the network: the old reply never reaches the new store', async () => {
    const till = computer();
    await till.controller.open(businessId);
    await until(() => till.controller.getState().phase === 'ready', 'the first business');
    const first = till.controller.getState().engine as Engine;
    standin.putDoc(businessId, 'customers', 'only-in-first', { name: 'First Shop Customer' });
    const waiting = standin.requests.length;
    standin.stallNext('GET', '/sync/v2/changes');
    const stuck = till.controller.syncNow();
    await until(() => standin.requests.slice(waiting).some((r) => r.path === '/sync/v2/changes'), 'the stalled pull');

    await till.controller.close();
    const pushesAfterClose = standin.requests.filter((r) => r.path === '/sync/v2/commands').length;
    await till.controller.open(secondBusinessId);
    await until(() => till.controller.getState().phase === 'ready', 'the second business');
    expect(await stuck).toMatchObject({ ok: false });

    const second = till.controller.getState().engine as Engine;
    expect(await second.getDoc('customers', 'only-in-first')).toBeNull();
    expect(await second.cursor()).toBe(standin.business(secondBusinessId)?.seq);
    // The first store's engine is closed for good: nothing it does reaches the open database or the cloud.
    await expect(first.enqueue('customer.create', { name: 'Too late' })).rejects.toThrow('This store was closed.');
    await till.controller.syncNow();
    expect(standin.requests.filter((r) => r.path === '/sync/v2/commands').length).toBe(pushesAfterClose);
    expect(await second.getDoc('customers', 'only-in-first')).toBeNull();
  });

  it('a store linked from an offline store opens that store file with its key', async () => {
    const host = new KavraHost();
    await host.invoke('secret_set', { name: 'db-offline-aa00', value: 'b2'.repeat(32) });
    const settings = new MemorySettings({
      install: { mode: 'linked', storeId: businessId, dbName: 'offline-aa00.db', secretName: 'db-offline-aa00' },
    });
    const shop = computer(settings, host);
    await shop.controller.open(businessId);
    await until(() => shop.controller.getState().phase === 'ready', 'the store to open');
    expect(shop.opened).toEqual(['offline-aa00.db']);
    expect(await host.invoke('secret_get', { name: `db-${businessId}` })).toBeNull();
  });

  it('the very first opening without internet asks to connect once', async () => {
    const shop = computer();
    shop.online.value = false;
    await shop.controller.open(businessId);
    expect(shop.controller.getState()).toMatchObject({ phase: 'error', error: CONNECT_ONCE_TEXT, engine: null });
    expect(await shop.controller.syncNow()).toBeNull();
    // The failed opening closed its database: another one can be opened.
    await shop.host.invoke('db_open', { path: 'other.db', key: 'c3'.repeat(32) });
  });
});
