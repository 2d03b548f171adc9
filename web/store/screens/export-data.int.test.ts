import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openStore, type OpenStore } from '../../engine/int-helpers';
import { parseCsv } from '../../products/csv';
import { exportSalesList } from '../../sales/export';
import { createLocalStoreApi, type EngineStoreApi } from '../../store-api';
import { KavraHost } from '../../testing/kavra-host';
import { txWriteDoc } from '../../engine/doc-store';
import { salesExportCsv } from '../../sales/sales-csv';
import { toSaleView } from '../../store-api';
import { ExportCancelled, exportDataCsv, SALES_EXPORT_PAGE_SIZE, type ExportFileWriter, type ExportSaver } from './export-data';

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

/** The save dialog plus the native writer that takes a file a piece at a time. */
function pieceSaver(host: Pick<KavraHost, 'invoke'> = store.host): ExportSaver & ExportFileWriter & { offered: string[] } {
  const offered: string[] = [];
  return {
    offered,
    saveFileText: () => Promise.reject(new Error('the sales file goes in pieces')),
    exportFileBegin: () => host.invoke<{ id: string }>('export_file_begin'),
    exportFileAppend: (id, text) => host.invoke<null>('export_file_append', { id, text }),
    exportFileSave: (id, suggestedName, extension = 'csv') => {
      offered.push(suggestedName);
      return host.invoke<string | null>('export_file_save', { id, suggestedName, extension });
    },
    exportFileDiscard: (id) => host.invoke<null>('export_file_discard', { id }),
  };
}

/** The pieces of unfinished exports the native side holds. */
const pieceFiles = (host: KavraHost = store.host) => {
  const folder = join(host.dataDir, 'exports');
  return existsSync(folder) ? readdirSync(folder) : [];
};

/** Sales enough for two export pages, at one time each second. */
async function addSales(count: number) {
  await store.driver.transaction(async (tx) => {
    for (let i = 0; i < count; i += 1) {
      await txWriteDoc(tx, 'docs', 'sales', `s${String(i).padStart(5, '0')}`, {
        created_at: new Date(Date.parse('2026-03-01T08:00:00Z') + i * 1000).toISOString(),
        reference: `R${i}`,
        total: 1000 + i,
        items: [{ name: `Item ${i % 5}`, quantity: 1 }],
        payment: { method: 'cash', amount: 1000 + i },
      });
    }
  });
}

const readSaved = (path: string) => parseCsv(readFileSync(path, 'utf8'));

/** A saved CSV file as one record per row, keyed by the header. */
function recordsOf(path: string): Record<string, string>[] {
  const [header, ...rows] = readSaved(path);
  return rows.map((row) => Object.fromEntries(header.map((name, i) => [name, row[i]])));
}

/** A column of money cells summed in whole kobo. */
const koboSum = (rows: Record<string, string>[], column: string) => rows.reduce((sum, row) => sum + Math.round(Number(row[column]) * 100), 0);
const kobo = (cell: string) => Math.round(Number(cell) * 100);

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
    // A spreadsheet reads a plus followed by spaced digits as a formula, so the phone is guarded too.
    expect(written.find((row) => row[0] === "'=cmd")).toEqual(["'=cmd", "'+234 803 000 0000", '', '1 Broad St, Lagos', '', expect.any(String)]);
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
    expect(lastRow).toEqual([last.reference, '2026-03-09T22:59:59.000Z', 'Ada', 'Walk-in', '', 'cash', 'Rice x3', '3', '60.00', '0.00', '', '60.00', '60.00', '0.00', '0.00', '60.00', 'Completed']);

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

  it('writes the same sales in both files: who sold each, what came back, and figures that add up', async () => {
    await openWithDialogs(['settings.csv', 'sales-page.csv']);
    const general = (await api.inventory.createCategory({ name: 'general' })).id;
    const rice = (await api.inventory.create({ name: 'Rice', price: 20, quantity_in_stock: 100, category_id: general })).id;
    const oil = (await api.inventory.create({ name: 'Oil', price: 15, quantity_in_stock: 100, category_id: general })).id;
    const sellAs = async (name: string, items: { item_id: string; quantity: number; discount?: { type: 'manual'; amount: number } }[]) => {
      store.engine.setOperator({ id: name.toLowerCase(), name, role: name === 'Ada' ? 'owner' : 'cashier' });
      store.clock.advance(60_000);
      return api.sales.create({ items, payment: { method: 'cash', amount: 100_000 } });
    };
    // ₦40 of rice less ₦5, and ₦15 of oil: ₦50.
    const discounted = await sellAs('Ada', [{ item_id: rice, quantity: 2, discount: { type: 'manual', amount: 500 } }, { item_id: oil, quantity: 1 }]);
    const partly = await sellAs('Bisi', [{ item_id: rice, quantity: 1 }, { item_id: oil, quantity: 2 }]);
    const whole = await sellAs('Bisi', [{ item_id: oil, quantity: 1 }]);
    await api.sales.return(partly.id, { items: [{ item_id: oil, quantity: 1 }] });
    await api.sales.return(whole.id, { items: [{ item_id: oil, quantity: 1 }] });
    const save = saver();

    const settingsFile = await exportDataCsv(store.engine, save, 'sales', { fromDay: '2026-03-09', toDay: '2026-03-09' }, 0);
    const toasts = { success: vi.fn(), error: vi.fn() };
    await exportSalesList(
      { find: (query, page) => api.sales.find(query, page), saveFileText: (name, text, ext) => save.saveFileText(name, text, ext), download: vi.fn(), toast: toasts },
      {},
      null,
      store.clock.now(),
    );
    expect(toasts.error).not.toHaveBeenCalled();
    const exported = recordsOf(settingsFile.path!);
    const listed = recordsOf(join(folder, 'sales-page.csv'));
    const byReceipt = (rows: Record<string, string>[], ref: string) => rows.find((row) => row.Receipt === ref)!;

    expect(exported.map((row) => [row.Receipt, row.Cashier, row.Status])).toEqual(
      expect.arrayContaining([
        [discounted.reference, 'Ada', 'Completed'],
        [partly.reference, 'Bisi', 'Partly returned'],
        [whole.reference, 'Bisi', 'Returned'],
      ]),
    );
    expect(byReceipt(exported, discounted.reference)).toMatchObject({ Subtotal: '55.00', Discount: '5.00', Total: '50.00', Returned: '0.00', Net: '50.00' });
    expect(byReceipt(exported, partly.reference)).toMatchObject({ Total: '50.00', Returned: '15.00', Net: '35.00' });
    for (const row of exported) {
      expect(kobo(row.Subtotal) - kobo(row.Discount)).toBe(kobo(row.Total));
      expect(kobo(row.Total) - kobo(row.Returned)).toBe(kobo(row.Net));
    }
    // The Sales page's file says the same of every sale.
    expect(listed).toHaveLength(exported.length);
    for (const row of exported) {
      expect(byReceipt(listed, row.Receipt)).toMatchObject({ 'Sold by': row.Cashier, Discount: row.Discount, Total: row.Total, Returned: row.Returned, Net: row.Net, Status: row.Status });
    }
    // Both files add up to the net takings the store itself reports.
    const insight = await store.engine.salesInsight({});
    expect(koboSum(exported, 'Total') - koboSum(exported, 'Returned')).toBe(koboSum(exported, 'Net'));
    expect(koboSum(exported, 'Net')).toBe(insight.completed.total);
    expect(koboSum(listed, 'Net')).toBe(insight.completed.total);
  });

  it('reads each sale short only where the file then says what the whole sale says', async () => {
    await openWithDialogs(['odd.csv', 'odd-pieces.csv']);
    const vat = (amount_kobo: unknown, extra: Record<string, unknown> = {}) => ({ tax_id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, amount_kobo, ...extra });
    const taxed = (lines: unknown, prices_include_tax = true) => ({ group_id: 'std', treatment: 'taxable', prices_include_tax, lines });
    const line = (name: unknown, quantity: unknown, more: Record<string, unknown> = {}) => ({ item_id: `p-${String(name)}`, name, sku: 'S', quantity, price: 500, subtotal: 500, ...more });
    const card = { method: 'card', amount: 150_050, reference: 'TX1', last4: '4242' };
    // [how it comes, the sale]: "short" where the short form reads the same, "whole" where it could not.
    const sales: ['short' | 'whole', Record<string, unknown>][] = [
      ['short', { reference: 'R1', items: [line('Rice', 2, { tax: taxed([vat(70)]) }), line('Oil', 1)], subtotal: 150_000, total_discount: 250, total: 149_750, change: 0, payment: card, operator: { id: 'u1', name: 'Ada' }, customer_info: { name: ' Bisi ', phone_no: '0803' } }],
      ['short', { reference: 'R2', items: [line('Shirt', 1, { variant: { Size: 'Large', Colour: '' } }), line('Rice, "Ofada"', 1.5), line('=SUM(A1)', 1e20), 'gift', line('Mat', 1, { variant: 'Large' })], total: 100, payment: 'cash', operator: 'Ada', creator: 'Bola' }],
      ['short', { reference: 'R3', items: [line('Tea', 3, { tax: taxed([vat(150), 'none', { tax_id: 'levy', amount_kobo: 5 }], false) }), line('Pot', 1, { tax: taxed([vat(-20)]) }), line('Mug', 1, { tax: taxed({ vat: 1 }) }), line('Cup', 1, { tax: 'vat' })], subtotal: 'abc', total: -500, payment: { method: 7, amount: 100.5 }, operator: { name: '  ' }, creator: 'Chidi', customer_info: ['Ada'] }],
      ['short', { local_ref: 'L4', reference: 'R4', _local: true, items: { a: line('Ghost', 1) }, total: 1000, customer_info: { name: 'Ada', phone_no: 803 } }],
      ['short', { created_at: '2026-03-01 08:00:05', total: 0 }],
      ['whole', { reference: 'W1', items: [line('Rice', 1), line('Free', 0)], total: 1000 }],
      ['whole', { reference: 'W2', items: [line('Rice', '2')], total: 1000 }],
      ['whole', { reference: 'W3', items: [line('Rice', 1, { tax: taxed([vat(12.5)]) })], total: 1000 }],
      ['whole', { reference: 'W4', items: [line('Rice', 1, { tax: taxed([{ tax_id: 'vat' }]) })], total: 1000 }],
      ['whole', { reference: 'W5', items: [line('Rice', 1, { tax: taxed([vat(1), vat(1), vat(1), vat(1)]) })], total: 1000 }],
      ['whole', { reference: 'W6', items: Array.from({ length: 13 }, (_, i) => line(`Item ${i}`, 1)), total: 6500 }],
      ['whole', { reference: 'W7', items: [line('Rice', 2, { tax: taxed([vat(70)], false) }), line('Oil', 1)], total: 1570, status: 'refunded', returned_items: [{ item_id: 'p-Rice', sku: 'S', quantity: 1 }] }],
      ['whole', { reference: 'W8', items: [line('Rice', 1)], total: 500, status: 'refunded' }],
    ];
    await store.driver.transaction(async (tx) => {
      for (const [i, [, sale]] of sales.entries()) {
        await txWriteDoc(tx, 'docs', 'sales', `odd${String(i).padStart(2, '0')}`, { created_at: `2026-03-01T08:00:${String(10 + i)}.000Z`, ...sale });
      }
    });
    const everySale = await store.engine.listSales({ limit: 500 });
    expect(everySale).toHaveLength(sales.length);

    const saved = await exportDataCsv(store.engine, saver(), 'sales', null, LAGOS);
    const expected = salesExportCsv(everySale.map((row) => toSaleView(row, { creator: '' })));
    expect(readFileSync(saved.path!, 'utf8')).toBe(expected);
    const inPieces = await exportDataCsv(store.engine, pieceSaver(), 'sales', null, LAGOS);
    expect(readFileSync(inPieces.path!)).toEqual(readFileSync(saved.path!));

    const page = await store.engine.salesExportPage({}, { limit: 500 });
    const how = (id: string) => sales[Number(id.slice(3))][0];
    expect(page.rows.map((row) => [row.id, row.whole ? 'whole' : 'short'])).toEqual(everySale.map((row) => [row.id, how(row.id)]));
  });

  it('pages a long history by cursor into the very file one read of every sale gave, with progress, and stops when told', async () => {
    await openWithDialogs(['paged.csv', 'pieces.csv']);
    // Runs of sales at the very same second (pages end inside them), and a few without a time, which come last.
    const count = SALES_EXPORT_PAGE_SIZE + 37;
    await store.driver.transaction(async (tx) => {
      for (let i = 0; i < count; i += 1) {
        const created = i % 50 === 7 ? {} : { created_at: new Date(Date.parse('2026-03-01T08:00:00Z') + Math.floor(i / 9) * 1000).toISOString() };
        await txWriteDoc(tx, 'docs', 'sales', `s${String((i * 7919) % 100_000).padStart(5, '0')}`, {
          ...created,
          reference: `R${i}`,
          total: 1000 + i,
          status: i % 13 === 0 ? 'refunded' : 'completed',
          items: [{ name: `Item ${i % 5}`, quantity: 1 + (i % 3) }],
          payment: { method: i % 2 ? 'cash' : 'transfer', amount: 1000 + i },
        });
      }
    });
    // What the export once did: every sale at once, in the order of the sales list.
    const everySale = [];
    for (let offset = 0; ; offset += 500) {
      const page = await store.engine.listSales({ limit: 500, offset });
      everySale.push(...page);
      if (page.length < 500) break;
    }
    expect(everySale).toHaveLength(count);
    const expected = salesExportCsv(everySale.map((row) => toSaleView(row, { creator: '' })));

    const seen: number[] = [];
    const paged = await exportDataCsv(store.engine, saver(), 'sales', null, LAGOS, { onProgress: (rows) => seen.push(rows) });
    expect(paged.count).toBe(count);
    expect(readFileSync(paged.path!, 'utf8')).toBe(expected);
    expect(seen).toEqual([SALES_EXPORT_PAGE_SIZE, count]);
    const pieces = pieceSaver();
    const inPieces = await exportDataCsv(store.engine, pieces, 'sales', null, LAGOS, { onProgress: (rows) => seen.push(rows) });
    expect(inPieces).toEqual({ path: join(folder, 'pieces.csv'), count });
    expect(readFileSync(inPieces.path!, 'utf8')).toBe(expected);
    expect(pieces.offered).toEqual([`kavra-sales-${new Date().toISOString().slice(0, 10)}.csv`]);
    expect(seen.slice(2)).toEqual([SALES_EXPORT_PAGE_SIZE, count]);
    expect(pieceFiles()).toEqual([]);

    // Small pages meet every kind of page end: inside a run of equal times, and from timed sales to those without a time.
    const inSevens: string[] = [];
    for (let before: string | null | undefined; before !== null; ) {
      const page = await store.engine.salesPageBefore({}, before ? { before, limit: 7 } : { limit: 7 });
      inSevens.push(...page.rows.map((row) => row.id));
      before = page.next;
    }
    expect(inSevens).toEqual(everySale.map((row) => row.id));

    // A period holds only its own sales, in the same order.
    const inMarch = await store.engine.salesPageBefore({ from: Date.parse('2026-03-01T08:00:10Z'), to: Date.parse('2026-03-01T08:00:20Z') }, { limit: 4 });
    expect(inMarch.rows.map((row) => row.id)).toEqual(
      everySale.filter((row) => typeof row.data.created_at === 'string' && row.data.created_at >= '2026-03-01T08:00:10' && row.data.created_at < '2026-03-01T08:00:20').slice(0, 4).map((row) => row.id),
    );

    const stop = new AbortController();
    const save = saver();
    const stopped = exportDataCsv(store.engine, save, 'sales', null, LAGOS, { signal: stop.signal, onProgress: () => stop.abort() });
    await expect(stopped).rejects.toBeInstanceOf(ExportCancelled);
    await expect(stopped).rejects.toThrow('The export was stopped. Nothing was saved.');
    expect(save.offered).toEqual([]);
  });
  it('writes the sales file in pieces that never reach the chosen name when the export stops, fails or is killed', async () => {
    await openWithDialogs(['after-stop.csv', 'after-failure.csv', 'after-kill.csv']);
    await addSales(SALES_EXPORT_PAGE_SIZE + 5);
    const range = { fromDay: '2026-03-01', toDay: '2026-03-01' };

    // Stopped after the first page: nothing offered, no pieces kept.
    const stop = new AbortController();
    const stopping = pieceSaver();
    const stopped = exportDataCsv(store.engine, stopping, 'sales', range, 0, { signal: stop.signal, onProgress: () => stop.abort() });
    await expect(stopped).rejects.toBeInstanceOf(ExportCancelled);
    expect(stopping.offered).toEqual([]);
    expect(pieceFiles()).toEqual([]);

    // The second page cannot be read, after the first was written: its error, and no pieces kept.
    const readPage = store.engine.salesExportRead.bind(store.engine);
    const pages = vi.spyOn(store.engine, 'salesExportRead').mockImplementationOnce(readPage).mockRejectedValueOnce(new Error('disk I/O error'));
    const written: number[] = [];
    await expect(exportDataCsv(store.engine, pieceSaver(), 'sales', range, 0, { onProgress: (rows) => written.push(rows) })).rejects.toThrow('disk I/O error');
    expect(written).toEqual([SALES_EXPORT_PAGE_SIZE]);
    expect(pieceFiles()).toEqual([]);
    pages.mockRestore();

    // Killed in the middle (the native side that writes the pieces): the chosen folder holds
    // nothing, and the next export clears what was left.
    const home = mkdtempSync(join(tmpdir(), 'kavra-export-home-'));
    const writer = new KavraHost({ dataHome: home, dialogs: [join(folder, 'after-kill.csv')] });
    let killed: Promise<void> | null = null;
    // Calls after the kill are never answered, as for a process that is gone.
    const invoke: KavraHost['invoke'] = (cmd, args) => (killed ? new Promise(() => undefined) : writer.invoke(cmd, args));
    void exportDataCsv(store.engine, pieceSaver({ invoke }), 'sales', range, 0, {
      onProgress: () => {
        killed ??= writer.kill();
      },
    });
    await vi.waitFor(() => expect(killed).not.toBeNull());
    await killed;
    const again = new KavraHost({ dataHome: home });
    try {
      expect(readdirSync(folder)).toEqual([]);
      expect(pieceFiles(again)).toHaveLength(1);
      const { id } = await again.invoke<{ id: string }>('export_file_begin');
      expect(pieceFiles(again)).toEqual([`export-${id}.part`]);
      await again.invoke('export_file_discard', { id });
      expect(pieceFiles(again)).toEqual([]);
    } finally {
      await again.close();
      rmSync(home, { recursive: true, force: true });
    }
    expect(readdirSync(folder)).toEqual([]);
  });
});
