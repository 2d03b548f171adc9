import { describe, expect, it } from 'vitest';
import {
  categorySales,
  paymentsByMethod,
  productSales,
  profitByProduct,
  productsNamedBy,
  profitTotals,
  reportCatalog,
  reportView,
  saleReturns,
  staffSummary,
  summarizeSales,
  topProducts,
  variantSales,
} from './figures';
import { LAGOS, WEEK, WEEK_CATEGORIES, WEEK_NOW, WEEK_PRODUCTS, WEEK_SALES, at, line, sale } from './test-kit';

const view = reportView(WEEK_SALES, WEEK);
const catalog = reportCatalog(WEEK_PRODUCTS, WEEK_CATEGORIES);

describe('reportCatalog', () => {
  it('reads products and names categories', () => {
    expect(catalog.byId.get('i3')).toMatchObject({
      name: 'Pen',
      sku: null,
      cost: 500,
      reorderPoint: null,
      variants: [
        { sku: 'PEN-B', label: 'Colour: Blue', quantity: 0, price: null },
        { sku: 'PEN-R', label: 'Colour: Red', quantity: 3, price: null },
      ],
    });
    expect([...catalog.categoryNames]).toEqual([
      ['food', 'Food'],
      ['stat', 'Stationery'],
    ]);
  });

  it('cleans what is missing or not a number', () => {
    const odd = reportCatalog([{ id: 'z', data: { name: '  ', price: 'x', cost_price: 0, quantity_in_stock: null, reorder_point: -1 } }], []);
    expect(odd.items[0]).toEqual({ id: 'z', name: '(unnamed)', sku: null, categoryId: null, price: 0, cost: null, quantity: 0, reorderPoint: null, variants: [] });
  });
});

describe('returns of a sale', () => {
  const base = {
    id: 'r',
    atMs: at('2025-02-03T10:00:00'),
    status: 'refunded' as const,
    operatorName: 'Ada',
  };
  const recorded = (total: number, items: { itemId: string; sku: string; quantity: number }[]) => [
    { atMs: at('2025-02-04T10:00:00'), byId: null, byName: 'Bisi', total, items },
  ];
  const twoLines = [line({ itemId: 'a', name: 'A', quantity: 2, subtotal: 6_000 }), line({ itemId: 'b', name: 'B', quantity: 1, subtotal: 4_000 })];

  it.each([
    ['a unit of a two-unit line', 10_000, twoLines, recorded(3_000, [{ itemId: 'a', sku: '', quantity: 1 }]), [3_000]],
    ['the difference goes to the largest line', 10_000, twoLines, recorded(3_100, [{ itemId: 'a', sku: '', quantity: 1 }]), [3_100]],
    [
      'tax added on top is taken off',
      1_075,
      [line({ itemId: 'a', quantity: 1, subtotal: 1_000, taxAdded: 75 })],
      recorded(1_075, [{ itemId: 'a', sku: '', quantity: 1 }]),
      [1_000],
    ],
    [
      'the first of equal lines takes the rounding',
      999,
      [line({ itemId: 'a', subtotal: 333 }), line({ itemId: 'b', subtotal: 333 }), line({ itemId: 'c', subtotal: 333 })],
      recorded(1_000, [
        { itemId: 'a', sku: '', quantity: 1 },
        { itemId: 'b', sku: '', quantity: 1 },
        { itemId: 'c', sku: '', quantity: 1 },
      ]),
      [334, 333, 333],
    ],
    [
      'an item matched by id when its sku differs, and more units than sold are capped',
      10_000,
      twoLines,
      recorded(0, [{ itemId: 'b', sku: 'OLD', quantity: 3 }]),
      [4_000],
    ],
  ])('%s', (_name, total, lines, returns, values) => {
    const entries = saleReturns(sale({ ...base, total, lines, returns, returnedTotal: returns[0].total || total }));
    expect(entries[0].lines.map((l) => l.value)).toEqual(values);
    expect(entries[0]).toMatchObject({ dated: true, by: 'Bisi' });
  });

  it('a refund without recorded returns is one undated return with the lines taken back', () => {
    const entries = saleReturns(
      sale({ ...base, total: 10_000, lines: twoLines, returnedTotal: 4_000, returnedItems: [{ itemId: 'b', sku: '', quantity: 1 }] }),
    );
    expect(entries).toEqual([
      expect.objectContaining({ dated: false, atMs: base.atMs, by: 'Ada', total: 4_000, lines: [expect.objectContaining({ itemId: 'b', name: 'B', quantity: 1, value: 4_000 })] }),
    ]);
    // Its time is the sale's, so it counts only in a period that holds the sale.
    const later = { from: at('2025-02-04T00:00:00'), to: at('2025-02-05T00:00:00') };
    expect(reportView([sale({ ...base, total: 10_000, lines: twoLines, returnedTotal: 4_000 })], later).returns).toEqual([]);
  });

  it('recorded returns short of the returned total get an undated rest without lines', () => {
    const entries = saleReturns(
      sale({ ...base, total: 10_000, lines: twoLines, returnedTotal: 7_000, returns: recorded(3_000, [{ itemId: 'a', sku: '', quantity: 1 }]) }),
    );
    expect(entries.map((e) => [e.dated, e.total, e.lines.length])).toEqual([
      [true, 3_000, 1],
      [false, 4_000, 0],
    ]);
  });

  it('a sale that was not returned has none', () => {
    expect(saleReturns(sale({ id: 'n', atMs: 0, total: 100 }))).toEqual([]);
  });
});

describe('reportView', () => {
  it('keeps sales made in the period and returns made in it, including those of older sales', () => {
    expect(view.count).toBe(4);
    expect(view.operators.reduce((sum, o) => sum + o.sales, 0)).toBe(4);
    expect(view.returns.map((r) => [r.saleId, r.total])).toEqual([
      ['s1', 3_000],
      ['s4', 1_075],
      ['s5', 4_000],
    ]);
    expect(view.undated).toBe(0);
  });
});

describe('summarizeSales', () => {
  it('adds up the week', () => {
    const summary = summarizeSales(view, LAGOS, WEEK_NOW);
    expect(summary).toMatchObject({
      totalSales: 18_075,
      returns: 8_075,
      returnCount: 3,
      netSales: 10_000,
      count: 3,
      averageSale: 3_333,
      itemsSold: 7,
      discounts: 500,
      grain: 'day',
      bestDay: { day: '2025-02-03', net: 10_000, count: 1 },
      worstDay: { day: '2025-02-04', net: 7_000, count: 2 },
      daysWithoutSales: 5,
    });
    expect(summary.trend.map((p) => [p.key, p.count, p.net])).toEqual([
      ['2025-02-03', 1, 10_000],
      ['2025-02-04', 2, 7_000],
      ['2025-02-05', 0, -3_000],
      ['2025-02-06', 0, 0],
      ['2025-02-07', 0, -4_000],
      ['2025-02-08', 0, 0],
      ['2025-02-09', 0, 0],
    ]);
  });

  it('stops the trend at today in a running period', () => {
    const summary = summarizeSales(view, LAGOS, at('2025-02-05T09:00:00'));
    expect(summary.trend.map((p) => p.key)).toEqual(['2025-02-03', '2025-02-04', '2025-02-05']);
  });

  it('picks the earlier of two equal best days', () => {
    const two = reportView(
      [sale({ id: 'a', atMs: at('2025-02-03T10:00:00'), total: 500 }), sale({ id: 'b', atMs: at('2025-02-04T10:00:00'), total: 500 })],
      WEEK,
    );
    expect(summarizeSales(two, LAGOS, WEEK_NOW)).toMatchObject({ bestDay: { day: '2025-02-03' }, worstDay: { day: '2025-02-03' } });
  });

  it.each([
    ['62 days are shown by day', '2024-01-01', '2024-03-03', 'day', 62],
    ['63 days are shown by week', '2024-01-01', '2024-03-04', 'week', 9],
  ])('%s', (_name, from, to, grain, points) => {
    const range = { from: at(`${from}T00:00:00`), to: at(`${to}T00:00:00`) };
    const summary = summarizeSales(reportView([], range), LAGOS, at('2025-01-01T00:00:00'));
    expect(summary.grain).toBe(grain);
    expect(summary.trend).toHaveLength(points);
  });

  it('starts the first week of a weekly trend on the period’s first day', () => {
    // Wednesday 1 January 2025 for 70 days; today is Friday 7 March.
    const range = { from: at('2025-01-01T00:00:00'), to: at('2025-03-12T00:00:00') };
    const trend = summarizeSales(reportView([sale({ id: 'w', atMs: at('2025-01-03T10:00:00'), total: 900 })], range), LAGOS, at('2025-03-07T12:00:00')).trend;
    expect(trend[0]).toEqual({ key: '2025-01-01', endKey: '2025-01-05', count: 1, net: 900 });
    expect(trend[1].key).toBe('2025-01-06');
    expect(trend[trend.length - 1]).toMatchObject({ key: '2025-03-03', endKey: '2025-03-07' });
  });

  it('leaves a wholly returned sale out of the count and the average but not out of the total', () => {
    const s = sale({
      id: 'x',
      atMs: at('2025-02-03T10:00:00'),
      total: 1_000,
      discount: 100,
      status: 'refunded',
      returnedTotal: 1_000,
      returns: [{ atMs: at('2025-02-03T11:00:00'), byId: null, byName: null, total: 1_000, items: [] }],
    });
    const other = sale({ id: 'y', atMs: at('2025-02-03T12:00:00'), total: 3_000 });
    expect(summarizeSales(reportView([s, other], WEEK), LAGOS, WEEK_NOW)).toMatchObject({
      totalSales: 4_000,
      returns: 1_000,
      netSales: 3_000,
      count: 1,
      discounts: 0,
      averageSale: 3_000,
    });
  });
});

describe('profitByProduct', () => {
  it('uses the cost kept on the line, else today’s cost, and leaves out lines without either', () => {
    const profit = profitByProduct(view, catalog);
    expect(profit).toMatchObject({
      revenue: 5_000,
      cost: 4_000,
      profit: 1_000,
      margin: 20,
      lines: 4,
      costAtSale: 3,
      costNow: 1,
      excluded: { lines: 1, units: 5, revenue: 5_000, products: ['Soap'] },
    });
    expect(profit.rows.map((r) => [r.key, r.quantity, r.revenue, r.cost, r.profit, r.margin])).toEqual([
      ['i1', 2, 5_000, 4_000, 1_000, 20],
      ['i2', 0, 0, 0, 0, null],
      ['i3', 0, 0, 0, 0, null],
    ]);
    const { rows: _rows, ...totals } = profit;
    expect(profitTotals(view, catalog)).toEqual(totals);
  });

  it('keeps lines without an item apart by their name as written', () => {
    const s = sale({
      id: 'n',
      atMs: at('2025-02-03T10:00:00'),
      total: 300,
      lines: [line({ name: 'Rice', subtotal: 100, cost: 50 }), line({ name: 'rice ', subtotal: 200, cost: 50 })],
    });
    const v = reportView([s], WEEK);
    expect(profitByProduct(v, catalog).rows.map((r) => r.key).sort()).toEqual(['name:Rice', 'name:rice ']);
    expect(productSales(v, catalog).map((r) => [r.key, r.quantity, r.revenue])).toEqual([['name:rice', 2, 300]]);
  });
});

describe('paymentsByMethod', () => {
  it('groups spellings of a method, takes returns off, and lists unconfirmed transfers', () => {
    const payments = paymentsByMethod(view);
    expect(payments.rows.map((r) => [r.label, r.count, r.sold, r.returnedCount, r.returnedTotal, r.total, r.share])).toEqual([
      ['Bank transfer', 2, 7_000, 0, 0, 7_000, 70],
      ['Cash', 1, 10_000, 2, 7_000, 3_000, 30],
      ['Card', 0, 1_075, 1, 1_075, 0, 0],
    ]);
    expect(payments.total).toBe(10_000);
    expect(payments.averageSale).toBe(3_333);
    expect(payments.unconfirmed).toEqual({
      count: 1,
      total: 5_000,
      sales: [{ id: 's2', reference: 'DABCD-2', atMs: at('2025-02-04T11:00:00'), total: 5_000, staff: 'Chidi', method: 'Bank transfer' }],
    });
  });

  it('labels a sale without a method', () => {
    const v = reportView([sale({ id: 'm', atMs: at('2025-02-03T10:00:00'), total: 100, method: null })], WEEK);
    expect(paymentsByMethod(v).rows[0].label).toBe('Not recorded');
  });
});

describe('products, categories and variants', () => {
  const rows = productSales(view, catalog);

  it('counts what was sold and taken back per product', () => {
    expect(rows.map((r) => [r.key, r.name, r.sku, r.category, r.sold, r.returned, r.quantity, r.grossRevenue, r.returnedValue, r.revenue, r.sales])).toEqual([
      ['i1', 'Rice', 'RICE-5', 'Food', 3, 1, 2, 8_000, 3_000, 5_000, 2],
      ['i2', 'Beans', null, 'Food', 1, 1, 0, 4_000, 4_000, 0, 1],
      ['name:soap', 'Soap', null, 'No category', 5, 0, 5, 5_000, 0, 5_000, 1],
      ['i3', 'Pen', 'PEN-B', 'Stationery', 1, 1, 0, 1_000, 1_000, 0, 1],
    ]);
  });

  it('ranks by money, then by units, then by name', () => {
    expect(topProducts(rows, 'revenue').map((r) => r.name)).toEqual(['Soap', 'Rice', 'Beans', 'Pen']);
    expect(topProducts(rows, 'quantity', 2).map((r) => r.name)).toEqual(['Soap', 'Rice']);
  });

  it('gives the first few of many in the order of the whole ranking, ties kept in their order', () => {
    // Few distinct figures and names, so most rows tie with others on all three.
    const many = Array.from({ length: 60 }, (_, i) => ({ ...rows[0], key: `k${i}`, name: ['Rice', 'Beans', 'rice'][i % 3], revenue: (i * 7) % 5, quantity: (i * 3) % 4 }));
    for (const by of ['revenue', 'quantity'] as const) {
      const whole = topProducts(many, by).map((r) => r.key);
      for (const limit of [1, 3, 10, 59]) expect(topProducts(many, by, limit).map((r) => r.key)).toEqual(whole.slice(0, limit));
    }
  });

  it('names the products whose catalogue entries the best sellers and the costs of sales and returns need, and no other', () => {
    // Twelve products sold at a cost: after the line typed by hand, p08 and p09 tie on money and units at the tenth place; p10 and p11 sold less.
    const takings = [2_000, 1_900, 1_800, 1_700, 1_600, 1_500, 1_400, 1_300, 1_200, 1_200, 1_150, 1_100];
    const rows = takings.map((subtotal, i) =>
      sale({ id: `s${i}`, atMs: WEEK.from + i * 1000, total: subtotal, lines: [line({ itemId: `p${String(i).padStart(2, '0')}`, subtotal, cost: 10 })] }),
    );
    const withCostless = [
      ...rows,
      sale({ id: 'x', atMs: WEEK.from + 20_000, total: 1, lines: [line({ itemId: 'costless', subtotal: 1 }), line({ name: 'Typed', subtotal: 9_000 })] }),
      sale({
        id: 'r',
        atMs: WEEK.from - 86_400_000,
        total: 800,
        status: 'refunded',
        returnedTotal: 800,
        // Given back: one without a cost kept on it (profit takes today's), one with (no catalogue entry needed).
        lines: [line({ itemId: 'returned', subtotal: 500 }), line({ itemId: 'kept', subtotal: 300, cost: 100 })],
        returns: [
          { atMs: WEEK.from + 1_000, byId: null, byName: null, total: 800, items: [{ itemId: 'returned', sku: '', quantity: 1 }, { itemId: 'kept', sku: '', quantity: 1 }] },
        ],
      }),
    ];
    const named = productsNamedBy(reportView(withCostless, WEEK), 10);
    expect(named.sort()).toEqual(['costless', 'p00', 'p01', 'p02', 'p03', 'p04', 'p05', 'p06', 'p07', 'p08', 'p09', 'returned']);
    // A comparison needs no best sellers; a period of few products names them all.
    expect(productsNamedBy(reportView(withCostless, WEEK), 0).sort()).toEqual(['costless', 'returned']);
    expect(productsNamedBy(reportView(rows.slice(0, 3), WEEK), 10).sort()).toEqual(['p00', 'p01', 'p02']);
  });

  it('shares sales out by category, leaving out products that came to nothing', () => {
    expect(categorySales(rows)).toEqual([
      { name: 'Food', quantity: 2, revenue: 5_000, share: 50 },
      { name: 'No category', quantity: 5, revenue: 5_000, share: 50 },
    ]);
  });

  it('lists variants with what came back', () => {
    expect(variantSales(view, catalog)).toEqual([
      { key: 'i3\u0000PEN-B', product: 'Pen', variant: 'Colour: Blue', sku: 'PEN-B', quantity: 0, returned: 1, revenue: 0 },
    ]);
  });
});

describe('staffSummary', () => {
  it('charges returns to whoever took them back', () => {
    expect(staffSummary(view)).toEqual([
      { name: 'Ada', count: 2, sold: 13_075, net: 6_075, averageSale: 3_038, items: 3, discounts: 0, returnCount: 2, returnTotal: 7_000 },
      { name: 'Chidi', count: 1, sold: 5_000, net: 3_925, averageSale: 3_925, items: 4, discounts: 500, returnCount: 1, returnTotal: 1_075 },
    ]);
  });

  it('lists someone who only took a return back with a negative net', () => {
    const s = sale({
      id: 'o',
      atMs: at('2025-01-10T10:00:00'),
      total: 2_000,
      operatorName: 'Ada',
      status: 'refunded',
      returnedTotal: 2_000,
      returns: [{ atMs: at('2025-02-04T10:00:00'), byId: null, byName: '  Efe ', total: 2_000, items: [] }],
    });
    expect(staffSummary(reportView([s], WEEK))).toEqual([
      { name: 'Efe', count: 0, sold: 0, net: -2_000, averageSale: 0, items: 0, discounts: 0, returnCount: 1, returnTotal: 2_000 },
    ]);
  });
});
