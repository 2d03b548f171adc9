// The cloud stand-in holds the client to the cloud's own rules: naira amounts
// with two decimals taken exactly and summed in kobo, access tokens that
// expire and are revoked, the verdict notes a sale or a customer can earn,
// and the shift documents that let a second till see the first one's shifts.
import { generateKeyPairSync, sign } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloudStandin, type CloudStandin } from '../../tools/cloud-standin/standin.mjs';
import type { CommandVerdict } from '../engine/verdicts';
import { DeviceTokenSource } from './device-token';
import { SyncTransport } from './transport';

const OWNER = { email: 'owner@till.test', password: 'Till-pass-2026' };
const PIN = '482913';
const BANK = '0123456789';
let standin: CloudStandin;
let businessId: string;

interface Answer {
  status: number;
  body: Record<string, unknown>;
}

async function api(method: string, path: string, { body, token, query }: { body?: unknown; token?: string; query?: string } = {}): Promise<Answer> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (token) headers.Authorization = `Bearer ${token}`;
  const answer = await fetch(`${standin.url}${path}${query ?? ''}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await answer.text();
  return { status: answer.status, body: text ? (JSON.parse(text) as Record<string, unknown>) : {} };
}

async function signIn(): Promise<{ access_token: string; refresh_token: string }> {
  const answer = await api('POST', '/auth/login', { body: OWNER });
  return answer.body as { access_token: string; refresh_token: string };
}

beforeAll(async () => {
  standin = await startCloudStandin({
    accounts: [
      {
        ...OWNER,
        businesses: [
          {
            name: 'Corner Till',
            seed: {
              wallet: {
                balances: { NGN: 100.3 },
                pin: PIN,
                payoutAccounts: [{ account_number: BANK, account_name: 'TUNDE BAKARE', bank_code: '044', bank_name: 'Access Bank', currency: 'NGN', is_default: true }],
              },
            },
          },
        ],
      },
    ],
  });
  const { access_token } = await signIn();
  businessId = ((await api('GET', '/users/businesses', { token: access_token })).body.business as { id: string }[])[0].id;
});
afterAll(async () => {
  await standin.close();
});

describe('naira amounts', () => {
  it('takes any amount with at most two decimals exactly and refuses the rest', async () => {
    const { access_token: token } = await signIn();
    const expense = (amount: unknown) =>
      api('POST', '/business-ledger/expenses', { token, body: { amount, description: 'Float', expense_type: 'manual', expense_category: 'other' } });
    for (const amount of [19.99, 4.35, 1.15, 0.29, 0.01, 1_000_000]) {
      const answer = await expense(amount);
      expect([amount, answer.status, answer.body.amount]).toEqual([amount, 201, amount]);
    }
    for (const amount of [19.999, 0.1 + 0.2, 0, -5, '19.99', Number.NaN]) {
      expect([amount, (await expense(amount)).status]).toEqual([amount, 422]);
    }
    // The totals are sums of kobo: 19.99 + 4.35 + 1.15 + 0.29 + 0.01 + 1,000,000 naira.
    const summary = await api('GET', '/business-ledger/summary/slim', { token });
    expect(summary.body.business_expenses).toBe(1_000_025.79);
    const file = await fetch(`${standin.url}/business-ledger/export/csv`, { headers: { Authorization: `Bearer ${token}` } }).then((r) => r.text());
    expect(file).toContain('-19.99');
    expect(file).toContain('-0.29');
  });

  it('quotes the fee and withdraws 19.99 to the kobo', async () => {
    const { access_token: token } = await signIn();
    const fee = await api('GET', '/wallet/withdrawals/fee', { token, query: '?amount=19.99&currency=NGN' });
    expect(fee.body).toMatchObject({ amount: 19.99, total_fee: 10, total_deduction: 29.99 });
    const body = { currency: 'NGN', amount: 19.99, reason: 'Float', account_number: BANK, pin: PIN };
    expect((await api('POST', '/wallet/withdrawals', { token, body })).status).toBe(202);
    const code = standin.lastMail(OWNER.email, 'withdrawal')?.code;
    const done = await api('POST', '/wallet/withdrawals', { token, body: { ...body, two_factor_code: code } });
    expect([done.status, done.body.amount, done.body.fees]).toEqual([201, 19.99, 10]);
    // 100.30 − 19.99 − 10.00 leaves exactly 70.31; more than that is refused.
    expect((await api('GET', '/wallet/', { token })).body.balances).toEqual({ NGN: 70.31 });
    const tooMuch = await api('POST', '/wallet/withdrawals', { token, body: { ...body, amount: 60.32 } });
    expect(tooMuch.status).toBe(400);
  });
});

describe('user tokens', () => {
  it('an access token stops working when it expires, and a refresh gives a new pair', async () => {
    const first = await signIn();
    expect((await api('GET', '/users/me', { token: first.access_token })).status).toBe(200);
    standin.expireUserTokens();
    const expired = await api('GET', '/users/me', { token: first.access_token });
    expect([expired.status, expired.body.detail]).toEqual([401, 'Token has expired']);
    const renewed = await api('POST', '/auth/refresh', { body: { refresh_token: first.refresh_token } });
    expect(renewed.status).toBe(200);
    expect((await api('GET', '/users/me', { token: String(renewed.body.access_token) })).status).toBe(200);
  });

  it('a refresh revokes the access token it replaces and serves once; a sign-out revokes its refresh token', async () => {
    const first = await signIn();
    const renewed = await api('POST', '/auth/refresh', { body: { refresh_token: first.refresh_token } });
    expect((await api('GET', '/users/me', { token: first.access_token })).status).toBe(401);
    expect((await api('POST', '/auth/refresh', { body: { refresh_token: first.refresh_token } })).status).toBe(401);

    const access = String(renewed.body.access_token);
    expect((await api('POST', '/auth/logout', { token: access })).status).toBe(200);
    expect((await api('GET', '/users/me', { token: access })).status).toBe(401);
    expect((await api('POST', '/auth/refresh', { body: { refresh_token: renewed.body.refresh_token } })).status).toBe(401);
  });
});

/** A till registered with its own key, pushing straight to the stand-in. */
async function till() {
  const { access_token: token } = await signIn();
  const { publicKey, privateKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
  const deviceId = crypto.randomUUID();
  const registered = await fetch(`${standin.url}/sync/v2/devices`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}`, 'X-Business-ID': businessId },
    body: JSON.stringify({ device_id: deviceId, name: 'Kavra Desktop', platform: 'desktop', public_key: publicKey.export({ format: 'der', type: 'spki' }).toString('base64') }),
  });
  expect(registered.status).toBe(200);
  const tokens = new DeviceTokenSource({
    baseUrl: standin.url,
    businessId,
    deviceId,
    key: { publicKey: async () => '', sign: async (text) => sign('sha256', Buffer.from(text), privateKey).toString('base64') },
    fetch,
  });
  const transport = new SyncTransport({ baseUrl: standin.url, clientId: 'desk', getToken: () => tokens.getToken(), fetch });
  let seq = 0;
  const operator = { id: 'u-ada', name: 'Ada', role: 'owner' };
  return {
    deviceId,
    async push(type: string, payload: Record<string, unknown>, occurredAt = new Date().toISOString()) {
      seq += 1;
      const command = { command_id: crypto.randomUUID(), device_seq: seq, type, payload, occurred_at: occurredAt, operator };
      const reply = await transport.pushCommands({ device_id: deviceId, commands: [command] });
      const verdict = reply.results?.[0];
      if (!verdict) throw new Error('no verdict');
      return verdict;
    },
  };
}

describe('verdicts', () => {
  it('gives each note the cloud gives a sale or a customer, with its figures', async () => {
    const device = await till();
    const restock = () => standin.putDoc(businessId, 'inventory_items', 'p-rice', { name: 'Rice', price: 150_000, quantity_in_stock: 10 });
    standin.putDoc(businessId, 'customers', 'c-bola', { name: 'Bola', email: 'Bola@Mail.test', phone_no: '0803 123 4567' });
    const day = 86_400_000;
    const sale = (id: string, quantity: number, unitPrice: number, paid: number) => ({
      sale_id: id,
      items: [{ item_id: 'p-rice', quantity, unit_price: unitPrice }],
      payment: { method: 'cash', amount: paid },
    });
    const cases: [string, () => Promise<CommandVerdict>, Record<string, unknown>[]][] = [
      ['plain', () => device.push('sale.create', sale('s-plain', 1, 150_000, 150_000)), []],
      ['oversold', () => device.push('sale.create', sale('s-over', 12, 150_000, 1_800_000)), [{ type: 'oversold', short_by: 2 }]],
      ['price', () => device.push('sale.create', sale('s-price', 1, 120_000, 120_000)), [{ type: 'price_differs', item_id: 'p-rice', charged: 120_000, current: 150_000 }]],
      ['underpaid', () => device.push('sale.create', sale('s-short', 1, 150_000, 100_000)), [{ type: 'underpaid', total: 150_000, paid: 100_000 }]],
      ['future', () => device.push('sale.create', sale('s-future', 1, 150_000, 150_000), new Date(Date.now() + day).toISOString()), [{ type: 'occurred_at_in_future' }]],
      ['old', () => device.push('sale.create', sale('s-old', 1, 150_000, 150_000), new Date(Date.now() - 400 * day).toISOString()), [{ type: 'occurred_at_too_old' }]],
      [
        'customer',
        () => device.push('customer.create', { customer_id: 'c-new', name: 'Bola A.', email: 'bola@mail.test', phone_no: '08031234567' }),
        [{ type: 'duplicate_customer', client_customer_id: 'c-new', existing_customer_id: 'c-bola' }],
      ],
    ];
    for (const [name, run, adjustments] of cases) {
      restock();
      const verdict = await run();
      expect([name, verdict.status, verdict.adjustments ?? []]).toEqual([name, adjustments.length > 0 ? 'adjusted' : 'applied', adjustments]);
    }
    // The sales dated wrongly are booked at the server's time; the duplicate made no second customer.
    const sales = standin.docs(businessId, 'sales');
    for (const id of ['s-future', 's-old']) expect(Math.abs(Date.parse(String(sales[id].created_at)) - Date.now())).toBeLessThan(60_000);
    expect(Object.keys(standin.docs(businessId, 'customers'))).toEqual(['c-bola']);
    // A later sale naming the merged customer's old id points at the existing one.
    await device.push('sale.create', { ...sale('s-bola', 1, 150_000, 150_000), customer_id: 'c-new' });
    expect(standin.business(businessId)?.idMoves.get('c-new')).toBe('c-bola');
  });
});

describe('shifts', () => {
  it('books shift commands as the documents other tills read, and refuses broken ones', async () => {
    const device = await till();
    const open = await device.push('shift.open', { shift_id: 'sh-1', opening_cash: 500_000, device_id: device.deviceId, note: 'Morning' });
    expect(open.status).toBe('applied');
    await device.push('shift.cash_movement', { movement_id: 'm-1', shift_id: 'sh-1', kind: 'out', amount: 1_999, reason: 'Nylon bags', device_id: device.deviceId });
    await device.push('shift.left_open', { shift_id: 'sh-1', left_open: true });
    expect(standin.docs(businessId, 'shifts')['sh-1']).toMatchObject({
      device_id: device.deviceId,
      status: 'open',
      opening_cash: 500_000,
      opening_note: 'Morning',
      opened_by: { id: 'u-ada', name: 'Ada', role: 'owner' },
      left_open_by: { id: 'u-ada', name: 'Ada', role: 'owner' },
    });
    expect(standin.docs(businessId, 'cash_movements')['m-1']).toMatchObject({ shift_id: 'sh-1', kind: 'out', amount: 1_999, reason: 'Nylon bags', by: { name: 'Ada' } });

    const close = await device.push('shift.close', { shift_id: 'sh-1', counted_cash: 498_001, expected_cash: 498_001, variance: 0, summary: { expected: 498_001 } });
    expect(close.status).toBe('applied');
    expect(standin.docs(businessId, 'shifts')['sh-1']).toMatchObject({ status: 'closed', counted_cash: 498_001, variance: 0, left_open_at: null, summary: { expected: 498_001 } });

    const refused: [Record<string, unknown>, string][] = [
      [{ shift_id: 'sh-2', opening_cash: 10.5 }, 'rejected'],
      [{ opening_cash: 0 }, 'rejected'],
    ];
    for (const [payload, status] of refused) expect((await device.push('shift.open', payload)).status).toBe(status);
    expect((await device.push('shift.close', { shift_id: 'sh-unknown', counted_cash: 0, expected_cash: 0, variance: 0 })).status).toBe('needs_attention');
    expect((await device.push('shift.cash_movement', { movement_id: 'm-2', shift_id: 'sh-1', kind: 'in', amount: 0, reason: 'x' })).status).toBe('rejected');
  });
});
