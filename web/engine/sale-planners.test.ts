import { describe, expect, it } from 'vitest';
import { applyEffect, type Effect } from './effects';
import { cumulativeReturn, manualDiscount, planSaleConfirmPayment, planSaleCreate, planSaleReturn } from './sale-planners';
import { fakeContext, refusalOf, type Store } from './test-helpers';
import type { Doc } from './types';

const VAT = { id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, position: 1, active: true };
const taxConfig = (inclusive: boolean) => ({
  taxes: [VAT],
  groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
  default_group_id: null,
  prices_include_tax: inclusive,
});

function catalogue(extra: Store = {}): Store {
  return {
    inventory_items: {
      p1: { name: 'Rice', SKU: 'RICE', price: 1_500, cost_price: 900, quantity_in_stock: 0 },
      p2: { name: 'Oil', SKU: 'OIL', price: 10_750, tax_group_id: 'std' },
      p3: { name: 'Soap', SKU: 'SOAP', price: 10_000, tax_group_id: 'std' },
      p4: {
        name: 'Shirt',
        SKU: 'SHIRT',
        price: 5_000,
        variant_combinations: [{ sku: 'SHIRT-RED', price: 6_000, combination: { Colour: 'Red' }, quantity_in_stock: 4 }],
      },
      p5: { name: 'Pen', SKU: 'PEN', price: 1_000 },
    },
    ...extra,
  };
}

const saleDoc = (effects: Effect[]) => {
  const create = effects[effects.length - 1];
  if (create.op !== 'create') throw new Error('no sale');
  return create.data;
};

describe('sale.create', () => {
  it('prices a cash sale from the catalogue and takes the stock', async () => {
    const plan = await planSaleCreate(
      { items: [{ item_id: 'p1', quantity: 2 }], payment: { method: 'cash', amount: 5_000 }, note: 'kept' },
      fakeContext(catalogue()),
    );
    expect(plan.effects[0]).toEqual({ op: 'inc', collection: 'inventory_items', id: 'p1', field: 'quantity_in_stock', by: -2 });
    const sale = saleDoc(plan.effects);
    expect(sale).toEqual({
      items: [{ item_id: 'p1', name: 'Rice', sku: 'RICE', quantity: 2, price: 1_500, discount: null, subtotal: 3_000, cost_price: 900 }],
      subtotal: 3_000,
      total_discount: 0,
      total: 3_000,
      payment: { method: 'cash', amount: 5_000 },
      change: 2_000,
      status: 'completed',
      source: 'pos',
      operator: { id: 'u1', name: 'Ada', role: 'cashier' },
      reference: 'D3F9A-7',
      customer_info: null,
      local_ref: 'D3F9A-7',
      created_at: '2026-03-09T10:00:00.000Z',
      _local: true,
    });
    expect(plan.payload).toEqual({
      items: [{ item_id: 'p1', quantity: 2, unit_price: 1_500 }],
      payment: { method: 'cash', amount: 5_000 },
      note: 'kept',
      sale_id: 'id0000000000000000000001',
    });
    // Stock may go below zero: the product had none.
    expect(applyEffect(catalogue().inventory_items.p1, plan.effects[0])?.quantity_in_stock).toBe(-2);
  });

  it('marks a transfer as unverified with no change, and keeps a given sale id and variant line', async () => {
    const plan = await planSaleCreate(
      { sale_id: 's9', items: [{ sku: 'SHIRT-RED', quantity: 1 }], payment: { method: 'transfer', amount: 9_000 } },
      fakeContext(catalogue()),
    );
    const sale = saleDoc(plan.effects);
    expect([sale.change, sale.payment_unverified, plan.payload.sale_id]).toEqual([0, true, 's9']);
    expect(sale.items).toEqual([
      { item_id: 'p4', name: 'Shirt', sku: 'SHIRT-RED', quantity: 1, variant: { Colour: 'Red' }, price: 6_000, discount: null, subtotal: 6_000 },
    ]);
    expect(plan.effects[0]).toMatchObject({ variant_sku: 'SHIRT-RED', by: -1 });
    expect(plan.payload.items).toEqual([{ item_id: 'p4', sku: 'SHIRT-RED', quantity: 1, unit_price: 6_000 }]);
  });

  it.each([
    [
      'a till discount, rounded and named by default',
      { type: 'manual', amount: 99.6 },
      false,
      { discount_id: null, name: 'Discount at the till', type: 'manual', value: 100, amount: 100 },
    ],
    [
      'a till discount on top of a promotion, capped at the line',
      { type: 'manual', amount: 300, name: 'Loyal' },
      true,
      { discount_id: 'promo1', name: 'Pen week + Loyal', type: 'manual', value: 900, amount: 1_000 },
    ],
    ['a promotion alone', undefined, true, { discount_id: 'promo1', name: 'Pen week', type: 'fixed', value: 900, amount: 900 }],
    ['promotions while the snapshot did not include them', undefined, false, null],
  ])('applies %s', async (_, discount, known, expected) => {
    const store = catalogue({
      discounts: {
        promo1: { name: 'Pen week', type: 'fixed', value: 900, item_ids: ['p5'], start_date: '2026-03-01T00:00:00Z' },
        promo0: { name: 'Expired', value: 500, item_ids: ['p5'], expiry_date: '2026-03-09T10:00:00Z' },
      },
    });
    const line = { item_id: 'p5', quantity: 1, ...(discount ? { discount } : {}) };
    const plan = await planSaleCreate({ items: [line], payment: { method: 'cash', amount: 1_000 } }, fakeContext(store, { discountsKnown: known }));
    const saleLine = (saleDoc(plan.effects).items as Doc[])[0];
    expect(saleLine.discount).toEqual(expected);
    expect(saleLine.subtotal).toBe(1_000 - ((expected as { amount: number } | null)?.amount ?? 0));
    const payloadLine = (plan.payload.items as Doc[])[0];
    expect('discount' in payloadLine).toBe(known || discount !== undefined);
  });

  it.each([
    ['a percentage, to the nearest kobo', { type: 'percentage', value: 12.345 }, 123],
    ['a percentage whose half is exact only in decimal', { type: 'percentage', value: 0.15 }, 2],
    ['a percentage above 100, held to the line', { type: 'percentage', value: 150 }, 1_000],
    ['a fixed amount above the line, held to the line', { type: 'fixed', value: 1_500 }, 1_000],
    ['a fixed amount with a fraction of a kobo', { type: 'fixed', value: 99.5 }, 100],
    ['a negative amount, which takes nothing off', { type: 'fixed', value: -200 }, 0],
  ])('takes whole kobo off for %s, never below zero', async (_, promotion, amount) => {
    const store = catalogue({ discounts: { d1: { name: 'Deal', ...promotion, item_ids: ['p5'] } } });
    const plan = await planSaleCreate(
      { items: [{ item_id: 'p5', quantity: 1 }], payment: { method: 'cash', amount: 1_000 } },
      fakeContext(store, { discountsKnown: true }),
    );
    const sale = saleDoc(plan.effects);
    expect((sale.items as Doc[])[0].discount).toMatchObject({ amount });
    expect([sale.total_discount, sale.subtotal, sale.total, sale.change]).toEqual([amount, 1_000 - amount, 1_000 - amount, amount]);
  });

  it.each([
    ['included in the price', true, 'p2', { subtotal: 10_750, total: 10_750, tax_value: 750 }, false],
    ['added on top', false, 'p3', { subtotal: 10_000, total: 10_750, tax_value: 750 }, true],
  ])('taxes a line with tax %s', async (_, inclusive, itemId, figures, lineHasTotal) => {
    const store = catalogue({ tax_config: { srv: taxConfig(inclusive) } });
    const plan = await planSaleCreate({ items: [{ item_id: itemId, quantity: 1 }], payment: { method: 'cash', amount: 20_000 } }, fakeContext(store));
    const sale = saleDoc(plan.effects);
    expect({ subtotal: sale.subtotal, total: sale.total, tax_value: sale.tax_value }).toEqual(figures);
    const line = (sale.items as Doc[])[0];
    expect('total' in line).toBe(lineHasTotal);
    expect((line.tax as Doc).lines).toEqual([{ tax_id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, amount_kobo: 750 }]);
    expect(plan.payload.tax_total_kobo).toBe(750);
  });

  it('has no tax figures without a configuration, and a zero tax value with one', async () => {
    const bare = await planSaleCreate({ items: [{ item_id: 'p3', quantity: 1 }] }, fakeContext(catalogue()));
    expect('tax_value' in saleDoc(bare.effects)).toBe(false);
    expect('tax_total_kobo' in bare.payload).toBe(false);
    const store = catalogue({ tax_config: { local: taxConfig(true) } });
    const untaxed = await planSaleCreate({ items: [{ item_id: 'p1', quantity: 1 }] }, fakeContext(store));
    expect(saleDoc(untaxed.effects).tax_value).toBe(0);
  });

  it('refuses an empty sale', async () => {
    expect(await refusalOf(planSaleCreate({ items: [] }, fakeContext(catalogue())))).toEqual([
      'empty_sale',
      'A sale needs at least one item.',
    ]);
  });
});

describe('manualDiscount', () => {
  it.each([
    [{ type: 'manual', amount: 0 }, null],
    [{ type: 'manual', amount: Number.NaN }, null],
    [{ type: 'percentage', amount: 10 }, null],
    [{ type: 'manual', amount: 2.5, name: '' }, { amount: 3, name: 'Discount at the till' }],
  ])('reads %j', (discount, expected) => {
    expect(manualDiscount(discount)).toEqual(expected);
  });
});

function soldPens(extra: Doc = {}): Store {
  return catalogue({
    sales: {
      s1: {
        items: [{ item_id: 'p5', name: 'Pen', sku: 'PEN', quantity: 3, price: 1_000, subtotal: 1_000 }],
        total: 1_000,
        payment: { method: 'cash', amount: 1_000 },
        status: 'completed',
        reference: 'D3F9A-1',
        ...extra,
      },
    },
  });
}

async function returnOf(store: Store, quantity: number, extra: Doc = {}) {
  const plan = await planSaleReturn({ sale_id: 's1', items: [{ item_id: 'p5', quantity, ...extra }], reason: 'Broken' }, fakeContext(store));
  const merge = plan.effects[plan.effects.length - 1];
  if (merge.op !== 'merge') throw new Error('no merge');
  return { plan, fields: merge.fields };
}

describe('sale.return', () => {
  it('returns in two steps with a cumulative refund', async () => {
    const store = soldPens();
    const first = await returnOf(store, 1);
    expect(first.plan.effects[0]).toMatchObject({ op: 'inc', id: 'p5', by: 1 });
    expect(first.fields.returned_items).toEqual([{ item_id: 'p5', sku: 'PEN', quantity: 1 }]);
    expect(first.fields.returned_total).toBe(333);
    store.sales.s1 = applyEffect(store.sales.s1, first.plan.effects[1]) as Doc;

    const second = await returnOf(store, 2);
    expect(second.fields.returned_items).toEqual([{ item_id: 'p5', sku: 'PEN', quantity: 3 }]);
    expect(second.fields.returned_total).toBe(1_000);
    expect((second.fields.returns as Doc[]).map((entry) => entry.total)).toEqual([333, 667]);
    expect((second.fields.returns as Doc[])[1]).toEqual({
      at: '2026-03-09T10:00:00.000Z',
      by: { id: 'u1', name: 'Ada', role: 'cashier' },
      total: 667,
      items: [{ item_id: 'p5', sku: 'PEN', quantity: 2 }],
    });
  });

  it.each([
    ['more than was sold', soldPens(), 4, {}, 'too_many_returned', 'Only 3 of Pen were sold.'],
    [
      'more than is left after an earlier return',
      soldPens({ status: 'refunded', returned_items: [{ item_id: 'p5', sku: 'PEN', quantity: 1 }], returned_total: 333 }),
      3,
      {},
      'too_many_returned',
      'Only 2 of Pen can still be taken back (1 already returned).',
    ],
    [
      'anything of a sale returned in full',
      soldPens({ status: 'refunded', returned_items: [{ item_id: 'p5', sku: 'PEN', quantity: 3 }], returned_total: 1_000 }),
      1,
      {},
      'already_returned',
      'This sale has already been returned in full.',
    ],
    [
      'anything of a sale refunded without item details',
      soldPens({ status: 'refunded', returned_total: 1_000 }),
      1,
      {},
      'already_returned',
      'This sale has already been returned in full.',
    ],
  ])('refuses %s', async (_, store, quantity, extra, code, message) => {
    expect(await refusalOf(returnOf(store, quantity, extra))).toEqual([code, message]);
  });

  it('refuses an item that is not on the sale', async () => {
    const plan = planSaleReturn({ sale_id: 's1', items: [{ item_id: 'p1', quantity: 1 }] }, fakeContext(soldPens()));
    expect(await refusalOf(plan)).toEqual(['not_on_sale', 'That item is not on this sale.']);
  });

  it('puts stock back for a sale that is not on this computer and changes no sale', async () => {
    const plan = await planSaleReturn(
      { sale_id: 'elsewhere', items: [{ sku: 'SHIRT-RED', barcode: 'x', quantity: 2, name: 'Red shirt' }] },
      fakeContext(catalogue()),
    );
    expect(plan.payload.items).toEqual([{ quantity: 2, name: 'Red shirt', item_id: 'p4', sku: 'SHIRT-RED' }]);
    expect(plan.effects[0]).toMatchObject({ by: 2, variant_sku: 'SHIRT-RED' });
    const merge = plan.effects[1];
    expect(merge.op === 'merge' && Object.keys(merge.fields)).toEqual(['status', 'returns']);
    expect(applyEffect(null, merge)).toBeNull();
  });

  it('records the shift and the tax of the returned goods', async () => {
    const tax = { group_id: 'std', treatment: 'taxable', prices_include_tax: false, lines: [{ tax_id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, amount_kobo: 75 }] };
    const store = soldPens({ items: [{ item_id: 'p5', sku: 'PEN', name: 'Pen', quantity: 3, subtotal: 1_000, total: 1_075, tax }], total: 1_075 });
    const plan = await planSaleReturn({ sale_id: 's1', shift_id: 'sh1', items: [{ item_id: 'p5', quantity: 1 }] }, fakeContext(store));
    const merge = plan.effects[1];
    const entry = merge.op === 'merge' ? (merge.fields.returns as Doc[])[0] : {};
    expect(entry).toMatchObject({ shift_id: 'sh1', total: 358, tax_total: 25 });
  });
});

describe('cumulativeReturn', () => {
  it('shares a group of several lines by units and never refunds more than the total', () => {
    const sale = {
      items: [
        { item_id: 'p', sku: 'A', quantity: 1, subtotal: 500 },
        { item_id: 'p', sku: 'A', quantity: 2, subtotal: 500 },
      ],
      total: 900,
    };
    expect(cumulativeReturn(sale, [{ item_id: 'p', quantity: 1 }]).returned_total).toBe(333);
    expect(cumulativeReturn(sale, [{ item_id: 'p', quantity: 3 }]).returned_total).toBe(900);
  });
});

describe('sale.confirm_payment', () => {
  const store = () => soldPens({ payment_unverified: true });

  it('confirms once', async () => {
    const plan = await planSaleConfirmPayment({ sale_id: 's1', extra: 1 }, fakeContext(store()));
    expect(plan).toEqual({
      payload: { sale_id: 's1' },
      effects: [
        {
          op: 'merge',
          collection: 'sales',
          id: 's1',
          fields: {
            payment_unverified: false,
            payment_confirmed_at: '2026-03-09T10:00:00.000Z',
            payment_confirmed_by: { id: 'u1', name: 'Ada', role: 'cashier' },
          },
        },
      ],
    });
  });

  it.each([
    [{}, store(), 'missing_id', 'sale_id is required.'],
    [{ sale_id: 'nope' }, store(), 'sale_not_found', 'That sale is not on this computer.'],
    [{ sale_id: 's1' }, soldPens({ payment_unverified: false }), 'already_confirmed', 'This payment does not need confirming.'],
  ])('refuses %j', async (payload, data, code, message) => {
    expect(await refusalOf(planSaleConfirmPayment(payload, fakeContext(data)))).toEqual([code, message]);
  });
});
