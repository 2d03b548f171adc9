// The real store API behind the permission guard, walked member by member as
// a cashier on a real store: each member is a read that leaves the database
// as it was, a write the guard refuses before it starts, or a sale.
import { afterEach, beforeEach, expect, it } from 'vitest';
import { dumpTables, openStore, type OpenStore } from '../engine/int-helpers';
import { guardLocalStoreApi, hasPermission, PermissionError, ROLE_REFUSAL, STORE_API_MEMBERS } from '../frame/permissions';
import { OfflineStoreApi, toOfflineBusiness } from './offline';

let store: OpenStore;
beforeEach(async () => {
  store = await openStore();
});
afterEach(async () => {
  await store.host.close();
});

type Member = (...args: unknown[]) => unknown;

/** Every function the guarded object offers, by its dotted path. */
function members(api: object): [string, Member][] {
  const found: [string, Member][] = [];
  for (const [name, value] of Object.entries(api)) {
    if (typeof value === 'function') found.push([name, value as Member]);
    else if (value && typeof value === 'object') {
      for (const [member, fn] of Object.entries(value)) {
        if (typeof fn === 'function') found.push([`${name}.${member}`, fn as Member]);
      }
    }
  }
  return found;
}

/** Every method name of an object and its classes, private ones included. */
function methodNames(object: object): string[] {
  const names = new Set<string>();
  for (let proto: object | null = object; proto && proto !== Object.prototype; proto = Object.getPrototypeOf(proto) as object | null) {
    for (const name of Object.getOwnPropertyNames(proto)) if (name !== 'constructor') names.add(name);
  }
  return [...names];
}

it('offers a cashier reads and refused writes only, and nothing of what lies beneath', async () => {
  const business = toOfflineBusiness('s1', { name: 'Mama Put', address: '', phone: '', currency: 'NGN' }, 'T');
  const api = new OfflineStoreApi({ engine: store.engine, creatorName: 'Ada', business });
  const general = await api.inventory.createCategory({ name: 'general' });
  const rice = await api.inventory.create({ name: 'Rice', price: 20, quantity_in_stock: 5, category_id: general.id });
  const customer = await api.customers.create({ name: 'Bola', phone_no: '0803' } as never);
  const sale = await api.sales.create({ items: [{ item_id: rice.id, quantity: 1 }], payment: { method: 'cash', amount: 2000 } });

  const cashier = guardLocalStoreApi(api, (permission) => hasPermission('cashier', permission));
  const args: Record<string, unknown[]> = {
    'inventory.get': [rice.id],
    'customers.get': [customer.id],
    'sales.get': [sale.id],
    'sales.find': [{}],
    'sales.byCardReference': ['1234'],
    'sales.usedDepositReferences': [['DEP-1']],
    mappedItem: [rice.id],
    'sales.create': [{ items: [{ item_id: rice.id, quantity: 1 }], payment: { method: 'cash', amount: 2000 } }],
  };

  const outcomes: Record<string, string> = {};
  for (const [path, fn] of members(cashier)) {
    const before = await dumpTables(store.driver);
    const outcome = await Promise.resolve()
      .then(() => fn(...(args[path] ?? [])))
      .then(
        () => 'answered',
        (error: unknown) => (error instanceof PermissionError && error.message === ROLE_REFUSAL ? 'refused' : `failed: ${String(error)}`),
      );
    // A cashier sells: that one write changes the store; nothing else may.
    if (path !== 'sales.create') expect(await dumpTables(store.driver), path).toEqual(before);
    outcomes[path] = outcome;
  }

  const reads = [
    'inventory.list', 'inventory.get', 'inventory.movements', 'inventory.movementOperators', 'inventory.categories',
    'customers.list', 'customers.get',
    'sales.list', 'sales.get', 'sales.report', 'sales.find', 'sales.insight', 'sales.netRevenue', 'sales.facets', 'sales.byCardReference', 'sales.usedDepositReferences',
    'business.get', 'categoryNames', 'mappedItem', 'syncSoon',
  ];
  const refused = [
    'inventory.create', 'inventory.update', 'inventory.remove', 'inventory.duplicate', 'inventory.restock',
    'inventory.correctStock', 'inventory.createCategory', 'inventory.updateCategory', 'inventory.deleteCategory',
    'inventory.import', 'customers.create', 'customers.update', 'customers.remove', 'sales.return', 'sales.confirmPayment',
  ];
  expect(outcomes).toEqual({
    ...Object.fromEntries(reads.map((path) => [path, 'answered'])),
    ...Object.fromEntries(refused.map((path) => [path, 'refused'])),
    'sales.create': 'answered',
  });

  // What the groups keep for themselves is not reachable through the guard.
  expect('engine' in cashier).toBe(false);
  for (const group of ['inventory', 'customers', 'sales'] as const) {
    const offered = new Set(Object.keys(cashier[group]));
    for (const name of methodNames(api[group])) {
      if (!offered.has(name)) expect((cashier[group] as unknown as Record<string, unknown>)[name], `${group}.${name}`).toBeUndefined();
    }
  }
  expect(methodNames(api.inventory)).toContain('categoryFinder');
  // Nothing can be put in or taken out of the guarded view.
  expect(Reflect.set(cashier, 'engine', store.engine)).toBe(false);
  expect(Reflect.set(cashier.inventory, 'create', async () => null)).toBe(false);
  expect(Reflect.deleteProperty(cashier.sales, 'create')).toBe(false);
});

it("offers every member the store API's type promises: each a listed read or a guarded write", () => {
  const business = toOfflineBusiness('s1', { name: 'Mama Put', address: '', phone: '', currency: 'NGN' }, 'T');
  const api = new OfflineStoreApi({ engine: store.engine, creatorName: 'Ada', business });
  const guarded = guardLocalStoreApi(api, () => true);
  const missing: string[] = [];
  for (const [name, access] of Object.entries(STORE_API_MEMBERS)) {
    const offered: unknown = Reflect.get(guarded, name);
    if (typeof access === 'object') {
      for (const member of Object.keys(access)) {
        if (typeof Reflect.get(Object(offered), member) !== 'function') missing.push(`${name}.${member}`);
      }
    } else if (access === 'hidden') expect(offered, name).toBeUndefined();
    else if (access === 'value') expect(offered, name).toBe(Reflect.get(api, name));
    else if (typeof offered !== 'function') missing.push(name);
  }
  expect(missing).toEqual([]);
  // And the real groups have nothing their type promises that the tables leave out.
  for (const group of ['inventory', 'customers', 'sales'] as const) {
    for (const member of Object.keys(STORE_API_MEMBERS[group])) expect(typeof Reflect.get(api[group], member), `${group}.${member}`).toBe('function');
  }
});
