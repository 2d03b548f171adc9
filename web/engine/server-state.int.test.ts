import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { rebase, rebaseCollection, txGetDoc, type DocKey, type RebuildReport } from './doc-store';
import type { TxHandle } from './driver';
import { dumpTables, openStore, type OpenStore } from './int-helpers';
import type { ServerChange } from './server-state';
import type { Doc } from './types';

const ADA = { id: 'u1', name: 'Ada', role: 'cashier' };
const VAT = {
  taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750 }],
  groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
  default_group_id: 'std',
  prices_include_tax: false,
};

let store: OpenStore;
beforeEach(async () => {
  store = await openStore();
  store.engine.setOperator(ADA);
});
afterEach(async () => {
  await store.host.close();
});

const doc = (collection: string, id: string) => store.engine.getDoc(collection, id);
const put = (collection: string, doc_id: string, payload: Doc): ServerChange => ({ op: 'upsert', collection, doc_id, payload });

describe('pulled changes', () => {
  it('an empty batch stores the cursor and announces no collection', async () => {
    await store.engine.applyChanges([], 42);
    expect(await store.engine.cursor()).toBe(42);
    expect(store.events).toEqual([{ collections: [], commands: false, inbox: false }]);
  });

  it('the later of two changes to one document wins, and a write without a payload is an empty document', async () => {
    await store.engine.applyChanges(
      [put('customers', 'c1', { name: 'First' }), put('customers', 'c1', { name: 'Second' }), { op: 'upsert', collection: 'categories', doc_id: 'k1' }],
      7,
    );
    expect(await doc('customers', 'c1')).toEqual({ name: 'Second' });
    expect(await doc('categories', 'k1')).toEqual({});
    expect(store.events).toEqual([{ collections: ['customers', 'categories'], commands: false, inbox: false }]);
  });

  it('a deleted product with a pending stock change vanishes; a deleted customer with a pending create stays', async () => {
    await store.engine.applyChanges([put('inventory_items', 'p1', { name: 'Rice', quantity_in_stock: 5 })], 1);
    await store.engine.enqueue('inventory.adjust_stock', { item_id: 'p1', quantity: 3 });
    expect((await doc('inventory_items', 'p1'))?.quantity_in_stock).toBe(8);
    const created = await store.engine.enqueue('customer.create', { name: 'Bola' });
    const customerId = String(created.payload.customer_id);

    await store.engine.applyChanges(
      [
        { op: 'delete', collection: 'inventory_items', doc_id: 'p1' },
        { op: 'delete', collection: 'customers', doc_id: customerId },
      ],
      2,
    );
    expect(await doc('inventory_items', 'p1')).toBeNull();
    expect(await doc('customers', customerId)).toMatchObject({ name: 'Bola', _local: true });
  });

  it('rebuilds a server document under the pending effects', async () => {
    await store.engine.applyChanges([put('inventory_items', 'p1', { name: 'Rice', quantity_in_stock: 5 })], 1);
    await store.engine.enqueue('inventory.adjust_stock', { item_id: 'p1', quantity: -2 });
    await store.engine.applyChanges([put('inventory_items', 'p1', { name: 'Rice 5kg', quantity_in_stock: 20 })], 2);
    expect(await doc('inventory_items', 'p1')).toEqual({ name: 'Rice 5kg', quantity_in_stock: 18 });
  });

  it.each<[string, Doc | null, Doc]>([
    ['with no seller', null, ADA],
    ['with no seller field at all', undefined as unknown as Doc, ADA],
    ["with the server's own seller", { id: 'srv', name: 'Server' }, { id: 'srv', name: 'Server' }],
  ])("lays the local receipt number over a server copy of a sale %s, keeping the server's seller", async (_, operator, shown) => {
    await store.engine.applyChanges([put('inventory_items', 'p1', { name: 'Rice', price: 100, quantity_in_stock: 5 })], 1);
    const sale = await store.engine.enqueue('sale.create', { items: [{ item_id: 'p1', quantity: 1 }], payment: { method: 'cash', amount: 100 } });
    const saleId = String(sale.payload.sale_id);
    await store.engine.recordResult({ command_id: sale.commandId, status: 'applied' });
    const serverCopy: Doc = { total: 100, reference: 'SRV-77', status: 'completed' };
    if (operator !== undefined) serverCopy.operator = operator;
    await store.engine.applyChanges([put('sales', saleId, serverCopy)], 2);
    expect(await doc('sales', saleId)).toEqual({ ...serverCopy, local_ref: 'D3F9A-1', operator: shown });
  });
});

async function stage(collection: string, rows: [string, Doc][]): Promise<void> {
  await store.engine.stageSnapshotPage(
    collection,
    rows.map(([doc_id, payload]) => ({ doc_id, payload })),
  );
}

describe('snapshots', () => {
  it('swap in the staged pages at once, keeping pending effects and dropping what the server no longer has', async () => {
    await store.engine.applyChanges([put('inventory_items', 'old', { name: 'Old' }), put('inventory_items', 'p1', { name: 'Rice', quantity_in_stock: 1 })], 3);
    await store.engine.enqueue('inventory.adjust_stock', { item_id: 'p1', quantity: -1 });
    const local = await store.engine.enqueue('inventory.create', { name: 'Beans', price: 10, quantity_in_stock: 2 });

    await store.engine.clearSnapshotStage();
    await stage('inventory_items', [['p1', { name: 'Rice', quantity_in_stock: 40, barcode_ref: 'R-40' }]]);
    await stage('customers', [['c1', { name: 'Bola' }]]);
    await stage('inventory_items', [['p2', { name: 'Salt', quantity_in_stock: 3 }]]);
    await stage('orders', [['o1', { name: 'Never listed' }]]);
    // Staging touches neither what the screens read nor the listeners.
    expect(await doc('inventory_items', 'p2')).toBeNull();
    store.events.length = 0;

    await store.engine.commitSnapshot(900, ['inventory_items', 'customers'], ['orders']);
    expect(await doc('inventory_items', 'old')).toBeNull();
    expect((await doc('inventory_items', 'p1'))?.quantity_in_stock).toBe(39);
    expect(await doc('inventory_items', 'p2')).toEqual({ name: 'Salt', quantity_in_stock: 3 });
    expect(await doc('inventory_items', String(local.payload.item_id))).toMatchObject({ name: 'Beans', _local: true });
    expect(await doc('customers', 'c1')).toEqual({ name: 'Bola' });
    expect(await doc('orders', 'o1')).toBeNull();
    expect(await store.driver.all('SELECT * FROM snapshot_stage')).toEqual([]);
    expect(await store.engine.cursor()).toBe(900);
    expect(await store.engine.getMeta('snapshot_collections')).toBe('["inventory_items","customers"]');
    expect(store.events).toEqual([{ collections: ['inventory_items', 'customers'], commands: false, inbox: false }]);
    // The code index learns the snapshot's codes.
    const sale = await store.engine.enqueue('sale.create', { items: [{ barcode: 'R-40', quantity: 1 }], payment: { method: 'cash', amount: 0 } });
    expect((sale.payload.items as Doc[])[0].item_id).toBe('p1');
  });

  it('a snapshot that no longer lists discounts clears them and stops promotions', async () => {
    await store.engine.applyChanges([put('inventory_items', 'p1', { name: 'Rice', price: 1_000, quantity_in_stock: 9 })], 1);
    await stage('discounts', [['d1', { item_ids: ['p1'], type: 'fixed', value: 100, name: 'Promo' }]]);
    await store.engine.commitSnapshot(2, ['discounts', 'inventory_items'], []);
    const sell = async () => {
      const record = await store.engine.enqueue('sale.create', { items: [{ item_id: 'p1', quantity: 1 }], payment: { method: 'cash', amount: 1_000 } });
      return (await doc('sales', String(record.payload.sale_id)))?.total;
    };
    // Nothing staged for inventory_items: the listed collection empties, the pending sale keeps nothing to land on.
    expect(await doc('inventory_items', 'p1')).toBeNull();
    await store.engine.applyChanges([put('inventory_items', 'p1', { name: 'Rice', price: 1_000, quantity_in_stock: 9 })], 3);
    expect(await sell()).toBe(900);

    await store.engine.commitSnapshot(4, ['inventory_items'], ['discounts']);
    expect(await store.engine.listDocs('discounts')).toEqual([]);
    expect(await store.engine.getMeta('snapshot_collections')).toBe('["inventory_items"]');
    await store.engine.applyChanges([put('inventory_items', 'p1', { name: 'Rice', price: 1_000, quantity_in_stock: 9 })], 5);
    expect(await sell()).toBe(1_000);
  });

  it('a whole collection rebuilt at once comes out as rebuilt document by document', async () => {
    await store.engine.openShift({ openingCash: 0 });
    await store.engine.applyChanges([put('inventory_items', 'p1', { name: 'Rice', price: 500, quantity_in_stock: 9 })], 1);
    const kept = await store.engine.enqueue('sale.create', { items: [{ item_id: 'p1', quantity: 1 }], payment: { method: 'cash', amount: 500 } });
    const settled = await store.engine.enqueue('sale.create', { items: [{ item_id: 'p1', quantity: 2 }], payment: { method: 'cash', amount: 1_000 } });
    await store.engine.recordResult({ command_id: settled.commandId, status: 'applied' });
    // The server's own sale, a server document that is no object, and a stale row the server never had.
    await store.engine.applyChanges([put('sales', 'srv', { total: 700, operator: null })], 2);
    await store.driver.run("INSERT INTO base_docs (collection, id, data) VALUES ('sales', 'odd', '[1]')");
    await store.driver.run("INSERT INTO docs (collection, id, data) VALUES ('sales', 'stale', '{}')");
    const keys = await store.driver.all<DocKey>(
      "SELECT collection, id FROM docs WHERE collection = 'sales' UNION SELECT collection, id FROM base_docs WHERE collection = 'sales'",
    );
    const rebuilt = async (how: (tx: TxHandle) => Promise<RebuildReport>) => {
      await store.driver.run("UPDATE docs SET data = '{}' WHERE collection = 'sales'");
      const report = await store.driver.transaction(how);
      const rows = await store.driver.all<{ id: string; data: string }>("SELECT id, data FROM docs WHERE collection = 'sales' ORDER BY id");
      return { report, rows };
    };
    const one = await rebuilt((tx) => rebase(tx, keys));
    expect(one.rows.map((row) => row.id).sort()).toEqual([String(kept.payload.sale_id), String(settled.payload.sale_id), 'srv'].sort());
    expect(await rebuilt((tx) => rebaseCollection(tx, 'sales'))).toEqual(one);
  });

  it('a staged row without a payload fails its page and stages nothing of it', async () => {
    await expect(
      store.engine.stageSnapshotPage('customers', [
        { doc_id: 'c1', payload: { name: 'Bola' } },
        { doc_id: 'c2', payload: undefined },
      ]),
    ).rejects.toThrow('Binary SQL parameters are not supported by the desktop driver');
    expect(await store.driver.all('SELECT * FROM snapshot_stage')).toEqual([]);
  });

  it('a failing commit keeps the previous server state, cursor and staged pages', async () => {
    await store.engine.applyChanges([put('customers', 'c0', { name: 'Kept' })], 5);
    await stage('customers', [['c1', { name: 'New' }]]);
    const before = await dumpTables(store.driver);
    store.failNext('DELETE FROM snapshot_stage', 'disk I/O error');
    await expect(store.engine.commitSnapshot(6, ['customers'])).rejects.toBe('disk I/O error');
    expect(await dumpTables(store.driver)).toEqual(before);
  });
});

describe('tax settings', () => {
  it("are this computer's own until a snapshot lists tax_config; then the server's stand alone", async () => {
    const saved = await store.engine.setLocalTaxConfig({ ...VAT, prices_include_tax: undefined });
    expect(saved.prices_include_tax).toBe(true);
    expect(store.events.at(-1)).toEqual({ collections: ['tax_config'], commands: false, inbox: false });
    expect(await store.engine.taxConfig()).toMatchObject({ default_group_id: 'std', prices_include_tax: true });
    expect(await store.engine.pendingCount()).toBe(0);
    expect(await txGetDoc(store.driver, 'tax_config', 'local', 'base_docs')).toBeNull();

    await stage('tax_config', [['srv', { taxes: [], groups: [], default_group_id: null }]]);
    await store.engine.commitSnapshot(10, ['tax_config']);
    expect(await doc('tax_config', 'local')).toBeNull();
    expect(await store.engine.taxConfig()).toEqual({ taxes: [], groups: [], default_group_id: null, prices_include_tax: true });
  });

  it("prefer the server's document to a local one, and refuse settings that do not check", async () => {
    await store.engine.setLocalTaxConfig(VAT);
    await store.engine.applyChanges([put('tax_config', 'zz-server', { ...VAT, prices_include_tax: false, default_group_id: null })], 1);
    expect(await store.engine.taxConfig()).toMatchObject({ prices_include_tax: false, default_group_id: null });
    await expect(store.engine.setLocalTaxConfig({ ...VAT, default_group_id: 'nope' })).rejects.toMatchObject({
      name: 'PlanError',
      code: 'bad_group',
      message: 'The default tax group does not exist.',
    });
  });
});
