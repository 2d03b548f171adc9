// Profit is what the store keeps: where prices include VAT, the VAT inside a
// line is not profit; where VAT is added on top, the line's subtotal already
// leaves it out. Through real till sales, a return and the store's report facts.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { openStore, type OpenStore } from '../engine/int-helpers';
import type { Doc } from '../engine/types';
import { loadReportData } from './data';
import { profitByProduct } from './figures';
import type { ReportRange } from './periods';

const at = (text: string) => Date.parse(`${text}+01:00`);
const DAY: ReportRange = { from: at('2025-03-03T00:00:00'), to: at('2025-03-04T00:00:00') };

const vat = (inclusive: boolean) => ({
  taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, position: 1, active: true }],
  groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
  default_group_id: 'std',
  prices_include_tax: inclusive,
});

let store: OpenStore;
let soap: string;
beforeEach(async () => {
  store = await openStore();
  // ₦5,800 against a cost of ₦5,200.
  const record = await store.engine.enqueue('inventory.create', { name: 'Soap', price: 5_800, cost_price: 5_200, quantity_in_stock: 50 });
  soap = String(record.payload.item_id);
});
afterEach(async () => {
  await store.host.close();
});

async function sell(when: string, quantity: number): Promise<string> {
  const record = await store.engine.enqueue(
    'sale.create',
    { items: [{ item_id: soap, quantity }], payment: { method: 'cash', amount: 10_000_000 } },
    { occurredAt: new Date(at(when)) },
  );
  return String(record.payload.sale_id);
}

const profitOfDay = async () => {
  const data = await loadReportData(store.engine, DAY);
  const profit = profitByProduct(data.view, data.catalog);
  return { revenue: profit.revenue, cost: profit.cost, profit: profit.profit, margin: profit.margin, row: profit.rows.map((r) => [r.name, r.revenue, r.profit, r.margin]) };
};

describe('profit and VAT', () => {
  it('leaves the VAT inside prices out of profit and keeps VAT added on top out as before', async () => {
    await store.engine.setLocalTaxConfig(vat(true));
    const inside = await sell('2025-03-03T10:00:00', 2);
    const line = ((await store.engine.getSale(inside)) as Doc).items as Doc[];
    // ₦11,600 holds 7.5/107.5 of itself as VAT: ₦809.30.
    expect((line[0].tax as { lines: { amount_kobo: number }[] }).lines[0].amount_kobo).toBe(80_930);
    expect(await profitOfDay()).toEqual({
      revenue: 1_160_000 - 80_930,
      cost: 1_040_000,
      profit: 39_070,
      margin: 3.6,
      row: [['Soap', 1_079_070, 39_070, 3.6]],
    });

    // The same price with VAT added on top: the customer pays ₦6,235 and the store keeps ₦5,800.
    await store.engine.setLocalTaxConfig(vat(false));
    await sell('2025-03-03T11:00:00', 1);
    expect(await profitOfDay()).toMatchObject({ revenue: 1_079_070 + 580_000, cost: 1_560_000, profit: 39_070 + 60_000 });

    // A unit of the first sale taken back takes its own VAT with it.
    store.clock.time = at('2025-03-03T12:00:00');
    await store.engine.enqueue('sale.return', { sale_id: inside, items: [{ item_id: soap, quantity: 1 }] });
    expect(await profitOfDay()).toMatchObject({ revenue: 1_079_070 + 580_000 - (580_000 - 40_465), cost: 1_040_000, profit: 39_070 + 60_000 - 19_535 });
  });
});
