import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { InventoryQuery } from './doc-queries';
import { openStore, type OpenStore } from './int-helpers';
import type { ServerChange } from './server-state';
import type { Doc } from './types';

const PRODUCTS: Record<string, Doc> = {
  a1: { name: 'apple', SKU: 'FR-1', price: 300, quantity_in_stock: 2, reorder_point: 5, category_id: 'fruit', created_at: '2026-01-05T00:00:00Z' },
  a2: { name: 'Banana', SKU: 'FR-2', price: 100, quantity_in_stock: 50, reorder_point: 5, category_id: 'fruit', updated_at: '2026-03-01T00:00:00Z' },
  a3: { name: 'Cereal 50% more', SKU: 'CE-1', barcode_ref: '5000', price: 900, quantity_in_stock: 7, category_id: 'dry' },
  a4: { name: 'Cereal 500g', SKU: 'CE_2', price: 800, reorder_point: 1, created_at: '2026-02-01T00:00:00Z' },
  a5: { SKU: 'X-1', price: 100, quantity_in_stock: -3, reorder_point: 0 },
};

let store: OpenStore;
beforeAll(async () => {
  store = await openStore();
  const changes: ServerChange[] = Object.entries(PRODUCTS).map(([doc_id, payload]) => ({ op: 'upsert', collection: 'inventory_items', doc_id, payload }));
  changes.push(
    { op: 'upsert', collection: 'customers', doc_id: 'c1', payload: { name: 'bola', phone: '0803 555 1234' } },
    { op: 'upsert', collection: 'customers', doc_id: 'c2', payload: { name: 'Ada', email: 'ada@example.com', phone_no: '+234 701 111 2222' } },
    { op: 'upsert', collection: 'customers', doc_id: 'c3', payload: { email: 'x_y@example.com' } },
    { op: 'upsert', collection: 'categories', doc_id: 'k2', payload: { name: 'dry goods' } },
    { op: 'upsert', collection: 'categories', doc_id: 'k1', payload: { name: 'Drinks' } },
    { op: 'upsert', collection: 'categories', doc_id: 'k0', payload: {} },
  );
  await store.engine.applyChanges(changes, 1);
});
afterAll(async () => {
  await store.host.close();
});

const ids = (page: { items: { id: string }[] }) => page.items.map((item) => item.id);

describe('queryInventory', () => {
  it.each<[string, InventoryQuery, string[], number]>([
    ['by lower-cased name, no name first', {}, ['a5', 'a1', 'a2', 'a3', 'a4'], 5],
    ['by name, descending', { dir: 'desc', limit: 2 }, ['a4', 'a3'], 5],
    ['a literal percent sign', { search: '50%' }, ['a3'], 1],
    ['a literal underscore in a code', { search: 'e_2' }, ['a4'], 1],
    ['a barcode', { search: ' 5000 ' }, ['a3'], 1],
    ['a search with an offset past the last match keeps the true total', { search: 'cereal', offset: 5 }, [], 2],
    ['a search with nothing found', { search: 'milk' }, [], 0],
    ['a search never spans two fields', { search: 'g\u001fCE' }, [], 0],
    ['a category', { categoryId: 'fruit' }, ['a1', 'a2'], 2],
    ['low stock leaves out products without a reorder point or stock', { lowStock: true }, ['a5', 'a1'], 2],
    ['by time of change, undated first', { sort: 'updated' }, ['a3', 'a5', 'a1', 'a4', 'a2'], 5],
    ['by stock, missing as 0', { sort: 'stock' }, ['a5', 'a4', 'a1', 'a3', 'a2'], 5],
    ['by price, ties by id, descending', { sort: 'price', dir: 'desc' }, ['a3', 'a4', 'a1', 'a5', 'a2'], 5],
    ['a page', { limit: 2, offset: 2 }, ['a2', 'a3'], 5],
  ])('%s', async (_, query, expected, total) => {
    const page = await store.engine.queryInventory(query);
    expect(ids(page)).toEqual(expected);
    expect(page.total).toBe(total);
  });

  it('refuses an unknown sort', async () => {
    await expect(store.engine.queryInventory({ sort: 'colour' })).rejects.toThrow('Unknown inventory sort: colour');
  });
});

describe('queryCustomers and categories', () => {
  it.each<[string, { search?: string; limit?: number; offset?: number }, string[], number]>([
    ['all by lower-cased name', {}, ['c3', 'c2', 'c1'], 3],
    ['a phone in either field', { search: '0803' }, ['c1'], 1],
    ['a phone written without the spaces it was stored with', { search: '08035551234' }, ['c1'], 1],
    ['a phone with the country code, stored without it', { search: '+234 803-555-1234' }, ['c1'], 1],
    ['a phone without the country code, stored with it', { search: '0701 111 2222' }, ['c2'], 1],
    ['part of a phone spaced differently', { search: '5551 234' }, ['c1'], 1],
    ['an e-mail with a literal underscore', { search: 'x_y' }, ['c3'], 1],
    ['a literal percent matches nothing', { search: '%' }, [], 0],
    ['past the end with a search', { search: 'example', offset: 9 }, [], 2],
  ])('%s', async (_, query, expected, total) => {
    const page = await store.engine.queryCustomers(query);
    expect(ids(page)).toEqual(expected);
    expect(page.total).toBe(total);
  });

  it('lists categories by lower-cased name, a missing name first', async () => {
    expect((await store.engine.listCategories()).map((row) => row.id)).toEqual(['k0', 'k1', 'k2']);
  });
});

describe('getDocWithLinked', () => {
  let own: OpenStore;
  beforeAll(async () => {
    own = await openStore();
    await own.engine.applyChanges(
      [
        { op: 'upsert', collection: 'inventory_items', doc_id: 'p1', payload: { name: 'Rice', category_id: 'k1' } },
        { op: 'upsert', collection: 'inventory_items', doc_id: 'p2', payload: { name: 'Beans', category_id: 'gone' } },
        { op: 'upsert', collection: 'inventory_items', doc_id: 'p3', payload: { name: 'Yam', category_id: 7 } },
        { op: 'upsert', collection: 'categories', doc_id: 'k1', payload: { name: 'Grains' } },
        { op: 'upsert', collection: 'categories', doc_id: '7', payload: { name: 'Not by number' } },
      ],
      1,
    );
  });
  afterAll(async () => {
    await own.host.close();
  });

  it.each<[string, string, Record<string, unknown> | null, Record<string, unknown> | null]>([
    ['the product and its category', 'p1', { name: 'Rice', category_id: 'k1' }, { name: 'Grains' }],
    ['a category that is not stored', 'p2', { name: 'Beans', category_id: 'gone' }, null],
    ['an id that is not text names nothing', 'p3', { name: 'Yam', category_id: 7 }, null],
    ['no such product', 'p9', null, null],
  ])('%s', async (_, id, doc, linked) => {
    const got = await own.engine.getDocWithLinked('inventory_items', id, 'category_id', 'categories');
    if (doc === null) expect(got.doc).toBeNull();
    else expect(got.doc).toMatchObject(doc);
    if (linked === null) expect(got.linked).toBeNull();
    else expect(got.linked).toMatchObject(linked);
  });
});
