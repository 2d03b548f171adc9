import type { AxiosResponse } from 'axios';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { binaryToDataUrl } from './client';
import { setSettingsService } from './config';
import {
  authApi,
  businessApi,
  customOrdersApi,
  customersApi,
  inventoryApi,
  ledgerApi,
  ordersApi,
  rolesApi,
  salesApi,
  taxesApi,
  twoFactorApi,
  walletApi,
} from './endpoints';
import { errorStatus } from './errors';
import { failureOf, fakeTransport, json, memorySettings, pointCloudAtFake, type SentRequest, TEST_BASE } from './fakes';
import { setLocalStoreApi } from './local-store';
import { setFetchImplementation } from './transport';

let transport: ReturnType<typeof fakeTransport>;
const route = (request: SentRequest) => `${request.method} ${request.address.slice(TEST_BASE.length)}`;

beforeEach(() => {
  transport = fakeTransport(() => json({}));
  pointCloudAtFake(transport);
  setSettingsService(memorySettings({ businessId: 'B' }));
  setLocalStoreApi(null);
});

afterEach(() => {
  setFetchImplementation(null);
  setSettingsService(null);
});

describe('cloud paths of the endpoint groups', () => {
  // Without a local store every call reaches the cloud; each row is the first request it sends.
  it.each<[string, () => Promise<unknown>, string, unknown?]>([
    ['authApi.requestPasswordReset', () => authApi.requestPasswordReset('a@b.c'), 'POST /auth/request-reset-password', { email: 'a@b.c' }],
    ['authApi.login', () => authApi.login('a@b.c', 'pw', '123456'), 'POST /auth/login', { email: 'a@b.c', password: 'pw', two_factor_code: '123456' }],
    ['authApi.signUp', () => authApi.signUp({ name: 'A', email: 'e', password: 'p' }), 'POST /auth/signup', { name: 'A', email: 'e', password: 'p' }],
    ['authApi.confirmEmail', () => authApi.confirmEmail('t k'), 'GET /auth/confirm?token=t%20k'],
    ['authApi.resendConfirmation', () => authApi.resendConfirmation('e'), 'POST /auth/resend-email', { email: 'e' }],
    ['authApi.logout', () => authApi.logout(), 'POST /auth/logout'],
    ['authApi.me', () => authApi.me(), 'GET /users/me'],
    ['authApi.meFresh', () => authApi.meFresh(), 'GET /users/me'],
    ['authApi.businesses', () => authApi.businesses(), 'GET /users/businesses'],
    ['authApi.businessesFresh', () => authApi.businessesFresh(), 'GET /users/businesses'],
    ['authApi.changePassword', () => authApi.changePassword({ old_password: 'a', new_password: 'b' }), 'PATCH /users/password/'],
    ['twoFactorApi.enable', () => twoFactorApi.enable(), 'POST /users/2fa?mfa_type=email'],
    ['twoFactorApi.requestCode', () => twoFactorApi.requestCode('password_change'), 'GET /users/2fa/request?action=password_change'],
    ['twoFactorApi.disable', () => twoFactorApi.disable(), 'POST /users/2fa/disable', {}],
    ['businessApi.get', () => businessApi.get(), 'GET /business/'],
    ['businessApi.update', () => businessApi.update({ name: 'x' }), 'PUT /business/'],
    ['businessApi.create', () => businessApi.create({ name: 'x', country: 'NG' }), 'POST /business/'],
    ['businessApi.locations', () => businessApi.locations(), 'GET /business/locations'],
    ['businessApi.createLocation', () => businessApi.createLocation({}), 'POST /business/locations'],
    ['businessApi.updateLocation', () => businessApi.updateLocation('l1', {}), 'PATCH /business/locations/l1'],
    ['businessApi.deleteLocation', () => businessApi.deleteLocation('l1'), 'DELETE /business/locations/l1'],
    ['businessApi.paystackVirtualAccount', () => businessApi.paystackVirtualAccount(), 'GET /business/payment-providers/paystack/virtual-account'],
    ['businessApi.delete', () => businessApi.delete('b1'), 'DELETE /business/b1'],
    ['businessApi.operators', () => businessApi.operators(), 'GET /business/operators'],
    ['businessApi.addOperator', () => businessApi.addOperator({}), 'POST /business/operators'],
    ['businessApi.updateOperator', () => businessApi.updateOperator('o1', {}), 'PUT /business/operators?operator_id=o1'],
    ['businessApi.deleteOperator', () => businessApi.deleteOperator('o1'), 'DELETE /business/operators/o1'],
    ['businessApi.activateOperator', () => businessApi.activateOperator('o1'), 'POST /business/operators/activate/o1'],
    ['businessApi.deactivateOperator', () => businessApi.deactivateOperator('o1'), 'POST /business/operators/deactivate/o1'],
    ['rolesApi.list', () => rolesApi.list(), 'GET /roles/'],
    ['rolesApi.permissions', () => rolesApi.permissions(), 'GET /permissions/'],
    ['rolesApi.create', () => rolesApi.create({}), 'POST /roles/'],
    ['rolesApi.update', () => rolesApi.update('r1', {}), 'PUT /roles/r1'],
    ['rolesApi.delete', () => rolesApi.delete('r1'), 'DELETE /roles/r1'],
    ['ordersApi.list', () => ordersApi.list({ status: 'open' }), 'GET /orders/?status=open'],
    ['ordersApi.get', () => ordersApi.get('o1'), 'GET /orders/o1'],
    ['ordersApi.aggregates', () => ordersApi.aggregates(), 'GET /orders/aggregates?logistics_only=false'],
    ['ordersApi.create', () => ordersApi.create('c1', {}, { notify: 1 }), 'POST /orders/c1?notify=1'],
    ['ordersApi.update', () => ordersApi.update({}), 'PUT /orders/'],
    ['ordersApi.remove', () => ordersApi.remove('o1'), 'DELETE /orders/o1'],
    ['ordersApi.barcode', () => ordersApi.barcode('o1'), 'POST /orders/o1/barcode', {}],
    ['salesApi.create', () => salesApi.create({ items: [], payment: { method: 'cash', amount: 1 } }), 'POST /sales/'],
    ['salesApi.list', () => salesApi.list({ page_size: 10 }), 'GET /sales/?page_size=10'],
    ['salesApi.get', () => salesApi.get('s1'), 'GET /sales/s1'],
    ['salesApi.return', () => salesApi.return('s1', { items: [{ item_id: 'i', quantity: 1 }] }), 'POST /sales/s1/return', { items: [{ item_id: 'i', quantity: 1 }], reason: 'Customer return' }],
    ['inventoryApi.list', () => inventoryApi.list({ sort: 'name', dir: 'asc', search_term: 'rice' }), 'GET /inventory/?search_term=rice'],
    ['inventoryApi.get', () => inventoryApi.get('i1'), 'GET /inventory/i1'],
    ['inventoryApi.create', () => inventoryApi.create({ name: 'Rice', price: 10 }), 'POST /inventory/'],
    ['inventoryApi.update', () => inventoryApi.update({ id: 'i1', name: 'Rice', price: 10 }), 'PUT /inventory/i1', { id: 'i1', name: 'Rice', price: 10 }],
    ['inventoryApi.remove', () => inventoryApi.remove('i1'), 'DELETE /inventory/i1'],
    ['inventoryApi.duplicate', () => inventoryApi.duplicate('i1'), 'POST /inventory/i1/duplicate'],
    ['inventoryApi.restock', () => inventoryApi.restock('i1', 4), 'POST /inventory/restock/i1', { quantity: 4 }],
    ['inventoryApi.restock with a variant', () => inventoryApi.restock('i1', 4, 'V1'), 'POST /inventory/restock/i1', { quantity: 4, sku: 'V1' }],
    ['inventoryApi.categories', () => inventoryApi.categories(), 'GET /inventory/categories'],
    ['inventoryApi.createCategory', () => inventoryApi.createCategory({ name: 'Drinks' }), 'POST /inventory/categories'],
    ['inventoryApi.updateCategory', () => inventoryApi.updateCategory('c1', { name: 'x' }), 'PUT /inventory/categories/c1'],
    ['inventoryApi.deleteCategory', () => inventoryApi.deleteCategory('c1'), 'DELETE /inventory/categories/c1'],
    ['inventoryApi.movements', () => inventoryApi.movements(), 'GET /inventory/transactions?page_number=1&page_size=30'],
    ['inventoryApi.movements of an item', () => inventoryApi.movements({ itemId: 'i1', before: '3', limit: 10 }), 'GET /inventory/transactions/item/i1?page_number=3&page_size=10'],
    ['inventoryApi.barcode', () => inventoryApi.barcode('i1'), 'POST /inventory/i1/barcode', {}],
    ['inventoryApi.export', () => inventoryApi.export(), 'GET /inventory/export'],
    ['inventoryApi.importStatus', () => inventoryApi.importStatus('j1'), 'GET /inventory/import/j1'],
    ['inventoryApi.import', () => inventoryApi.import(new FormData()), 'POST /inventory/import?has_sku=false'],
    ['customersApi.list', () => customersApi.list({ search_term: 'ada' }), 'GET /customers/?search_term=ada'],
    ['customersApi.get', () => customersApi.get('c1'), 'GET /customers/c1'],
    ['customersApi.create', () => customersApi.create({ name: 'Ada' }), 'POST /customers/'],
    ['customersApi.update', () => customersApi.update('c1', { name: 'Ada' }), 'PUT /customers/c1'],
    ['customersApi.remove', () => customersApi.remove('c1'), 'DELETE /customers/c1'],
    ['walletApi.get', () => walletApi.get(), 'GET /wallet/'],
    ['walletApi.deposits', () => walletApi.deposits({ page: 2 }), 'GET /wallet/deposits?page=2'],
    ['walletApi.withdrawals', () => walletApi.withdrawals({ page: 1, status: '', from: null }), 'GET /wallet/withdrawals?page=1'],
    ['walletApi.taxes', () => walletApi.taxes(), 'GET /wallet/taxes'],
    ['walletApi.withdraw', () => walletApi.withdraw({ amount: 5 }), 'POST /wallet/withdrawals'],
    ['walletApi.feeQuote', () => walletApi.feeQuote(5000, 'NGN'), 'GET /wallet/withdrawals/fee?amount=5000&currency=NGN'],
    ['walletApi.createPin', () => walletApi.createPin('1234'), 'POST /wallet/pin', { pin: '1234' }],
    ['walletApi.changePin', () => walletApi.changePin('1234', '5678'), 'PUT /wallet/pin', { old_pin: '1234', new_pin: '5678' }],
    ['walletApi.banks', () => walletApi.banks(), 'GET /wallet/banks'],
    ['walletApi.resolveBank', () => walletApi.resolveBank('058', '0123'), 'POST /wallet/banks/resolve', { bank_code: '058', account_number: '0123' }],
    ['walletApi.payoutDetails', () => walletApi.payoutDetails(), 'GET /wallet/payout-details'],
    ['walletApi.addPayoutDetail', () => walletApi.addPayoutDetail({}), 'POST /wallet/payout-details'],
    ['walletApi.makeDefaultPayout', () => walletApi.makeDefaultPayout('01 23'), 'PUT /wallet/payout-details/01%2023', { account_number: '01 23', is_default: true }],
    ['walletApi.removePayout', () => walletApi.removePayout('0123'), 'DELETE /wallet/payout-details/0123'],
    ['ledgerApi.summarySlim', () => ledgerApi.summarySlim({ start_date: '', end_date: '2024-01-31' }), 'GET /business-ledger/summary/slim?end_date=2024-01-31'],
    ['ledgerApi.auditTrail', () => ledgerApi.auditTrail({ page: 2, per_page: 20 }), 'GET /business-ledger/audit-trail?page=2&limit=20'],
    ['ledgerApi.auditTrailSlim', () => ledgerApi.auditTrailSlim({ reference_type: 'sale' }), 'GET /business-ledger/audit-trail/slim?limit=50&reference_type=sale'],
    ['ledgerApi.addExpense', () => ledgerApi.addExpense({ amount: 1 }), 'POST /business-ledger/expenses'],
    ['customOrdersApi.create', () => customOrdersApi.create({}), 'POST /custom-orders/'],
    ['customOrdersApi.list', () => customOrdersApi.list(), 'GET /custom-orders/'],
    ['customOrdersApi.updateStatus', () => customOrdersApi.updateStatus('k1', 'done'), 'PATCH /custom-orders/k1/status', { status: 'done' }],
    ['customOrdersApi.addComment', () => customOrdersApi.addComment('k1', 'hi'), 'PATCH /custom-orders/k1/comments', { comment: 'hi' }],
    ['customOrdersApi.createInvoice', () => customOrdersApi.createInvoice('k1', {}), 'POST /custom-orders/k1/invoice'],
    ['taxesApi.get', () => taxesApi.get(), 'GET /business/taxes'],
    ['taxesApi.save', () => taxesApi.save({ taxes: [] }), 'PUT /business/taxes', { taxes: [] }],
  ])('%s → %s', async (_name, call, expected, requestBody) => {
    await call();
    expect(route(transport.sent[0])).toBe(expected);
    if (requestBody !== undefined) expect(transport.sent[0].body).toEqual(requestBody);
  });

  it('never lets an id change the path', async () => {
    await inventoryApi.get('../users/me?x=1');
    expect(route(transport.sent[0])).toBe('GET /inventory/..%2Fusers%2Fme%3Fx%3D1');
  });
});

describe('answers of the endpoint groups', () => {
  it.each([
    ['a two-step challenge', 202, { kind: 'two_factor', challenge: { retry_after: 30, sent: true } }],
    ['tokens', 200, { kind: 'tokens', tokens: { retry_after: 30, sent: true } }],
  ])('login answered with %s', async (_name, status, result) => {
    transport.answer(() => json({ retry_after: 30, sent: true }, status));
    await expect(authApi.login('a@b.c', 'pw')).resolves.toEqual(result);
    expect(transport.sent[0].body).toEqual({ email: 'a@b.c', password: 'pw' });
  });

  it.each([
    ['disabling two-step sign-in', () => twoFactorApi.disable('123456'), { kind: 'done', message: 'ok' }],
    ['a withdrawal', () => walletApi.withdraw({ amount: 5 }), { kind: 'done', withdrawal: { message: 'ok' } }],
  ])('%s: 202 gives the challenge, 200 the result', async (_name, call, done) => {
    transport.answer(() => json({ message: 'code sent' }, 202));
    await expect(call()).resolves.toEqual({ kind: 'challenge', challenge: { message: 'code sent' } });
    transport.answer(() => json({ message: 'ok' }));
    await expect(call()).resolves.toEqual(done);
  });

  it('signs out without failing when the cloud refuses', async () => {
    transport.answer(() => json({}, 500));
    await expect(authApi.logout()).resolves.toEqual({});
  });

  it('repeats an operator call at the older user path when the business path fails', async () => {
    transport.answer((request) => (request.address.includes('/business/operators') ? json({}, 404) : json([{ id: 'u1' }])));
    await expect(businessApi.operators()).resolves.toEqual([{ id: 'u1' }]);
    await businessApi.updateOperator('o1', { role: 'x' });
    expect(transport.sent.map(route)).toEqual([
      'GET /business/operators',
      'GET /users/',
      'PUT /business/operators?operator_id=o1',
      'PUT /users/o1',
    ]);
  });

  it.each([
    [404, true],
    [405, true],
    [403, false],
    [422, false],
    [500, false],
  ])('repeats a team change at the user path after a %i only when the business path does not exist', async (status, repeated) => {
    transport.answer((request) => (request.address.includes('/business/operators') ? json({ message: 'no' }, status) : json({ id: 'u1' })));
    const calls = [
      () => businessApi.addOperator({ email: 'a@b.ng' }),
      () => businessApi.updateOperator('o1', { role: 'x' }),
      () => businessApi.deleteOperator('o1'),
    ];
    for (const call of calls) {
      if (repeated) await expect(call()).resolves.toEqual({ id: 'u1' });
      else expect(errorStatus(await failureOf(call()))).toBe(status);
    }
    const userPath = ['POST /users/', 'PUT /users/o1', 'DELETE /users/o1'];
    expect(transport.sent.map(route).filter((sent) => userPath.includes(sent))).toEqual(repeated ? userPath : []);
  });

  it('does not repeat a team change when no answer came', async () => {
    transport.answer(async () => {
      throw new TypeError('network down');
    });
    await failureOf(businessApi.deleteOperator('o1'));
    expect(transport.sent.map(route)).toEqual(['DELETE /business/operators/o1']);
  });

  it('wraps a single location in a list', async () => {
    transport.answer(() => json({ id: 'l1' }));
    await expect(businessApi.locations()).resolves.toEqual([{ id: 'l1' }]);
  });

  it('a cloud return without items returns every line of the sale', async () => {
    transport.answer((request) =>
      request.method === 'GET'
        ? json({ items: [{ item_id: 'i1', sku: 'A', quantity: 2, price: 500 }, { item_id: 'i2', sku: 'B', quantity: 1 }] })
        : json({ return_value: 1500 }),
    );
    await expect(salesApi.return('s1', { reason: '  ' })).resolves.toEqual({ message: 'Return recorded.', refund_value: 1500 });
    expect(transport.sent.map(route)).toEqual(['GET /sales/s1', 'POST /sales/s1/return']);
    expect(transport.sent[1].body).toEqual({
      items: [
        { item_id: 'i1', sku: 'A', quantity: 2 },
        { item_id: 'i2', sku: 'B', quantity: 1 },
      ],
      reason: 'Customer return',
    });
  });

  const rows = (count: number) =>
    Array.from({ length: count }, (_, i) => ({
      id: `t${i}`,
      inventory_item_id: 'i1',
      transaction_type: i % 2 ? 'sale' : 'adjustment',
      quantity: 1,
      actor: i % 3 ? 'Ada' : 'Bola',
      transaction_date: '2024-05-01T10:00:00Z',
    }));

  it.each([
    ['a full page', 30, '2'],
    ['a short page', 12, null],
  ])('cloud movements: %s', async (_name, count, next) => {
    transport.answer(() => json({ transactions: rows(count) }));
    const page = await inventoryApi.movements({ limit: 30 });
    expect(page.next).toBe(next);
    expect(page.items).toHaveLength(count);
    expect(page.items[0]).toMatchObject({ id: 'St0', source: 'server' });
  });

  it('cloud movements keep only the kinds and operator asked for, but page on the rows that came', async () => {
    transport.answer(() => json({ transactions: rows(10) }));
    const page = await inventoryApi.movements({ limit: 10, kinds: ['sale'], operator: 'Ada' });
    expect(page.items.map((m) => m.id)).toEqual(['St1', 'St5', 'St7']);
    expect(page.next).toBe('2');
  });

  it('turns an image answer into an address the page can show', async () => {
    transport.answer(() => new Response(new Uint8Array([137, 80, 78, 71]), { headers: { 'content-type': 'image/png' } }));
    await expect(inventoryApi.barcode('i1')).resolves.toBe('data:image/png;base64,iVBORw==');
  });

  it('encodes a large image answer whole', async () => {
    const bytes = Uint8Array.from({ length: 20_000 }, (_, i) => (i * 7) % 256);
    const response = { data: bytes.buffer, status: 200, statusText: '', headers: {}, config: {} } as AxiosResponse;
    const address = await binaryToDataUrl(Promise.resolve(response));
    expect(address.startsWith('data:image/png;base64,')).toBe(true);
    const decoded = Uint8Array.from(atob(address.slice('data:image/png;base64,'.length)), (c) => c.charCodeAt(0));
    expect(decoded).toEqual(bytes);
  });

  it.each([
    ['base64 text', 'aGVsbG8=', 'data:image/png;base64,aGVsbG8='],
    ['a data address', 'data:image/gif;base64,R0lG', 'data:image/gif;base64,R0lG'],
    ['a web address', 'https://cdn.test/b.png', 'https://cdn.test/b.png'],
  ])('an image answer given as %s', async (_name, data, address) => {
    const response = { data, status: 200, statusText: '', headers: {}, config: {} } as AxiosResponse;
    await expect(binaryToDataUrl(Promise.resolve(response))).resolves.toBe(address);
  });
});
