import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { openStore, type OpenStore } from '../engine/int-helpers';
import { createLocalStoreApi, type EngineStoreApi } from './local-store-api';

const VAT = {
  taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, position: 1, active: true }],
  groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
  default_group_id: null,
  prices_include_tax: false,
};

let store: OpenStore;
let api: EngineStoreApi;
let syncNow: Mock<() => Promise<void>>;
let soap: string;
let rice: string;

beforeEach(async () => {
  store = await openStore();
  store.engine.setOperator({ id: 'u1', name: 'Ada', role: 'owner' });
  syncNow = vi.fn(async () => undefined);
  api = createLocalStoreApi({ engine: store.engine, syncNow, creatorName: () => 'Ada' });
  await store.engine.setLocalTaxConfig(VAT);
  const general = (await api.inventory.createCategory({ name: 'general' })).id;
  soap = (await api.inventory.create({ name: 'Soap', price: 4, quantity_in_stock: 10, category_id: general, tax_group_id: 'std' })).id;
  rice = (await api.inventory.create({ name: 'Rice', price: 20, quantity_in_stock: 10, category_id: general })).id;
});
afterEach(async () => {
  await store.host.close();
});

/** Three soaps at ₦4 less ₦2 is a ₦10 line with ₦0.75 VAT on top, plus two bags of rice at ₦20. */
async function sell(method = 'cash') {
  return api.sales.create({
    items: [
      { item_id: soap, quantity: 3, discount: { type: 'manual', amount: 200 } },
      { item_id: rice, quantity: 2 },
    ],
    payment: { method, amount: 6000 },
    customer_data: { name: 'Bola' },
  });
}

describe('a sale', () => {
  it('is stored from the till body and shown in naira', async () => {
    syncNow.mockClear();
    const view = await sell();
    expect(view).toMatchObject({
      creator: 'Ada',
      subtotal: 50,
      total_discount: 2,
      total: 50.75,
      change: 9.25,
      tax_lines: [{ tax_id: 'vat', label: 'VAT (7.5%)', amount: 0.75 }],
      tax_total: 0.75,
      tax_on_top: true,
      status: 'completed',
      reference: 'D3F9A-4',
      local_ref: 'D3F9A-4',
      return_state: 'none',
      net_total: 50.75,
      operator: { id: 'u1', name: 'Ada', role: 'owner' },
      sync_state: 'pending',
      payment_unverified: false,
    });
    expect(view.items[0]).toMatchObject({ name: 'Soap', price: 4, quantity: 3, subtotal: 10, total: 10.75, discount: { type: 'manual', amount: 200 } });
    expect(syncNow).toHaveBeenCalledTimes(1);
    expect((await api.inventory.get(soap)).quantity_in_stock).toBe(7);
    expect(await api.sales.get(view.id)).toEqual(view);
  });

  it('sent again with its own id is stored once, takes stock once, and answers the stored sale', async () => {
    const saleId = '65a1b2c3d4e5f60718293a4b';
    const body = { sale_id: saleId, items: [{ item_id: rice, quantity: 2 }], payment: { method: 'cash', amount: 4000 } };
    const first = await api.sales.create(body);
    const tables = async () => ({
      sales: await store.driver.all("SELECT id FROM docs WHERE collection = 'sales'"),
      commands: await store.driver.all("SELECT seq FROM commands WHERE type = 'sale.create'"),
      movements: await store.driver.all('SELECT id FROM stock_movements WHERE item_id = ?', [rice]),
      seq: await store.driver.all("SELECT value FROM meta WHERE key = 'device_seq'"),
    });
    const before = await tables();
    // The same sale again, even with other lines: nothing changes and the first is the answer.
    const again = await api.sales.create({ ...body, items: [{ item_id: rice, quantity: 5 }] });
    expect(again).toEqual(first);
    expect(again.id).toBe(saleId);
    expect(await tables()).toEqual(before);
    expect((await api.inventory.get(rice)).quantity_in_stock).toBe(8);
    // An id in another form is not the till's: the sale takes an id of the store's own.
    const stranger = await api.sales.create({ ...body, sale_id: 'not-an-id' });
    expect(stranger.id).not.toBe('not-an-id');
    expect((await api.inventory.get(rice)).quantity_in_stock).toBe(6);
  });

  it('is refused by the engine when an item is unknown, leaving nothing', async () => {
    await expect(api.sales.create({ items: [{ item_id: 'nope', name: 'Ghost', quantity: 1 }], payment: { method: 'cash', amount: 1 } })).rejects.toThrow(
      'Item not found: Ghost',
    );
    expect(await store.engine.countDocs('sales')).toBe(0);
  });

  it('is listed with the revenue of all completed sales, whatever the filter', async () => {
    const first = await sell();
    await sell();
    await api.sales.return(first.id, { items: [{ item_id: rice, quantity: 1 }] });
    const refunded = await api.sales.list({ status: 'refunded' });
    expect(refunded.total_items).toBe(1);
    expect(refunded.sales[0]).toMatchObject({ id: first.id, return_state: 'partial', returned_total: 20, net_total: 30.75 });
    const all = await api.sales.list({ page_size: 1 });
    expect(all.total_items).toBe(2);
    expect(all.sales).toHaveLength(1);
    expect(all.total_revenue).toBe((await store.engine.salesSummary({})).total / 100);
  });

  it('adds up the revenue once for every page until a sale changes it', async () => {
    await sell();
    await sell();
    const summary = vi.spyOn(store.engine, 'salesRevenueTotal');
    const first = await api.sales.list({ page_size: 1 });
    const second = await api.sales.list({ page_size: 1, page_number: 2 });
    expect(second.total_revenue).toBe(first.total_revenue);
    expect(summary).toHaveBeenCalledTimes(1);
    await api.sales.return(first.sales[0].id, { items: [{ item_id: rice, quantity: 1 }] });
    const after = await api.sales.list({ page_size: 1 });
    expect(summary).toHaveBeenCalledTimes(2);
    expect(after.total_revenue).toBe(first.total_revenue - 20);
  });

  it('is counted in the period report', async () => {
    await sell();
    await sell();
    const report = await api.sales.report({ period: 'yearly' });
    expect(report.total_items).toBe(1);
    expect(report.sales[0]).toMatchObject({ total_transactions: 2, total_sales: 101.5, total_discount: 4, average_sale_value: 50.75 });
    store.clock.advance(400 * 86_400_000);
    expect(await api.sales.report({ period: 'daily' })).toEqual({ total_items: 0, sales: [] });
  });
});

describe('returns', () => {
  it('refunds each part of a partial return rounded on its own, then the rest', async () => {
    const sale = await sell();
    syncNow.mockClear();
    expect(await api.sales.return(sale.id, { items: [{ item_id: soap, quantity: 1 }], reason: '  ' })).toEqual({
      message: 'Return recorded. It will reach the server when this computer is online.',
      refund_value: 3.58,
    });
    expect(syncNow).toHaveBeenCalledTimes(1);
    const command = (await store.engine.listCommands()).at(-1);
    expect(command?.payload).toMatchObject({
      sale_id: sale.id,
      reason: 'Returned from Kavra Desktop',
      items: [{ item_id: soap, name: 'Soap', quantity: 1 }],
    });
    expect((await api.inventory.get(soap)).quantity_in_stock).toBe(8);

    await expect(api.sales.return(sale.id, { items: [{ item_id: soap, quantity: 3 }] })).rejects.toThrow(
      'Only 2 of Soap can still be taken back (1 already returned).',
    );
    // Everything left: 2 soaps (6.67 + 0.50) and both bags of rice.
    expect((await api.sales.return(sale.id)).refund_value).toBe(47.17);
    const view = await api.sales.get(sale.id);
    expect(view).toMatchObject({ status: 'refunded', return_state: 'full', returned_total: 50.75, net_total: 0 });
    expect(view.items.map((line) => line.returned_quantity)).toEqual([3, 2]);
    await expect(api.sales.return(sale.id)).rejects.toThrow('This sale has already been returned in full.');
  });

  it.each([
    [[{ item_id: 'other', quantity: 1 }], 'That item is not on this sale.'],
    [[{ item_id: 'SOAP', quantity: 1.5 }], 'Enter whole numbers only.'],
    [[{ item_id: 'SOAP', quantity: 0 }], 'Choose at least one item to take back.'],
    [[{ item_id: 'SOAP', quantity: 4 }], 'Only 3 of Soap were sold.'],
  ])('refuses %o before anything is stored', async (items, message) => {
    const sale = await sell();
    const before = await store.engine.listCommands();
    const request = items.map((item) => ({ ...item, item_id: item.item_id === 'SOAP' ? soap : item.item_id }));
    await expect(api.sales.return(sale.id, { items: request })).rejects.toThrow(message);
    expect(await store.engine.listCommands()).toHaveLength(before.length);
  });

  it('names a product that was deleted since the sale', async () => {
    const sale = await sell();
    await api.inventory.remove(rice);
    await expect(api.sales.return(sale.id, { items: [{ item_id: rice, quantity: 1 }] })).rejects.toThrow(
      'Rice is no longer in your products, so this return cannot be recorded here.',
    );
    await expect(api.sales.return('missing')).rejects.toThrow('Sale not found on this computer.');
  });
});

describe('payments and sync state', () => {
  it('confirms a transfer once and closes its notices', async () => {
    const cash = await sell();
    await expect(api.sales.confirmPayment(cash.id)).rejects.toThrow('This payment is already confirmed.');
    const transfer = await sell('transfer');
    expect(transfer.payment_unverified).toBe(true);
    const confirmed = await api.sales.confirmPayment(transfer.id);
    expect(confirmed).toMatchObject({ payment_unverified: false, payment_confirmed_by: { id: 'u1', name: 'Ada' } });
    expect(confirmed.payment_confirmed_at).toBe('2026-03-09T10:00:00.000Z');
    expect((await api.sales.facets()).unconfirmed.count).toBe(0);
  });

  it('follows the verdicts and open notes of each sale', async () => {
    const commandOf = async (saleId: string) =>
      (await store.engine.listCommands()).find((c) => c.type === 'sale.create' && c.payload.sale_id === saleId)!.commandId;
    const applied = await sell();
    const held = await sell();
    const discounted = await sell();
    const plain = await api.sales.create({ items: [{ item_id: rice, quantity: 1 }], payment: { method: 'cash', amount: 2000 } });
    const waiting = await sell();
    await store.engine.recordResult({ command_id: await commandOf(applied.id), status: 'applied' });
    await store.engine.recordResult({ command_id: await commandOf(held.id), status: 'needs_attention' });
    const differs = { adjustments: [{ type: 'discount_differs' }] };
    await store.engine.recordResult({ command_id: await commandOf(discounted.id), status: 'applied', ...differs });
    await store.engine.recordResult({ command_id: await commandOf(plain.id), status: 'applied', ...differs });

    const { sales } = await api.sales.find({ status: 'all' }, { limit: 10 });
    const states = Object.fromEntries(sales.map((s) => [s.id, s.sync_state]));
    expect(states).toEqual({
      [applied.id]: 'synced',
      [held.id]: 'attention',
      [discounted.id]: 'synced',
      [plain.id]: 'attention',
      [waiting.id]: 'pending',
    });
  });

  it('shows no sync state in offline mode', async () => {
    const offline = createLocalStoreApi({ engine: store.engine, localOnly: true });
    const sale = await offline.sales.create({ items: [{ item_id: rice, quantity: 1 }], payment: { method: 'cash', amount: 2000 } });
    expect(sale).not.toHaveProperty('sync_state');
    expect(sale.creator).toBe('');
  });
});
