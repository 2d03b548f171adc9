// Stock movements are read a page at a time from the device rows and the
// server's log separately and merged: walked page by page they must give
// every movement once, in the order of the whole log sorted at once, ties
// of time included; the people who moved stock must be everyone in it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { txWriteDoc } from './doc-store';
import { openStore, type OpenStore } from './int-helpers';
import type { MovementQuery } from './movements';

let store: OpenStore;

const T0 = Date.parse('2026-03-01T08:00:00.000Z');
const iso = (ms: number) => new Date(ms).toISOString();
const NAMES = ['Ada', 'tunde', 'Bola', 'ada', '', null];

beforeAll(async () => {
  store = await openStore();
  await store.driver.transaction(async (tx) => {
    // Device rows: three to a time, so pages end inside a run of equal times.
    for (let i = 0; i < 30; i++) {
      const ms = T0 + Math.floor(i / 3) * 60_000;
      const name = NAMES[i % NAMES.length];
      await tx.run(
        `INSERT INTO stock_movements (command_id, item_id, sku, item_name, delta, quantity_after, kind, reason, reference, operator, at, at_ms)
         VALUES (?, ?, ?, 'Rice', ?, 10, ?, NULL, NULL, ?, ?, ?)`,
        [`cmd-${i}`, i % 2 === 0 ? 'p1' : 'p2', i % 4 === 0 ? 'V1' : null, i % 5 === 0 ? 3 : -1, i % 5 === 0 ? 'restock' : 'sale',
          name === null ? null : JSON.stringify({ id: `u${i}`, name }), iso(ms), ms],
      );
    }
    // The server's log: some at the very times of device rows, one standing for a device row (hidden).
    for (let i = 0; i < 12; i++) {
      await txWriteDoc(tx, 'docs', 'inventory_transactions', `srv${String(i).padStart(2, '0')}`, {
        inventory_item_id: i % 3 === 0 ? 'p2' : 'p1',
        transaction_type: i % 2 === 0 ? 'sale' : 'restock',
        quantity: 2,
        actor: i % 4 === 0 ? 'Zainab' : 'Bola',
        command_id: i === 5 ? 'cmd-4' : `srv-cmd-${i}`,
        transaction_date: iso(T0 + i * 60_000 + (i % 2 === 0 ? 0 : 30_000)),
      });
    }
  });
});
afterAll(async () => {
  await store.host.close();
});

/** Every movement the query finds, as the whole log sorted at once: newest first, then by key. */
async function wholeLog(query: MovementQuery): Promise<string[]> {
  const all = await store.engine.listStockMovements({ ...query, limit: 500 });
  expect(all.next).toBeNull();
  const atOf = new Map(all.items.map((m) => [m.id, Date.parse(m.at)]));
  return all.items.map((m) => m.id).sort((a, b) => (atOf.get(b) ?? 0) - (atOf.get(a) ?? 0) || (a < b ? 1 : a > b ? -1 : 0));
}

async function pageByPage(query: MovementQuery, limit: number): Promise<string[]> {
  const ids: string[] = [];
  let before: string | undefined;
  for (let pages = 0; pages < 100; pages++) {
    const page = await store.engine.listStockMovements({ ...query, limit, ...(before ? { before } : {}) });
    ids.push(...page.items.map((m) => m.id));
    if (!page.next) return ids;
    before = page.next;
  }
  throw new Error('the pages never ended');
}

const byLowerThenExact = (a: string, b: string) => {
  const [la, lb] = [a.toLowerCase(), b.toLowerCase()];
  return la < lb ? -1 : la > lb ? 1 : a < b ? -1 : a > b ? 1 : 0;
};

describe('stock movements', () => {
  it.each<[string, MovementQuery]>([
    ['every product', {}],
    ['one product', { itemId: 'p1' }],
    ['one kind', { kinds: ['sale'] }],
    ['one person', { operator: 'Bola' }],
    ['one variant', { itemId: 'p1', sku: 'V1' }],
  ])('%s: the pages hold the whole log once, in order', async (_, query) => {
    const expected = await wholeLog(query);
    expect(expected.length).toBeGreaterThan(2);
    for (const limit of [1, 2, 3, 7]) expect(await pageByPage(query, limit)).toEqual(expected);
  });

  it('the whole log has every device row and the server entries that stand for nothing here', async () => {
    const ids = await wholeLog({});
    expect(ids.filter((id) => id.startsWith('L'))).toHaveLength(30);
    expect(ids.filter((id) => id.startsWith('S')).sort()).toEqual(
      Array.from({ length: 12 }, (_, i) => `Ssrv${String(i).padStart(2, '0')}`).filter((id) => id !== 'Ssrv05'),
    );
  });

  it('the people who moved stock are every name in the log, by name whatever the case', async () => {
    expect(await store.engine.stockMovementOperators()).toEqual(['Ada', 'ada', 'Bola', 'tunde', 'Zainab']);
    const named = new Set<string>();
    for (const m of (await store.engine.listStockMovements({ itemId: 'p2', limit: 500 })).items) if (m.operator?.name) named.add(m.operator.name);
    expect(await store.engine.stockMovementOperators('p2')).toEqual([...named].sort(byLowerThenExact));
  });
});
