import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { openStore, type OpenStore } from '../engine/int-helpers';
import { OfflineStoreApi, toOfflineBusiness } from '../store-api/offline';
import { IMPORT_DEFAULTS, loadImportProducts, previewProductImport, productImportKit } from './import';

let store: OpenStore;
let api: OfflineStoreApi;
beforeEach(async () => {
  store = await openStore();
  api = new OfflineStoreApi({
    engine: store.engine,
    business: toOfflineBusiness('s1', { name: 'Mama Put', currency: 'NGN' }, '2026-01-01T00:00:00Z'),
    productImport: productImportKit,
  });
});
afterEach(async () => {
  await store.host.close();
});

function form(text: string, fields: Record<string, string> = {}, name = 'products.csv'): FormData {
  const data = new FormData();
  data.set('file', new File([text], name, { type: 'text/csv' }));
  for (const [key, value] of Object.entries(fields)) data.set(key, value);
  return data;
}

const listed = async () =>
  (await api.inventory.list({ page_size: 50 })).inventory.map((p) => ({
    name: p.name,
    price: p.price,
    stock: p.quantity_in_stock,
    category: p.category_name,
    sku: p.SKU,
  }));

describe('product import on a real store', () => {
  it('creates products with their categories, then updates them from a second file', async () => {
    const first = await api.inventory.import(
      form('Name,Category,Price,Cost,Stock,Barcode\nRice,Grains,1200.5,900,10,\nBeans,,500,,4,123\nMalt,grains,300,,6,\n'),
      false,
    );
    expect(first.message).toBe('Imported 3 products.');
    expect(await listed()).toEqual([
      { name: 'Beans', price: 500, stock: 4, category: 'General', sku: expect.stringMatching(/^LOCAL-[0-9A-Z]{6}$/) },
      { name: 'Malt', price: 300, stock: 6, category: 'Grains', sku: expect.stringMatching(/^LOCAL-/) },
      { name: 'Rice', price: 1200.5, stock: 10, category: 'Grains', sku: expect.stringMatching(/^LOCAL-/) },
    ]);
    expect((await store.engine.listCategories()).map((c) => c.data.name).sort()).toEqual(['general', 'grains']);

    const text = 'Name,Price,Stock,Category,Barcode\nrice,1300,15,Cereal,\nAnything,500,4,,123\nMalt,300,6,,\n';
    const preview = await previewProductImport(store.engine, text, { ...IMPORT_DEFAULTS, setStock: true });
    expect(preview.plan?.lines.map((l) => [l.name, l.action])).toEqual([
      ['rice', 'update'],
      ['Anything', 'same'],
      ['Malt', 'same'],
    ]);

    const second = await api.inventory.import(form(text, { update_existing: '1', set_stock: '1' }), false);
    expect(second.message).toBe('Imported 0 products. Updated 1 product. 2 already existed and were left as they are.');
    const rice = (await listed()).find((p) => p.name === 'Rice');
    expect(rice).toMatchObject({ price: 1300, stock: 15, category: 'Cereal' });
    const movements = await store.engine.listStockMovements({});
    expect(movements.items.some((m) => m.delta === 5)).toBe(true);
  });

  it('leaves existing products alone when told to, and refuses files it cannot use', async () => {
    await api.inventory.import(form('Name,Price\nRice,100\nBeans,50\n'), false);
    const again = await api.inventory.import(form('Name,Price\nRice,999\nBeans,1\n', { update_existing: '0' }), false);
    expect(again.message).toBe('Imported 0 products. 2 already existed and were left as they are.');
    expect((await listed()).map((p) => p.price)).toEqual([50, 100]);

    await expect(api.inventory.import(form('Name,Stock\nRice,1\n'), false)).rejects.toThrow(
      'The first row must name the columns. At least a Name column and a Price column are needed.',
    );
    await expect(api.inventory.import(form('Name,Price\n,1\n'), false)).rejects.toThrow('Line 2: no name, skipped.');
    await expect(api.inventory.import(form('Name,Price\n'), false)).rejects.toThrow('The file has no products.');
  });

  it('reads the store products back for the planner', async () => {
    await api.inventory.import(form('Name,Price,Cost,Reorder point,Unit,Category,SKU\nRice,10,8,3,bag,Grains,R1\n'), true);
    expect(await loadImportProducts(store.engine)).toEqual([
      expect.objectContaining({ name: 'Rice', sku: 'R1', price: 10, costPrice: 8, reorderPoint: 3, unit: 'bag', category: 'grains', hasVariants: false }),
    ]);
  });
});
