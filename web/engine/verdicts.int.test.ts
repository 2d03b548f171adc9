import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CommandRecord } from './commands';
import { rebaseCollection, txGetDoc } from './doc-store';
import { DesktopDriver } from './driver';
import { Engine } from './engine';
import { DEVICE_ID, dumpTables, openDatabase, openStore, TestClock, type OpenStore } from './int-helpers';
import { KavraHost } from '../testing/kavra-host';
import type { Doc } from './types';
import { DISCARD_CONFIRMED, DISCARD_PENDING, unknownVerdictError, type CommandVerdict } from './verdicts';

const ADA = { id: 'u1', name: 'Ada', role: 'cashier' };

let store: OpenStore;
beforeEach(async () => {
  store = await openStore();
  store.engine.setOperator(ADA);
  // The server's own products and customer, as a pull brings them.
  await store.engine.applyChanges(
    [
      { op: 'upsert', collection: 'inventory_items', doc_id: 'soap', payload: { name: 'Soap', SKU: 'SOAP', price: 500, quantity_in_stock: 10 } },
      { op: 'upsert', collection: 'customers', doc_id: 'srv-bola', payload: { name: 'Bola', email: 'bola@example.com' } },
    ],
    1,
  );
});
afterEach(async () => {
  await store.host.close();
});

const baseDoc = (collection: string, id: string) => txGetDoc(store.driver, collection, id, 'base_docs');
const doc = (collection: string, id: string) => store.engine.getDoc(collection, id);
const count = async (sql: string, params: unknown[]) => Number((await store.driver.all<{ n: number }>(sql, params))[0].n);
const verdict = (record: CommandRecord, status: string, more: Partial<CommandVerdict> = {}) =>
  store.engine.recordResult({ command_id: record.commandId, status, ...more });

async function sellSoap(quantity: number, payment: Doc = { method: 'cash', amount: 10_000 }): Promise<{ record: CommandRecord; saleId: string }> {
  const record = await store.engine.enqueue('sale.create', { items: [{ item_id: 'soap', quantity }], payment });
  return { record, saleId: String(record.payload.sale_id) };
}

/** What a sale command has left behind, everywhere a verdict can reach. */
async function traces(record: CommandRecord, saleId: string) {
  return {
    status: (await store.engine.getCommand(record.commandId))?.status,
    effects: await count('SELECT count(*) AS n FROM effects WHERE seq = ?', [record.seq]),
    serverSale: (await baseDoc('sales', saleId)) !== null,
    sale: (await doc('sales', saleId))?.sync_state ?? ((await doc('sales', saleId)) ? 'shown' : 'gone'),
    stock: (await doc('inventory_items', 'soap'))?.quantity_in_stock,
    serverStock: (await baseDoc('inventory_items', 'soap'))?.quantity_in_stock,
    movements: await count('SELECT count(*) AS n FROM stock_movements WHERE command_id = ?', [record.commandId]),
    entries: await count('SELECT count(*) AS n FROM shift_entries WHERE command_id = ?', [record.commandId]),
    inbox: (await store.engine.listInbox()).map((entry) => [entry.kind, entry.detail]),
  };
}

describe('a verdict on a sale', () => {
  beforeEach(async () => {
    await store.engine.openShift({ openingCash: 0 });
  });

  const oversold = { type: 'oversold', short_by: 2 };
  it.each<[string, Partial<CommandVerdict>, object]>([
    ['applied', {}, { status: 'applied', effects: 0, serverSale: true, sale: 'shown', stock: 8, serverStock: 8, movements: 1, entries: 1, inbox: [] }],
    [
      'adjusted',
      { adjustments: [oversold] },
      {
        status: 'adjusted',
        effects: 0,
        serverSale: true,
        sale: 'shown',
        stock: 8,
        serverStock: 8,
        movements: 1,
        entries: 1,
        inbox: [['oversold', { type: 'sale.create', adjustment: oversold }]],
      },
    ],
    [
      'needs_attention',
      { error: 'Check the price', adjustments: [{ note: 'no type' }] },
      {
        status: 'attention',
        effects: 3,
        serverSale: false,
        sale: 'attention',
        stock: 8,
        serverStock: 10,
        movements: 1,
        entries: 1,
        inbox: [
          ['adjustment', { type: 'sale.create', adjustment: { note: 'no type' } }],
          ['needs_attention', { type: 'sale.create', error: 'Check the price' }],
        ],
      },
    ],
    [
      'rejected',
      { error: 'Till closed' },
      { status: 'rejected', effects: 0, serverSale: false, sale: 'gone', stock: 10, serverStock: 10, movements: 0, entries: 0, inbox: [['rejected', { type: 'sale.create', error: 'Till closed' }]] },
    ],
  ])('%s', async (status, more, expected) => {
    const { record, saleId } = await sellSoap(2);
    const before = await doc('sales', saleId);
    store.events.length = 0;
    await verdict(record, status, more);
    expect(await traces(record, saleId)).toEqual(expected);
    expect(store.events).toEqual([{ collections: ['inventory_items', 'sales'], commands: true, inbox: (expected as { inbox: unknown[] }).inbox.length > 0 }]);
    if (status === 'applied') expect(await doc('sales', saleId)).toEqual(before);
    const command = await store.engine.getCommand(record.commandId);
    expect(command).toMatchObject({ result: {}, resolvedAt: '2026-03-09T10:00:00.000Z', error: more.error ?? null });
  });

  it('an unknown status still removes the sale as a refusal, but says so in the inbox, the command and the log', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { record, saleId } = await sellSoap(2);
    await verdict(record, 'parked');
    const reason = unknownVerdictError('parked');
    expect(await traces(record, saleId)).toMatchObject({
      status: 'rejected',
      sale: 'gone',
      stock: 10,
      movements: 0,
      entries: 0,
      inbox: [['rejected', { type: 'sale.create', error: reason, status: 'parked' }]],
    });
    expect((await store.engine.getCommand(record.commandId))?.error).toBe(reason);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining(record.commandId));
    warn.mockRestore();
  });

  it('a retry counts an attempt and keeps the last error; a second final verdict writes nothing', async () => {
    const { record } = await sellSoap(1);
    await verdict(record, 'retry', { error: 'busy' });
    await verdict(record, 'retry', { error: 'still busy' });
    expect(await store.engine.getCommand(record.commandId)).toMatchObject({ status: 'pending', attempts: 2, error: 'still busy' });

    await verdict(record, 'applied');
    const settled = await dumpTables(store.driver);
    store.events.length = 0;
    await verdict(record, 'rejected', { error: 'too late' });
    await verdict(record, 'retry');
    await store.engine.recordResult({ command_id: 'no-such-command', status: 'applied' });
    expect(await dumpTables(store.driver)).toEqual(settled);
    expect(store.events.every((event) => event.collections.length === 0 && !event.inbox)).toBe(true);
  });

  it('a sale held for review keeps its order: a later command applied on it is rebuilt behind it', async () => {
    const { record, saleId } = await sellSoap(2, { method: 'transfer', amount: 1_000 });
    await verdict(record, 'needs_attention');
    const confirm = await store.engine.enqueue('sale.confirm_payment', { sale_id: saleId });
    expect((await doc('sales', saleId))?.payment_unverified).toBe(false);
    const later = await sellSoap(3);
    await verdict(confirm, 'applied');
    await verdict(later.record, 'applied');
    // The server has no copy of the held sale, so the confirmation has nothing to land on yet.
    expect(await doc('sales', saleId)).toMatchObject({ payment_unverified: true, sync_state: 'attention' });
    expect((await doc('inventory_items', 'soap'))?.quantity_in_stock).toBe(5);
    expect((await baseDoc('inventory_items', 'soap'))?.quantity_in_stock).toBe(7);
  });

  it('verdicts out of order leave the documents as a rebuild would', async () => {
    const first = await store.engine.enqueue('inventory.update', { item_id: 'soap', name: 'Soap bar' });
    const second = await store.engine.enqueue('inventory.update', { item_id: 'soap', name: 'Soap, large' });
    await verdict(second, 'applied');
    expect((await doc('inventory_items', 'soap'))?.name).toBe('Soap bar');
    await verdict(first, 'applied');
    expect((await doc('inventory_items', 'soap'))?.name).toBe('Soap bar');
    expect((await baseDoc('inventory_items', 'soap'))?.name).toBe('Soap bar');
  });
});

describe('a verdict that fails half way', () => {
  it('leaves the command pending with everything it had, and the same verdict settles it later', async () => {
    const { record, saleId } = await sellSoap(2);
    const before = await dumpTables(store.driver);
    store.events.length = 0;
    store.failNext('INSERT INTO inbox', 'database or disk is full');
    await expect(verdict(record, 'rejected', { error: 'Till closed' })).rejects.toBe('database or disk is full');
    expect(await dumpTables(store.driver)).toEqual(before);
    expect(store.events).toEqual([]);
    await verdict(record, 'rejected', { error: 'Till closed' });
    expect(await traces(record, saleId)).toMatchObject({ status: 'rejected', sale: 'gone', stock: 10 });
  });
});

describe('needs attention on anything but a sale', () => {
  it('removes the customer created here', async () => {
    const record = await store.engine.enqueue('customer.create', { name: 'Chidi' });
    await verdict(record, 'needs_attention', { error: 'Duplicate phone' });
    expect(await doc('customers', String(record.payload.customer_id))).toBeNull();
    expect(await count('SELECT count(*) AS n FROM effects WHERE seq = ?', [record.seq])).toBe(0);
  });
});

describe('re-targeting', () => {
  it("a duplicate customer: its pending changes and the pending sale that names it move to the server's customer", async () => {
    const created = await store.engine.enqueue('customer.create', { name: 'Bola' });
    const local = String(created.payload.customer_id);
    const sale = await store.engine.enqueue('sale.create', {
      items: [{ item_id: 'soap', quantity: 1 }],
      payment: { method: 'cash', amount: 500 },
      customer_data: { customer_id: local, name: 'Bola' },
    });
    const update = await store.engine.enqueue('customer.update', { customer_id: local, phone_no: '0803' });
    const adjustment = { type: 'duplicate_customer', client_customer_id: local, existing_customer_id: 'srv-bola' };
    store.events.length = 0;

    await verdict(created, 'adjusted', { adjustments: [adjustment] });
    expect(await doc('customers', local)).toBeNull();
    expect(await baseDoc('customers', local)).toBeNull();
    expect(await doc('customers', 'srv-bola')).toEqual({ name: 'Bola', email: 'bola@example.com', phone_no: '0803' });
    expect((await store.engine.getCommand(sale.commandId))?.payload.customer_data).toEqual({ customer_id: 'srv-bola', name: 'Bola' });
    expect((await store.engine.getCommand(update.commandId))?.payload).toEqual({ customer_id: 'srv-bola', phone_no: '0803' });
    expect(await store.driver.all('SELECT doc_id, effect FROM effects WHERE seq = ?', [update.seq])).toEqual([
      { doc_id: 'srv-bola', effect: JSON.stringify({ op: 'merge', collection: 'customers', id: 'srv-bola', fields: { phone_no: '0803' } }) },
    ]);
    expect((await store.engine.listInbox()).map((entry) => [entry.kind, entry.detail])).toEqual([
      ['duplicate_customer', { type: 'customer.create', adjustment }],
    ]);
    expect(store.events).toEqual([{ collections: ['customers'], commands: true, inbox: true }]);
  });

  it('a matched product: pending stock changes land on the existing product and sale lines name it', async () => {
    const created = await store.engine.enqueue('inventory.create', { name: 'Soap', price: 5, quantity_in_stock: 4 });
    const local = String(created.payload.item_id);
    await store.engine.enqueue('inventory.adjust_stock', { item_id: local, quantity: 6, reason: 'restock' });
    const sale = await store.engine.enqueue('sale.create', { items: [{ item_id: local, quantity: 3 }], payment: { method: 'cash', amount: 1_500 } });
    await verdict(created, 'adjusted', { adjustments: [{ type: 'matched_existing_item', client_id: local, existing_id: 'soap' }] });

    expect(await doc('inventory_items', local)).toBeNull();
    expect((await doc('inventory_items', 'soap'))?.quantity_in_stock).toBe(10 + 6 - 3);
    expect((await store.engine.getCommand(sale.commandId))?.payload.items).toEqual([{ item_id: 'soap', quantity: 3, unit_price: 500 }]);
    // Movements keep the id they were recorded under.
    expect(await count('SELECT count(*) AS n FROM stock_movements WHERE item_id = ?', [local])).toBe(3);
  });
});

describe('a pushed batch settled in one transaction', () => {
  const settle = (record: CommandRecord, status: string, more: Partial<CommandVerdict> = {}): CommandVerdict => ({
    command_id: record.commandId,
    status,
    ...more,
  });

  it('settles plain sales in order, the stock and the server state as one by one', async () => {
    const sales = [await sellSoap(1), await sellSoap(2), await sellSoap(3)];
    await store.engine.recordResults(sales.map(({ record }) => settle(record, 'applied')));
    expect(await store.engine.pendingCount()).toBe(0);
    expect(await count('SELECT count(*) AS n FROM effects', [])).toBe(0);
    expect((await doc('inventory_items', 'soap'))?.quantity_in_stock).toBe(4);
    expect((await baseDoc('inventory_items', 'soap'))?.quantity_in_stock).toBe(4);
    for (const { saleId } of sales) expect(await baseDoc('sales', saleId)).not.toBeNull();
  });

  it('lets a re-targeting verdict move the later commands of the same batch before they settle', async () => {
    const created = await store.engine.enqueue('inventory.create', { name: 'Soap', price: 5, quantity_in_stock: 4 });
    const local = String(created.payload.item_id);
    const adjust = await store.engine.enqueue('inventory.adjust_stock', { item_id: local, quantity: 6, reason: 'restock' });
    const sale = await store.engine.enqueue('sale.create', { items: [{ item_id: local, quantity: 3 }], payment: { method: 'cash', amount: 1_500 } });
    await store.engine.recordResults([
      settle(created, 'adjusted', { adjustments: [{ type: 'matched_existing_item', client_id: local, existing_id: 'soap' }] }),
      settle(adjust, 'applied'),
      settle(sale, 'applied'),
    ]);
    expect(await baseDoc('inventory_items', local)).toBeNull();
    expect((await baseDoc('inventory_items', 'soap'))?.quantity_in_stock).toBe(10 + 6 - 3);
    expect((await doc('inventory_items', 'soap'))?.quantity_in_stock).toBe(10 + 6 - 3);
    expect(await count('SELECT count(*) AS n FROM effects', [])).toBe(0);
  });

  /** Every table's rows in a fixed order: a document rewritten in another order takes another place in its table. */
  async function sortedDump(driver: DesktopDriver) {
    const dump = await dumpTables(driver);
    return Object.fromEntries(Object.entries(dump).map(([name, rows]) => [name, rows.map((row) => JSON.stringify(row)).sort()]));
  }

  /** The same store twice, every id drawn alike; the commands of `make` queued on both. */
  async function twins(make: (engine: Engine) => Promise<CommandRecord[]>) {
    const made = [];
    for (let twin = 0; twin < 2; twin += 1) {
      const host = new KavraHost();
      await openDatabase(host);
      let calls = 0;
      const driver = new DesktopDriver(
        (cmd, args) => {
          calls += 1;
          return host.invoke(cmd, args);
        },
        { batch: true },
      );
      let byte = 0;
      const random = (n: number) => Uint8Array.from({ length: n }, () => (byte = (byte * 73 + 41) & 0xff));
      const engine = await Engine.open({ driver, deviceId: DEVICE_ID, clock: new TestClock(), random });
      engine.setOperator(ADA);
      await engine.openShift({ openingCash: 0 });
      made.push({ host, driver, engine, records: await make(engine), calls: () => calls });
    }
    return made;
  }

  it('a batch of every kind of verdict leaves every table as settling them one by one does, in four native calls', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const sale = (engine: Engine, item: string, quantity: number, payment: Doc = { method: 'cash', amount: 10_000 }) =>
      engine.enqueue('sale.create', { items: [{ item_id: item, quantity }], payment });
    const [single, batch] = await twins(async (engine) => {
      await engine.applyChanges([{ op: 'upsert', collection: 'inventory_items', doc_id: 'soap', payload: { name: 'Soap', price: 500, quantity_in_stock: 10 } }], 1);
      const created = await engine.enqueue('inventory.create', { name: 'Rice', price: 900, quantity_in_stock: 20 });
      const rice = String(created.payload.item_id);
      // Held for review by an earlier push: what lands on it later must be rebuilt behind it.
      const held = await sale(engine, 'soap', 1, { method: 'transfer', amount: 500 });
      await engine.recordResult(settle(held, 'needs_attention', { error: 'Check the transfer' }));
      return [
        await engine.enqueue('sale.confirm_payment', { sale_id: held.payload.sale_id }),
        created,
        await sale(engine, rice, 2),
        await sale(engine, 'soap', 2),
        await engine.enqueue('inventory.update', { item_id: 'soap', name: 'Soap bar' }),
        await sale(engine, 'soap', 3),
        await sale(engine, rice, 1),
        await engine.enqueue('customer.create', { name: 'Chidi' }),
        await sale(engine, 'soap', 1),
      ];
    });
    const verdicts = (records: CommandRecord[]): CommandVerdict[] => {
      const [confirm, created, riceSale, soapSale, rename, oversold, refused, customer, last] = records;
      return [
        settle(confirm, 'applied'),
        settle(created, 'applied', { result: { sku: 'SRV-RICE' } }),
        // Out of order: the rename before the sale queued ahead of it.
        settle(rename, 'applied'),
        settle(soapSale, 'applied'),
        settle(riceSale, 'applied'),
        settle(oversold, 'adjusted', { adjustments: [{ type: 'oversold', short_by: 1 }] }),
        settle(refused, 'rejected', { error: 'Too late' }),
        settle(customer, 'parked'),
        { command_id: 'no-such-command', status: 'applied' },
        settle(last, 'retry', { error: 'busy' }),
      ];
    };
    for (const verdict of verdicts(single.records)) await single.engine.recordResult(verdict);
    const before = batch.calls();
    await batch.engine.recordResults(verdicts(batch.records));
    // The reads of every verdict in one call, the rebuild's two, then the writes with the commit.
    expect(batch.calls() - before).toBe(4);
    expect(await sortedDump(batch.driver)).toEqual(await sortedDump(single.driver));
    // 10 less the two sales applied (2 and 3), the one held for review and the one still waiting (1 each).
    expect(await batch.engine.getDoc('inventory_items', 'soap')).toMatchObject({ name: 'Soap bar', quantity_in_stock: 3 });
    for (const twin of [single, batch]) await twin.host.close();
    warn.mockRestore();
  });

  it("confirms a sale of a product still waiting for the server in three native calls, leaving what a full rebuild leaves", async () => {
    const [till] = (await twins(async (engine) => {
      const created = await engine.enqueue('inventory.create', { name: 'Rice', price: 900, quantity_in_stock: 20 });
      return [created, await engine.enqueue('sale.create', { items: [{ item_id: String(created.payload.item_id), quantity: 2 }], payment: { method: 'cash', amount: 1800 } })];
    })).slice(0, 1);
    const [created, sold] = till.records;
    const rice = String(created.payload.item_id);
    const before = till.calls();
    expect(created.status).toBe('pending');
    await till.engine.recordResult(settle(sold, 'applied'));
    // The command and its effects; the server states with the other pending effects; the writes with the commit.
    expect(till.calls() - before).toBe(3);
    expect(await till.engine.getDoc('inventory_items', rice)).toMatchObject({ name: 'Rice' });
    expect(await till.engine.getDoc('sales', String(sold.payload.sale_id))).toMatchObject({ status: 'completed' });
    // Rebuilding both collections from the server state and the pending effects changes nothing.
    const settled = await sortedDump(till.driver);
    for (const collection of ['inventory_items', 'sales']) await till.driver.transaction((tx) => rebaseCollection(tx, collection));
    expect(await sortedDump(till.driver)).toEqual(settled);
    await till.host.close();
  });

  it('settles a command named twice by its first verdict only', async () => {
    const { record } = await sellSoap(1);
    await store.engine.recordResults([settle(record, 'applied'), settle(record, 'rejected', { error: 'Too late' })]);
    expect((await store.engine.getCommand(record.commandId))?.status).toBe('applied');
    expect(await store.engine.listInbox()).toEqual([]);
  });
});

describe("the server's product codes", () => {
  it('adopts the SKU and the variant codes everywhere a pending change or movement names them', async () => {
    const red = { Colour: 'Red' };
    const blue = { Colour: 'Blue' };
    const created = await store.engine.enqueue('inventory.create', {
      name: 'Shirt',
      price: 50,
      variant_combinations: [
        { combination: red, quantity_in_stock: 5 },
        { combination: blue, quantity_in_stock: 5 },
      ],
    });
    const itemId = String(created.payload.item_id);
    const [v1, v2] = ((await doc('inventory_items', itemId))?.variant_combinations as Doc[]).map((v) => String(v.sku));
    const sale = await store.engine.enqueue('sale.create', { items: [{ sku: v1, quantity: 2 }], payment: { method: 'cash', amount: 10_000 } });
    const adjust = await store.engine.enqueue('inventory.adjust_stock', { item_id: itemId, sku: v2, quantity: -1 });

    await verdict(created, 'applied', {
      result: { sku: 'SRV-9', variants: [{ combination: blue, sku: 'SRV-9-B', barcode_ref: '222' }, { combination: red, sku: 'SRV-9-R' }] },
    });
    const product = (await doc('inventory_items', itemId)) as Doc;
    expect(product.SKU).toBe('SRV-9');
    expect((product.variant_combinations as Doc[]).map((v) => [v.sku, v.barcode_ref, v.quantity_in_stock])).toEqual([
      ['SRV-9-R', undefined, 3],
      ['SRV-9-B', '222', 4],
    ]);
    expect((await store.engine.getCommand(sale.commandId))?.payload.items).toEqual([
      expect.objectContaining({ item_id: itemId, sku: 'SRV-9-R' }),
    ]);
    expect((await store.engine.getCommand(adjust.commandId))?.payload.sku).toBe('SRV-9-B');
    const skus = await store.driver.all<{ sku: string }>('SELECT DISTINCT sku FROM stock_movements WHERE item_id = ? ORDER BY sku', [itemId]);
    expect(skus.map((row) => row.sku)).toEqual(['SRV-9-B', 'SRV-9-R']);
    // The next sale by the server's code finds the variant.
    const next = await store.engine.enqueue('sale.create', { items: [{ barcode: '222', quantity: 1 }], payment: { method: 'cash', amount: 10_000 } });
    expect((next.payload.items as Doc[])[0]).toMatchObject({ item_id: itemId, sku: 'SRV-9-B' });
  });

  it('matches by position when the combinations differ', async () => {
    const created = await store.engine.enqueue('inventory.create', {
      name: 'Cap',
      price: 10,
      variant_combinations: [{ combination: { Size: 'S' } }, { combination: { Size: 'L' } }],
    });
    await verdict(created, 'applied', { result: { variants: [{ combination: { Taille: 'S' }, sku: 'CAP-1' }, { combination: { Taille: 'L' }, sku: 'CAP-2' }] } });
    const product = (await doc('inventory_items', String(created.payload.item_id))) as Doc;
    expect((product.variant_combinations as Doc[]).map((v) => v.sku)).toEqual(['CAP-1', 'CAP-2']);
  });
});

describe('discarding a command', () => {
  beforeEach(async () => {
    await store.engine.openShift({ openingCash: 1_000 });
  });
  const expectedCash = async () => (await store.engine.shiftSummary(String((await store.engine.currentShift())?.id)))?.expected;

  it('removes a sale held for review: it disappears, its stock comes back and the drawer forgets it', async () => {
    const { record, saleId } = await sellSoap(2);
    await verdict(record, 'needs_attention');
    expect(await expectedCash()).toBe(2_000);
    store.events.length = 0;
    await store.engine.discardCommand(record.commandId);
    expect(await traces(record, saleId)).toMatchObject({ status: undefined, effects: 0, sale: 'gone', stock: 10, movements: 0, entries: 0 });
    expect(await expectedCash()).toBe(1_000);
    expect(store.events).toEqual([{ collections: ['inventory_items', 'sales'], commands: true, inbox: false }]);
  });

  it('removes a rejected command row', async () => {
    const { record } = await sellSoap(1);
    await verdict(record, 'rejected');
    await store.engine.discardCommand(record.commandId);
    expect(await store.engine.getCommand(record.commandId)).toBeNull();
  });

  it.each([
    ['pending', null, DISCARD_PENDING],
    ['applied', 'applied', DISCARD_CONFIRMED],
    ['adjusted', 'adjusted', DISCARD_CONFIRMED],
  ])('refuses a %s command and keeps its movements, shift entry and the expected cash', async (_, status, message) => {
    const { record } = await sellSoap(2);
    if (status) await verdict(record, status);
    const before = await dumpTables(store.driver);
    await expect(store.engine.discardCommand(record.commandId)).rejects.toThrow(message);
    expect(await dumpTables(store.driver)).toEqual(before);
    expect(await expectedCash()).toBe(2_000);
  });

  it('does nothing for a command it does not know', async () => {
    await expect(store.engine.discardCommand('nope')).resolves.toBeUndefined();
  });
});

describe('the inbox', () => {
  it('lists open notes, resolves one once, and lists resolved ones on request', async () => {
    const { record } = await sellSoap(1);
    await verdict(record, 'adjusted', { adjustments: [{ type: 'price_differs', charged: 500, current: 600 }, { type: 'negative_stock' }] });
    const [first, second] = await store.engine.listInbox();
    expect(await store.engine.attentionCount()).toBe(2);
    store.events.length = 0;
    store.clock.advance(1_000);
    await store.engine.resolveInbox(first.id);
    store.clock.advance(1_000);
    await store.engine.resolveInbox(first.id);
    expect(store.events).toEqual([
      { collections: [], commands: false, inbox: true },
      { collections: [], commands: false, inbox: true },
    ]);
    expect((await store.engine.listInbox()).map((entry) => entry.id)).toEqual([second.id]);
    const all = await store.engine.listInbox({ includeResolved: true });
    expect(all.map((entry) => [entry.kind, entry.resolvedAt])).toEqual([
      ['price_differs', '2026-03-09T10:00:01.000Z'],
      ['negative_stock', null],
    ]);
  });

  it('lists the open notes and only the newest notes seen, leaving out the rows of removed commands', async () => {
    const rows: [string, string | null][] = [
      ['price_differs', '2026-03-09T10:00:05.000Z'],
      ['negative_stock', null],
      ['rejected', '2026-03-09T10:00:09.000Z'],
      ['price_differs', '2026-03-09T10:00:07.000Z'],
      ['needs_attention', null],
      ['negative_stock', '2026-03-09T10:00:06.000Z'],
    ];
    for (const [kind, resolvedAt] of rows) {
      await store.driver.run("INSERT INTO inbox (command_id, kind, detail, created_at, resolved_at) VALUES ('c', ?, '{}', '2026-03-09T10:00:00.000Z', ?)", [kind, resolvedAt]);
    }
    const listed = await store.engine.listInbox({ includeResolved: true, seenLimit: 2 });
    expect(listed.map((entry) => [entry.id, entry.kind])).toEqual([
      [2, 'negative_stock'],
      [4, 'price_differs'],
      [5, 'needs_attention'],
      [6, 'negative_stock'],
    ]);
    expect(await store.engine.attentionCount()).toBe(2);
  });
});
