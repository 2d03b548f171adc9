import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isStoreOpening, setStoreOpening } from '../frame/native';
import { queryScopeKey } from '../frame/query';
import { guardLocalStoreApi } from '../frame/permissions';
import type { LocalStoreApi } from '../store-api/types';
import { setOfflineOnlyMode, setSettingsService } from './config';
import { connectivity, OfflineUnavailableError } from './connectivity';
import { businessApi, customersApi, inventoryApi, salesApi, walletApi } from './endpoints';
import { fakeTransport, json, memorySettings, pointCloudAtFake, TEST_BASE } from './fakes';
import { getLocalStoreApi, setLocalApiPermissionCheck, setLocalStoreApi } from './local-store';
import { setFetchImplementation } from './transport';

let transport: ReturnType<typeof fakeTransport>;

/** A local store API whose every member answers "local:<group>.<member>". */
function fakeStore(options: { business?: boolean; import?: boolean } = {}) {
  const member = (name: string) => vi.fn(async (..._args: unknown[]) => `local:${name}`);
  const group = (name: string, members: string[]) =>
    Object.fromEntries(members.map((m) => [m, member(`${name}.${m}`)]));
  const inventoryMembers = ['list', 'get', 'create', 'update', 'remove', 'restock', 'correctStock', 'movements'];
  if (options.import) inventoryMembers.push('import');
  const store = {
    inventory: group('inventory', inventoryMembers),
    customers: group('customers', ['list', 'get', 'create', 'update', 'remove']),
    sales: group('sales', ['find', 'byCardReference', 'create', 'list', 'get', 'return']),
    syncSoon: vi.fn(),
    ...(options.business ? { business: { get: member('business.get') } } : {}),
  };
  return store as unknown as LocalStoreApi & { syncSoon: ReturnType<typeof vi.fn> };
}

beforeEach(() => {
  transport = fakeTransport((request) => json({ cloud: `${request.method} ${request.address.slice(TEST_BASE.length)}` }));
  pointCloudAtFake(transport);
  setSettingsService(memorySettings({ businessId: 'B' }));
  setLocalStoreApi(null);
  // Somebody who may do everything is acting, unless a test says otherwise.
  setLocalApiPermissionCheck(() => true);
  setStoreOpening(false);
});

afterEach(() => {
  setFetchImplementation(null);
  setSettingsService(null);
  setLocalStoreApi(null);
  setLocalApiPermissionCheck(null);
  setStoreOpening(false);
});

describe('local-first routing', () => {
  it.each([
    ['local, with a store', { store: true }, () => inventoryApi.list(), 'local:inventory.list'],
    ['local, without a store', {}, () => inventoryApi.list({ sort: 'name', dir: 'asc', page_size: 5 }), { cloud: 'GET /inventory/?page_size=5' }],
    ['local write, with a store', { store: true }, () => customersApi.create({ name: 'Ada' }), 'local:customers.create'],
    ['local write, without a store', {}, () => customersApi.remove('c/1'), { cloud: 'DELETE /customers/c%2F1' }],
    ['local only, without a store, that answers empty', {}, () => salesApi.byCardReference('ref'), []],
    ['cloud, while a store opens', { opening: true }, () => walletApi.get(), { cloud: 'GET /wallet/' }],
  ])('%s', async (_name, arrange: { store?: boolean; opening?: boolean }, call, answer) => {
    if (arrange.store) setLocalStoreApi(fakeStore());
    if (arrange.opening) setStoreOpening(true);
    await expect(call()).resolves.toEqual(answer);
  });

  it.each([
    ['local only, without a store', () => salesApi.find({}), 'The Sales screen reads the sales kept on this computer, which are not available here.'],
    ['local only correction, without a store', () => inventoryApi.correctStock('i1', 3, 'counted'), 'Correcting stock needs the Kavra Desktop app.'],
  ])('%s fails with its own text', async (_name, call, text) => {
    await expect(call()).rejects.toThrow(text);
    expect(transport.sent).toHaveLength(0);
  });

  it('fails with StoreNotReadyError while a store opens, instead of calling the cloud', async () => {
    setStoreOpening(true);
    await expect(inventoryApi.list()).rejects.toMatchObject({ storeNotReady: true, message: 'Your store is still opening.' });
    await expect(salesApi.find({})).rejects.toMatchObject({ storeNotReady: true });
    expect(transport.sent).toHaveLength(0);
  });

  it('sends a write the local side declines to the cloud while online, then asks for a sync', async () => {
    const store = fakeStore();
    setLocalStoreApi(store);
    const form = new FormData();
    await expect(inventoryApi.import(form, true)).resolves.toEqual({ cloud: 'POST /inventory/import?has_sku=true' });
    expect(store.syncSoon).toHaveBeenCalledTimes(1);
  });

  it('keeps the local refusal while the cloud cannot be reached', async () => {
    setLocalStoreApi(fakeStore());
    connectivity.reportFailure();
    await expect(inventoryApi.import(new FormData())).rejects.toThrow('Importing needs an internet connection.');
    expect(transport.sent).toHaveLength(0);
  });

  it('a read the local side declines goes to the cloud without asking for a sync', async () => {
    const store = fakeStore();
    store.inventory.list = vi.fn(() => Promise.reject(new OfflineUnavailableError()));
    setLocalStoreApi(store);
    await expect(inventoryApi.list()).resolves.toEqual({ cloud: 'GET /inventory/' });
    expect(store.syncSoon).not.toHaveBeenCalled();
  });

  it('passes any other local failure on, without the cloud', async () => {
    const store = fakeStore();
    store.sales.get = vi.fn(() => Promise.reject(new Error('No such sale.')));
    setLocalStoreApi(store);
    await expect(salesApi.get('s1')).rejects.toThrow('No such sale.');
    expect(transport.sent).toHaveLength(0);
  });

  it('an offline store answers its business record itself', async () => {
    setLocalStoreApi(fakeStore({ business: true }));
    await expect(businessApi.get()).resolves.toBe('local:business.get');
  });

  it("a linked store reads the business from the cloud, and offline says it needs a connection", async () => {
    setLocalStoreApi(fakeStore());
    await expect(businessApi.get()).resolves.toEqual({ cloud: 'GET /business/' });
    connectivity.reportFailure();
    await expect(businessApi.get()).rejects.toThrow('This needs an internet connection.');
  });

  it('in an offline store, a declined call ends at the offline-only block, never at the cloud', async () => {
    setOfflineOnlyMode(true);
    setLocalStoreApi(guardLocalStoreApi(fakeStore({ business: true }), () => true));
    await expect(inventoryApi.import(new FormData())).rejects.toThrow('This is not available without a Kavra account.');
    expect(transport.sent).toHaveLength(0);
  });
});

describe('setLocalStoreApi', () => {
  it('starts a new query scope only when another object is installed, and lowers the opening flag', () => {
    const store = fakeStore();
    setStoreOpening(true);
    const before = queryScopeKey();
    setLocalStoreApi(store);
    const installed = queryScopeKey();
    expect(installed).not.toBe(before);
    expect(isStoreOpening()).toBe(false);
    setLocalStoreApi(store);
    expect(queryScopeKey()).toBe(installed);
    setLocalStoreApi(null);
    expect(queryScopeKey()).not.toBe(installed);
    expect(getLocalStoreApi()).toBeNull();
  });

  it("guards a linked store's writes with the predicate in effect at each call, and allows only reads with nobody acting", async () => {
    const store = fakeStore();
    setLocalApiPermissionCheck(null);
    setLocalStoreApi(store);
    await expect(customersApi.create({ name: 'Ada' })).rejects.toThrow('Your role does not allow this. Ask the owner.');
    await expect(customersApi.list()).resolves.toBe('local:customers.list');
    setLocalApiPermissionCheck(() => true);
    await expect(customersApi.create({ name: 'Ada' })).resolves.toBe('local:customers.create');
    setLocalApiPermissionCheck((permission) => permission !== 'customer:create');
    await expect(customersApi.create({ name: 'Bea' })).rejects.toThrow('Your role does not allow this. Ask the owner.');
    setLocalApiPermissionCheck(null);
    await expect(customersApi.create({ name: 'Bea' })).rejects.toThrow('Your role does not allow this. Ask the owner.');
    expect(store.customers.create).toHaveBeenCalledTimes(1);
  });

  it('installs an API guarded already (an offline store, by its signed-in role) as it is, and guards any other', async () => {
    const guarded = guardLocalStoreApi(fakeStore({ business: true }), () => true);
    setLocalStoreApi(guarded);
    expect(getLocalStoreApi()).toBe(guarded);
    // A business part alone does not make an API trusted.
    const unguarded = fakeStore({ business: true });
    setLocalApiPermissionCheck(null);
    setLocalStoreApi(unguarded);
    expect(getLocalStoreApi()).not.toBe(unguarded);
    await expect(customersApi.create({ name: 'Ada' })).rejects.toThrow('Your role does not allow this. Ask the owner.');
  });
});
