// The cloud stand-in's link calls and its command-line start, as the link run
// and the end-to-end tests will use them.
import { spawn } from 'node:child_process';
import { generateKeyPairSync, sign } from 'node:crypto';
import { writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloudStandin, type CloudStandin } from '../../tools/cloud-standin/standin.mjs';
import { registerDevice } from './device';
import { DeviceTokenSource } from './device-token';
import { SyncTransport, TransportError, syncRequest } from './transport';

const OWNER = { email: 'owner@shop.test', password: 'pw-for-tests' };
let standin: CloudStandin;
let userToken: string;
const ids: Record<string, string> = {};

beforeAll(async () => {
  standin = await startCloudStandin({
    accounts: [{ ...OWNER, businesses: [{ name: 'Empty Shop' }, { name: 'Busy Shop' }] }],
  });
  userToken = (await call<{ access_token: string }>('POST', '/auth/login', OWNER, {})).access_token;
  const list = await call<{ business: { id: string; name: string }[] }>('GET', '/users/businesses');
  for (const business of list.business) ids[business.name] = business.id;
  standin.putDoc(ids['Busy Shop'], 'sales', 's1', { total: 100 });
  standin.putDoc(ids['Busy Shop'], 'inventory_items', 'p1', { name: 'Rice', price: 200_000, quantity_in_stock: 4 });
});
afterAll(async () => {
  await standin.close();
});

function call<T>(method: string, path: string, body?: unknown, headers: Record<string, string> = { Authorization: `Bearer ${userToken}` }) {
  return syncRequest<T>(fetch, standin.url + path, {
    method,
    headers: { 'Content-Type': 'application/json', Accept: 'application/json', ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

const linkCall = <T>(business: string, method: string, path: string, body?: unknown) =>
  call<T>(method, `/sync/v2${path}`, body, { Authorization: `Bearer ${userToken}`, 'client-id': 'desk', 'X-Business-ID': ids[business] });

const failureOf = (promise: Promise<unknown>) => promise.then(() => null, (error: unknown) => error as TransportError);

/** A device registered with Node's own P-256 key. */
async function device(business: string) {
  const { publicKey, privateKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
  const deviceId = crypto.randomUUID();
  await linkCall(business, 'POST', '/devices', {
    device_id: deviceId,
    name: 'Kavra Desktop',
    platform: 'desktop',
    public_key: publicKey.export({ format: 'der', type: 'spki' }).toString('base64'),
  });
  const tokens = new DeviceTokenSource({
    baseUrl: standin.url,
    businessId: ids[business],
    deviceId,
    key: { publicKey: async () => '', sign: async (text) => sign('sha256', Buffer.from(text), privateKey).toString('base64') },
    fetch,
  });
  const transport = new SyncTransport({ baseUrl: standin.url, clientId: 'desk', getToken: () => tokens.getToken(), fetch });
  return { deviceId, transport };
}

describe('account calls', () => {
  it('refuses a wrong password and an unknown token', async () => {
    expect(await failureOf(call('POST', '/auth/login', { ...OWNER, password: 'nope' }, {}))).toMatchObject({ status: 401 });
    expect(await failureOf(call('GET', '/users/me', undefined, { Authorization: 'Bearer forged' }))).toMatchObject({ status: 401 });
    expect(await call('GET', '/users/me')).toMatchObject({ email: OWNER.email, has_business: true });
  });

  it('refuses a device key that is not P-256', async () => {
    const { publicKey } = generateKeyPairSync('ec', { namedCurve: 'secp384r1' });
    const refused = await failureOf(
      linkCall('Empty Shop', 'POST', '/devices', { device_id: 'd-384', public_key: publicKey.export({ format: 'der', type: 'spki' }).toString('base64') }),
    );
    expect(refused).toMatchObject({ status: 422, message: 'public_key must be a P-256 key' });
  });

  it('a challenge serves one sign-in only', async () => {
    const { deviceId } = await device('Empty Shop');
    const asked = await call<{ challenge: string }>('POST', '/sync/v2/auth/challenge', { business_id: ids['Empty Shop'], device_id: deviceId }, {});
    const replay = { business_id: ids['Empty Shop'], device_id: deviceId, challenge: asked.challenge, signature: 'AAAA' };
    expect(await failureOf(call('POST', '/sync/v2/auth/token', replay, {}))).toMatchObject({ status: 401, message: 'Invalid signature' });
    expect(await failureOf(call('POST', '/sync/v2/auth/token', replay, {}))).toMatchObject({ status: 401, message: 'Unknown or used challenge' });
  });
});

describe('what the service checks on sync', () => {
  const DAY = 86_400_000;

  it('refuses a pull for another device, a page without its window and a call from an unknown client', async () => {
    const { deviceId, transport } = await device('Busy Shop');
    const other = await device('Busy Shop');
    const cases: Array<[string, Promise<unknown>, number, string]> = [
      ['changes for another device', transport.getChanges({ cursor: 0, deviceId: other.deviceId }), 403, 'The device id does not match the token'],
      ['snapshot for another device', transport.snapshotStart(other.deviceId), 403, 'The device id does not match the token'],
    ];
    for (const [what, pending, status, message] of cases) expect(await failureOf(pending), what).toMatchObject({ status, message });
    await transport.snapshotStart(deviceId);
    expect(await failureOf(transport.snapshotPage({ collection: 'sales' }))).toMatchObject({ status: 422 });
    const strict = await startCloudStandin({ clientId: 'desk' });
    try {
      const refused = new SyncTransport({ baseUrl: strict.url, clientId: 'someone-else', getToken: async () => 'x', fetch });
      expect(await failureOf(refused.getChanges({ cursor: 0, deviceId }))).toMatchObject({ status: 403, message: 'Unknown client' });
    } finally {
      await strict.close();
    }
  });

  it('keeps 90 days of sales in a snapshot unless the device asks for another window, and names it on every page', async () => {
    standin.putDoc(ids['Busy Shop'], 'sales', 's-old', { total: 100, created_at: new Date(Date.now() - 100 * DAY).toISOString() });
    standin.putDoc(ids['Busy Shop'], 'sales', 's-new', { total: 100, created_at: new Date(Date.now() - DAY).toISOString() });
    const { deviceId, transport } = await device('Busy Shop');
    const saleIds = async (historySince: string) =>
      (await transport.snapshotPage({ collection: 'sales', historySince })).items?.map((row) => row.doc_id).sort();

    const usual = await transport.snapshotStart(deviceId);
    expect(usual.history_days).toBe(90);
    expect(Math.abs(Date.parse(String(usual.history_since)) - (Date.now() - 90 * DAY))).toBeLessThan(60_000);
    expect(await saleIds(String(usual.history_since))).toEqual(['s-new', 's1']);

    const everything = await transport.snapshotStart(deviceId, { historyDays: 0 });
    expect(everything).toMatchObject({ history_days: 0, history_since: null });
    expect(await saleIds('all')).toEqual(['s-new', 's-old', 's1']);
    standin.deleteDoc(ids['Busy Shop'], 'sales', 's-old');
    standin.deleteDoc(ids['Busy Shop'], 'sales', 's-new');
  });

  it('lets a challenge expire, and registers a device whose registration answer has no body', async () => {
    const service = await startCloudStandin({ accounts: [{ ...OWNER, businesses: [{ id: 'b-x', name: 'X' }] }], challengeTtlSeconds: 0, registrationReply: 'empty' });
    try {
      const login = await syncRequest<{ access_token: string }>(fetch, `${service.url}/auth/login`, { method: 'POST', body: JSON.stringify(OWNER) });
      const { publicKey, privateKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
      const key = {
        publicKey: async () => publicKey.export({ format: 'der', type: 'spki' }).toString('base64'),
        sign: async (text: string) => sign('sha256', Buffer.from(text), privateKey).toString('base64'),
      };
      const deviceId = crypto.randomUUID();
      await registerDevice({ baseUrl: service.url, userToken: login.access_token, clientId: 'desk', businessId: 'b-x', deviceId, name: 'Till 1', platform: 'desktop', key, fetch });
      const tokens = new DeviceTokenSource({ baseUrl: service.url, businessId: 'b-x', deviceId, key, fetch });
      expect(await failureOf(tokens.getToken())).toMatchObject({ status: 401, message: 'The challenge has expired' });
    } finally {
      await service.close();
    }
  });
});

describe('link calls', () => {
  it('a replace into a business with data is refused with its counts', async () => {
    const { deviceId } = await device('Busy Shop');
    const refused = await failureOf(linkCall('Busy Shop', 'POST', '/link/begin', { device_id: deviceId, mode: 'replace' }));
    expect(refused).toMatchObject({ kind: 'client', status: 409 });
    expect(JSON.parse(String(refused?.message))).toEqual({ message: 'The cloud business already has data.', counts: { sales: 1, inventory_items: 1 } });
  });

  it('a replace link: begin, push under the link id, complete', async () => {
    const { deviceId, transport } = await device('Empty Shop');
    expect(await failureOf(linkCall('Empty Shop', 'GET', '/link'))).toMatchObject({ status: 404 });
    const { link_id } = await linkCall<{ link_id: string }>('Empty Shop', 'POST', '/link/begin', { device_id: deviceId, mode: 'replace' });
    expect(await failureOf(linkCall('Empty Shop', 'POST', '/link/begin', { device_id: deviceId, mode: 'replace' }))).toMatchObject({ status: 409 });
    expect(await linkCall('Empty Shop', 'GET', '/link')).toEqual({ link_id, device_id: deviceId, status: 'begun', commands_applied: 0 });

    const command = (n: number) => ({
      command_id: `cmd-${n}`,
      device_seq: n,
      type: 'customer.create',
      payload: { customer_id: `c${n}`, name: `Customer ${n}` },
      occurred_at: '2026-03-09T10:00:00.000Z',
    });
    const reply = await transport.pushCommands({ device_id: deviceId, commands: [command(1), command(2)], link_id });
    expect(reply.results?.map((verdict) => verdict.status)).toEqual(['applied', 'applied']);
    // A command sent again gets its first verdict and is not applied twice.
    await transport.pushCommands({ device_id: deviceId, commands: [command(2)], link_id });
    expect(await linkCall('Empty Shop', 'POST', '/link/complete', { link_id, device_id: deviceId })).toEqual({ commands_applied: 2 });
    expect(await linkCall('Empty Shop', 'GET', '/link')).toMatchObject({ status: 'completed', commands_applied: 2 });
    expect(Object.keys(standin.docs(ids['Empty Shop'], 'customers')).sort()).toEqual(['c1', 'c2']);
  });

  it('a merge: the dry run, a wrong business name, then the begin and the stock review', async () => {
    const { deviceId } = await device('Busy Shop');
    const plan = await linkCall<{ plan_id: string; counts: Record<string, number>; conflicts: unknown[]; stock_review: unknown[] }>(
      'Busy Shop',
      'POST',
      '/link/plan',
      { device_id: deviceId, items: [{ id: 'local-rice', name: 'rice', price: 250000, quantity_in_stock: 3, variants: [] }], customers: [], categories: [] },
    );
    expect(plan.counts).toEqual({ items_matched: 1, items_new: 0, customers_matched: 0, customers_new: 0 });
    expect(plan.conflicts).toEqual([{ collection: 'inventory_items', local_id: 'local-rice', field: 'price', name: 'rice', cloud: 2000, local: 2500 }]);
    const merge = { device_id: deviceId, mode: 'merge', plan_id: plan.plan_id, resolutions: { default: 'cloud', overrides: [] } };
    expect(await failureOf(linkCall('Busy Shop', 'POST', '/link/begin', { ...merge, confirm_business_name: 'Lazy Shop' }))).toMatchObject({ status: 400 });
    expect(await failureOf(linkCall('Busy Shop', 'POST', '/link/begin', { ...merge, plan_id: 'nope', confirm_business_name: 'Busy Shop' }))).toMatchObject({ status: 404 });
    const { link_id } = await linkCall<{ link_id: string }>('Busy Shop', 'POST', '/link/begin', { ...merge, confirm_business_name: ' busy shop ' });
    await linkCall('Busy Shop', 'POST', '/link/complete', { link_id, device_id: deviceId });
    expect(await linkCall('Busy Shop', 'GET', '/link/review')).toEqual({ stock_review: [{ name: 'rice' }] });
  });
});

describe('command line', () => {
  it('starts with accounts from a file, without printing their passwords', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'standin-'));
    const accounts = join(folder, 'accounts.json');
    writeFileSync(accounts, JSON.stringify([{ email: 'demo@shop.test', password: 'secret-demo-pw', businesses: [{ name: 'Demo' }] }]));
    const child = spawn(process.execPath, ['tools/cloud-standin/main.mjs', '--port', '0', '--accounts', accounts], { stdio: ['ignore', 'pipe', 'pipe'] });
    try {
      const line = await new Promise<string>((resolve, reject) => {
        child.stdout.once('data', (chunk: Buffer) => resolve(chunk.toString()));
        child.once('exit', (code) => reject(new Error(`exited ${code}`)));
      });
      expect(line).not.toContain('secret-demo-pw');
      const base = /API base (\S+)/.exec(line)?.[1] ?? '';
      const login = await fetch(`${base}/auth/login`, { method: 'POST', body: JSON.stringify({ email: 'demo@shop.test', password: 'secret-demo-pw' }) });
      expect(login.status).toBe(200);
    } finally {
      child.kill('SIGTERM');
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
