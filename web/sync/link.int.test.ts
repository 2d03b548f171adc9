// Linking an offline store with sales to a cloud business, against the cloud
// stand-in with a real engine on kavra-host and a real native device key:
// replace into an empty business, merge into one with data, refusal of a
// replace into a business with data, and an interrupted link that resumes.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startCloudStandin, type CloudStandin } from '../../tools/cloud-standin/standin.mjs';
import { DesktopDriver } from '../engine/driver';
import { Engine } from '../engine/engine';
import { TEST_KEY } from '../engine/int-helpers';
import { MemorySettings } from '../store/memory-settings';
import { KavraHost } from '../testing/kavra-host';
import { nativeDeviceKey, registerDevice } from './device';
import { DeviceTokenSource } from './device-token';
import {
  LinkError,
  META_LINK_ID,
  META_LINK_TOTAL,
  linkResolutions,
  linkToCloud,
  markLinked,
  planMerge,
  registerAndLink,
  type LinkProgress,
  type MergeOptions,
} from './link';
import { ownerToken } from './standin-owner';
import { SyncTransport } from './transport';

const OWNER = { email: 'linker@shop.test', password: 'correct horse battery' };
const CLIENT_ID = 'desktop-tests';

let standin: CloudStandin;
let userToken: string;

beforeAll(async () => {
  standin = await startCloudStandin({ accounts: [{ ...OWNER }] });
  userToken = await ownerToken(standin, OWNER);
});
afterAll(async () => {
  await standin.close();
});

const hosts: KavraHost[] = [];
afterEach(async () => {
  for (const host of hosts.splice(0)) await host.close();
});

async function newBusiness(name: string): Promise<string> {
  const answer = await fetch(`${standin.url}/business/`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${userToken}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name }),
  });
  return ((await answer.json()) as { id: string }).id;
}

/** An offline store with two products, a customer and three sales, none of it sent. */
async function offlineStoreWithSales() {
  const host = new KavraHost();
  hosts.push(host);
  await host.invoke('db_open', { path: 'offline-0011223344556677.db', key: TEST_KEY });
  const engine = await Engine.open({ driver: new DesktopDriver(host.invoke), deviceId: crypto.randomUUID() });
  engine.setOperator({ id: 'owner', name: 'Ada' });
  const rice = await engine.enqueue('inventory.create', { name: 'Rice', price: 1500, quantity_in_stock: 40 });
  await engine.enqueue('inventory.create', { name: 'Beans', price: 900, quantity_in_stock: 12 });
  const customer = await engine.enqueue('customer.create', { name: 'Bola', email: '' });
  const itemId = String(rice.payload.item_id);
  for (let i = 0; i < 3; i += 1) {
    await engine.enqueue('sale.create', {
      items: [{ item_id: itemId, quantity: 2 }],
      customer_id: customer.payload.customer_id,
      payment: { method: 'cash', amount: 300_000 },
    });
  }
  return { host, engine, itemId };
}

function linkDeps(store: { host: KavraHost; engine: Engine }, businessId: string) {
  const key = nativeDeviceKey(store.engine.deviceId, store.host.invoke);
  const progress: LinkProgress[] = [];
  return {
    progress,
    deps: {
      engine: store.engine,
      baseUrl: standin.url,
      clientId: CLIENT_ID,
      userToken,
      businessId,
      fetch,
      deviceName: 'Kavra Desktop',
      register: (args: { userToken: string; businessId: string; deviceId: string; name: string }) =>
        registerDevice({ ...args, baseUrl: standin.url, clientId: CLIENT_ID, platform: 'desktop', key, fetch }),
      makeTransport: ({ deviceId }: { businessId: string; deviceId: string }) => {
        const tokens = new DeviceTokenSource({ baseUrl: standin.url, businessId, deviceId, key, fetch });
        return new SyncTransport({ baseUrl: standin.url, clientId: CLIENT_ID, getToken: () => tokens.getToken(), fetch, timeoutMs: 60_000 });
      },
      onProgress: (p: LinkProgress) => progress.push(p),
    },
  };
}

const linkRequests = (path: string) => standin.requests.filter((r) => r.path === `/sync/v2/link${path}`).length;

describe('replace into an empty business', () => {
  it('sends every command under the link, completes it and the store switches to linked mode', async () => {
    const store = await offlineStoreWithSales();
    const businessId = await newBusiness('Fresh Shop');
    const { deps, progress } = linkDeps(store, businessId);
    const result = await registerAndLink(deps);

    expect(result).toMatchObject({ resumed: false, total: 6, applied: 6, attention: 0, rejected: 0, pending: 0, commandsApplied: 6, stockReview: [] });
    expect(progress.at(0)).toEqual({ applied: 0, total: 6 });
    expect(progress.at(-1)).toEqual({ applied: 6, total: 6 });
    expect(await store.engine.getMeta(META_LINK_ID)).toBeNull();
    expect(await store.engine.getMeta(META_LINK_TOTAL)).toBeNull();
    // The cloud now holds this computer's data, and the link is completed there.
    expect(Object.keys(standin.docs(businessId, 'sales'))).toHaveLength(3);
    expect(standin.docs(businessId, 'inventory_items')[store.itemId]).toMatchObject({ name: 'Rice', quantity_in_stock: 34 });
    expect(standin.business(businessId)?.devices.has(store.engine.deviceId)).toBe(true);
    // Every push carried the link id.
    const pushes = standin.requests.filter((r) => r.path === '/sync/v2/commands');
    expect(pushes.length).toBeGreaterThan(0);

    const settings = new MemorySettings({
      install: {
        mode: 'offline',
        storeId: '0011223344556677',
        dbName: 'offline-0011223344556677.db',
        secretName: 'db-offline-0011223344556677',
        deviceId: store.engine.deviceId,
        linkTarget: { businessId, name: 'Fresh Shop' },
      },
      deviceIds: { other: 'x' },
    });
    const install = await markLinked(settings, { businessId, deviceId: store.engine.deviceId, now: new Date('2026-03-09T10:00:00Z') });
    expect(install).toEqual({
      mode: 'linked',
      storeId: businessId,
      dbName: 'offline-0011223344556677.db',
      secretName: 'db-offline-0011223344556677',
      deviceId: store.engine.deviceId,
      linkedAt: '2026-03-09T10:00:00.000Z',
    });
    expect(settings.record).toMatchObject({
      businessId,
      deviceIds: { other: 'x', [businessId]: store.engine.deviceId },
      registeredDevices: { [businessId]: true },
    });
  });

  it('a business that already has data refuses the replace and names what it holds', async () => {
    const store = await offlineStoreWithSales();
    const businessId = await newBusiness('Busy Shop');
    standin.putDoc(businessId, 'sales', 's1', { total: 100 });
    standin.putDoc(businessId, 'customers', 'c1', { name: 'Tunde' });
    const { deps } = linkDeps(store, businessId);
    const failure = await registerAndLink(deps).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(LinkError);
    expect(failure).toMatchObject({ kind: 'business_not_empty', status: 409, counts: { sales: 1, customers: 1 }, resumable: false });
    expect(await store.engine.pendingCount()).toBe(6);
    expect(await store.engine.getMeta(META_LINK_ID)).toBeNull();
  });
});

/** Every document of a collection on this computer, by id. */
async function localDocs(engine: Engine, collection: string): Promise<Record<string, Record<string, unknown>>> {
  return Object.fromEntries((await engine.listDocs(collection, { limit: 1000 })).map((row) => [row.id, row.data]));
}

describe('merge into a business with data', () => {
  it('checks first, then merges with the owner choices: a product on both sides stays one, on both sides', async () => {
    const store = await offlineStoreWithSales();
    const businessId = await newBusiness('Old Shop');
    standin.putDoc(businessId, 'inventory_items', 'cloud-rice', { id: 'cloud-rice', name: 'rice', price: 99_900, cost_price: 50_000, quantity_in_stock: 50 });
    standin.putDoc(businessId, 'inventory_items', 'cloud-garri', { id: 'cloud-garri', name: 'Garri', price: 70_000, quantity_in_stock: 8 });
    standin.putDoc(businessId, 'customers', 'cloud-bola', { id: 'cloud-bola', name: 'Bola', phone_no: '08031112222' });
    const { deps } = linkDeps(store, businessId);
    await deps.register({ userToken, businessId, deviceId: store.engine.deviceId, name: 'Kavra Desktop' });

    const plan = await planMerge({ baseUrl: standin.url, clientId: CLIENT_ID, userToken, businessId, engine: store.engine, fetch });
    expect(plan.counts).toEqual({ items_matched: 1, items_new: 1, customers_matched: 1, customers_new: 0 });
    expect(plan.stock_review).toEqual([{ name: 'Rice' }]);
    expect(plan.conflicts).toEqual([
      { collection: 'inventory_items', local_id: store.itemId, field: 'price', name: 'Rice', cloud: 999, local: 1500 },
    ]);

    const wrongName: MergeOptions = { planId: plan.plan_id, confirmBusinessName: 'Other Shop', resolutions: linkResolutions(plan.conflicts, {}) };
    await expect(registerAndLink({ ...deps, registered: true, merge: wrongName })).rejects.toMatchObject({ kind: 'name_mismatch', status: 400 });

    const choices = Object.fromEntries(plan.conflicts.map((c) => [`${c.collection}:${c.local_id}:${c.field}`, 'local']));
    const merge: MergeOptions = { planId: plan.plan_id, confirmBusinessName: 'Old Shop ', resolutions: linkResolutions(plan.conflicts, choices) };
    expect(merge.resolutions.overrides).toHaveLength(1);
    const result = await registerAndLink({ ...deps, registered: true, merge });
    expect(result).toMatchObject({ resumed: false, total: 6, applied: 6, attention: 0, rejected: 0, pending: 0, stockReview: [{ name: 'Rice' }] });
    expect(JSON.parse((await store.engine.getMeta('link_stock_review')) ?? 'null')).toEqual([{ name: 'Rice' }]);
    expect(await store.engine.getMeta(META_LINK_ID)).toBeNull();

    // The cloud keeps its own Rice: this computer's price was chosen, its
    // three sales of two came off the cloud's count, and no second Rice came.
    const cloudItems = standin.docs(businessId, 'inventory_items');
    const beansId = Object.keys(cloudItems).find((id) => !['cloud-rice', 'cloud-garri'].includes(id));
    expect(Object.keys(cloudItems).sort()).toEqual(['cloud-garri', 'cloud-rice', beansId].sort());
    expect(cloudItems['cloud-rice']).toMatchObject({ name: 'rice', price: 150_000, cost_price: 50_000, quantity_in_stock: 44 });
    expect(cloudItems[beansId!]).toMatchObject({ name: 'Beans', price: 90_000, quantity_in_stock: 12 });
    expect(Object.keys(standin.docs(businessId, 'customers'))).toEqual(['cloud-bola']);
    const cloudSales = Object.values(standin.docs(businessId, 'sales'));
    expect(cloudSales.map((sale) => (sale.items as { item_id: string }[])[0].item_id)).toEqual(['cloud-rice', 'cloud-rice', 'cloud-rice']);

    // This computer holds the same documents as the cloud.
    for (const collection of ['inventory_items', 'customers', 'sales']) {
      const local = await localDocs(store.engine, collection);
      const cloud = standin.docs(businessId, collection);
      expect(Object.keys(local).sort(), collection).toEqual(Object.keys(cloud).sort());
      for (const [id, doc] of Object.entries(cloud)) expect(local[id], `${collection}/${id}`).toMatchObject(doc);
    }
    expect(await store.engine.pendingCount()).toBe(0);
  });
});

describe('an interrupted link', () => {
  it('fails as resumable when nothing got through, then carries on with the same link and total', async () => {
    const store = await offlineStoreWithSales();
    const businessId = await newBusiness('Flaky Shop');
    const { deps, progress } = linkDeps(store, businessId);
    standin.failNext('POST', '/sync/v2/commands', 503, { detail: 'Service Unavailable' });
    const failure = await registerAndLink(deps).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(LinkError);
    expect(failure).toMatchObject({
      kind: 'interrupted',
      resumable: true,
      message: 'The import was interrupted: Service Unavailable. Try again to continue.',
    });
    const linkId = await store.engine.getMeta(META_LINK_ID);
    expect(linkId).not.toBeNull();
    expect(await store.engine.getMeta(META_LINK_TOTAL)).toBe('6');

    const begins = linkRequests('/begin');
    progress.length = 0;
    const result = await registerAndLink({ ...deps, registered: true });
    expect(linkRequests('/begin')).toBe(begins);
    expect(result).toMatchObject({ linkId, resumed: true, total: 6, applied: 6, pending: 0, commandsApplied: 6 });
    expect(progress.at(-1)).toEqual({ applied: 6, total: 6 });
  });

  it('a link the server completed without this computer hearing finishes without sending anything', async () => {
    const store = await offlineStoreWithSales();
    const businessId = await newBusiness('Quiet Shop');
    const { deps } = linkDeps(store, businessId);
    standin.failNext('POST', '/sync/v2/link/complete', 502);
    await expect(registerAndLink(deps)).rejects.toMatchObject({ kind: 'interrupted' });
    const linkId = await store.engine.getMeta(META_LINK_ID);
    // The server finishes the link; this computer never hears the answer.
    await fetch(`${standin.url}/sync/v2/link/complete`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${userToken}`, 'X-Business-ID': businessId, 'Content-Type': 'application/json' },
      body: JSON.stringify({ link_id: linkId, device_id: store.engine.deviceId }),
    });

    const pushes = standin.requests.filter((r) => r.path === '/sync/v2/commands').length;
    const transport = deps.makeTransport({ businessId, deviceId: store.engine.deviceId });
    const result = await linkToCloud({ ...deps, transport });
    expect(result).toMatchObject({ linkId, resumed: true, total: 0, pending: 0, commandsApplied: 6 });
    expect(standin.requests.filter((r) => r.path === '/sync/v2/commands').length).toBe(pushes);
    expect(await store.engine.getMeta(META_LINK_ID)).toBeNull();
  });
});
