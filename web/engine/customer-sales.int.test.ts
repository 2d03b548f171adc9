// The customer panel's figures from the store's customer keys must be what
// reading every sale into the page and matching each one gave.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { customerPurchaseStats, type CustomerRecord } from '../products/customers';
import { saleMatchesCustomer } from './customer-sales';
import { txWriteDoc } from './doc-store';
import { openStore, type OpenStore } from './int-helpers';
import type { SaleReportRow } from './sales-report';
import type { Doc } from './types';

let store: OpenStore;

const CUSTOMERS: CustomerRecord[] = [
  { id: 'c1', name: 'Ada Obi', phone_no: '0803 123 4567', email: 'ada@example.com' },
  { id: 'c2', name: 'Bayo', phone_no: null, email: 'BAYO@example.com' },
  { id: 'c3', name: ' chidi ', phone_no: '', email: '' },
  { id: 'c4', name: 'Nobody', phone_no: '08099999999', email: 'nobody@example.com' },
  { id: '12', name: 'Numbered', phone_no: null, email: null },
  { id: 'c6', name: 'Short Phone', phone_no: '123-456-789', email: null },
];

const at = (day: number) => `2026-02-${String(day).padStart(2, '0')}T10:00:00.000Z`;
const sale = (total: number, customer: Doc, extra: Doc = {}): Doc => ({ total, status: 'completed', created_at: at(1), ...customer, ...extra });

/** Sales naming their customers every way a till or the cloud writes them. */
const SALES: [string, Doc][] = [
  ['s01', sale(100_000, { customer_info: { id: 'c1', name: 'Someone Else' } }, { created_at: at(3) })],
  ['s02', sale(50_000, { customer_id: 'c1' }, { status: 'refunded', returned_total: 20_000, created_at: at(4) })],
  ['s03', sale(70_000, { customer_info: { name: 'ada obi', phone_no: '+234 803 123 4567' } }, { created_at: at(2) })],
  // Another customer's id wins over a phone that matches c1.
  ['s04', sale(999_000, { customer_info: { id: 'c9', phone_no: '08031234567' } })],
  ['s05', sale(30_000, { customer_info: { phone_no: '8031234567' } }, { status: 'refunded', created_at: at(5) })],
  ['s06', sale(40_000, { customer_info: { email: ' bayo@EXAMPLE.com ', name: 'B' } }, { payment_unverified: true, created_at: at(6) })],
  ['s07', sale(45_000, { customer_info: { email: 'bayo@example.com', phone_no: '0701 000 0000' } }, { created_at: at(7) })],
  ['s08', sale(12_000, { customer_info: { name: 'CHIDI' } }, { payment_unverified: true })],
  ['s09', sale(13_000, { customer_info: { name: 'Chidi', email: 'chidi@example.com' } }, { created_at: undefined })],
  ['s10', sale(14_000, { customer_info: { customer_id: 12, name: 'Numbered' } })],
  ['s11', sale(15_000, { customer_info: { phone_no: '123456789' } }, { created_at: at(8) })],
  ['s12', sale(16_000, {}, { created_at: at(9) })],
  ['s13', sale(17_500.5, { customer_info: { id: 'c1' } }, { status: 'refunded', created_at: at(9) })],
  ['s14', sale(18_000, { customer_id: '', customer_info: { id: '', name: 'chidi' } }, { created_at: at(9) })],
];

beforeAll(async () => {
  store = await openStore();
  await store.driver.transaction(async (tx) => {
    for (const [id, data] of SALES) await txWriteDoc(tx, 'docs', 'sales', id, JSON.parse(JSON.stringify(data)) as Doc);
  });
});
afterAll(async () => {
  await store.host.close();
});

/** What the panel once did: every sale of the store, read 2,000 a page. */
async function everySale(): Promise<SaleReportRow[]> {
  const out: SaleReportRow[] = [];
  let after: string | undefined;
  for (;;) {
    const page = await store.engine.reportSalesPage({}, after ? { limit: 2000, after } : { limit: 2000 });
    out.push(...page.sales);
    if (!page.next || page.sales.length === 0) return out;
    after = page.next;
  }
}

describe("a customer's sales", () => {
  it('give the same figures and list as matching every sale of the store', async () => {
    const all = await everySale();
    expect(all).toHaveLength(SALES.length);
    for (const customer of CUSTOMERS) {
      const expected = customerPurchaseStats(all, customer);
      const found = await store.engine.customerSales(customer);
      expect(customerPurchaseStats(found, customer), customer.id).toEqual(expected);
      expect(found.map((row) => row.id), customer.id).toEqual(all.filter((row) => saleMatchesCustomer(row, customer)).map((row) => row.id));
    }
    // The seeded sales reach the customers they should, so the comparison above is not of empty lists.
    const ids = async (customer: CustomerRecord) => (await store.engine.customerSales(customer)).map((row) => row.id).sort();
    expect(await ids(CUSTOMERS[0])).toEqual(['s01', 's02', 's03', 's05', 's13']);
    expect(await ids(CUSTOMERS[1])).toEqual(['s06', 's07']);
    expect(await ids(CUSTOMERS[2])).toEqual(['s08', 's09', 's14']);
    expect(await ids(CUSTOMERS[3])).toEqual([]);
    expect(await ids(CUSTOMERS[4])).toEqual(['s10']);
    expect(await ids(CUSTOMERS[5])).toEqual(['s11']);
  });

  it('follow a sale written, changed and removed', async () => {
    const ada = CUSTOMERS[0];
    const before = customerPurchaseStats(await store.engine.customerSales(ada), ada);
    await store.driver.transaction((tx) => txWriteDoc(tx, 'docs', 'sales', 's20', sale(5_000, { customer_info: { email: 'ADA@example.com' } }, { created_at: at(20) })));
    const added = customerPurchaseStats(await store.engine.customerSales(ada), ada);
    expect([added.spent - before.spent, added.count - before.count, added.lastAtMs]).toEqual([5_000, 1, Date.parse(at(20))]);
    await store.driver.transaction((tx) => txWriteDoc(tx, 'docs', 'sales', 's20', sale(5_000, { customer_info: { id: 'c2' } }, { created_at: at(20) })));
    expect(customerPurchaseStats(await store.engine.customerSales(ada), ada)).toEqual(before);
    await store.driver.transaction((tx) => txWriteDoc(tx, 'docs', 'sales', 's01', null));
    expect((await store.engine.customerSales(ada)).map((row) => row.id)).not.toContain('s01');
    expect(customerPurchaseStats(await store.engine.customerSales(ada), ada)).toEqual(customerPurchaseStats(await everySale(), ada));
  });
});
