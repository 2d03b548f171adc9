// Sales in the last half second of a day, in Lagos (UTC+1), through the real
// engine: the dashboard's day buckets and a report of the day must both count
// them in the day they were made.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { openStore, type OpenStore } from '../engine/int-helpers';
import { lastSevenDays } from './dashboard-figures';
import { loadReportData } from './data';
import { dayRange } from './periods';

const LAGOS = 60;
const at = (text: string) => new Date(`${text}+01:00`);
// The dashboard opened at 2 pm on Wednesday 5 February 2025.
const OPENED = at('2025-02-05T14:00:00').getTime();

let store: OpenStore;
beforeEach(async () => {
  store = await openStore();
  const item = await store.engine.enqueue('inventory.create', { name: 'Bread', price: 10, quantity_in_stock: 50 });
  const sell = (when: string) =>
    store.engine.enqueue(
      'sale.create',
      { items: [{ item_id: item.payload.item_id, quantity: 1 }], payment: { method: 'cash', amount: 1_000 } },
      { occurredAt: at(when) },
    );
  await sell('2025-02-04T23:59:59.500');
  await sell('2025-02-05T00:00:00.000');
  await sell('2025-02-05T23:59:59.500');
});
afterEach(async () => {
  await store.host.close();
});

describe('a day ends at midnight, not a moment before', () => {
  it('puts each sale of the dashboard week in its own day, today counting sales made after the screen opened', async () => {
    const buckets = lastSevenDays(OPENED, LAGOS);
    const counts = [];
    for (const bucket of buckets) counts.push((await store.engine.salesInsight({ from: bucket.from, to: bucket.to })).completed.count);
    expect(counts).toEqual([0, 0, 0, 0, 0, 1, 2]);
  });

  it.each([
    ['2025-02-04', 1],
    ['2025-02-05', 2],
  ])('the report of %s holds %i sales', async (day, count) => {
    const data = await loadReportData(store.engine, dayRange(day, LAGOS)!);
    expect(data.view.count).toBe(count);
  });
});
