import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Engine } from '../engine';
import { openStore, type OpenStore } from '../engine/int-helpers';
import { IMPORT_UNAVAILABLE, OfflineStoreApi, toOfflineBusiness, type ImportParseLike, type ProductImportKit } from './offline';
import { loadTaxConfig, storeTaxConfig, type TaxSource } from './tax-config';

const PROFILE = { name: 'Mama Put', address: '1 Road', phone: '0803', currency: 'NGN' as const };
const VAT = {
  taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, position: 1, active: true }],
  groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
  default_group_id: 'std',
  prices_include_tax: true,
};

let store: OpenStore;
beforeEach(async () => {
  store = await openStore();
});
afterEach(async () => {
  await store.host.close();
});

/** A stand-in for the CSV import: "name,category" lines, each a new product. */
function fakeKit(): ProductImportKit {
  type Row = { name: string; category: string };
  return {
    readFileText: (file) => file.text(),
    parseProductsCsv: (text) => {
      const rows = text.split('\n').filter(Boolean).map((line) => {
        const [name, category] = line.split(',');
        return { name, category };
      });
      return { rows, errors: ['Line 1: no name'], fatal: text.startsWith('!') ? 'That file is not a product list.' : null };
    },
    loadImportProducts: async () => [],
    planProductImport: (parse) => parse.rows,
    runProductImport: async ({ engine, ensureCategory }, _parse, plan) => {
      const rows = plan as Row[];
      await Promise.all(
        rows.map(async (row) => engine.enqueue('inventory.create', { name: row.name, price: 1, category_id: await ensureCategory(row.category.toLowerCase()) })),
      );
      return { created: rows.length, updated: 0, skipped: 0, failed: 0, issues: [], header: [] };
    },
    importSummary: (result) => `Imported ${result.created} product(s).`,
  };
}

function form(file: unknown, fields: Record<string, string> = {}): FormData {
  const data = new FormData();
  if (file !== undefined) data.set('file', file as Blob);
  for (const [key, value] of Object.entries(fields)) data.set(key, value);
  return data;
}

const csv = (text: string, name = 'products.csv') => new File([text], name, { type: 'text/csv' });

describe('the offline store API', () => {
  it('answers the business record and keeps its sales free of sync state', async () => {
    const business = toOfflineBusiness('s1', PROFILE, '2026-01-01T00:00:00Z');
    const api = new OfflineStoreApi({ engine: store.engine, creatorName: 'Ada', business });
    expect(await api.business.get()).toEqual(business);
    expect(api.localOnly).toBe(true);
    expect(() => api.syncSoon()).not.toThrow();

    const general = await api.inventory.createCategory({ name: 'general' });
    const { id } = await api.inventory.create({ name: 'Rice', price: 20, quantity_in_stock: 5, category_id: general.id });
    const sale = await api.sales.create({ items: [{ item_id: id, quantity: 1 }], payment: { method: 'cash', amount: 2000 } });
    expect(sale).not.toHaveProperty('sync_state');
    expect(sale.creator).toBe('Ada');
  });

  it('imports products, reusing a category of any case and creating a new one once', async () => {
    const api = new OfflineStoreApi({ engine: store.engine, business: () => toOfflineBusiness('s1', PROFILE, 'T'), productImport: fakeKit() });
    await store.engine.applyChanges([{ op: 'upsert', collection: 'categories', doc_id: 'k1', payload: { name: 'Drinks' } }], 1);
    const outcome = await api.inventory.import(form(csv('Malt,Drinks\nChips,Snacks\nPuff,SNACKS\n')), false);
    expect(outcome.message).toBe('Imported 3 product(s).');
    const categories = await store.engine.listCategories();
    expect(categories.map((row) => row.data.name)).toEqual(['Drinks', 'snacks']);
    const products = (await api.inventory.list()).inventory.map((p) => [p.name, p.category_name]);
    expect(products).toEqual([
      ['Chips', 'Snacks'],
      ['Malt', 'Drinks'],
      ['Puff', 'Snacks'],
    ]);
  });

  it.each<[string, FormData, string]>([
    ['no file', form(undefined), 'Choose a CSV file to import.'],
    ['a text instead of a file', form('Malt,Drinks'), 'Choose a CSV file to import.'],
    ['an Excel file', form(csv('x', 'Stock.XLSX')), 'Excel files cannot be read without an internet connection. In Excel choose Save As, then CSV, and import that file.'],
    ['an unusable file', form(csv('!garbage')), 'That file is not a product list.'],
    ['a file without products', form(csv('')), 'Line 1: no name'],
  ])('refuses %s', async (_, data, message) => {
    const api = new OfflineStoreApi({ engine: store.engine, business: () => toOfflineBusiness('s1', PROFILE, 'T'), productImport: fakeKit() });
    await expect(api.inventory.import(data, false)).rejects.toThrow(message);
    expect(await store.engine.listCommands()).toEqual([]);
  });

  it('says so when the import is not available', async () => {
    const api = new OfflineStoreApi({ engine: store.engine, business: () => toOfflineBusiness('s1', PROFILE, 'T') });
    await expect(api.inventory.import(form(csv('Malt,Drinks')), false)).rejects.toThrow(IMPORT_UNAVAILABLE);
  });
});

describe('tax settings', () => {
  const source = (over: Partial<TaxSource> = {}): TaxSource => ({
    engine: store.engine as Engine,
    ready: true,
    mode: 'offline',
    syncNow: vi.fn(),
    can: () => true,
    cloud: null,
    ...over,
  });

  it("round-trips through an offline store's engine", async () => {
    expect(await loadTaxConfig(source())).toBeNull();
    const saved = await storeTaxConfig(source(), VAT);
    expect(saved).toMatchObject({ default_group_id: 'std', prices_include_tax: true });
    expect(await loadTaxConfig(source())).toEqual(saved);
  });

  it('needs the right to save taxes and stores nothing without it', async () => {
    await expect(storeTaxConfig(source({ can: () => false }), VAT)).rejects.toThrow('Your role does not allow this. Ask the owner.');
    expect(await loadTaxConfig(source())).toBeNull();
  });

  it("refuses a configuration the engine rejects, with the engine's message", async () => {
    const bad = { ...VAT, groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['missing'] }] };
    const refusal = await storeTaxConfig(source(), bad).catch((error: unknown) => error);
    expect(refusal).toMatchObject({ name: 'PlanError' });
    expect(await loadTaxConfig(source())).toBeNull();
  });

  it('saves to the cloud in linked mode and then asks for a sync', async () => {
    const order: string[] = [];
    const cloud = {
      get: vi.fn(async () => VAT),
      save: vi.fn(async (config: unknown) => (order.push('save'), config)),
    };
    const syncNow = vi.fn(async () => {
      order.push('sync');
      throw new Error('offline');
    });
    const linked = source({ mode: 'linked', cloud, syncNow });
    expect(await storeTaxConfig(linked, VAT)).toMatchObject({ default_group_id: 'std' });
    expect(order).toEqual(['save', 'sync']);
    expect(await loadTaxConfig(source({ engine: null, mode: 'linked', cloud }))).toMatchObject({ default_group_id: 'std' });
    const broken = { get: vi.fn(async () => Promise.reject(new Error('500'))), save: cloud.save };
    expect(await loadTaxConfig(source({ engine: null, mode: 'linked', cloud: broken }))).toBeNull();
  });
});
