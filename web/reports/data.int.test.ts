import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openStore, type OpenStore } from '../engine/int-helpers';
import type { ServerChange } from '../engine/server-state';
import type { Doc } from '../engine/types';
import { loadReportCatalog, loadReportData } from './data';
import { paymentsByMethod, reportCatalog, summarizeSales } from './figures';
import { idleStock, stockSummary } from './stock-people';

// A week of a busy shop in UTC: 350 sales from Monday 2 March 2026, some
// taken back in part later the same day, some wholly; one sale of the week
// before taken back in this week; 620 products.
const UTC = 0;
const WEEK = { from: Date.parse('2026-03-02T00:00:00Z'), to: Date.parse('2026-03-09T00:00:00Z') };
const METHODS = ['cash', 'transfer', 'card', 'pos'];
const iso = (ms: number) => new Date(ms).toISOString();

function weekSales(): Record<string, Doc> {
  const sales: Record<string, Doc> = {};
  for (let i = 0; i < 350; i += 1) {
    const day = i % 7;
    const at = WEEK.from + day * 86_400_000 + (8 + (i % 12)) * 3_600_000 + i * 1_000;
    const quantity = 1 + (i % 4);
    const price = 1_000 + (i % 9) * 250;
    const total = quantity * price;
    const sale: Doc = {
      created_at: iso(at),
      total,
      subtotal: total,
      total_discount: i % 5 === 0 ? 100 : 0,
      status: 'completed',
      payment: { method: METHODS[i % METHODS.length] },
      operator: { id: `u${i % 3}`, name: ['Ada', 'Chidi', 'Efe'][i % 3] },
      items: [{ item_id: `p${i % 40}`, name: `Product ${i % 40}`, quantity, price, subtotal: total, cost_price: 600 }],
      reference: `R-${i}`,
    };
    if (i % 25 === 0) {
      Object.assign(sale, {
        status: 'refunded',
        returned_total: total,
        returned_items: [{ item_id: `p${i % 40}`, sku: '', quantity }],
        returns: [{ at: iso(at + 3_600_000), by: { id: 'u0', name: 'Ada' }, total, items: [{ item_id: `p${i % 40}`, sku: '', quantity }] }],
      });
    } else if (i % 7 === 0 && quantity > 1) {
      Object.assign(sale, {
        status: 'refunded',
        returned_total: price,
        returned_items: [{ item_id: `p${i % 40}`, sku: '', quantity: 1 }],
        returns: [{ at: iso(at + 3_600_000), by: { id: 'u1', name: 'Chidi' }, total: price, items: [{ item_id: `p${i % 40}`, sku: '', quantity: 1 }] }],
      });
    }
    sales[`s${i}`] = sale;
  }
  sales.old = {
    created_at: '2026-02-25T10:00:00Z',
    total: 5_000,
    subtotal: 5_000,
    status: 'refunded',
    returned_total: 5_000,
    returned_items: [{ item_id: 'p1', sku: '', quantity: 1 }],
    returns: [{ at: '2026-03-03T10:00:00Z', by: { id: 'u0', name: 'Ada' }, total: 5_000, items: [{ item_id: 'p1', sku: '', quantity: 1 }] }],
    payment: { method: 'cash' },
    items: [{ item_id: 'p1', name: 'Product 1', quantity: 1, price: 5_000, subtotal: 5_000 }],
  };
  return sales;
}

let store: OpenStore;

beforeAll(async () => {
  store = await openStore();
  const changes: ServerChange[] = [
    ...Object.entries(weekSales()).map(([doc_id, payload]) => ({ op: 'upsert', collection: 'sales', doc_id, payload })),
    ...Array.from({ length: 620 }, (_, i) => ({
      op: 'upsert',
      collection: 'inventory_items',
      doc_id: `p${i}`,
      payload: { name: `Product ${i}`, price: 1_000, cost_price: 600, quantity_in_stock: i % 10 },
    })),
  ];
  await store.engine.applyChanges(changes, 1);
});

afterAll(async () => {
  await store.host.close();
});

describe('report data from a real store', () => {
  it('loads the period and adds up to the engine’s own figures', async () => {
    const progress: number[] = [];
    const data = await loadReportData(store.engine, WEEK, { onProgress: (n) => progress.push(n) });
    expect(progress).toEqual([350]);

    const insight = await store.engine.salesInsight({ from: WEEK.from, to: WEEK.to });
    const summary = summarizeSales(data.view, UTC, WEEK.to);
    expect(data.view.count).toBe(insight.gross.count);
    expect(summary.totalSales).toBe(insight.gross.total);
    expect(summary.count).toBe(insight.completed.count);
    expect(summary.discounts).toBe(insight.completed.discount);
    // Every return of the week's own sales lies in the week; the older sale's return is the rest.
    expect(summary.returns).toBe(insight.returned.total + 5_000);
    expect(summary.netSales).toBe(insight.completed.total - 5_000);
    expect(paymentsByMethod(data.view).total).toBe(summary.netSales);

    expect(data.view.returns.filter((r) => r.saleId === 'old').map((r) => r.total)).toEqual([5_000]);
  });

  it('reads every product for the tabs that list them, and the history setting', async () => {
    const catalog = await loadReportCatalog(store.engine);
    expect(catalog.items).toHaveLength(620);
    expect(stockSummary(catalog).outOfStock).toHaveLength(62);
    const data = await loadReportData(store.engine, WEEK);
    expect(data.history).toEqual({ days: await store.engine.historyDays(), since: null });
    // The period itself holds only the products its figures name, each as the whole catalogue has it.
    expect(data.catalog.items.length).toBeLessThan(620);
    for (const item of data.catalog.items) expect(item).toEqual(catalog.byId.get(item.id));
    expect(data.idle).toEqual(idleStock(data.view, catalog, 2));
  });

  it('reads only the fields the catalogue uses, and builds the catalogue the whole documents give', async () => {
    await store.engine.applyChanges(
      [
        {
          op: 'upsert',
          collection: 'inventory_items',
          doc_id: 'p-variants',
          payload: {
            name: 'Ankara',
            SKU: 'ANK',
            category_id: 'cloth',
            price: 5_000,
            cost_price: 0,
            reorder_point: 2,
            image_url: `data:image/png;base64,${'A'.repeat(50_000)}`,
            description: 'Wax print',
            variant_combinations: [{ sku: 'ANK-R', combination: { Colour: 'Red' }, quantity_in_stock: 3, price: 5_500 }, { combination: { Colour: 'Blue' } }],
          },
        },
        { op: 'upsert', collection: 'inventory_items', doc_id: 'p-bare', payload: { name: 42, quantity_in_stock: 'many' } },
      ],
      2,
    );
    const catalog = await loadReportCatalog(store.engine);
    const whole = reportCatalog(await store.engine.listDocs('inventory_items'), await store.engine.listCategories());
    expect(catalog).toEqual(whole);
    expect(catalog.byId.get('p-variants')?.variants).toEqual([{ sku: 'ANK-R', label: 'Colour: Red', quantity: 3, price: 5_500 }]);
    const [read] = await store.engine.listDocs('inventory_items', { limit: 1, offset: 1, fields: ['name', 'image_url") --'] });
    expect(read).toEqual({ id: 'p-variants', data: { name: 'Ankara', 'image_url") --': null } });
    const all = await store.engine.listDocFields('inventory_items', ['name', 'image_url") --']);
    expect(all.map((doc) => doc.id)).toEqual(whole.items.map((item) => item.id));
    expect(all[1]).toEqual(read);
    // Only the documents asked for, whatever their ids hold.
    const some = await store.engine.listDocFields('inventory_items', ['name'], ['p-variants', "p1' OR 1=1 --", 'p3', 'missing']);
    expect(some).toEqual([{ id: 'p-variants', data: { name: 'Ankara' } }, { id: 'p3', data: { name: 'Product 3' } }]);
    expect(await store.engine.listDocFields('inventory_items', ['name'], [])).toEqual([]);
  });
});
