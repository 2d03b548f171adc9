import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CommandRecord } from './commands';
import { rebase, txWriteDoc } from './doc-store';
import { dumpTables, openStore, type OpenStore } from './int-helpers';
import { refusalOf } from './test-helpers';
import type { Effect } from './effects';
import type { Planner } from './plan-context';
import { PlanError } from './plan-error';
import type { Doc } from './types';

const ADA = { id: 'u1', name: 'Ada', role: 'cashier' };

let store: OpenStore;
beforeEach(async () => {
  store = await openStore();
  store.engine.setOperator(ADA);
});
afterEach(async () => {
  await store.host.close();
});

async function addProduct(fields: Doc): Promise<string> {
  const record = await store.engine.enqueue('inventory.create', fields);
  return String(record.payload.item_id);
}

async function taxSettings(inclusive: boolean): Promise<void> {
  const config = {
    taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, position: 1, active: true }],
    groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
    default_group_id: null,
    prices_include_tax: inclusive,
  };
  await store.driver.transaction((tx) => txWriteDoc(tx, 'docs', 'tax_config', 'local', { ...config, _local: true }));
}

describe('a taxed sale, end to end', () => {
  it('stores the sale, takes the stock, records the movement and the local reference', async () => {
    const { engine } = store;
    await taxSettings(false);
    const soap = await addProduct({ name: 'Soap', price: 100, cost_price: 60, quantity_in_stock: 10, tax_group_id: 'std' });
    store.events.length = 0;
    store.clock.advance(60_000);

    const record = await engine.enqueue('sale.create', {
      items: [{ item_id: soap, quantity: 2, discount: { type: 'manual', amount: 500 } }],
      payment: { method: 'cash', amount: 25_000 },
      customer_data: { name: 'Bola' },
      shift_id: 'not-mine',
    });
    expect(record).toMatchObject({ seq: 2, type: 'sale.create', status: 'pending', operator: ADA, attempts: 0 });
    expect(record.payload.shift_id).toBeUndefined();
    const saleId = String(record.payload.sale_id);

    const sale = (await engine.getSale(saleId)) as Doc;
    expect(sale).toMatchObject({
      subtotal: 19_500,
      total_discount: 500,
      total: 20_963,
      tax_value: 1_463,
      change: 4_037,
      reference: 'D3F9A-2',
      local_ref: 'D3F9A-2',
      customer_info: { name: 'Bola' },
      created_at: '2026-03-09T10:01:00.000Z',
      _local: true,
    });
    expect('shift_id' in sale).toBe(false);
    expect((await engine.getDoc('inventory_items', soap))?.quantity_in_stock).toBe(8);

    const moves = await engine.listStockMovements({ itemId: soap });
    expect(moves.items.map((m) => [m.kind, m.delta, m.quantityAfter, m.reference, m.refId, m.waiting])).toEqual([
      ['sale', -2, 8, 'D3F9A-2', saleId, true],
      ['initial', 10, 10, null, null, true],
    ]);
    expect(moves.items[0].operator).toEqual(ADA);

    expect(await store.driver.all('SELECT collection, id, ref, operator FROM local_refs')).toEqual([
      { collection: 'sales', id: saleId, operator: JSON.stringify(ADA), ref: 'D3F9A-2' },
    ]);
    expect(await engine.getMeta('device_seq')).toBe('2');
    expect(await engine.getCommand(record.commandId)).toEqual(record);
    expect(store.events).toEqual([{ collections: ['inventory_items', 'sales'], commands: true, inbox: false }]);
    const effects = await store.driver.all<{ idx: number; collection: string }>(
      'SELECT idx, collection FROM effects WHERE seq = 2 ORDER BY idx',
    );
    expect(effects).toEqual([
      { idx: 0, collection: 'inventory_items' },
      { idx: 1, collection: 'sales' },
    ]);
  });

  it('finds a line by barcode and by a variant SKU among many products', async () => {
    for (let i = 0; i < 30; i++) await addProduct({ name: `Item ${i}`, barcode_ref: `B${i}`, price: 1 });
    const shirt = await addProduct({
      name: 'Shirt',
      price: 50,
      variant_combinations: [{ sku: 'RED', quantity_in_stock: 3, barcode_ref: 'SH-RED-CODE' }],
    });
    const record = await store.engine.enqueue('sale.create', {
      items: [
        { barcode: 'B17', quantity: 1 },
        { barcode: 'SH-RED-CODE', quantity: 2 },
      ],
      payment: { method: 'cash', amount: 0 },
    });
    const sale = (await store.engine.getSale(String(record.payload.sale_id))) as Doc;
    expect((sale.items as Doc[]).map((line) => [line.name, line.sku, line.quantity])).toEqual([
      ['Item 17', 'LOCAL-' + String((record.payload.items as Doc[])[0].item_id).slice(-6).toUpperCase(), 1],
      ['Shirt', `LOCAL-${shirt.slice(-6).toUpperCase()}-RED`, 2],
    ]);
    const product = (await store.engine.getDoc('inventory_items', shirt)) as Doc;
    expect([product.quantity_in_stock, (product.variant_combinations as Doc[])[0].quantity_in_stock]).toEqual([1, 1]);
  });
});

describe('line lookups in the database', () => {
  it.each<[Doc, string | null]>([
    [{ barcode: 5012345, quantity: 1 }, 'numbered'],
    [{ barcode: '5012345', quantity: 1 }, null],
    [{ name: 'Say "hi" \\ now', quantity: 1 }, 'quoted'],
    [{ sku: 'Ünï-1', quantity: 1 }, 'quoted'],
    [{ name: 'Rice', sku: 'nothing', quantity: 1 }, 'rice'],
  ])('%j finds %s', async (line, expected) => {
    const ids: Record<string, string> = {
      rice: await addProduct({ name: 'Rice', price: 1 }),
      numbered: await addProduct({ name: 'Numbered', price: 1, barcode_ref: 5012345 }),
      quoted: await addProduct({ name: 'Say "hi" \\ now', SKU: 'Ünï-1', price: 1 }),
    };
    const attempt = store.engine.enqueue('sale.create', { items: [line], payment: { method: 'cash', amount: 1 } });
    if (expected === null) {
      expect((await refusalOf(attempt))[0]).toBe('item_not_found');
      return;
    }
    const record = await attempt;
    expect((record.payload.items as Doc[])[0].item_id).toBe(ids[expected]);
  });
});

describe('the product code index', () => {
  const sellCode = async (barcode: string) => {
    const record = await store.engine.enqueue('sale.create', { items: [{ barcode, quantity: 1 }], payment: { method: 'cash', amount: 1 } });
    return (record.payload.items as Doc[])[0].item_id;
  };

  it('follows products created and recoded after it was built, and changes made elsewhere', async () => {
    const first = await addProduct({ name: 'First', price: 1, barcode_ref: 'C1' });
    expect(await sellCode('C1')).toBe(first);
    const second = await addProduct({ name: 'Second', price: 1, barcode_ref: 'C2' });
    expect(await sellCode('C2')).toBe(second);
    await store.engine.enqueue('inventory.update', { item_id: second, barcode_ref: 'C2-NEW' });
    expect(await sellCode('C2-NEW')).toBe(second);
    expect((await refusalOf(sellCode('C2')))[0]).toBe('item_not_found');

    // A change of server state announces itself and the index is read again, so the
    // product first in id order wins; a code the index never saw is still found by the scan.
    await store.driver.transaction((tx) => txWriteDoc(tx, 'docs', 'inventory_items', '0000server', { name: 'Pulled', barcode_ref: 'C1' }));
    store.engine.emit({ collections: ['inventory_items'] });
    expect(await sellCode('C1')).toBe('0000server');
    await store.driver.transaction((tx) => txWriteDoc(tx, 'docs', 'inventory_items', 'zzzunseen', { name: 'Unseen', barcode_ref: 'C9' }));
    expect(await sellCode('C9')).toBe('zzzunseen');
  });
});

describe('atomic refusals', () => {
  async function unchangedBy(attempt: () => Promise<unknown>): Promise<unknown> {
    const before = await dumpTables(store.driver);
    store.events.length = 0;
    let failure: unknown;
    try {
      await attempt();
    } catch (error) {
      failure = error;
    }
    expect(await dumpTables(store.driver)).toEqual(before);
    expect(store.events).toEqual([]);
    return failure;
  }

  it.each([
    ['a planner refusal', 'Item not found: Milk'],
    ['an unknown command type', 'Unknown command type: sale.void'],
  ])('%s leaves every table, the device sequence and the events unchanged', async (_, message) => {
    await addProduct({ name: 'Rice', price: 10, quantity_in_stock: 5 });
    const failure = await unchangedBy(() =>
      message.startsWith('Unknown')
        ? store.engine.enqueue('sale.void', {})
        : store.engine.enqueue('sale.create', { items: [{ name: 'Rice', quantity: 1 }, { name: 'Milk', quantity: 1 }] }),
    );
    expect((failure as Error).message).toBe(message);
    const next = await store.engine.enqueue('customer.create', { name: 'Bola' });
    expect(next.seq).toBe(2);
  });

  it('a database failure after the first writes rolls all of them back', async () => {
    const rice = await addProduct({ name: 'Rice', price: 10, quantity_in_stock: 5 });
    store.failNext('INSERT INTO stock_movements', 'database or disk is full');
    const failure = await unchangedBy(() =>
      store.engine.enqueue('sale.create', { items: [{ item_id: rice, quantity: 1 }], payment: { method: 'cash', amount: 10 } }),
    );
    expect(failure).toBe('database or disk is full');
    expect((await store.engine.getDoc('inventory_items', rice))?.quantity_in_stock).toBe(5);
  });
});

describe('commands enqueued in groups', () => {
  // Each command writes a note; "boom" fails in the middle of its writes, "refuse" before them.
  const planWith: Planner = async (payload) => {
    if (payload.refuse) throw new PlanError('refused', 'Not this one.');
    const note = (id: string, data: Doc): Effect => ({ op: 'create', collection: 'notes', id, data });
    const effects = [note(String(payload.id), { n: 1 })];
    if (payload.boom) effects.push(note('half', { n: BigInt(1) as never }));
    return { payload, effects };
  };
  const cmd = (payload: Doc) => ({ type: 'note.add', payload });
  const notes = async () => (await store.engine.listDocs('notes')).map((row) => row.id);

  it('keeps what each command did, takes back only the one that failed, and tells of it once', async () => {
    store.events.length = 0;
    const outcomes = await store.engine.enqueueGroups(
      [[cmd({ id: 'a' })], [cmd({ id: 'b', boom: true })], [cmd({ id: 'c' }), cmd({ refuse: true }), cmd({ id: 'never' })]],
      { planWith },
    );
    expect(outcomes.map((o) => [o.records.map((r) => r.seq), o.failure ? (o.failure.error as Error).message : null])).toEqual([
      [[1], null],
      [[], expect.stringContaining('BigInt')],
      [[2], 'Not this one.'],
    ]);
    expect(await notes()).toEqual(['a', 'c']);
    expect((await store.engine.listCommands()).map((c) => c.seq)).toEqual([1, 2]);
    expect(store.events).toEqual([{ collections: ['notes'], commands: true, inbox: false }]);
    expect((await store.engine.enqueue('customer.create', { name: 'Bola' })).seq).toBe(3);
  });

  it('gives every command its own answer after a database failure', async () => {
    // Gathered into one call, the failure fails the whole transaction and the groups run again one by one;
    // sent statement by statement, it fails the command whose statement it was.
    store.failNext('INSERT INTO effects', 'database or disk is full', 1);
    const outcomes = await store.engine.enqueueGroups([[cmd({ id: 'a' })], [cmd({ id: 'b' })], [cmd({ refuse: true })]], { planWith });
    const kept = outcomes.map((o) => o.failure === null);
    expect(kept[0]).toBe(true);
    expect(kept[2]).toBe(false);
    if (!kept[1]) expect(outcomes[1].failure?.error).toBe('database or disk is full');
    expect(await notes()).toEqual(kept[1] ? ['a', 'b'] : ['a']);
    expect((await store.engine.listCommands()).map((c) => c.seq)).toEqual(kept[1] ? [1, 2] : [1]);
  });
});

describe('change listeners', () => {
  it('a listener that throws after the commit does not make the stored command look failed', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const later: unknown[] = [];
    store.engine.subscribe(() => {
      throw new Error('screen refresh failed');
    });
    store.engine.subscribe((event) => later.push(event));
    const record = await store.engine.enqueue('customer.create', { name: 'Bola' });
    expect(record.seq).toBe(1);
    expect(later).toHaveLength(1);
    expect(errors).toHaveBeenCalledTimes(1);
    expect(await store.engine.pendingCount()).toBe(1);
    errors.mockRestore();
  });

  it('stops hearing after unsubscribing', async () => {
    const heard: unknown[] = [];
    const stop = store.engine.subscribe((event) => heard.push(event));
    stop();
    await store.engine.enqueue('customer.create', { name: 'Bola' });
    expect(heard).toEqual([]);
  });
});

describe('returns', () => {
  async function sellPens(): Promise<{ pen: string; saleId: string }> {
    const pen = await addProduct({ name: 'Pen', price: 4, quantity_in_stock: 10 });
    const sale = await store.engine.enqueue('sale.create', {
      items: [{ item_id: pen, quantity: 3, discount: { type: 'manual', amount: 200 } }],
      payment: { method: 'cash', amount: 1_000 },
    });
    return { pen, saleId: String(sale.payload.sale_id) };
  }

  it('takes goods back in two steps with a cumulative refund, and refuses a third', async () => {
    const { pen, saleId } = await sellPens();
    const first = await store.engine.enqueue('sale.return', { sale_id: saleId, items: [{ item_id: pen, quantity: 1 }], reason: 'Broken' });
    expect(first.payload.items).toEqual([{ item_id: pen, quantity: 1 }]);
    let sale = (await store.engine.getSale(saleId)) as Doc;
    expect([sale.status, sale.returned_total]).toEqual(['refunded', 333]);

    await store.engine.enqueue('sale.return', { sale_id: saleId, items: [{ item_id: pen, quantity: 2 }] });
    sale = (await store.engine.getSale(saleId)) as Doc;
    expect(sale.returned_items).toEqual([{ item_id: pen, sku: `LOCAL-${pen.slice(-6).toUpperCase()}`, quantity: 3 }]);
    expect(sale.returned_total).toBe(1_000);
    expect((sale.returns as Doc[]).map((entry) => entry.total)).toEqual([333, 667]);
    expect((await store.engine.getDoc('inventory_items', pen))?.quantity_in_stock).toBe(10);

    const returns = await store.engine.listStockMovements({ itemId: pen, kinds: ['return'] });
    expect(returns.items.map((m) => [m.delta, m.reference, m.refId])).toEqual([
      [2, 'D3F9A-2', saleId],
      [1, 'D3F9A-2', saleId],
    ]);
    expect(returns.items[1].reason).toBe('Broken');

    // A double submit of the last return must not take the goods back twice.
    const before = await dumpTables(store.driver);
    expect(await refusalOf(store.engine.enqueue('sale.return', { sale_id: saleId, items: [{ item_id: pen, quantity: 2 }] }))).toEqual([
      'already_returned',
      'This sale has already been returned in full.',
    ]);
    expect(await dumpTables(store.driver)).toEqual(before);
  });
});

describe('stock movements', () => {
  it('pages newest first with a cursor, filters, totals and merges the server log', async () => {
    const rice = await addProduct({ name: 'Rice', price: 10, quantity_in_stock: 5 });
    for (const quantity of [3, -1, 2]) {
      store.clock.advance(1_000);
      await store.engine.enqueue('inventory.adjust_stock', { item_id: rice, quantity });
    }
    const recorded = await store.engine.listCommands('pending', { order: 'desc', limit: 1 });
    await store.driver.transaction(async (tx) => {
      // The server's copy of a movement recorded here stays hidden; its own entries show.
      await txWriteDoc(tx, 'docs', 'inventory_transactions', 'srv1', {
        inventory_item_id: rice,
        transaction_type: 'restock',
        quantity: 2,
        command_id: recorded[0].commandId,
        transaction_date: '2026-03-09T10:00:03.000Z',
      });
      await txWriteDoc(tx, 'docs', 'inventory_transactions', 'srv2', {
        inventory_item_id: rice,
        transaction_type: 'sale',
        quantity: 4,
        reason: 'sale',
        actor: 'Tunde',
        sale_id: 'far-sale',
        transaction_date: '2026-03-08T09:00:00.000Z',
      });
    });

    const first = await store.engine.listStockMovements({ itemId: rice, limit: 2 });
    expect(first.items.map((m) => [m.kind, m.delta])).toEqual([
      ['restock', 2],
      ['removal', -1],
    ]);
    expect(first.next).toMatch(/^\d+\|L\d{12}$/);
    const second = await store.engine.listStockMovements({ itemId: rice, limit: 2, before: first.next as string });
    expect(second.items.map((m) => [m.source, m.kind, m.delta])).toEqual([
      ['device', 'restock', 3],
      ['device', 'initial', 5],
    ]);
    const last = await store.engine.listStockMovements({ itemId: rice, before: second.next as string });
    expect(last.items).toEqual([
      {
        id: 'Ssrv2',
        source: 'server',
        itemId: rice,
        sku: null,
        itemName: '',
        delta: -4,
        quantityAfter: null,
        kind: 'sale',
        reason: null,
        reference: null,
        refCollection: 'sales',
        refId: 'far-sale',
        operator: { id: '', name: 'Tunde' },
        at: '2026-03-08T09:00:00.000Z',
        commandId: null,
        waiting: false,
      },
    ]);
    expect(last.next).toBeNull();

    const early = await store.engine.listStockMovements({ before: '2026-03-09T10:00:02.000Z' });
    expect(early.items.map((m) => m.delta)).toEqual([3, 5, -4]);
    await expect(store.engine.listStockMovements({ before: 'soon' })).rejects.toThrow('Invalid `before` cursor.');
    await expect(store.engine.listStockMovements({ before: 'x|L1' })).rejects.toThrow('Invalid `before` cursor.');
    expect((await store.engine.listStockMovements({ limit: 0 })).items).toHaveLength(1);

    expect(await store.engine.stockMovementOperators(rice)).toEqual(['Ada', 'Tunde']);
    expect(await store.engine.stockMovementTotals({ from: '2026-03-09T00:00:00Z' })).toEqual([
      { kind: 'initial', reason: null, count: 1, unitsIn: 5, unitsOut: 0 },
      { kind: 'removal', reason: null, count: 1, unitsIn: 0, unitsOut: 1 },
      { kind: 'restock', reason: null, count: 2, unitsIn: 5, unitsOut: 0 },
    ]);
  });

  it('totals add up the listed movements of a period, kind by kind and reason by reason', async () => {
    const rice = await addProduct({ name: 'Rice', price: 10, quantity_in_stock: 50 });
    const pen = await addProduct({ name: 'Pen', price: 5, quantity_in_stock: 50 });
    for (const [item_id, quantity] of [[rice, 3], [pen, -2], [rice, -1]] as const) {
      store.clock.advance(60_000);
      await store.engine.enqueue('inventory.adjust_stock', { item_id, quantity });
    }
    store.clock.advance(60_000);
    const sale = await store.engine.enqueue('sale.create', { items: [{ item_id: rice, quantity: 2 }, { item_id: pen, quantity: 1 }], payment: { method: 'cash', amount: 1_000 } });
    store.clock.advance(60_000);
    await store.engine.enqueue('sale.return', { sale_id: String(sale.payload.sale_id), items: [{ item_id: rice, quantity: 1 }], reason: 'Broken' });
    store.clock.advance(60_000);
    await store.engine.correctStock({ itemId: pen, counted: 40, reason: 'damaged' });
    await store.engine.correctStock({ itemId: rice, counted: 60, reason: 'counted' });
    await store.driver.transaction(async (tx) => {
      const entries: [string, Doc][] = [
        ['s1', { inventory_item_id: rice, transaction_type: 'restock', quantity: 7, reason: 'Delivery from Kano', transaction_date: '2026-03-09T10:02:30.000Z' }],
        ['s2', { inventory_item_id: pen, transaction_type: 'sale', quantity: 4, reason: 'sale', transaction_date: '2026-03-09T10:03:30.000Z' }],
        ['s3', { inventory_item_id: pen, transaction_type: 'adjustment', quantity: -3, reason: 'correction: expired', transaction_date: '2026-03-09T10:09:00.000Z' }],
      ];
      for (const [id, entry] of entries) await txWriteDoc(tx, 'docs', 'inventory_transactions', id, entry);
    });

    const listed: { kind: string; reason: string | null; delta: number; at: string }[] = [];
    for (let before: string | undefined; ; ) {
      const page = await store.engine.listStockMovements({ before, limit: 4 });
      listed.push(...page.items);
      if (!page.next) break;
      before = page.next;
    }
    expect(new Set(listed.map((m) => m.kind))).toEqual(new Set(['initial', 'restock', 'removal', 'sale', 'return', 'correction']));
    const periods = [{}, { from: '2026-03-09T10:02:00.000Z' }, { to: '2026-03-09T10:04:00.000Z' }, { from: '2026-03-09T10:03:00.000Z', to: '2026-03-09T10:05:30.000Z' }];
    for (const period of periods) {
      const expected = new Map<string, { kind: string; reason: string | null; count: number; unitsIn: number; unitsOut: number }>();
      for (const m of listed.filter((m) => (!period.from || m.at >= period.from) && (!period.to || m.at < period.to))) {
        const key = JSON.stringify([m.kind, m.reason]);
        const row = expected.get(key) ?? { kind: m.kind, reason: m.reason, count: 0, unitsIn: 0, unitsOut: 0 };
        expected.set(key, { ...row, count: row.count + 1, unitsIn: row.unitsIn + Math.max(0, m.delta), unitsOut: row.unitsOut + Math.max(0, -m.delta) });
      }
      const order = (a: { kind: string; reason: string | null }, b: { kind: string; reason: string | null }) =>
        a.kind.localeCompare(b.kind) || (a.reason === null ? -1 : b.reason === null ? 1 : a.reason < b.reason ? -1 : 1);
      expect(await store.engine.stockMovementTotals(period)).toEqual([...expected.values()].sort(order));
    }
  });

  it('corrects a count into an adjustment, and refuses what needs no correction', async () => {
    const shirt = await addProduct({ name: 'Shirt', price: 10, variant_combinations: [{ sku: 'RED', quantity_in_stock: 4 }] });
    const sku = `LOCAL-${shirt.slice(-6).toUpperCase()}-RED`;
    const note = 'found behind the counter '.repeat(4);
    const record: CommandRecord = await store.engine.correctStock({ itemId: shirt, sku, counted: 1, reason: 'counted', note });
    const reason = `correction: counted - ${note.trim()}`.slice(0, 80);
    expect(record.payload).toEqual({ item_id: shirt, sku, quantity: -3, reason });
    const [movement] = (await store.engine.listStockMovements({ itemId: shirt, kinds: ['correction'] })).items;
    expect([movement.delta, movement.quantityAfter, movement.reason]).toEqual([-3, 1, reason]);

    const cases: [Parameters<typeof store.engine.correctStock>[0], string, string][] = [
      [{ itemId: shirt, sku, counted: 1.5, reason: 'counted' }, 'bad_count', 'Enter the counted quantity as a whole number, zero or more.'],
      [{ itemId: shirt, sku, counted: 1, reason: 'lost' }, 'bad_reason', 'Choose a reason: damaged, counted, expired or other.'],
      [{ itemId: 'gone', counted: 1, reason: 'other' }, 'item_not_found', 'Product not found on this computer.'],
      [{ itemId: shirt, counted: 1, reason: 'other' }, 'variant_required', 'Choose which variant you counted.'],
      [{ itemId: shirt, sku: 'BLUE', counted: 1, reason: 'other' }, 'variant_not_found', 'Variant not found: BLUE'],
      [{ itemId: shirt, sku, counted: 1, reason: 'damaged' }, 'no_change', 'That is the quantity already recorded, so there is nothing to correct.'],
    ];
    for (const [input, code, message] of cases) expect(await refusalOf(store.engine.correctStock(input))).toEqual([code, message]);
  });
});

describe('documents and meta', () => {
  it('rebuilds a document from the server copy with its local reference and seller', async () => {
    const rice = await addProduct({ name: 'Rice', price: 10, quantity_in_stock: 5 });
    const sale = await store.engine.enqueue('sale.create', { items: [{ item_id: rice, quantity: 1 }], payment: { method: 'cash', amount: 10 } });
    const saleId = String(sale.payload.sale_id);
    await store.driver.transaction(async (tx) => {
      await tx.run('DELETE FROM effects WHERE seq = ?', [sale.seq]);
      await txWriteDoc(tx, 'base_docs', 'sales', saleId, { total: 10, reference: 'SRV-9', operator: null });
      await rebase(tx, [{ collection: 'sales', id: saleId }]);
    });
    expect(await store.engine.getSale(saleId)).toEqual({ total: 10, reference: 'SRV-9', operator: ADA, local_ref: 'D3F9A-2' });
  });

  it('records the operator the caller names, also none', async () => {
    const none = await store.engine.enqueue('customer.create', { name: 'A' }, { operator: null });
    const other = await store.engine.enqueue('customer.create', { name: 'B' }, { operator: { id: 'u2', name: 'Femi', extra: 1 } as never });
    expect([none.operator, other.operator]).toEqual([null, { id: 'u2', name: 'Femi' }]);
    expect((await store.engine.listCommands(undefined, { order: 'desc' })).map((c) => c.operator)).toEqual([{ id: 'u2', name: 'Femi' }, null]);
    expect(await store.engine.listDocs('customers')).toHaveLength(2);
    expect(await store.engine.countDocs('customers')).toBe(2);
  });

  it('changes the history window and its snapshot request together or not at all', async () => {
    const { engine } = store;
    await expect(engine.setHistoryDays(1.5)).rejects.toThrow('historyDays must be 0 (all) or a positive whole number of days.');
    // The window is written, then the request fails: neither may stay.
    store.failNext('INSERT INTO meta', 'disk I/O error', 1);
    await expect(engine.setHistoryDays(30)).rejects.toBe('disk I/O error');
    expect([await engine.historyDays(), await engine.resnapshotRequested()]).toEqual([null, false]);

    await engine.setHistoryDays(30);
    expect([await engine.historyDays(), await engine.resnapshotRequested()]).toEqual([30, true]);
    const marker = (await engine.getMeta('resnapshot')) as string;
    expect(marker).toMatch(/^\d+-[0-9a-z]{6}$/);
    await engine.clearResnapshot('1-older');
    expect(await engine.resnapshotRequested()).toBe(true);
    await engine.clearResnapshot(marker);
    expect(await engine.resnapshotRequested()).toBe(false);
    expect(await engine.cursor()).toBeNull();
  });
});
