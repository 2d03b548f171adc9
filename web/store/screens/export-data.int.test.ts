import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openStore, type OpenStore } from '../../engine/int-helpers';
import { parseCsv } from '../../products/csv';
import { createLocalStoreApi, type EngineStoreApi } from '../../store-api';
import { KavraHost } from '../../testing/kavra-host';
import { exportDataCsv, type ExportSaver } from './export-data';

// Lagos: one hour east of UTC, all year.
const LAGOS = 60;

let store: OpenStore;
let api: EngineStoreApi;
let folder: string;

/** A store whose save dialogs answer, in order, with these file names in a temporary folder (null: cancelled). */
async function openWithDialogs(answers: (string | null)[]) {
  folder = mkdtempSync(join(tmpdir(), 'kavra-export-'));
  const host = new KavraHost({ dialogs: answers.map((name) => (name === null ? null : join(folder, name))) });
  store = await openStore(host);
  store.engine.setOperator({ id: 'u1', name: 'Ada', role: 'owner' });
  api = createLocalStoreApi({ engine: store.engine, syncNow: async () => undefined, creatorName: () => 'Ada' });
}

/** The save dialog of the host, remembering the names it was offered. */
function saver(): ExportSaver & { offered: string[] } {
  const offered: string[] = [];
  return {
    offered,
    saveFileText: (suggestedName, contents, extension = 'csv') => {
      offered.push(suggestedName);
      return store.host.invoke<string | null>('save_file_text', { suggestedName, contents, extension });
    },
  };
}

const readSaved = (path: string) => parseCsv(readFileSync(path, 'utf8'));

afterEach(async () => {
  await store.host.close();
  rmSync(folder, { recursive: true, force: true });
});

describe('exportDataCsv on a real store', () => {
  it('reads customers in pages of 500, asking once more after a full page', async () => {
    await openWithDialogs(['five-hundred.csv', 'five-hundred-one.csv']);
    for (let i = 0; i < 500; i += 1) await api.customers.create({ name: `Customer ${String(i).padStart(3, '0')}` });
    const pages = vi.spyOn(store.engine, 'queryCustomers');
    const save = saver();

    const full = await exportDataCsv(store.engine, save, 'customers');
    expect(full.count).toBe(500);
    expect(pages.mock.calls.map(([query]) => query?.offset)).toEqual([0, 500]);
    const rows = readSaved(full.path!);
    expect(rows).toHaveLength(501);
    expect(rows[0]).toEqual(['Name', 'Phone', 'Email', 'Address', 'Company', 'Added']);
    expect(rows[1][0]).toBe('Customer 000');

    await api.customers.create({ name: '=cmd', phone_no: '+234 803 000 0000', address: { street: '1 Broad St', city: 'Lagos' } });
    pages.mockClear();
    const more = await exportDataCsv(store.engine, save, 'customers');
    expect(more.count).toBe(501);
    expect(pages.mock.calls.map(([query]) => query?.offset)).toEqual([0, 500]);
    const written = readSaved(more.path!);
    expect(written).toHaveLength(502);
    expect(written.find((row) => row[0] === "'=cmd")).toEqual(["'=cmd", '+234 803 000 0000', '', '1 Broad St, Lagos', '', expect.any(String)]);
    expect(save.offered[0]).toMatch(/^kavra-customers-\d{4}-\d{2}-\d{2}\.csv$/);
  }, 120_000);

  it('exports the sales of one local day, from its midnight up to but not including the next', async () => {
    await openWithDialogs(['day.csv', 'all.csv']);
    const general = (await api.inventory.createCategory({ name: 'general' })).id;
    const rice = (await api.inventory.create({ name: 'Rice', price: 20, quantity_in_stock: 100, category_id: general })).id;
    const sellAt = async (iso: string, quantity: number) => {
      store.clock.time = Date.parse(iso);
      return api.sales.create({ items: [{ item_id: rice, quantity }], payment: { method: 'cash', amount: quantity * 2000 } });
    };
    await sellAt('2026-03-08T22:59:59.000Z', 1); // 23:59:59 on the 8th in Lagos
    const first = await sellAt('2026-03-08T23:00:00.000Z', 2); // midnight starting the 9th
    const last = await sellAt('2026-03-09T22:59:59.000Z', 3);
    await sellAt('2026-03-09T23:00:00.000Z', 4); // midnight starting the 10th
    const save = saver();

    const day = await exportDataCsv(store.engine, save, 'sales', { fromDay: '2026-03-09', toDay: '2026-03-09' }, LAGOS);
    expect(day.count).toBe(2);
    expect(save.offered[0]).toBe('kavra-sales-2026-03-09-to-2026-03-09.csv');
    const rows = readSaved(day.path!);
    expect(rows.slice(1).map((row) => row[0]).sort()).toEqual([first.reference, last.reference].sort());
    const lastRow = rows.find((row) => row[0] === last.reference)!;
    expect(lastRow).toEqual([last.reference, '2026-03-09T22:59:59.000Z', '', 'Walk-in', '', 'cash', 'Rice x3', '3', '60.00', '0.00', '', '60.00', '60.00', '0.00', 'completed']);

    const all = await exportDataCsv(store.engine, save, 'sales');
    expect(all.count).toBe(4);
    expect(save.offered[1]).toMatch(/^kavra-sales-\d{4}-\d{2}-\d{2}\.csv$/);
  });

  it('writes products with their category names, and gives no path when the dialog is cancelled', async () => {
    await openWithDialogs(['products.csv', null]);
    const drinks = (await api.inventory.createCategory({ name: 'drinks' })).id;
    await api.inventory.create({ name: 'Water 75cl', price: 200, cost_price: 150, quantity_in_stock: 48, reorder_point: 12, unit_of_measure: 'bottle', category_id: drinks, SKU: 'WAT-75', visible: false });
    const save = saver();

    const saved = await exportDataCsv(store.engine, save, 'inventory');
    expect(saved.count).toBe(1);
    expect(readSaved(saved.path!)).toEqual([
      ['SKU', 'Name', 'Category', 'Price', 'Cost price', 'In stock', 'Reorder point', 'Unit', 'Barcode', 'Visible', 'Description'],
      ['WAT-75', 'Water 75cl', 'Drinks', '200.00', '150.00', '48', '12', 'bottle', '', 'no', ''],
    ]);
    expect(save.offered[0]).toMatch(/^kavra-inventory-\d{4}-\d{2}-\d{2}\.csv$/);

    expect(await exportDataCsv(store.engine, save, 'inventory')).toEqual({ path: null, count: 1 });
  });
});
