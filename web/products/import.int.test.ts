import { readFileSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openStore, type OpenStore } from '../engine/int-helpers';
import { exportDataCsv } from '../store/screens/export-data';
import { OfflineStoreApi, toOfflineBusiness } from '../store-api/offline';
import { UNREADABLE_FILE_TEXT } from './csv';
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

function form(contents: string | Uint8Array, fields: Record<string, string> = {}, name = 'products.csv'): FormData {
  const data = new FormData();
  data.set('file', new File([contents as BlobPart], name, { type: 'text/csv' }));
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

  it('plans the same file again for other options without reading the products again, until they change', async () => {
    await api.inventory.import(form('Name,Price,SKU\nRice,100,R1\nBeans,50,B1\n'), true);
    const text = 'Name,Price,SKU\nRice,120,B1\nBeans,50,R9\n';
    const idOf = new Map((await loadImportProducts(store.engine)).map((p) => [p.name, p.id]));
    const reads = vi.spyOn(store.engine, 'queryInventory');
    // By code, the file's Rice row is the store's Beans; by name, it is Rice.
    const bySku = await previewProductImport(store.engine, text, { ...IMPORT_DEFAULTS, updateExisting: true, hasSku: true });
    const byName = await previewProductImport(store.engine, text, { ...IMPORT_DEFAULTS, updateExisting: true, hasSku: false });
    expect(bySku.plan?.updates.map((u) => [u.row.name, u.productId])).toEqual([['Rice', idOf.get('Beans')]]);
    expect(byName.plan?.updates.map((u) => [u.row.name, u.productId])).toEqual([['Rice', idOf.get('Rice')]]);
    expect(reads).toHaveBeenCalledTimes(1);
    const beans = (await api.inventory.list({ search_term: 'Beans' })).inventory[0];
    await api.inventory.restock(beans.id, 1);
    reads.mockClear();
    await previewProductImport(store.engine, text, { ...IMPORT_DEFAULTS, hasSku: false });
    expect(reads).toHaveBeenCalledTimes(1);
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

/** A file saved by a spreadsheet, as the fixture script wrote it. */
const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`./fixtures/${name}`, import.meta.url)));

/** Everything the store holds about its products and categories, to compare before and after. */
async function snapshot() {
  const products = await store.engine.queryInventory({ limit: 1000 });
  const categories = await store.engine.listCategories();
  return { products: products.items, categories, commands: (await store.engine.listCommands()).length };
}

describe('files from spreadsheets', () => {
  it('reads an Excel "CSV UTF-8" file: mark, CR LF, every cell quoted, a line break inside a cell', async () => {
    const outcome = await api.inventory.import(form(fixture('excel-utf8.csv'), { update_existing: '1' }), false);
    expect(outcome.message).toBe('Imported 3 products.');
    const products = (await api.inventory.list({ page_size: 50 })).inventory;
    expect(products.map((p) => [p.name, p.price, p.quantity_in_stock, p.category_name, p.barcode_ref ?? null, p.description])).toEqual([
      ['Café au lait', 1200.5, 12, 'Drinks', '6151234500012', 'Hot, sweet\r\nServed in a mug'],
      ['Suya (per stick)', 500, 40, 'Grill', null, 'Say "pepper" to add it'],
      ['Zobo 50cl', 350, 24, 'Drinks', null, ''],
    ]);
  });

  it('reads a Windows-1252 file without losing a letter', async () => {
    const outcome = await api.inventory.import(form(fixture('windows-1252.csv')), false);
    expect(outcome.message).toBe('Imported 2 products.');
    const products = (await api.inventory.list({ page_size: 50 })).inventory;
    expect(products.map((p) => [p.name, p.description])).toEqual([
      ['Café au lait', 'Crème, no sugar'],
      ['Jollof – large', '£ price list, 10°C'],
    ]);
    expect(JSON.stringify(products)).not.toContain('\uFFFD');
  });

  it('refuses a file it cannot decode and stores nothing', async () => {
    const utf16 = new Uint8Array([0xff, 0xfe, ...new Uint8Array(Buffer.from('Name,Price\r\nRice,100\r\n', 'utf16le'))]);
    await expect(api.inventory.import(form(utf16), false)).rejects.toThrow(UNREADABLE_FILE_TEXT);
    expect(await store.engine.listCommands()).toEqual([]);
  });
});

describe('an export read back', () => {
  it.each([
    ['matched by barcode and name', { update_existing: '1', set_stock: '0' }, false],
    ['matched by the store codes, stock included', { update_existing: '1', set_stock: '1' }, true],
  ])('changes nothing when %s', async (_, fields, hasSku) => {
    const general = await api.inventory.createCategory({ name: 'general' });
    const drinks = await api.inventory.createCategory({ name: 'Drinks' });
    const add = (name: string, extra: Record<string, unknown> = {}) =>
      api.inventory.create({ name, price: 100, quantity_in_stock: 3, category_id: general.id, ...extra });
    // Names the export guards against formulas, one an apostrophe typed by the user.
    for (const name of ['-Special', '=1+1', '@home', '+SUM(A1)', "'=kept", "'quoted", '-5', '+234 803 123 4567']) await add(name);
    // The same name with and without a barcode: two products, each matched once.
    await add('Bread', { barcode_ref: '6150001', price: 1200 });
    await add('bread', { price: 300 });
    await add('Café, "large"', {
      category_id: drinks.id,
      price: 1250.5,
      cost_price: 900,
      reorder_point: 4,
      unit_of_measure: 'cup',
      description: 'Hot\nwith milk, sugar',
    });
    const before = await snapshot();

    const saved: string[] = [];
    const exported = await exportDataCsv(store.engine, { saveFileText: async (_name, contents) => (saved.push(contents), '/tmp/x.csv') }, 'inventory');
    expect(exported.count).toBe(11);
    const outcome = await api.inventory.import(form(saved[0], fields), hasSku);

    expect(outcome.message).toBe('Imported 0 products. 11 already existed and were left as they are.');
    expect(await snapshot()).toEqual(before);
  });
});
