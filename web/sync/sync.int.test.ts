// The sync stack against the cloud stand-in, with real engines on kavra-host
// and real native device keys: registration, challenge sign-in, push with
// verdicts, pulls into a second computer, snapshots.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startCloudStandin, type CloudStandin } from '../../tools/cloud-standin/standin.mjs';
import { DesktopDriver } from '../engine/driver';
import { Engine } from '../engine/engine';
import { TEST_KEY } from '../engine/int-helpers';
import { MemorySettings } from '../store/memory-settings';
import { customerFormFrom, customerPayload, emptyCustomerForm } from '../products/customers';
import { createLocalStoreApi } from '../store-api/local-store-api';
import { KavraHost } from '../testing/kavra-host';
import { standinDeviceId, standinSetUpDeps } from '../testing/linked-device';
import { SyncClient } from './client';
import { nativeDeviceKey, registerDevice, setUpDevice, type SetUpDeps } from './device';
import { DeviceTokenSource, deviceTokenWithReregister } from './device-token';
import { SyncScheduler, type SyncStatus } from './scheduler';
import { firstBusinessId, ownerToken } from './standin-owner';
import { SyncTransport, TransportError } from './transport';

const OWNER = { email: 'owner@shop.test', password: 'correct horse battery' };
const CLIENT_ID = 'desktop-tests';

let standin: CloudStandin;
let businessId: string;
let userToken: string;

beforeAll(async () => {
  standin = await startCloudStandin({ accounts: [{ ...OWNER, businesses: [{ name: 'Mama Put' }] }] });
  userToken = await ownerToken(standin, OWNER);
  businessId = await firstBusinessId(standin, userToken);
});
afterAll(async () => {
  await standin.close();
});

/** One computer: its own kavra-host (key store and database), engine, device and sync stack. */
interface Computer {
  host: KavraHost;
  engine: Engine;
  settings: MemorySettings;
  deviceId: string;
  tokens: DeviceTokenSource;
  transport: SyncTransport;
  client: SyncClient;
}

const computers: Computer[] = [];

async function openComputer(timeoutMs = 60_000): Promise<Computer> {
  const host = new KavraHost();
  await host.invoke('db_open', { path: 'linked-test.db', key: TEST_KEY });
  const settings = new MemorySettings();
  const deviceId = await standinDeviceId(businessId, settings, host.invoke);
  const engine = await Engine.open({ driver: new DesktopDriver(host.invoke), deviceId });
  const key = nativeDeviceKey(deviceId, host.invoke);
  const tokens = new DeviceTokenSource({ baseUrl: standin.url, businessId, deviceId, key, fetch });
  const transport = new SyncTransport({ baseUrl: standin.url, clientId: CLIENT_ID, getToken: () => tokens.getToken(), fetch, timeoutMs });
  const computer = { host, engine, settings, deviceId, tokens, transport, client: new SyncClient(engine, transport) };
  computers.push(computer);
  return computer;
}

function setUpDeps(computer: Computer): SetUpDeps {
  return standinSetUpDeps({ baseUrl: standin.url, userToken, clientId: CLIENT_ID }, computer.settings, computer.host.invoke);
}

async function registered(timeoutMs?: number): Promise<Computer> {
  const computer = await openComputer(timeoutMs);
  await setUpDevice(businessId, computer.deviceId, nativeDeviceKey(computer.deviceId, computer.host.invoke), setUpDeps(computer));
  return computer;
}

let soap = '';
beforeEach(() => {
  soap = `soap-${crypto.randomUUID().slice(0, 8)}`;
  standin.putDoc(businessId, 'inventory_items', soap, { name: 'Soap', price: 50_000, quantity_in_stock: 10 });
});
afterEach(async () => {
  for (const computer of computers.splice(0)) await computer.host.close();
});

describe('device set-up and sign-in', () => {
  it('registers the native public key and signs in with a signed challenge', async () => {
    const computer = await registered();
    expect(computer.settings.record.registeredDevices).toEqual({ [businessId]: true });
    expect(computer.settings.record.deviceIds).toEqual({ [businessId]: computer.deviceId });
    expect(await computer.host.invoke('secret_get', { name: `device-id-${businessId}` })).toBe(computer.deviceId);
    const device = standin.business(businessId)?.devices.get(computer.deviceId);
    expect(device).toMatchObject({ name: 'Kavra Desktop (linux)', platform: 'desktop' });

    const registration = standin.requests.filter((r) => r.path === '/sync/v2/devices').at(-1);
    expect(registration?.headers).toMatchObject({ 'client-id': CLIENT_ID, 'x-business-id': businessId, authorization: `Bearer ${userToken}` });

    const token = await computer.tokens.getToken();
    expect(token).not.toBe('');
    // The cached token is reused: no second challenge.
    const challenges = standin.requests.filter((r) => r.path === '/sync/v2/auth/challenge').length;
    expect(await computer.tokens.getToken()).toBe(token);
    expect(standin.requests.filter((r) => r.path === '/sync/v2/auth/challenge').length).toBe(challenges);
    const signIn = standin.requests.filter((r) => r.path === '/sync/v2/auth/challenge').at(-1);
    expect(signIn?.headers.authorization).toBeUndefined();
    expect(signIn?.headers['client-id']).toBeUndefined();
  });

  it('a signature from another device key is refused as an auth failure', async () => {
    const computer = await registered();
    const stranger = nativeDeviceKey('someone-else', computer.host.invoke);
    await stranger.publicKey();
    const forged = new DeviceTokenSource({ baseUrl: standin.url, businessId, deviceId: computer.deviceId, key: stranger, fetch });
    const failure = await forged.getToken().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(TransportError);
    expect(failure).toMatchObject({ kind: 'auth', status: 401, message: 'Invalid signature', retryable: false });
  });

  it('a device the service forgot is registered again and signs in once more', async () => {
    const computer = await registered();
    standin.forgetDevice(businessId, computer.deviceId);
    const key = nativeDeviceKey(computer.deviceId, computer.host.invoke);
    let reregistrations = 0;
    const getToken = deviceTokenWithReregister(
      computer.tokens,
      async () => {
        reregistrations += 1;
        await setUpDevice(businessId, computer.deviceId, key, setUpDeps(computer));
      },
      () => true,
    );
    const [first, second] = await Promise.all([getToken(), getToken()]);
    expect(first).toBe(second);
    expect(reregistrations).toBe(1);
  });

  it('registration without a user token is refused', async () => {
    const computer = await openComputer();
    const failure = await registerDevice({
      baseUrl: standin.url,
      userToken: 'not-a-token',
      clientId: CLIENT_ID,
      businessId,
      deviceId: computer.deviceId,
      name: 'Kavra Desktop',
      platform: 'desktop',
      key: nativeDeviceKey(computer.deviceId, computer.host.invoke),
      fetch,
    }).catch((error: unknown) => error);
    expect(failure).toMatchObject({ kind: 'auth', status: 401 });
  });
});

describe('push and pull between two computers', () => {
  it('a sale made on one computer is applied by the cloud and arrives on the other', async () => {
    const till = await registered();
    const first = await till.client.run();
    expect(first).toMatchObject({ ok: true, snapshotTaken: true, pending: 0 });
    expect(await till.engine.getDoc('inventory_items', soap)).toMatchObject({ name: 'Soap', quantity_in_stock: 10 });

    till.engine.setOperator({ id: 'u1', name: 'Ada' });
    const sale = await till.engine.enqueue('sale.create', {
      items: [{ item_id: soap, quantity: 2 }],
      payment: { method: 'cash', amount: 100_000 },
    });
    const pushed = await till.client.run();
    expect(pushed).toMatchObject({ ok: true, pushed: 1, applied: 1, pending: 0 });
    expect((await till.engine.getCommand(sale.commandId))?.status).toBe('applied');

    const push = standin.requests.filter((r) => r.path === '/sync/v2/commands').at(-1);
    expect(push?.headers).toMatchObject({ 'client-id': CLIENT_ID, 'content-type': 'application/json' });
    const saleId = String(sale.payload.sale_id);
    expect(standin.docs(businessId, 'sales')[saleId]).toMatchObject({ total: 100_000, operator: { id: 'u1', name: 'Ada' } });
    expect(standin.docs(businessId, 'inventory_items')[soap]).toMatchObject({ quantity_in_stock: 8 });

    const office = await registered();
    await office.client.run();
    expect(await office.engine.getDoc('sales', saleId)).toMatchObject({ total: 100_000, status: 'completed' });
    expect(await office.engine.getDoc('inventory_items', soap)).toMatchObject({ quantity_in_stock: 8 });

    // A later sale reaches the office through the change feed, not a snapshot.
    const next = await till.engine.enqueue('sale.create', { items: [{ item_id: soap, quantity: 1 }], payment: { method: 'cash', amount: 50_000 } });
    await till.client.run();
    const pulled = await office.client.run();
    expect(pulled).toMatchObject({ ok: true, snapshotTaken: false });
    expect(pulled.pulled).toBeGreaterThanOrEqual(2);
    expect(await office.engine.getDoc('sales', String(next.payload.sale_id))).toMatchObject({ total: 50_000 });
    expect(await office.engine.getDoc('inventory_items', soap)).toMatchObject({ quantity_in_stock: 7 });
    expect(await office.engine.cursor()).toBe(standin.business(businessId)?.seq);
  });

  it('a field emptied on a customer is emptied in the cloud and on the other computer', async () => {
    const till = await registered();
    await till.client.run();
    const api = createLocalStoreApi({ engine: till.engine, syncNow: async () => undefined });
    const ada = await api.customers.create(customerPayload({ ...emptyCustomerForm(), name: 'Ada', phone_no: '0803 123 4567', email: 'ada@shop.test' }));
    const opened = customerFormFrom(ada);
    await api.customers.update(ada.id, customerPayload({ ...opened, phone_no: ' ', email: '' }, opened));
    expect(await till.client.run()).toMatchObject({ ok: true, pending: 0 });
    expect(standin.docs(businessId, 'customers')[ada.id]).toMatchObject({ name: 'Ada', phone_no: '', email: '' });

    const office = await registered();
    await office.client.run();
    expect(await createLocalStoreApi({ engine: office.engine, syncNow: async () => undefined }).customers.get(ada.id)).toMatchObject({
      name: 'Ada',
      phone_no: '',
      email: '',
    });
  });

  it('selling more than the cloud holds comes back adjusted as oversold', async () => {
    const till = await registered();
    await till.client.run();
    standin.putDoc(businessId, 'inventory_items', soap, { name: 'Soap', price: 50_000, quantity_in_stock: 1 });
    const sale = await till.engine.enqueue('sale.create', { items: [{ item_id: soap, quantity: 3 }], payment: { method: 'cash', amount: 150_000 } });
    const result = await till.client.run();
    expect(result).toMatchObject({ ok: true, adjusted: 1, applied: 0 });
    const command = await till.engine.getCommand(sale.commandId);
    expect(command?.status).toBe('adjusted');
    expect(command?.adjustments).toEqual([{ type: 'oversold', short_by: 2 }]);
  });

  it('a cursor the service no longer serves leads to a fresh snapshot', async () => {
    const office = await registered();
    await office.client.run();
    standin.putDoc(businessId, 'customers', 'c-late', { name: 'Late Customer' });
    standin.forgetLog(businessId);
    const result = await office.client.run();
    expect(result).toMatchObject({ ok: true, snapshotTaken: true });
    expect(await office.engine.getDoc('customers', 'c-late')).toEqual({ name: 'Late Customer' });
    expect(await office.engine.cursor()).toBe(standin.business(businessId)?.seq);
  });

  it('a snapshot with a sales-history window records where the window starts', async () => {
    const office = await registered();
    await office.engine.setHistoryDays(30);
    const result = await office.client.run();
    expect(result.snapshotTaken).toBe(true);
    const since = await office.engine.getMeta('history_since');
    expect(Date.parse(String(since))).toBeGreaterThan(Date.now() - 31 * 86_400_000);
    const start = standin.requests.filter((r) => r.path === '/sync/v2/snapshot/start').at(-1);
    expect(start?.query).toContain('history_days=30');
  });

  it('a server failure mid-run is reported as retryable with a wait, and the next run carries on', async () => {
    const till = await registered();
    await till.client.run();
    await till.engine.enqueue('sale.create', { items: [{ item_id: soap, quantity: 1 }], payment: { method: 'cash', amount: 50_000 } });
    standin.failNext('POST', '/sync/v2/commands', 429, { detail: 'Slow down' }, 1, { 'Retry-After': '7' });
    const limited = await till.client.run();
    expect(limited).toMatchObject({ ok: false, pending: 1, retryInMs: 7000, error: { kind: 'rate_limited', message: 'Slow down', retryable: true } });
    expect(await till.client.run()).toMatchObject({ ok: true, applied: 1, pending: 0 });
  });
});

describe('what real networks do to a sync', () => {
  const PUSH = '/sync/v2/commands';
  const sold = (saleId: string) => Object.keys(standin.docs(businessId, 'sales')).filter((id) => id === saleId).length;

  it.each([
    ['the reply is lost after the cloud applied the push', () => standin.loseReplyNext('POST', PUSH), 'network'],
    ['the connection is reset half-way through the reply', () => standin.resetNext('POST', PUSH), 'network'],
    ['the connection is reset before the cloud did anything', () => standin.resetNext('POST', PUSH, { applied: false }), 'network'],
    ['the cloud fails with a 502', () => standin.failNext('POST', PUSH, 502, { detail: 'Bad Gateway' }), 'server'],
  ])('%s: the next run sends the sale again and the cloud keeps it once', async (_, fault, kind) => {
    const till = await registered();
    await till.client.run();
    const sale = await till.engine.enqueue('sale.create', { items: [{ item_id: soap, quantity: 1 }], payment: { method: 'cash', amount: 50_000 } });
    fault();
    const failed = await till.client.run();
    expect(failed).toMatchObject({ ok: false, pending: 1, error: { kind, retryable: true } });
    expect(failed.retryInMs).toBeGreaterThanOrEqual(0);
    expect((await till.engine.getCommand(sale.commandId))?.status).toBe('pending');

    expect(await till.client.run()).toMatchObject({ ok: true, applied: 1, pending: 0 });
    expect(sold(String(sale.payload.sale_id))).toBe(1);
    expect(standin.docs(businessId, 'inventory_items')[soap]).toMatchObject({ quantity_in_stock: 9 });
    expect(await till.engine.getDoc('inventory_items', soap)).toMatchObject({ quantity_in_stock: 9 });
  });

  it.each([
    ['a changes page whose body stalls after its head', 'GET', '/sync/v2/changes', 'body'],
    ['a changes page that never answers', 'GET', '/sync/v2/changes', 'head'],
    ['a push whose reply body stalls', 'POST', PUSH, 'body'],
  ] as const)('%s ends at the time-out, and the next run starts', async (_, method, path, phase) => {
    const till = await registered(400);
    await till.client.run();
    await till.engine.enqueue('sale.create', { items: [{ item_id: soap, quantity: 1 }], payment: { method: 'cash', amount: 50_000 } });
    standin.stallNext(method, path, { phase });
    const stalled = await till.client.run();
    expect(stalled).toMatchObject({ ok: false, error: { kind: 'network', message: 'The request timed out after 400 ms', retryable: true } });
    expect(await till.client.run()).toMatchObject({ ok: true, pending: 0 });
    expect(await till.engine.cursor()).toBe(standin.business(businessId)?.seq);
  });

  it('a first download whose snapshot page stalls ends at the time-out and is taken again whole', async () => {
    const office = await registered(400);
    standin.stallNext('GET', '/sync/v2/snapshot', { phase: 'body' });
    expect(await office.client.run()).toMatchObject({ ok: false, snapshotTaken: false, error: { kind: 'network' } });
    expect(await office.engine.cursor()).toBeNull();
    expect(await office.client.run()).toMatchObject({ ok: true, snapshotTaken: true });
    expect(await office.engine.getDoc('inventory_items', soap)).toMatchObject({ name: 'Soap' });
  });
});

describe('the scheduler over the real stack', () => {
  it('syncs at start, then sends a sale made while idle about 1.5 s later', async () => {
    const till = await registered();
    const scheduler = new SyncScheduler(till.engine, till.transport, { isOnline: () => true });
    const states: SyncStatus['state'][] = [];
    scheduler.subscribe((status) => states.push(status.state));
    try {
      scheduler.start();
      await expect.poll(() => scheduler.getStatus().lastSyncAt, { timeout: 5000 }).not.toBeNull();
      expect(scheduler.getStatus()).toMatchObject({ state: 'idle', pending: 0, lastError: null });
      expect(Date.parse(String(scheduler.getStatus().nextTryAt)) - Date.now()).toBeGreaterThan(55_000);

      const sale = await till.engine.enqueue('sale.create', { items: [{ item_id: soap, quantity: 1 }], payment: { method: 'cash', amount: 50_000 } });
      await expect.poll(() => scheduler.getStatus().pending, { timeout: 1000 }).toBe(1);
      const due = Date.parse(String(scheduler.getStatus().nextTryAt)) - Date.now();
      expect(due).toBeGreaterThan(1000);
      expect(due).toBeLessThanOrEqual(1500);
      await expect.poll(async () => (await till.engine.getCommand(sale.commandId))?.status, { timeout: 5000 }).toBe('applied');
      await expect.poll(() => scheduler.getStatus().pending, { timeout: 1000 }).toBe(0);
      expect(states).toContain('syncing');
    } finally {
      scheduler.stop();
    }
  });
});
