import { describe, expect, it } from 'vitest';
import {
  planCategoryCreate,
  planCategoryDelete,
  planCustomerCreate,
  planCustomerDelete,
  planCustomerUpdate,
  planInventoryAdjustStock,
  planInventoryCreate,
  planInventoryUpdate,
  variantStockTotal,
} from './catalogue-planners';
import type { Effect } from './effects';
import { fakeContext, refusalOf } from './test-helpers';
import type { Doc } from './types';

const onlyData = (effects: Effect[]): Doc => {
  const effect = effects[0];
  if (effect.op === 'create') return effect.data;
  if (effect.op === 'merge') return effect.fields;
  throw new Error(`unexpected ${effect.op}`);
};

describe('inventory.create', () => {
  it('turns naira into kobo in the document only, and makes a code from the id', async () => {
    const payload = { item_id: 'aaaaaaaaaaaaaaaaaa3c9d1e', name: 'Rice', price: 1_250.5, cost_price: 999.999, SKU: '' };
    const plan = await planInventoryCreate(payload, fakeContext());
    expect(plan.payload).toEqual(payload);
    expect(plan.effects[0]).toMatchObject({ op: 'create', collection: 'inventory_items', id: payload.item_id });
    const doc = onlyData(plan.effects);
    expect(doc).toEqual({
      name: 'Rice',
      SKU: 'LOCAL-3C9D1E',
      price: 125_050,
      cost_price: 100_000,
      created_at: '2026-03-09T10:00:00.000Z',
      _local: true,
    });
  });

  it('names variants under the product code and totals their stock', async () => {
    const plan = await planInventoryCreate(
      {
        name: 'Shirt',
        quantity_in_stock: 10,
        variant_combinations: [
          { combination: { Colour: 'Red' }, quantity_in_stock: 2, price: 50 },
          { sku: 'BLUE', quantity_in_stock: 3, price: null },
          { sku: 'LOCAL-000001-GRN' },
        ],
      },
      fakeContext(),
    );
    const doc = onlyData(plan.effects);
    expect(plan.payload.item_id).toBe('id0000000000000000000001');
    expect(doc.SKU).toBe('LOCAL-000001');
    expect(doc.variant_combinations).toEqual([
      { combination: { Colour: 'Red' }, sku: 'LOCAL-000001-V1', quantity_in_stock: 2, reserved: 0, price: 5_000 },
      { sku: 'LOCAL-000001-BLUE', quantity_in_stock: 3, reserved: 0, price: null },
      { sku: 'LOCAL-000001-GRN', quantity_in_stock: 0, reserved: 0 },
    ]);
    expect([doc.has_variations, doc.quantity_in_stock]).toEqual([true, 5]);
  });

  it.each([
    [[2, 3], 10, 5],
    [[0, 0], 10, 10],
    [[0, 0], 0, 0],
    [[1], 'x', 1],
  ])('totals variants %j with a given stock of %j as %j', (stocks, given, total) => {
    expect(variantStockTotal(stocks.map((quantity_in_stock) => ({ quantity_in_stock })), given)).toBe(total);
  });

  it('keeps a price that is not a number unknown', async () => {
    expect(onlyData((await planInventoryCreate({ price: 'ten' }, fakeContext())).effects).price).toBeNull();
  });
});

describe('inventory.update', () => {
  const current = {
    inventory_items: {
      p1: {
        SKU: 'SH',
        quantity_in_stock: 7,
        variant_combinations: [
          { sku: 'SH-V1', quantity_in_stock: 4, barcode_ref: '111', price: 100, combination: { Size: 'S' } },
          { sku: 'SH-BIG', quantity_in_stock: 3, barcode_ref: '222' },
        ],
      },
    },
  };

  it('keeps stock and barcodes the edit did not mention', async () => {
    const plan = await planInventoryUpdate(
      {
        item_id: 'p1',
        price: 20,
        variant_combinations: [
          { combination: { Size: 'M' }, price: 12 },
          { sku: 'BIG', quantity_in_stock: 9, barcode_ref: '999' },
          { sku: 'NEW' },
        ],
      },
      fakeContext(current),
    );
    const fields = onlyData(plan.effects);
    expect(fields.price).toBe(2_000);
    expect(fields.variant_combinations).toEqual([
      { sku: 'SH-V1', quantity_in_stock: 4, barcode_ref: '111', price: 1_200, combination: { Size: 'M' }, reserved: 0 },
      { sku: 'SH-BIG', quantity_in_stock: 9, barcode_ref: '999', reserved: 0 },
      { sku: 'SH-NEW', quantity_in_stock: 0, reserved: 0 },
    ]);
    expect([fields.has_variations, fields.quantity_in_stock]).toEqual([true, 13]);
  });

  it('merges plain fields and a null price as 0, and needs an id', async () => {
    const plan = await planInventoryUpdate({ item_id: 'p9', name: 'New', cost_price: null }, fakeContext());
    expect(plan.effects).toEqual([{ op: 'merge', collection: 'inventory_items', id: 'p9', fields: { name: 'New', cost_price: 0 } }]);
    expect(await refusalOf(planInventoryUpdate({ name: 'x' }, fakeContext()))).toEqual(['missing_id', 'item_id is required.']);
  });
});

describe('inventory.adjust_stock', () => {
  const store = {
    inventory_items: { p1: { SKU: 'SH', variant_combinations: [{ sku: 'SH-V1', quantity_in_stock: 4 }] }, p2: { SKU: 'R' } },
  };

  it('adjusts a variant by its sku', async () => {
    const plan = await planInventoryAdjustStock({ item_id: 'p1', quantity: -3, sku: 'SH-V1', reason: 'edit' }, fakeContext(store));
    expect(plan.effects).toEqual([
      { op: 'inc', collection: 'inventory_items', id: 'p1', field: 'quantity_in_stock', by: -3, variant_sku: 'SH-V1' },
    ]);
  });

  it.each([
    [{ item_id: 'p2', quantity: 0 }, 'bad_adjustment', 'item_id and a non-zero whole quantity are required.'],
    [{ item_id: 'p2', quantity: 2.5 }, 'bad_adjustment', 'item_id and a non-zero whole quantity are required.'],
    [{ quantity: 2 }, 'bad_adjustment', 'item_id and a non-zero whole quantity are required.'],
    [{ item_id: 'p1', quantity: 2 }, 'variant_required', 'Choose a variant to adjust.'],
    [{ item_id: 'p1', quantity: 2, sku: 'SH-V9' }, 'variant_not_found', 'Variant not found: SH-V9'],
  ])('refuses %j', async (payload, code, message) => {
    expect(await refusalOf(planInventoryAdjustStock(payload, fakeContext(store)))).toEqual([code, message]);
  });

  it('does not check a product that is not on this computer', async () => {
    const plan = await planInventoryAdjustStock({ item_id: 'far', quantity: 1, sku: 'X' }, fakeContext(store));
    expect(plan.effects[0]).toMatchObject({ id: 'far', variant_sku: 'X' });
  });
});

describe('customers and categories', () => {
  it.each([
    ['refuses a category that one product still uses', { p1: { category_id: 'c1' }, p2: { category_id: 'c2' } }, { name: 'Drinks' }, '"Drinks" cannot be deleted yet: 1 product is still in it. Move it to another category (Edit product), then delete this one.'],
    ['names an unnamed category in use plainly', { p1: { category_id: 'c1' }, p2: { category_id: 'c1' } }, {}, '"This category" cannot be deleted yet: 2 products are still in it. Move them to another category (Edit product), then delete this one.'],
    ['deletes a category no product uses', { p2: { category_id: 'c2' } }, { name: 'Drinks' }, null],
  ] as const)('category.delete %s', async (_, products, category, refusal) => {
    const context = fakeContext({ inventory_items: { ...products }, categories: { c1: { ...category } } });
    if (refusal) {
      expect(await refusalOf(planCategoryDelete({ category_id: 'c1' }, context))).toEqual(['category_in_use', refusal]);
    } else {
      expect((await planCategoryDelete({ category_id: 'c1' }, context)).effects).toEqual([{ op: 'delete', collection: 'categories', id: 'c1' }]);
    }
  });

  it('creates with an id in the payload and a fresh document', async () => {
    const plan = await planCustomerCreate({ name: 'Bola', phone_no: '0803' }, fakeContext());
    expect(plan.payload).toEqual({ name: 'Bola', phone_no: '0803', customer_id: 'id0000000000000000000001' });
    expect(onlyData(plan.effects)).toEqual({
      name: 'Bola',
      phone_no: '0803',
      orders: [],
      created_at: '2026-03-09T10:00:00.000Z',
      _local: true,
    });
    const category = await planCategoryCreate({ category_id: 'c1', name: 'drinks' }, fakeContext());
    expect(category.effects).toEqual([{ op: 'create', collection: 'categories', id: 'c1', data: { name: 'drinks', _local: true } }]);
  });

  it('updates and deletes by id without looking the document up', async () => {
    expect((await planCustomerUpdate({ customer_id: 'far', name: 'B' }, fakeContext())).effects).toEqual([
      { op: 'merge', collection: 'customers', id: 'far', fields: { name: 'B' } },
    ]);
    expect((await planCustomerDelete({ customer_id: 'far' }, fakeContext())).effects).toEqual([
      { op: 'delete', collection: 'customers', id: 'far' },
    ]);
    expect(await refusalOf(planCustomerUpdate({ customer_id: '' }, fakeContext()))).toEqual([
      'missing_id',
      'customer_id is required.',
    ]);
  });
});
