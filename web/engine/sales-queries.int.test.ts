import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { Engine } from './engine';
import { DEVICE_ID, openStore, type OpenStore } from './int-helpers';
import { SCHEMA_VERSION } from './schema';
import { salesInsightFromDocuments, WALK_IN_CUSTOMER, type SalesQuery } from './sales-queries';
import type { ServerChange } from './server-state';
import { madeFactsOf } from './report-facts';
import { toSaleReportRow } from './sales-report';
import type { Doc } from './types';

const ADA = { id: 'u1', name: 'Ada', role: 'cashier' };
const day = (d: number, time = '10:00:00.000') => `2026-03-${String(d).padStart(2, '0')}T${time}Z`;

/** A week of server sales: returns whole and in part, unconfirmed payments, walk-ins, and three sales in one second. */
const SALES: Record<string, Doc> = {
  s1: {
    created_at: day(1),
    total: 10_000,
    subtotal: 10_200,
    total_discount: 200,
    status: 'completed',
    payment: { method: 'cash', reference: 'AB12' },
    operator: { id: 'u1', name: 'Ada' },
    customer_info: { name: 'Bola' },
    items: [{ item_id: 'p1', name: 'Rice', quantity: 4, price: 2_550, subtotal: 10_200 }],
    reference: 'R-1',
  },
  s2: {
    created_at: day(2),
    total: 10_000,
    total_discount: 0,
    status: 'refunded',
    returned_total: 4_000,
    returned_items: [{ item_id: 'p1', sku: 'P1', quantity: 1 }],
    returns: [{ at: day(10, '09:00:00.000'), by: { id: 'u2', name: 'Chidi' }, total: 4_000, items: [{ item_id: 'p1', sku: 'P1', quantity: 1 }] }],
    payment: { method: 'card', reference: 'AB12' },
    operator: { id: 'u2', name: 'Chidi' },
    customer_info: { name: 'bola', phone_no: '0803' },
    items: [
      { item_id: 'p1', quantity: 2 },
      { item_id: 'p2', quantity: 1 },
    ],
    reference: 'R-2',
  },
  s3: {
    created_at: day(3),
    total: 5_000,
    total_discount: 300,
    status: 'refunded',
    payment: { method: 'transfer' },
    payment_unverified: true,
    items: [{ item_id: 'p1', quantity: 5 }],
    reference: 'R-3',
  },
  s4: {
    created_at: day(4),
    total: 7_000,
    status: 'completed',
    payment: { method: 'transfer' },
    payment_unverified: true,
    customer_info: { name: '' },
    items: [{ item_id: 'p2', quantity: 1 }],
    reference: 'R-4',
  },
  s5: { created_at: day(5), total: 1_000, payment: { method: 'cash' }, customer_info: { name: '50_50 Ltd' }, items: [{ quantity: 1 }], reference: '50% off' },
  s6: { created_at: day(5), total: 1_000, payment: {}, payment_unverified: true, customer_info: { name: '5050 Ltd' }, items: [{ quantity: 2 }], reference: '500 off' },
  s7: { created_at: day(5, '10:00:00.400'), total: 1_000, payment: { method: 'cash', last4: 4242 }, items: [{ quantity: 1 }], reference: 'back\\slash' },
};

let store: OpenStore;
beforeEach(async () => {
  store = await openStore();
  store.engine.setOperator(ADA);
  const changes: ServerChange[] = Object.entries(SALES).map(([doc_id, payload]) => ({ op: 'upsert', collection: 'sales', doc_id, payload }));
  changes.push({ op: 'upsert', collection: 'inventory_items', doc_id: 'p1', payload: { name: 'Rice', SKU: 'P1', price: 2_550, quantity_in_stock: 100 } });
  await store.engine.applyChanges(changes, 1);
});
afterEach(async () => {
  await store.host.close();
});

const ids = async (query: SalesQuery) => (await store.engine.listSalesFiltered(query)).map((row) => row.id);

describe('the sales list filter', () => {
  it.each<[string, SalesQuery, string[]]>([
    ['everything, newest first, ties by id', {}, ['s7', 's6', 's5', 's4', 's3', 's2', 's1']],
    ['a period [from, to)', { from: day(2), to: day(5) }, ['s4', 's3', 's2']],
    ['a payment method', { paymentMethod: 'card' }, ['s2']],
    ['a seller in any case', { operator: 'ADA' }, ['s1']],
    ['a customer in any case', { customer: 'BOLA' }, ['s2', 's1']],
    ['walk-in: no customer, or an empty name', { customer: WALK_IN_CUSTOMER }, ['s7', 's4', 's3']],
    ['returned in full, also with no returned_total', { status: 'returned' }, ['s3']],
    ['returned in part', { status: 'partial' }, ['s2']],
    ['unconfirmed, unless returned in full; no status is no return', { status: 'unconfirmed' }, ['s6', 's4']],
    ['an unknown status adds nothing', { status: 'lost', limit: 2 }, ['s7', 's6']],
    ['a literal percent sign', { search: '50%' }, ['s5']],
    ['a literal underscore', { search: '0_5' }, ['s5']],
    ['a literal backslash', { search: 'k\\s' }, ['s7']],
    ['the last four digits stored as a number', { search: '4242' }, ['s7']],
    ['a phone number, trimmed', { search: ' 0803 ' }, ['s2']],
    ['a search never spans two fields', { search: 'R-1\u001f' }, []],
    ['a search with a page', { search: 'R-', limit: 2, offset: 1 }, ['s3', 's2']],
    ['filters together', { search: 'off', paymentMethod: 'cash', from: day(5) }, ['s5']],
  ])('%s', async (_, query, expected) => {
    expect(await ids(query)).toEqual(expected);
    expect(await store.engine.countSalesFiltered({ ...query, limit: undefined, offset: undefined })).toBe(
      (await ids({ ...query, limit: 100, offset: 0 })).length,
    );
  });
});

describe('insight', () => {
  it('counts a partial return once in completed and once in returned, and leaves a full return out of completed', async () => {
    expect(await store.engine.salesInsight({ status: 'returned' })).toEqual({
      gross: { count: 7, total: 35_000 },
      completed: { count: 6, total: 26_000, discount: 200, units: 11 },
      returned: { count: 2, fully: 1, partly: 1, total: 9_000 },
      byMethod: {
        unknown: { count: 1, total: 1_000 },
        card: { count: 1, total: 6_000 },
        cash: { count: 3, total: 12_000 },
        transfer: { count: 1, total: 7_000 },
      },
    });
  });

  it('follows the search, and has no units when nothing was completed', async () => {
    expect(await store.engine.salesInsight({ search: 'bola' })).toMatchObject({
      gross: { count: 2, total: 20_000 },
      completed: { count: 2, total: 16_000, units: 6 },
    });
    expect((await store.engine.salesInsight({ search: 'R-3' })).completed).toEqual({ count: 0, total: 0, discount: 0, units: 0 });
  });

  it('the summary maps the insight and groups by the shifted calendar day', async () => {
    const summary = await store.engine.salesSummary({ groupByDay: true, tzOffsetMinutes: 14 * 60 });
    expect(summary).toMatchObject({ count: 6, total: 26_000, discount: 200, unitsSold: 11, refunded: { count: 2, total: 9_000 } });
    // The lean all-time total a list shows is the summary's own, returns and all.
    expect(await store.engine.salesRevenueTotal()).toBe(summary.total);
    expect(summary.byDay).toEqual([
      { day: '2026-03-02', count: 1, total: 10_000 },
      { day: '2026-03-03', count: 1, total: 6_000 },
      { day: '2026-03-05', count: 1, total: 7_000 },
      { day: '2026-03-06', count: 3, total: 3_000 },
    ]);
    expect((await store.engine.salesSummary({ from: day(5) })).byDay).toBeUndefined();
  });
});

// The sales list compares with a period's net revenue read from an index; it
// must be the insight's own figure, returns in full and in part included.
it.each<[string, SalesQuery]>([
  ['all time', {}],
  ['a period with a partial return, a full one and a missing returned total', { from: day(2), to: day(5) }],
  ['a period cutting three sales in one second', { from: day(5, '10:00:00.000'), to: day(5, '10:00:00.400') }],
  ['an empty period', { from: day(20), to: day(21) }],
  ['a period with a seller', { from: day(1), to: day(6), operator: 'chidi' }],
  ['a customer and a method', { customer: 'Bola', paymentMethod: 'card' }],
  ['a search', { search: 'R-' }],
  ['a status is left out, as the insight leaves it', { status: 'returned', from: day(2) }],
])("a period's net revenue is the insight's: %s", async (_, query) => {
  expect(await store.engine.salesNetRevenue(query)).toBe((await store.engine.salesInsight(query)).completed.total);
});

// A period's insight is added up from figures stored with each sale; it must
// be what the documents give, to the kobo and the unit, whatever they hold.
describe("a period's insight from the stored figures", () => {
  /** Sales in odd shapes, on the 20th and 21st. */
  const ODD: Record<string, Doc> = {
    // Quantities as text, a fraction, a text line that is not JSON and one that is.
    q1: {
      created_at: day(20),
      total: 2_500,
      total_discount: null,
      payment: { method: 'cash' },
      items: [{ quantity: '2' }, { quantity: 1.5 }, { quantity: 'lots' }, 'junk', '{"quantity": 4}', 7, null, [1]],
    },
    // No total, no payment method, a discount that is not a number.
    q2: { created_at: day(20, '11:00:00.000'), status: 'completed', total_discount: 'none', items: [{ quantity: 1 }] },
    // Returned in part, a returned quantity as text; returned in full with no returned total.
    q3: {
      created_at: day(20, '12:00:00.000'),
      total: 9_000,
      total_discount: 500,
      status: 'refunded',
      returned_total: 3_000,
      returned_items: [{ quantity: 1 }, { quantity: '1' }, 'junk'],
      payment: { method: 1 },
      items: [{ quantity: 3 }],
    },
    q4: { created_at: day(20, '13:00:00.000'), total: 4_000, status: 'refunded', returned_items: [{ quantity: 2 }], payment: { method: '1' }, items: [{ quantity: 2 }] },
    // A total as text, a fractional return, items that are not an array.
    q5: {
      created_at: day(21),
      total: '1200',
      status: 'refunded',
      returned_total: 200.5,
      returned_items: { quantity: 9 },
      payment: { method: 'card' },
      items: { quantity: 5 },
    },
    // No time at all: in every sale's insight only.
    q6: { total: 800, payment: { method: 'cash' }, items: [{ quantity: 1 }] },
  };

  beforeEach(async () => {
    await store.engine.applyChanges(
      Object.entries(ODD).map(([doc_id, payload]) => ({ op: 'upsert', collection: 'sales', doc_id, payload })),
      2,
    );
  });

  const QUERIES: [string, SalesQuery][] = [
    ['every sale, one without a time among them', {}],
    ['a month of plain sales, returns in full and in part', { from: day(1), to: day(8) }],
    ['odd shapes', { from: day(20), to: day(22) }],
    ['from a time on', { from: day(5, '10:00:00.400') }],
    ['up to a time', { to: day(5, '10:00:00.400') }],
    ['a period cutting three sales in one second', { from: day(5), to: day(5, '10:00:00.400') }],
    ['an empty period', { from: day(25), to: day(26) }],
    ['a status is left out, as the insight leaves it', { status: 'returned', from: day(2) }],
    ['a period with a seller', { from: day(1), to: day(6), operator: 'chidi' }],
    ['a period with a method', { from: day(1), to: day(22), paymentMethod: 'cash' }],
    ['a search', { search: 'R-' }],
  ];

  const bothWays = async (query: SalesQuery) => ({
    stored: await store.engine.salesInsight(query),
    documents: await salesInsightFromDocuments(store.driver, query),
  });

  it.each(QUERIES)('equals the insight of the documents: %s', async (_, query) => {
    const { stored, documents } = await bothWays(query);
    expect(stored).toEqual(documents);
  });

  it('reads the odd shapes as the documents hold them', async () => {
    expect(await store.engine.salesInsight({ from: day(20), to: day(22) })).toEqual({
      gross: { count: 5, total: 16_700 },
      completed: { count: 4, total: 9_499.5, discount: 500, units: 9.5 },
      returned: { count: 3, fully: 1, partly: 2, total: 7_200.5 },
      byMethod: {
        cash: { count: 1, total: 2_500 },
        unknown: { count: 1, total: 0 },
        '1': { count: 1, total: 6_000 },
        card: { count: 1, total: 999.5 },
      },
    });
  });

  it('follows each write of a sale: a return, a sale rung up at the till, a change of time, a removal', async () => {
    await store.engine.applyChanges(
      [
        { op: 'upsert', collection: 'sales', doc_id: 's1', payload: { ...SALES.s1, status: 'refunded', returned_total: 10_000 } },
        { op: 'upsert', collection: 'sales', doc_id: 'q1', payload: { ...ODD.q1, created_at: day(6) } },
        { op: 'delete', collection: 'sales', doc_id: 's4' },
      ],
      3,
    );
    await store.engine.enqueue('sale.create', { items: [{ item_id: 'p1', quantity: 2 }], payment: { method: 'cash', amount: 5_100 } });
    const tillDay = { from: day(9, '00:00:00.000'), to: day(10, '00:00:00.000') };
    for (const query of [{}, { from: day(1), to: day(8) }, { from: day(20), to: day(22) }, tillDay]) {
      const { stored, documents } = await bothWays(query);
      expect(stored).toEqual(documents);
    }
    expect((await store.engine.salesInsight(tillDay)).completed).toMatchObject({ count: 1, total: 5_100, units: 2 });
  });

  /** The count and total of the unconfirmed filter's own list, read from the documents. */
  const unconfirmedList = async () => {
    const rows = await store.engine.listSalesFiltered({ status: 'unconfirmed', limit: 1_000 });
    return { count: rows.length, total: rows.reduce((sum, row) => sum + Number(row.data.total ?? 0), 0) };
  };

  it('count the payments to confirm as the unconfirmed list shows them, however the flag is written and whatever was taken back', async () => {
    const flagged = (payment_unverified: unknown, more: Doc = {}): Doc => ({ created_at: day(22), total: 1_100, payment: { method: 'transfer' }, payment_unverified, ...more });
    await store.engine.applyChanges(
      [
        ['u1', flagged(1)],
        ['u2', flagged('true')],
        ['u3', flagged(false)],
        ['u4', flagged(true, { status: 'refunded', returned_total: 300 })],
        ['u5', flagged(true, { status: 'refunded' })],
        ['u6', flagged(true, { total: undefined })],
      ].map(([doc_id, payload]) => ({ op: 'upsert', collection: 'sales', doc_id: doc_id as string, payload })),
      3,
    );
    // s4 and s6 of the week, u1, u4 (returned in part) and u6 (no total).
    expect(await store.engine.unconfirmedPayments()).toEqual({ count: 5, total: 10_200 });
    expect(await store.engine.unconfirmedPayments()).toEqual(await unconfirmedList());
    await store.engine.applyChanges(
      [
        { op: 'upsert', collection: 'sales', doc_id: 'u1', payload: { ...flagged(true), status: 'refunded', returned_total: 1_100 } },
        { op: 'delete', collection: 'sales', doc_id: 's4' },
      ],
      4,
    );
    expect(await store.engine.unconfirmedPayments()).toEqual({ count: 3, total: 2_100 });
    expect(await store.engine.unconfirmedPayments()).toEqual(await unconfirmedList());
  });

  it('are written for the sales already stored when an older store is opened', async () => {
    const before = await salesInsightFromDocuments(store.driver, {});
    const unconfirmed = await unconfirmedList();
    await store.driver.transaction(async (tx) => {
      for (const name of ['docs_insight_insert', 'docs_insight_update', 'docs_insight_delete']) await tx.run(`DROP TRIGGER ${name}`);
      await tx.run('DROP TABLE insight_sales');
      await tx.run("UPDATE meta SET value = '9' WHERE key = 'schema_version'");
    });
    const engine = await Engine.open({ driver: store.driver, deviceId: DEVICE_ID, clock: store.clock });
    expect(await engine.getMeta('schema_version')).toBe(String(SCHEMA_VERSION));
    expect(await engine.salesInsight({})).toEqual(before);
    expect(await engine.unconfirmedPayments()).toEqual(unconfirmed);
    expect(await engine.salesInsight({ from: day(20), to: day(22) })).toEqual(await salesInsightFromDocuments(store.driver, { from: day(20), to: day(22) }));
  });
});

describe('facets', () => {
  it('sellers, customers once per name, unconfirmed payments and the history coverage', async () => {
    expect(await store.engine.salesPeople()).toEqual(['Ada', 'Chidi']);
    expect(await store.engine.salesCustomers()).toEqual(['5050 Ltd', '50_50 Ltd', 'Bola']);
    expect(await store.engine.salesCustomers(1)).toEqual(['5050 Ltd']);
    expect(await store.engine.unconfirmedPayments()).toEqual({ count: 2, total: 8_000 });
    expect(await store.engine.salesCoverage()).toEqual({ oldest: day(1), historyDays: null, synced: true });
  });

  it('the card check finds a card sale by its reference typed loosely, never the excluded one or another method', async () => {
    expect(await store.engine.salesWithCardReference(' ab 1 2\t')).toEqual([{ id: 's2', receipt: 'R-2', at: day(2) }]);
    expect(await store.engine.salesWithCardReference('AB12', 's2')).toEqual([]);
    expect(await store.engine.salesWithCardReference('   ')).toEqual([]);
  });
});

describe('the older list', () => {
  it.each<[string, Doc, string[]]>([
    ['by stored status', { status: 'refunded' }, ['s3', 's2']],
    ['a search over reference, customer name and e-mail', { search: 'bola' }, ['s2', 's1']],
    ['a search that is not trimmed', { search: ' bola' }, []],
    ['a literal percent sign', { search: '50%' }, ['s5']],
    ['a page', { limit: 2, offset: 5 }, ['s2', 's1']],
  ])('%s', async (_, filter, expected) => {
    expect((await store.engine.listSales(filter)).map((row) => row.id)).toEqual(expected);
    const { limit: _limit, offset: _offset, ...counted } = filter;
    expect(await store.engine.countSales(counted)).toBe(
      filter.limit ? 7 : expected.length,
    );
  });
});

describe('the report feed', () => {
  async function allPages(limit: number, period: { from?: string; to?: string } = {}, includeReturnsInPeriod = false) {
    const seen: string[] = [];
    let after: string | null = null;
    let pages = 0;
    do {
      const page = await store.engine.reportSalesPage(period, { limit, after, includeReturnsInPeriod });
      seen.push(...page.sales.map((sale) => sale.id));
      after = page.next;
      pages += 1;
    } while (after !== null && pages < 50);
    return { seen, pages };
  }

  it.each([0, 1, 2, 3, 5000])('pages of %i walk every sale once, across three sales in one second', async (limit) => {
    const { seen, pages } = await allPages(limit);
    expect(seen).toEqual(['s1', 's2', 's3', 's4', 's5', 's6', 's7']);
    expect(pages).toBe(Math.ceil(7 / Math.min(2000, Math.max(1, limit))));
  });

  it('lists a sale made before the period that had a return inside it, once, only when asked', async () => {
    expect((await allPages(2, { from: day(9), to: day(11) })).seen).toEqual([]);
    expect((await allPages(2, { from: day(9), to: day(11) }, true)).seen).toEqual(['s2']);
    expect((await allPages(1, { from: day(2), to: day(11) }, true)).seen).toEqual(['s2', 's3', 's4', 's5', 's6', 's7']);
    expect((await allPages(10, {}, true)).seen).toHaveLength(7);
  });

  it('builds rows with their lines and returns', async () => {
    const { sales } = await store.engine.reportSalesPage({ from: day(2), to: day(3) });
    expect(sales).toHaveLength(1);
    expect(sales[0]).toMatchObject({
      id: 's2',
      atMs: Date.parse(day(2)),
      status: 'refunded',
      discount: 0,
      method: 'card',
      customerName: 'bola',
      customerPhone: '0803',
      reference: 'R-2',
      returnedTotal: 4_000,
      returnedItems: [{ itemId: 'p1', sku: 'P1', quantity: 1 }],
      returns: [{ atMs: Date.parse(day(10, '09:00:00.000')), byId: 'u2', byName: 'Chidi', total: 4_000 }],
    });
    expect(sales[0].lines.map((line) => [line.itemId, line.quantity])).toEqual([
      ['p1', 2],
      ['p2', 1],
    ]);
  });

  it('builds the same rows from the fields it reads as from whole documents, whatever their shapes', async () => {
    const odd: Record<string, Doc> = {
      o1: {
        created_at: day(20),
        status: 'refunded',
        total: '900',
        subtotal: 1_000.6,
        total_discount: true,
        payment: 'cash',
        payment_unverified: 1,
        operator: { id: 7, name: '' },
        customer_info: ['not', 'a', 'record'],
        local_ref: '',
        reference: 'Ré "quoted" \\ ref',
        returned_total: '100',
        returned_items: [{ item_id: 'p1', quantity: 1.5 }, 'junk'],
        returns: [{ at: 'not a date', by: 'x', total: 100, items: null }, { at: day(21), total: 50 }],
        items: [
          'junk',
          { item_id: 'p1', sku: 3, variant: { Colour: 'Red', Size: '' }, quantity: 2, price: 450.5, discount: { type: 'manual', amount: 99.5 },
            tax: { prices_include_tax: false, lines: [{ amount_kobo: 12.5 }, 'junk', { amount_kobo: 'x' }] }, cost_price: 300.4 },
          { name: 7, variant: '{"Size":"L"}', quantity: 1, price: 100, discount: 5, tax: 'none', cost_price: -1, subtotal: null },
          { variant: 'plain', tax: { prices_include_tax: true, lines: { amount_kobo: 9 } } },
        ],
        extra: { big: 'x'.repeat(2_000) },
      },
      o2: { created_at: day(20, '11:00:00.000'), items: { not: 'an array' }, payment: { method: 1 }, customer_id: '', customer_info: { customer_id: 'c9', phone: 80 } },
    };
    await store.engine.applyChanges(
      Object.entries(odd).map(([doc_id, payload]) => ({ op: 'upsert', collection: 'sales', doc_id, payload })),
      2,
    );
    const { sales } = await store.engine.reportSalesPage({ from: day(20), to: day(21) });
    const whole = await Promise.all(
      ['o1', 'o2'].map(async (id) => toSaleReportRow(id, Math.floor(Date.parse(odd[id].created_at as string) / 1000), (await store.engine.getDoc('sales', id)) as Doc)),
    );
    expect(sales).toEqual(whole);
    expect(sales[0].lines).toHaveLength(3);
    // What the store keeps for the reports reads the same from these shapes.
    const period = { from: Date.parse(day(20)), to: Date.parse(day(21)) };
    expect(await store.engine.reportMadeFacts(period)).toEqual(madeFactsOf(whole));
  });

  it('refuses a cursor without a bar', async () => {
    await expect(store.engine.reportSalesPage({}, { after: '1772359200' })).rejects.toThrow('Invalid `after` cursor.');
  });
});

describe('sales of this computer waiting to sync or needing review', () => {
  async function sell(discount?: number, method = 'cash'): Promise<{ commandId: string; saleId: string }> {
    const line: Doc = { item_id: 'p1', quantity: 1 };
    if (discount) line.discount = { type: 'manual', amount: discount };
    const record = await store.engine.enqueue('sale.create', { items: [line], payment: { method, amount: 10_000 } });
    return { commandId: record.commandId, saleId: String(record.payload.sale_id) };
  }

  it('finds each through its commands and open notes', async () => {
    const waiting = await sell();
    const manual = await sell(100);
    const plain = await sell();
    const held = await sell();
    const unpaid = await sell(0, 'card');
    const differs = { adjustments: [{ type: 'discount_differs' }] };
    await store.engine.recordResult({ command_id: manual.commandId, status: 'applied', ...differs });
    await store.engine.recordResult({ command_id: plain.commandId, status: 'applied', ...differs });
    await store.engine.recordResult({ command_id: held.commandId, status: 'needs_attention' });
    await store.engine.recordResult({ command_id: unpaid.commandId, status: 'applied', adjustments: [{ type: 'payment_unverified' }] });
    await store.engine.enqueue('sale.confirm_payment', { sale_id: 's4' });

    const sorted = (list: string[]) => [...list].sort();
    expect(sorted(await ids({ status: 'waiting' }))).toEqual(sorted([waiting.saleId, 's4']));
    expect(sorted(await ids({ status: 'review' }))).toEqual(sorted([plain.saleId, held.saleId, unpaid.saleId]));
    expect(await store.engine.countSalesFiltered({ status: 'review' })).toBe(3);

    store.events.length = 0;
    expect(await store.engine.resolvePaymentNotices(unpaid.saleId)).toBe(1);
    expect(await store.engine.resolvePaymentNotices(unpaid.saleId)).toBe(0);
    expect(store.events).toEqual([{ collections: [], commands: false, inbox: true }]);
    expect(sorted(await ids({ status: 'review' }))).toEqual(sorted([plain.saleId, held.saleId]));
  });
});

describe('new customers', () => {
  it('counts the period and lists the newest first', async () => {
    await store.engine.applyChanges(
      [
        { op: 'upsert', collection: 'customers', doc_id: 'c1', payload: { name: 'Old', created_at: day(1) } },
        { op: 'upsert', collection: 'customers', doc_id: 'c2', payload: { name: 'Mid', created_at: day(3) } },
        { op: 'upsert', collection: 'customers', doc_id: 'c3', payload: { created_at: day(3) } },
        { op: 'upsert', collection: 'customers', doc_id: 'c4', payload: { name: 'Undated' } },
      ],
      2,
    );
    expect(await store.engine.newCustomers({ from: day(2), to: day(9), limit: 1 })).toEqual({ total: 2, customers: [{ id: 'c3', name: '', at: day(3) }] });
    expect((await store.engine.newCustomers()).total).toBe(3);
  });
});
