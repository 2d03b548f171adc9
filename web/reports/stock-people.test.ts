import { describe, expect, it } from 'vitest';
import { profitByProduct, reportCatalog, reportView } from './figures';
import {
  buyNextList,
  customerKey,
  customerSummary,
  idleStock,
  lowMarginProducts,
  notSelling,
  productsTabFigures,
  restockSuggestions,
  soldByItem,
  staffRows,
  stockChangeSummary,
  stockSummary,
  varianceByPerson,
} from './stock-people';
import { WEEK, WEEK_CATEGORIES, WEEK_PRODUCTS, WEEK_SALES, WEEK_SHIFTS, at, line, product, sale, shift } from './test-kit';

const view = reportView(WEEK_SALES, WEEK);
const catalog = reportCatalog(WEEK_PRODUCTS, WEEK_CATEGORIES);

describe('stock', () => {
  it('values the shelf at cost and at price, variants at their own price', () => {
    const summary = stockSummary(catalog);
    expect(summary).toMatchObject({ products: 4, units: 15, valueAtCost: 43_500, valueAtPrice: 63_000, withoutCost: 0 });
    expect(summary.lowStock.map((i) => i.name)).toEqual(['Beans']);
    expect(summary.outOfStock.map((i) => i.name)).toEqual(['Rice']);
    expect(summary.variantsOut.map((v) => [v.item.name, v.labels])).toEqual([['Pen', ['Colour: Blue']]]);
  });

  it('lists what is in stock and did not sell, most money first', () => {
    expect(notSelling(view, catalog).map((r) => [r.item.name, r.quantity, r.valueAtCost, r.valueAtPrice])).toEqual([['Lamp', 2, 12_000, 20_000]]);
    expect([...soldByItem(view)]).toEqual([
      ['i1', 2],
      ['i2', 0],
      ['i3', 0],
    ]);
  });

  it('sums up the idle stock with a cost as the full list orders it', () => {
    // Products of equal worth at cost but different worth at price, and some without a cost.
    const products = Array.from({ length: 12 }, (_, i) =>
      product(`x${i}`, { name: ['Mat', 'Cup', 'mat'][i % 3], quantity_in_stock: 1 + (i % 2), price: 100 * (i % 4), ...(i % 5 === 0 ? {} : { cost_price: 50 * (i % 3) }) }),
    );
    const many = reportCatalog(products, []);
    const listed = notSelling(view, many).filter((r) => (r.valueAtCost ?? 0) > 0);
    for (const shown of [1, 2, 5]) {
      expect(idleStock(view, many, shown)).toEqual({
        count: listed.length,
        atCost: listed.reduce((sum, r) => sum + (r.valueAtCost ?? 0), 0),
        first: listed.slice(0, shown),
      });
    }
  });

  it.each([
    ['sold 3 of a product with none left in 7 days', { quantity_in_stock: 0 }, 3, 7, 6, 'Sold 3 in these 7 days. None left.'],
    ['no sales, reorder point 5, 2 in stock', { quantity_in_stock: 2, reorder_point: 5 }, 0, 7, 8, 'No sales in this period. 2 left.'],
    ['one day', { quantity_in_stock: 0 }, 2, 1, 28, 'Sold 2 in the last day. None left.'],
    ['29 in 7 days, exactly 58 for two weeks', { quantity_in_stock: 0 }, 29, 7, 58, 'Sold 29 in these 7 days. None left.'],
    ['10 in 3 days, 46.67 rounded up for two weeks', { quantity_in_stock: 0 }, 10, 3, 47, 'Sold 10 in these 3 days. None left.'],
    ['none left, no sales, no reorder point', { quantity_in_stock: 0 }, 0, 7, null, ''],
  ])('%s', (_name, data, sold, days, suggested, why) => {
    const c = reportCatalog([product('p', { name: 'P', price: 100, ...data })], []);
    const rows = restockSuggestions(stockSummary(c), new Map(sold ? [['p', sold]] : []), days);
    if (suggested === null) expect(rows).toEqual([]);
    else expect(rows.map((r) => [r.suggested, r.why])).toEqual([[suggested, why]]);
  });

  it('puts what ran out first in the buy list, then the fewest days left, then variants that ran out', () => {
    expect(buyNextList(catalog, view, 7, stockSummary(catalog)).map((r) => [r.item.name, r.suggested, r.cost, r.reason, r.urgent])).toEqual([
      ['Rice', 4, 8_000, 'None left · sold 2 in this period', true],
      ['Beans', 14, 42_000, '10 left · no sales in this period', false],
      ['Pen', null, null, 'Out of Blue · the rest are in stock', false],
    ]);
  });

  it('words the days left at this pace', () => {
    const c = reportCatalog([product('a', { name: 'A', quantity_in_stock: 1, reorder_point: 5 }), product('b', { name: 'B', quantity_in_stock: 4, reorder_point: 5 })], []);
    const v = reportView(
      [sale({ id: 's', atMs: at('2025-02-03T10:00:00'), total: 0, lines: [line({ itemId: 'a', quantity: 7, subtotal: 0 }), line({ itemId: 'b', quantity: 7, subtotal: 0 })] })],
      WEEK,
    );
    expect(buyNextList(c, v, 7, stockSummary(c)).map((r) => r.reason)).toEqual(['1 left · about 1 day at this pace', '4 left · about 4 days at this pace']);
  });

  it('names stock changes and sums rows with the same name', () => {
    const changes = stockChangeSummary([
      { kind: 'sale', reason: null, count: 3, unitsIn: 0, unitsOut: 5 },
      { kind: 'correction', reason: 'Correction: Damaged', count: 1, unitsIn: 0, unitsOut: 2 },
      { kind: 'correction', reason: 'damaged ', count: 1, unitsIn: 0, unitsOut: 1 },
      { kind: 'correction', reason: 'counted', count: 1, unitsIn: 4, unitsOut: 0 },
      { kind: 'correction', reason: null, count: 1, unitsIn: 1, unitsOut: 0 },
      { kind: 'correction', reason: 'Spilled', count: 1, unitsIn: 0, unitsOut: 1 },
      { kind: 'transfer', reason: null, count: 2, unitsIn: 2, unitsOut: 0 },
    ]);
    expect(changes.rows.map((r) => [r.label, r.count, r.unitsIn, r.unitsOut])).toEqual([
      ['Correction: damaged', 2, 0, 3],
      ['Correction: no reason given', 1, 1, 0],
      ['Correction: recounted', 1, 4, 0],
      ['Correction: spilled', 1, 0, 1],
      ['Sold to customers', 3, 0, 5],
      ['transfer', 2, 2, 0],
    ]);
    expect([changes.unitsIn, changes.unitsOut]).toEqual([7, 9]);
  });

  it('lists products under 10% margin, losses first', () => {
    const rows = [
      { key: 'a', name: 'A', quantity: 1, revenue: 1_000, cost: 901, profit: 99, margin: 9.9 },
      { key: 'b', name: 'B', quantity: 1, revenue: 1_000, cost: 900, profit: 100, margin: 10 },
      { key: 'c', name: 'C', quantity: 1, revenue: 1_000, cost: 1_200, profit: -200, margin: -20 },
      { key: 'd', name: 'D', quantity: 0, revenue: 0, cost: 0, profit: 0, margin: null },
    ];
    expect(lowMarginProducts({ rows }).map((r) => r.name)).toEqual(['C', 'A']);
    expect(lowMarginProducts(profitByProduct(view, catalog))).toEqual([]);
  });

  it('gathers the products tab', () => {
    const figures = productsTabFigures(view, catalog, 7);
    expect(figures).toMatchObject({ itemsSold: 7, productsSold: 2, buyCost: 50_000, runOut: 1, tiedUp: 12_000, categories: 'Food brought in 50% of sales, No category 50%.' });
    expect(figures.best('quantity').map((r) => r.name)).toEqual(['Soap', 'Rice']);
  });
});

describe('people', () => {
  it('sums drawers per person, most short first', () => {
    expect(varianceByPerson(WEEK_SHIFTS)).toEqual([{ name: 'Ada', shifts: 2, over: 1, short: 1, variance: -300 }]);
  });

  it('joins sales, drawers and open shifts per person', () => {
    const rows = staffRows(view, [...WEEK_SHIFTS, shift({ id: 'h4', openedAtMs: at('2025-02-08T09:00:00'), openedBy: { id: 'u3', name: 'Dayo' }, status: 'open' })]);
    expect(rows.map((r) => [r.name, r.sales?.net ?? null, r.open, r.drawer])).toEqual([
      ['Ada', 6_075, 0, { shifts: 2, off: 1, variance: -300 }],
      ['Chidi', 3_925, 1, null],
      ['Dayo', null, 1, null],
    ]);
  });

  it.each([
    [{ customerId: 'c1', customerPhone: '0803' }, 'id:c1'],
    [{ customerPhone: '+234 803-000 0001' }, 'phone:08030000001'],
    [{ customerPhone: '08030000001' }, 'phone:08030000001'],
    [{ customerEmail: ' Bola@Example.com ' }, 'email:bola@example.com'],
    [{ customerName: ' Bola ' }, 'name:bola'],
    [{}, null],
  ])('customerKey %j', (fields, key) => {
    expect(customerKey(sale({ id: 'k', atMs: 0, total: 0, ...fields }))).toBe(key);
  });

  it('sums customers, one person across phone spellings, returns taken off', () => {
    const summary = customerSummary(view);
    expect(summary.top.map((r) => [r.key, r.name, r.phone, r.count, r.net, r.averageSale, r.lastAtMs])).toEqual([
      ['id:c1', 'Bola', null, 1, 3_000, 3_000, at('2025-02-03T10:00:00')],
      ['phone:08030000001', 'Tunde', '+234 803 000 0001', 1, 2_000, 2_000, at('2025-02-06T18:00:00')],
    ]);
    expect(summary).toMatchObject({ named: { count: 2, net: 5_000 }, walkIn: { count: 1, net: 5_000 }, namedShare: 50 });
  });

  it('keeps a customer who only returned something in the period, without a last time', () => {
    const old = sale({
      id: 'o',
      atMs: at('2025-01-10T10:00:00'),
      total: 2_000,
      customerId: 'c9',
      customerName: 'Efe',
      status: 'refunded',
      returnedTotal: 2_000,
      returns: [{ atMs: at('2025-02-04T10:00:00'), byId: null, byName: null, total: 2_000, items: [] }],
    });
    expect(customerSummary(reportView([old], WEEK)).top).toEqual([
      { key: 'id:c9', name: 'Efe', phone: null, count: 0, net: -2_000, averageSale: 0, lastAtMs: null },
    ]);
  });
});
