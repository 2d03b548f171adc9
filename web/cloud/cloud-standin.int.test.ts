// The cloud client's endpoint groups against the cloud stand-in: the stand-in
// refuses what the cloud refuses, so a request of the wrong shape fails here.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloudStandin, type CloudStandin } from '../../tools/cloud-standin/standin.mjs';
import { resetApiBaseUrl, setOfflineOnlyMode, setSettingsService } from './config';
import { connectivity } from './connectivity';
import { currentAccessToken, saveTokens } from './client';
import {
  authApi,
  businessApi,
  customOrdersApi,
  ledgerApi,
  ordersApi,
  rolesApi,
  taxesApi,
  twoFactorApi,
  walletApi,
} from './endpoints';
import { failureOf, memorySettings } from './fakes';
import { setFetchImplementation } from './transport';

const CLIENT_ID = 'kavra-desktop-tests';
const OWNER = { email: 'ada@suya.test', password: 'Suya-Spot-2026' };
const BUSINESS_ID = 'b-suya';
let standin: CloudStandin;

const statusOf = async (pending: Promise<unknown>) => {
  const error = (await failureOf(pending)) as { response?: { status: number; data: unknown } };
  return error.response?.status;
};

async function signIn(email: string, password: string) {
  const answer = await authApi.login(email, password);
  if (answer.kind !== 'tokens') throw new Error('expected tokens');
  await saveTokens(answer.tokens.access_token, answer.tokens.refresh_token);
}

beforeAll(async () => {
  standin = await startCloudStandin({
    clientId: CLIENT_ID,
    accounts: [
      {
        ...OWNER,
        businesses: [{ id: BUSINESS_ID, name: 'Suya Spot', seed: { wallet: { balances: { NGN: 100_000 } } } }],
      },
    ],
  });
  standin.putDoc(BUSINESS_ID, 'customers', 'c-bola', { name: 'Bola Ade', phone_no: '08031234567', email: 'bola@mail.test' });
  standin.putDoc(BUSINESS_ID, 'inventory_items', 'p-suya', { name: 'Beef suya', price: 150_000, quantity_in_stock: 20 });
  setSettingsService(memorySettings({ clientId: CLIENT_ID, businessId: BUSINESS_ID }));
  setFetchImplementation(fetch);
  resetApiBaseUrl(standin.url);
  setOfflineOnlyMode(false);
  connectivity.reportSuccess();
  await signIn(OWNER.email, OWNER.password);
});

afterAll(async () => {
  setSettingsService(null);
  setFetchImplementation(null);
  await standin.close();
});

describe('accounts', () => {
  it('signs up, confirms the e-mail with the mailed link, and signs in', async () => {
    await authApi.signUp({ name: 'Chidi Obi', email: 'chidi@shop.test', password: 'Chidi-2026x' });
    expect(await statusOf(authApi.signUp({ name: 'Chidi', email: 'chidi@shop.test', password: 'Chidi-2026x' }))).toBe(409);
    expect(await statusOf(authApi.resendConfirmation('chidi@shop.test'))).toBe(429);
    const link = standin.lastMail('chidi@shop.test', 'confirm');
    const tokens = await authApi.confirmEmail(String(link?.token));
    expect(tokens.access_token).toBeTruthy();
    expect(await statusOf(authApi.confirmEmail(String(link?.token)))).toBe(409);
    await authApi.requestPasswordReset('chidi@shop.test');
    expect(standin.lastMail('chidi@shop.test', 'reset')).not.toBeNull();
    await signIn(OWNER.email, OWNER.password);
  });

  it('renews an expired access token with the refresh token, after which the old one no longer works', async () => {
    const before = currentAccessToken();
    standin.expireUserTokens();
    expect(await authApi.meFresh()).toMatchObject({ email: OWNER.email });
    const after = currentAccessToken();
    expect(after).not.toBe(before);
    const old = await fetch(`${standin.url}/users/me`, { headers: { Authorization: `Bearer ${before}`, 'Client-ID': CLIENT_ID } });
    expect(old.status).toBe(401);
  });

  it('turns two-step sign-in on, then asks for the e-mailed code, which serves one try only', async () => {
    await twoFactorApi.enable();
    expect(await authApi.meFresh()).toMatchObject({ has_mfa: { is_active: true } });
    const first = await authApi.login(OWNER.email, OWNER.password);
    expect(first).toMatchObject({ kind: 'two_factor', challenge: { sent: true } });
    expect(await statusOf(authApi.login(OWNER.email, OWNER.password, '000000x'))).toBe(401);
    // The wrong try used the code up.
    const code = String(standin.lastMail(OWNER.email, 'login')?.code);
    expect(await statusOf(authApi.login(OWNER.email, OWNER.password, code))).toBe(401);
    await authApi.login(OWNER.email, OWNER.password);
    const signedIn = await authApi.login(OWNER.email, OWNER.password, String(standin.lastMail(OWNER.email, 'login')?.code));
    expect(signedIn.kind).toBe('tokens');

    await twoFactorApi.requestCode('password_change');
    const newPassword = 'Suya-Spot-2027';
    await authApi.changePassword({
      old_password: OWNER.password,
      new_password: newPassword,
      token: String(standin.lastMail(OWNER.email, 'password_change')?.code),
    });
    OWNER.password = newPassword;

    expect((await twoFactorApi.disable()).kind).toBe('challenge');
    const done = await twoFactorApi.disable(String(standin.lastMail(OWNER.email, 'disable_2fa')?.code));
    expect(done).toEqual({ kind: 'done', message: 'Two-step sign-in is off' });
    expect((await authApi.login(OWNER.email, OWNER.password)).kind).toBe('tokens');
  });
});

describe('business settings', () => {
  it('merges a business update and refuses a bad one', async () => {
    const updated = await businessApi.update({ phone_no: '08030000000', collects_vat: true });
    expect(updated).toMatchObject({ name: 'Suya Spot', phone_no: '08030000000', collects_vat: true, default_currency: 'NGN' });
    expect(await statusOf(businessApi.update({ name: '  ' }))).toBe(422);
    expect(await statusOf(businessApi.update({ default_currency: 'XYZ' }))).toBe(422);
    expect(await taxesApi.get()).toMatchObject({ taxes: [], groups: [] });
  });

  it('keeps a valid tax configuration, hands it to the linked stores, and refuses a broken one', async () => {
    const vat = { id: 'a'.repeat(24), name: 'VAT', kind: 'percent', rate_bp: 750, compound: false, position: 1, active: true };
    const config = {
      taxes: [vat],
      groups: [{ id: 'b'.repeat(24), name: 'Standard', treatment: 'taxable', tax_ids: [vat.id] }],
      default_group_id: 'b'.repeat(24),
      prices_include_tax: false,
    };
    await taxesApi.save(config);
    expect(await taxesApi.get()).toEqual(config);
    expect(Object.values(standin.docs(BUSINESS_ID, 'tax_config'))).toEqual([config]);
    const broken = [
      { ...config, taxes: [{ ...vat, rate_bp: 10_001 }] },
      { ...config, groups: [{ ...config.groups[0], tax_ids: ['gone'] }] },
      { ...config, default_group_id: 'nope' },
    ];
    for (const entry of broken) expect(await statusOf(taxesApi.save(entry))).toBe(422);
  });

  it('adds, edits, switches off and removes a team member under a role it edits', async () => {
    const roles = (await rolesApi.list()) as Array<{ id: string; name: string }>;
    const cashier = roles.find((role) => role.name === 'Cashier')!;
    await rolesApi.update(cashier.id, { name: 'Till cashier', permissions: ['sales:create'], permission_ids: ['sales:create'] });
    expect(await statusOf(rolesApi.create({ name: 'Boss', permissions: ['everything'], permission_ids: ['everything'] }))).toBe(422);
    const added = (await businessApi.addOperator({ name: 'Emeka', email: 'emeka@suya.test', role_id: cashier.id, role: cashier.id })) as { id: string };
    await failureOf(businessApi.addOperator({ name: 'Again', email: 'EMEKA@suya.test', role_id: cashier.id, role: cashier.id }));
    await businessApi.updateOperator(added.id, { name: 'Emeka Obi', email: 'emeka@suya.test', role_id: cashier.id, role: cashier.id });
    await businessApi.deactivateOperator(added.id);
    // One member: the same e-mail in other capitals was refused.
    expect(await businessApi.operators()).toEqual([expect.objectContaining({ name: 'Emeka Obi', is_active: false, role: { id: cashier.id, name: 'Till cashier' } })]);
    expect(await statusOf(rolesApi.delete(cashier.id))).toBe(409);
    await businessApi.deleteOperator(added.id);
    await rolesApi.delete(cashier.id);
  });

  it('adds and edits a location, refusing one without an address', async () => {
    const location = (await businessApi.createLocation({ name: 'Lekki', address: '3 Admiralty Way', pricing_currency: 'NGN', is_active: true })) as { id: string };
    await businessApi.updateLocation(location.id, { name: 'Lekki', address: '3 Admiralty Way', pricing_currency: 'USD', is_active: false });
    expect(await businessApi.locations()).toEqual([expect.objectContaining({ pricing_currency: 'USD', is_active: false })]);
    expect(await statusOf(businessApi.createLocation({ name: 'Ikeja', address: '', pricing_currency: 'NGN', is_active: true }))).toBe(422);
  });
});

describe('orders', () => {
  it('creates an order for a saved customer and follows it to its final status', async () => {
    const eta = '2026-12-24T00:00:00.000Z';
    const entry = { date: new Date().toISOString(), status: 'processing', note: '', location: 'Ikeja' };
    const items = [{ item_id: 'p-suya', name: 'Beef suya', quantity: 2 }];
    expect(await statusOf(ordersApi.create('c-nobody', { eta, timeline: [entry], items, location: 'Ikeja' }))).toBe(404);
    await ordersApi.create('c-bola', { eta, timeline: [entry], items, location: 'Ikeja' });
    const list = (await ordersApi.list({ page_number: 1, page_size: 10 })) as { orders: Array<{ id: string; items: unknown[] }>; total_orders: number };
    expect(list.total_orders).toBe(1);
    expect(list.orders[0].items).toEqual([expect.objectContaining({ quantity: 2, price: 1500 })]);
    const id = list.orders[0].id;
    await ordersApi.update({ id, status: { status: 'in transit', location: 'Yaba', date: new Date().toISOString() } });
    await ordersApi.update({ id, status: { status: 'delivered', date: new Date().toISOString() } });
    expect(await ordersApi.aggregates()).toEqual({ total_orders: 1, aggregates: { delivered: { count: 1 } } });
    expect(await statusOf(ordersApi.update({ id, eta }))).toBe(409);
    expect(await ordersApi.barcode(id)).toMatch(/^data:image\/png;base64,iVBOR/);
    expect(await statusOf(ordersApi.list({ page_number: 1, page_size: 1000 }))).toBe(422);
  });

  it('takes custom requests, their comments and status, and sends an invoice only to an e-mail', async () => {
    const request = (await customOrdersApi.create({ name: 'Bola', phone_no: '08031234567', email: null, description: 'Party tray', item_id: 'p-suya' })) as { id: string };
    await customOrdersApi.addComment(request.id, 'Wants it Friday');
    await customOrdersApi.updateStatus(request.id, 'reviewing');
    expect(await statusOf(customOrdersApi.updateStatus(request.id, 'lost'))).toBe(422);
    const invoice = { items: [{ item_id: 'p-suya', name: 'Beef suya', quantity: 3 }], memo: null };
    expect(await statusOf(customOrdersApi.createInvoice(request.id, { ...invoice, customer: { name: 'Bola', email: null, phone_no: null, address: null } }))).toBe(422);
    await customOrdersApi.createInvoice(request.id, { ...invoice, customer: { name: 'Bola', email: 'bola@mail.test', phone_no: null, address: null } });
    expect(standin.lastMail('bola@mail.test', 'invoice')).not.toBeNull();
    expect(await customOrdersApi.list({ page_number: 1, page_size: 20 })).toMatchObject({ total: 1, data: [{ status: 'reviewing' }] });
  });
});

describe('wallet and ledger', () => {
  it('withdraws to an added bank account with the PIN and then the e-mailed code', async () => {
    expect(await statusOf(walletApi.createPin('12345'))).toBe(422);
    await walletApi.createPin('402913');
    const holder = (await walletApi.resolveBank('058', '0123456789')) as { account_name: string };
    await walletApi.addPayoutDetail({ currency: 'NGN', bank_code: '058', bank_name: 'Guaranty Trust Bank', account_number: '0123456789', beneficiary_name: holder.account_name, is_default: true });
    expect(await walletApi.feeQuote(20_000, 'NGN')).toMatchObject({ total_fee: 25, total_deduction: 20_025 });
    const body = { amount: 20_000, currency: 'NGN', account_number: '0123456789', pin: '402913', reason: 'Rent' };
    expect(await statusOf(walletApi.withdraw({ ...body, pin: '111111' }))).toBe(400);
    expect(await statusOf(walletApi.withdraw({ ...body, amount: 100_000 }))).toBe(400);
    const challenge = await walletApi.withdraw(body);
    expect(challenge.kind).toBe('challenge');
    const done = await walletApi.withdraw({ ...body, two_factor_code: String(standin.lastMail(OWNER.email, 'withdrawal')?.code) });
    expect(done).toMatchObject({ kind: 'done', withdrawal: { amount: 20_000, fees: 25, status: 'pending' } });
    expect(await walletApi.get()).toEqual({ balances: { NGN: 79_975 }, has_pin: true });
    expect(await walletApi.withdrawals({ page: 1, per_page: 20 })).toMatchObject({ total_count: 1 });
  });

  it('books expenses and withdrawals in the ledger and its totals', async () => {
    await ledgerApi.addExpense({ amount: 1500.5, description: 'Generator fuel', expense_type: 'manual', expense_category: 'operations' });
    expect(await statusOf(ledgerApi.addExpense({ amount: 10, description: 'Fuel', expense_type: 'manual', expense_category: 'fun' }))).toBe(422);
    expect(await ledgerApi.summarySlim({})).toMatchObject({ business_expenses: 1500.5, withdrawals: 20_025 });
    const lines = (await ledgerApi.auditTrailSlim({ page: 1, per_page: 20, reference_type: 'manual_expense' })) as { data: unknown[]; total: number };
    expect(lines).toMatchObject({ total: 1, data: [{ amount: -1500.5, description: 'Generator fuel' }] });
    expect(await ledgerApi.auditTrail({ page: 1, per_page: 20 })).toMatchObject({ total: 4 });
  });
});

describe('who may call', () => {
  it('refuses a request without the known client id', async () => {
    const answer = await fetch(`${standin.url}/users/me`, { headers: { 'Client-ID': 'someone-else' } });
    expect(answer.status).toBe(403);
  });
});
