// Hostile and awkward names through every way into a real store (the product
// form's store API, the import, a document pulled from the cloud), then out
// through every way they are shown or saved: the till's search, the customer
// display, the text receipt and the store-data exports.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { NAME_MAX } from '../engine';
import { openStore, type OpenStore } from '../engine/int-helpers';
import { customerDisplayStore, toCustomerDisplayState } from '../receipts/display-state';
import { toReceiptData } from '../receipts/receipt-data';
import { receiptText, shownWidth } from '../receipts/receipt-text';
import { RECEIPT_DEFAULTS } from '../receipts/settings';
import { exportDataCsv } from '../store/screens/export-data';
import { OfflineStoreApi, toOfflineBusiness } from '../store-api/offline';
import { parseCsv, toCsv } from './csv';
import { productImportKit } from './import';

const RLO = '\u202e';
const CONTROLS = /[\u0000-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]/;

/** Each hostile name and the name the store keeps. */
const HOSTILE: [string, string, string][] = [
  ['markup', '<img src=x onerror=alert(1)>', '<img src=x onerror=alert(1)>'],
  ['a formula', '=HYPERLINK("http://x","y")', '=HYPERLINK("http://x","y")'],
  ['a sum a spreadsheet computes', '-1-1 Zobo', '-1-1 Zobo'],
  ['a right-to-left override', `${RLO}gnp.exe`, 'gnp.exe'],
  ['a line break', 'Zobo\r\n50cl', 'Zobo 50cl'],
  ['tone marks', 'Ẹ̀fọ́ rírò', 'Ẹ̀fọ́ rírò'],
  ['the longest name taken', `Long ${'x'.repeat(NAME_MAX - 5)}`, `Long ${'x'.repeat(NAME_MAX - 5)}`],
];

let store: OpenStore;
let api: OfflineStoreApi;
let general: string;

beforeEach(async () => {
  store = await openStore();
  store.engine.setOperator({ id: 'u1', name: 'Ada', role: 'owner' });
  api = new OfflineStoreApi({
    engine: store.engine,
    business: toOfflineBusiness('s1', { name: `Mama${RLO} Put`, currency: 'NGN' }, '2026-01-01T00:00:00Z'),
    productImport: productImportKit,
  });
  general = (await api.inventory.createCategory({ name: 'general' })).id;
});
afterEach(async () => {
  await store.host.close();
});

function csvFile(text: string): FormData {
  const data = new FormData();
  data.set('file', new File([text], 'products.csv', { type: 'text/csv' }));
  return data;
}

type Path = 'form' | 'import' | 'cloud';

/** A cell a spreadsheet would read as a formula: a formula sign first (after any blanks), other than a signed number. */
const computable = (cell: string): boolean =>
  /^[\t\r]/.test(cell) || (/^\s*[=@+\-\uff1d\uff20\uff0b\uff0d]/.test(cell) && !/^[+-]\d+(\.\d+)?$/.test(cell));

/** Puts one product named `name` into the store the given way, priced ₦109. */
async function bring(path: Path, name: string, index: number): Promise<void> {
  if (path === 'form') {
    await api.inventory.create({ name, price: 109, quantity_in_stock: 5, category_id: general });
  } else if (path === 'import') {
    const outcome = await api.inventory.import(csvFile(toCsv(['Name', 'Price', 'Stock'], [[name, 109, 5]])), false);
    expect(outcome.message).toBe('Imported 1 product.');
  } else {
    await store.engine.applyChanges(
      [{ op: 'upsert', collection: 'inventory_items', doc_id: `cloud-${index}`, payload: { name, price: 10_900, quantity_in_stock: 5, category_id: general } }],
      index + 1,
    );
  }
}

describe.each<Path>(['form', 'import', 'cloud'])('hostile names through the %s', (path) => {
  it('are kept on one line, found by the till, shown bounded, written safely', async () => {
    for (const [index, [, name]] of HOSTILE.entries()) await bring(path, name, index);
    const stored = (await api.inventory.list({ page_size: 50 })).inventory;
    expect(stored.map((p) => p.name).sort()).toEqual(HOSTILE.map(([, , kept]) => kept).sort());

    // The till finds the formula by a part of it, as a cashier types it.
    expect((await api.inventory.list({ page_size: 8, search_term: 'HYPER' })).inventory.map((p) => p.name)).toEqual([
      '=HYPERLINK("http://x","y")',
    ]);

    // A sale of every product: its text receipt and the customer display.
    const customer = await api.customers.create({ name: `${RLO}Ada\nObi` });
    const sale = await api.sales.create({
      items: stored.map((p) => ({ item_id: p.id, quantity: 1 })),
      payment: { method: 'cash', amount: 1000 },
      customer_data: { id: customer.id, name: customer.name },
    });
    const data = toReceiptData(sale, { name: `Mama${RLO} Put`, address: 'Allen\r\nIkeja', phone_no: null, tax_id: null, profile_photo_url: null });
    const lines = receiptText(data).slice(0, -1).split('\n');
    for (const line of lines) expect(line).not.toMatch(CONTROLS);
    // Every amount ends at column 40, however the name before it is written.
    for (const line of lines.filter((l) => /₦[\d,.]+$/.test(l) && !/^ {2}\d+ x /.test(l))) expect(shownWidth(line)).toBe(40);
    expect(lines).toContain('Customer: Ada Obi');
    expect(lines[0].trim()).toBe('MAMA PUT');

    const display = toCustomerDisplayState({
      tax: null,
      draft: { lines: stored.map((p) => ({ item: { id: p.id, name: p.name, price: p.price }, quantity: 1 })), customer: null, discount: null },
      method: 'cash',
      tendered: null,
      reviewing: false,
      transferIn: false,
      latestKey: null,
      servedBy: 'Ada',
      bank: null,
      store: customerDisplayStore({ name: `Mama${RLO} Put`, profile_photo_url: null }, RECEIPT_DEFAULTS),
      at: '2026-03-09T10:00:00Z',
      done: null,
      waiting: null,
    });
    for (const line of display.lines) {
      expect(line.name).not.toMatch(CONTROLS);
      expect([...line.name].length).toBeLessThanOrEqual(NAME_MAX);
    }

    // The exports: no cell a spreadsheet would compute is left unguarded, and each reads back.
    const saved: string[] = [];
    const saver = { saveFileText: async (_name: string, contents: string) => (saved.push(contents), '/tmp/x.csv') };
    for (const kind of ['inventory', 'customers', 'sales'] as const) await exportDataCsv(store.engine, saver, kind);
    const cells = saved.flatMap((text) => parseCsv(text).flat());
    expect(cells.filter(computable)).toEqual([]);
    expect(cells).toContain("'=HYPERLINK(\"http://x\",\"y\")");
    expect(cells).toContain("'-1-1 Zobo");
    expect(cells.some((cell) => CONTROLS.test(cell))).toBe(false);
  });
});

describe('the name bound on every way in', () => {
  const long = 'n'.repeat(NAME_MAX + 1);

  it.each([
    ['a product', () => api.inventory.create({ name: long, price: 1, category_id: general }), 'Keep the product name to 120 characters or fewer.'],
    [
      'a variation',
      () => api.inventory.create({ name: 'Shirt', price: 1, category_id: general, variations: [{ name: long, values: ['S'] }] }),
      'Keep each variation name and value to 120 characters or fewer.',
    ],
    ['a category', () => api.inventory.createCategory({ name: long }), 'Keep the category name to 120 characters or fewer.'],
    ['a customer', () => api.customers.create({ name: long }), "Keep the customer's name to 120 characters or fewer."],
    ['a product named only by control characters', () => api.inventory.create({ name: '\u0001\u202e', price: 1, category_id: general }), 'Enter the product name.'],
  ])('the store API refuses %s', async (_, call, message) => {
    await expect(call()).rejects.toThrow(message);
  });

  it('the import skips the row and says why; the other rows come in', async () => {
    const outcome = await api.inventory.import(
      csvFile(toCsv(['Name', 'Price', 'Category'], [[long, 5, ''], ['Rice', 5, long], ['Beans', 5, '']])),
      false,
    );
    expect(outcome.message).toBe(
      `Imported 1 product. 2 rows could not be read: Line 2 (${'n'.repeat(NAME_MAX - 1)}…): the name is too long (at most 120 characters), skipped. ` +
        'Line 3 (Rice): the category name is too long (at most 120 characters), skipped.',
    );
  });

  it('a pulled document over the bound is kept cut, and its snapshot too', async () => {
    await store.engine.applyChanges([{ op: 'upsert', collection: 'customers', doc_id: 'c1', payload: { name: `${RLO}${'a'.repeat(10_000)}` } }], 1);
    await store.engine.stageSnapshotPage('categories', [{ doc_id: 'k1', payload: { name: `drinks\n${'d'.repeat(500)}` } }]);
    await store.engine.commitSnapshot(2, ['categories']);
    expect((await store.engine.getDoc('customers', 'c1'))?.name).toBe(`${'a'.repeat(NAME_MAX - 1)}…`);
    expect((await store.engine.getDoc('categories', 'k1'))?.name).toBe(`drinks ${'d'.repeat(NAME_MAX - 8)}…`);
  });
});
