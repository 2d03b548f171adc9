// Money and stock at their edges, through the store API and the engine on a
// real database: promotions worth more than their line, fractions of a kobo,
// a count racing a sale, returns taken piece by piece or at the same moment,
// and amounts too large to stay exact.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { txWriteDoc, type Doc } from '../engine';
import { openStore, type OpenStore } from '../engine/int-helpers';
import { checkCounts, saleReturnBreakdown } from '../sales/return-model';
import { createLocalStoreApi, type EngineStoreApi } from './local-store-api';

let store: OpenStore;
let api: EngineStoreApi;
let general: string;

beforeEach(async () => {
  store = await openStore();
  store.engine.setOperator({ id: 'u1', name: 'Ada', role: 'owner' });
  api = createLocalStoreApi({ engine: store.engine, syncNow: async () => undefined, creatorName: () => 'Ada' });
  general = (await api.inventory.createCategory({ name: 'general' })).id;
});
afterEach(async () => {
  await store.host.close();
});

const product = async (name: string, price: number, stock = 10) =>
  (await api.inventory.create({ name, price, quantity_in_stock: stock, category_id: general })).id;

/** Promotions count only on a computer whose snapshot brought them. */
async function promotion(itemId: string, fields: Doc): Promise<void> {
  await store.engine.setMeta('snapshot_collections', JSON.stringify(['discounts']));
  await store.driver.transaction((tx) => txWriteDoc(tx, 'docs', 'discounts', 'promo', { name: 'Deal', item_ids: [itemId], ...fields }));
}

const wholeKobo = (values: unknown[]) => values.every((value) => Number.isInteger(value));

describe('promotions', () => {
  it.each([
    ['a fixed amount larger than the line', 10, { type: 'fixed', value: 2_000 }, 0],
    ['a percentage above 100', 10, { type: 'percentage', value: 150 }, 0],
    ['a percentage leaving a fraction of a kobo', 20.02, { type: 'percentage', value: 33.33 }, 1_335],
    ['a percentage of a kobo and a half, rounded up', 10, { type: 'percentage', value: 0.15 }, 998],
  ])('%s leaves a sale of whole kobo, never below zero', async (_, price, deal, total) => {
    const item = await product('Cloth', price);
    await promotion(item, deal);
    await store.engine.openShift({ openingCash: 5_000 });
    const paid = 5_000;
    const view = await api.sales.create({ items: [{ item_id: item, quantity: 1 }], payment: { method: 'cash', amount: paid } });

    const sale = (await store.engine.getSale(view.id)) as Doc;
    const line = (sale.items as Doc[])[0];
    expect(sale.total).toBe(total);
    expect(sale.change).toBe(paid - total);
    expect(wholeKobo([sale.subtotal, sale.total, sale.total_discount, sale.change, line.subtotal, (line.discount as Doc).amount])).toBe(true);
    // The drawer holds the opening cash plus what the sale really took.
    const shift = await store.engine.currentShift();
    expect(shift?.expectedCash).toBe(5_000 + total);
  });
});

describe('a stock count', () => {
  it.each([
    ['after a sale that lands first', ['sale', 'count'], 5],
    ['before a sale that lands next', ['count', 'sale'], 4],
  ])('stands at the counted figure when it races %s', async (_, order, finalStock) => {
    const item = await product('Beans', 5);
    const calls = order.map((what) =>
      what === 'sale'
        ? api.sales.create({ items: [{ item_id: item, quantity: 1 }], payment: { method: 'cash', amount: 500 } })
        : api.inventory.correctStock(item, 5, 'counted'),
    );
    await Promise.all(calls);
    const [correction] = (await api.inventory.movements({ itemId: item, kinds: ['correction'] })).items;
    expect(correction.quantityAfter).toBe(5);
    expect((await api.inventory.get(item)).quantity_in_stock).toBe(finalStock);
  });
});

describe('returns piece by piece', () => {
  /** "3 for ₦1,000": three units at ₦400 less ₦200, a line that does not divide by its quantity. */
  const sellThreeForAThousand = (pack: string) =>
    api.sales.create({
      items: [{ item_id: pack, quantity: 3, discount: { type: 'manual', amount: 20_000 } }],
      payment: { method: 'cash', amount: 100_000 },
    });

  it('tells the cashier each piece exactly as it is recorded, and the pieces add up to what was paid', async () => {
    const pack = await product('Pack', 400);
    const sale = await sellThreeForAThousand(pack);
    expect(sale.total).toBe(1_000);

    const told: number[] = [];
    const recorded: number[] = [];
    for (let i = 0; i < 3; i += 1) {
      const breakdown = saleReturnBreakdown(await api.sales.get(sale.id));
      told.push(checkCounts(breakdown.lines, [1]).refundKobo);
      recorded.push(Math.round((await api.sales.return(sale.id, { items: [{ item_id: pack, quantity: 1 }] })).refund_value * 100));
    }
    expect(recorded).toEqual(told);
    expect(told).toEqual([33_333, 33_334, 33_333]);
    const doc = (await store.engine.getSale(sale.id)) as Doc;
    expect((doc.returns as Doc[]).map((entry) => entry.total)).toEqual(told);
    expect(doc.returned_total).toBe(100_000);
  });

  it('gives returns made at the same moment what the engine records for each, and refuses one too many', async () => {
    const pack = await product('Pack', 400);
    const sale = await sellThreeForAThousand(pack);
    const one = () => api.sales.return(sale.id, { items: [{ item_id: pack, quantity: 1 }] });
    const both = await Promise.all([one(), one()]);
    let doc = (await store.engine.getSale(sale.id)) as Doc;
    expect((doc.returns as Doc[]).map((entry) => entry.total)).toEqual([33_333, 33_334]);
    expect(both.map((result) => result.refund_value)).toEqual([333.33, 333.34]);

    const last = await Promise.allSettled([one(), one()]);
    expect(last[0]).toEqual({ status: 'fulfilled', value: expect.objectContaining({ refund_value: 333.33 }) });
    expect(last[1]).toMatchObject({ status: 'rejected', reason: { message: 'This sale has already been returned in full.' } });
    doc = (await store.engine.getSale(sale.id)) as Doc;
    expect(doc.returned_total).toBe(100_000);
    expect((await api.inventory.get(pack)).quantity_in_stock).toBe(10);
  });
});

describe('two sales at once', () => {
  it('both take their stock and get receipt numbers of their own', async () => {
    const item = await product('Bread', 12);
    const sell = (quantity: number) =>
      api.sales.create({ items: [{ item_id: item, quantity }], payment: { method: 'cash', amount: 10_000 } });
    const [a, b] = await Promise.all([sell(2), sell(3)]);
    expect(a.reference).not.toBe(b.reference);
    expect((await api.inventory.get(item)).quantity_in_stock).toBe(5);
    const sales = (await api.inventory.movements({ itemId: item, kinds: ['sale'] })).items;
    expect(sales.map((m) => m.quantityAfter).sort()).toEqual([5, 8]);
  });
});

describe('amounts too large to stay exact', () => {
  const sellNails = (nails: string, quantity: number, amount: number) =>
    api.sales.create({ items: [{ item_id: nails, quantity }], payment: { method: 'cash', amount } });
  it.each<[string, (nails: string) => Promise<unknown>, string]>([
    ['a price of 20 digits', () => product('Gold', 99_999_999_999_999_999_999), 'The selling price can be at most ₦100,000,000.'],
    [
      'a cost price above the ceiling',
      () => api.inventory.create({ name: 'Gold', price: 1, cost_price: 100_000_000.01, category_id: general }),
      'The cost price can be at most ₦100,000,000.',
    ],
    [
      "a variant's price above the ceiling",
      () =>
        api.inventory.create({
          name: 'Gold',
          price: 1,
          category_id: general,
          variations: [{ name: 'Size', values: ['L'] }],
          variant_combinations: [{ combination: { Size: 'L' }, price: 1e12, quantity_in_stock: 1 }],
        }),
      "A variant's price can be at most ₦100,000,000.",
    ],
    ['a starting stock of 1e16', () => product('Nails', 1, 1e16), 'Stock can be at most 100,000.'],
    ['a price raised above the ceiling', (nails) => api.inventory.update({ id: nails, name: 'Nails', price: 1e9 }), 'The selling price can be at most ₦100,000,000.'],
    ['a restock of 1e16 units', (nails) => api.inventory.restock(nails, 1e16), 'Stock added at one time can be at most 100,000.'],
    ['a count of 1e16 units', (nails) => api.inventory.correctStock(nails, 1e16, 'counted'), 'The counted quantity can be at most 100,000.'],
    [
      'a count note of 500 characters',
      (nails) => api.inventory.correctStock(nails, 3, 'counted', { note: 'x'.repeat(500) }),
      'Keep the note to 40 characters or fewer.',
    ],
    ['a sale of a million units', (nails) => sellNails(nails, 1_000_000, 1), 'The quantity of one item in a sale can be at most 100,000.'],
    ['a payment of 1e20 kobo', (nails) => sellNails(nails, 1, 1e20), 'The amount paid is too large. Check the amount.'],
  ])('refuses %s and stores nothing of it', async (_, attempt, message) => {
    const nails = await product('Nails', 1);
    const before = await store.engine.listCommands();
    await expect(attempt(nails)).rejects.toThrow(message);
    expect(await store.engine.listCommands()).toEqual(before);
  });
});

describe('bank deposits', () => {
  it('knows which deposits have paid a sale, so none pays two', async () => {
    const item = await product('Rice', 8);
    await api.sales.create({ items: [{ item_id: item, quantity: 1 }], payment: { method: 'transfer', amount: 800 }, deposit_reference: 'DEP-1' });
    await api.sales.create({ items: [{ item_id: item, quantity: 1 }], payment: { method: 'cash', amount: 800 } });
    expect(await api.sales.usedDepositReferences(['DEP-1', 'DEP-2', ''])).toEqual(['DEP-1']);
    expect(await api.sales.usedDepositReferences([])).toEqual([]);
  });
});
