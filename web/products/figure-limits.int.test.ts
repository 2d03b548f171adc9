// Every way a product's figures come in (the product form, the store API and
// the spreadsheet import, adding or updating) refuses the same figures with
// the same words, and takes the largest ones the store allows.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { openStore, type OpenStore } from '../engine/int-helpers';
import { OfflineStoreApi, toOfflineBusiness } from '../store-api/offline';
import { capitalFirst, IMPORT_DEFAULTS, previewProductImport, productImportKit } from './import';
import { emptyProductForm, validateProductForm, type NumberField } from './product-form-values';

let store: OpenStore;
let api: OfflineStoreApi;
let general: string;
beforeEach(async () => {
  store = await openStore();
  store.engine.setOperator({ id: 'u1', name: 'Ada', role: 'owner' });
  api = new OfflineStoreApi({
    engine: store.engine,
    business: toOfflineBusiness('s1', { name: 'Mama Put', currency: 'NGN' }, '2026-01-01T00:00:00Z'),
    productImport: productImportKit,
  });
  general = (await api.inventory.createCategory({ name: 'general' })).id;
});
afterEach(async () => {
  await store.host.close();
});

/** Each figure as the form names it, the store API's field, and the import's column. */
const FIELDS: Record<NumberField, { api: string; column: string }> = {
  price: { api: 'price', column: 'Price' },
  cost_price: { api: 'cost_price', column: 'Cost price' },
  quantity_in_stock: { api: 'quantity_in_stock', column: 'Stock' },
  reorder_point: { api: 'reorder_point', column: 'Reorder point' },
  reorder_quantity: { api: 'reorder_quantity', column: 'Reorder quantity' },
};

const REFUSED: [NumberField, string, string][] = [
  ['price', '100000000.01', 'The selling price can be at most ₦100,000,000.'],
  ['price', '20000000000', 'The selling price can be at most ₦100,000,000.'],
  ['price', '99999999999999.99', 'The selling price can be at most ₦100,000,000.'],
  ['price', '0.005', 'The selling price can have at most two decimals.'],
  ['price', '1200.505', 'The selling price can have at most two decimals.'],
  ['cost_price', '150000000', 'The cost price can be at most ₦100,000,000.'],
  ['cost_price', '12.345', 'The cost price can have at most two decimals.'],
  ['quantity_in_stock', '200000', 'Stock can be at most 100,000.'],
  ['reorder_point', '100001', 'The reorder point can be at most 100,000.'],
  ['reorder_quantity', '1000000', 'The reorder quantity can be at most 100,000.'],
];

const BASE: Record<NumberField, string> = { price: '10', cost_price: '5', quantity_in_stock: '3', reorder_point: '1', reorder_quantity: '2' };

function csvOf(figures: Record<NumberField, string>, name = 'Rice'): string {
  const fields = Object.keys(FIELDS) as NumberField[];
  return `Name,${fields.map((f) => FIELDS[f].column).join(',')}\n${name},${fields.map((f) => figures[f]).join(',')}\n`;
}

function csvForm(text: string, update = true): FormData {
  const data = new FormData();
  data.set('file', new File([text], 'products.csv', { type: 'text/csv' }));
  data.set('update_existing', update ? '1' : '0');
  data.set('set_stock', '0');
  return data;
}

const products = async () => (await api.inventory.list({ page_size: 50 })).inventory.map((p) => [p.name, p.price, p.cost_price, p.quantity_in_stock]);

describe('the store limits on every way in', () => {
  it.each(REFUSED)('%s %s is refused by the form, the store API and the import alike', async (field, text, message) => {
    const figures = { ...BASE, [field]: text };

    const form = { ...emptyProductForm(), name: 'Rice', category_id: general, ...figures };
    expect(validateProductForm(form, 'create')).toBe(message);

    const input = { name: 'Rice', category_id: general, price: 10, [FIELDS[field].api]: Number(text) };
    await expect(api.inventory.create(input)).rejects.toThrow(message);

    const preview = await previewProductImport(store.engine, csvOf(figures), IMPORT_DEFAULTS);
    expect(preview.plan?.lines.map((line) => [line.action, `${line.note}.`])).toEqual([['problem', message]]);
    // A good row beside it is imported; the refused one is reported and stored nowhere.
    const outcome = await api.inventory.import(csvForm(`${csvOf(figures)}${csvOf(BASE, 'Beans').split('\n')[1]}\n`), false);
    expect((outcome.result.issues as { reason: string }[]).map((issue) => `${capitalFirst(issue.reason)}.`)).toEqual([message]);
    expect(outcome.result.created).toBe(1);
    expect(await products()).toEqual([['Beans', 10, 5, 3]]);
  });

  it('takes the largest figures the store allows on every way in, to the kobo', async () => {
    const largest = { price: '100000000', cost_price: '99999999.99', quantity_in_stock: '100000', reorder_point: '100000', reorder_quantity: '100000' };
    expect(validateProductForm({ ...emptyProductForm(), name: 'Gold', category_id: general, ...largest }, 'create')).toBeNull();
    await api.inventory.create({ name: 'Gold', category_id: general, price: 100_000_000, cost_price: 99_999_999.99, quantity_in_stock: 100_000 });
    const outcome = await api.inventory.import(csvForm(csvOf({ ...largest, price: '19.99' }, 'Silver')), false);
    expect(outcome.result.issues).toEqual([]);
    expect(await products()).toEqual([
      ['Gold', 100_000_000, 99_999_999.99, 100_000],
      ['Silver', 19.99, 99_999_999.99, 100_000],
    ]);
  });

  it('keeps a stored product as it is when the file would raise it past the limits', async () => {
    await api.inventory.create({ name: 'Rice', category_id: general, price: 500, cost_price: 400, quantity_in_stock: 3 });
    const text = 'Name,Price,Cost price\nRice,150000000,400\nBeans,700,\n';
    const preview = await previewProductImport(store.engine, text, IMPORT_DEFAULTS);
    expect(preview.plan?.lines.map((line) => [line.name, line.action, line.note])).toEqual([
      ['Rice', 'problem', 'The selling price can be at most ₦100,000,000'],
      ['Beans', 'create', ''],
    ]);
    const outcome = await api.inventory.import(csvForm(text), false);
    expect(outcome.message).toBe('Imported 1 product. 1 row could not be read: Line 2 (Rice): the selling price can be at most ₦100,000,000, skipped.');
    expect(outcome.result.updated).toBe(0);
    expect(await products()).toEqual([
      ['Beans', 700, 0, 0],
      ['Rice', 500, 400, 3],
    ]);
  });
});
