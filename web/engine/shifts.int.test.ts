import { SCHEMA_VERSION } from './schema';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { txWriteDoc } from './doc-store';
import { dumpTables, openStore, type OpenStore } from './int-helpers';
import { refusalOf } from './test-helpers';
import type { Doc } from './types';

const ADA = { id: 'u1', name: 'Ada', role: 'cashier' };
const FEMI = { id: 'u2', name: 'Femi', role: 'manager' };

let store: OpenStore;
let rice: string;
beforeEach(async () => {
  store = await openStore();
  store.engine.setOperator(ADA);
  const created = await store.engine.enqueue('inventory.create', { name: 'Rice', price: 10, quantity_in_stock: 100 });
  rice = String(created.payload.item_id);
  store.events.length = 0;
});
afterEach(async () => {
  await store.host.close();
});

async function sell(quantity: number, method = 'cash', extra: Doc = {}): Promise<string> {
  const record = await store.engine.enqueue('sale.create', {
    items: [{ item_id: rice, quantity }],
    payment: { method, amount: quantity * 1_000 },
    ...extra,
  });
  return String(record.payload.sale_id);
}

describe('a shift from opening cash to close', () => {
  it('counts cash in and out, a sale and a return, and closes with a variance', async () => {
    const { engine } = store;
    await engine.setShiftSettings({ requireShift: true, tolerance: 200 });
    const opened = await engine.openShift({ openingCash: 5_000, note: '  float  ' });
    expect(opened).toMatchObject({ status: 'open', openingCash: 5_000, openingNote: 'float', openedBy: ADA, source: 'device' });
    expect(opened.expectedCash).toBe(5_000);

    store.clock.advance(1_000);
    const added = await engine.addCashMovement({ kind: 'in', amount: 2_000, reason: ' change coins ' });
    expect(added).toMatchObject({ kind: 'in', amount: 2_000, reason: 'change coins', by: ADA, shiftId: opened.id, source: 'device' });
    await engine.addCashMovement({ kind: 'out', amount: 500, reason: 'fuel' });

    store.clock.advance(1_000);
    const cashSale = await sell(3, 'cash', { shift_id: 'someone-elses' });
    const cardSale = await sell(2, 'pos');
    expect((await engine.getSale(cashSale))?.shift_id).toBe(opened.id);
    await engine.enqueue('sale.return', { sale_id: cashSale, items: [{ item_id: rice, quantity: 1 }] });
    await engine.enqueue('sale.return', { sale_id: cardSale, items: [{ item_id: rice, quantity: 1 }] });

    const live = (await engine.currentShift())!;
    expect(live.summary).toMatchObject({
      opening: 5_000,
      cashSales: 3_000,
      cashSalesCount: 1,
      cashRefunds: 1_000,
      cashAdded: 2_000,
      cashPaidOut: 500,
      expected: 8_500,
      salesCount: 2,
      salesTotal: 5_000,
      returnsCount: 2,
      returnsTotal: 2_000,
    });
    expect(live.summary?.byMethod.card).toEqual({ count: 1, total: 2_000, refundedCount: 1, refunded: 1_000 });
    expect((await engine.shiftSales(opened.id)).map((sale) => sale.id)).toEqual([cashSale, cardSale]);
    expect((await engine.shiftReturns(opened.id)).map((entry) => [entry.saleId, entry.total, entry.method])).toEqual([
      [cashSale, 1_000, 'cash'],
      [cardSale, 1_000, 'pos'],
    ]);

    await engine.saveCloseDraft(opened.id, { counted: 8_000 });
    expect(await engine.closeDraft(opened.id)).toEqual({ counted: 8_000, note: '', reason: '' });
    expect(await refusalOf(engine.closeShift({ counted: 8_000 }))).toEqual([
      'note_required',
      'The drawer is short. Write a note to explain why.',
    ]);
    store.events.length = 0;
    const closed = await engine.closeShift({ counted: 8_000, note: 'gave wrong change' });
    expect(closed).toMatchObject({
      status: 'closed',
      countedCash: 8_000,
      expectedCash: 8_500,
      variance: -500,
      closeNote: 'gave wrong change',
      closedBy: ADA,
      forcedReason: null,
    });
    expect(closed.summary?.expected).toBe(8_500);
    expect(await engine.closeDraft(opened.id)).toBeNull();
    expect(await engine.currentShift()).toBeNull();
    expect(store.events).toEqual([{ collections: ['shifts'], commands: true, inbox: false }]);

    const [command] = await engine.listCommands('pending', { order: 'desc', limit: 1 });
    expect(command.payload).toMatchObject({ shift_id: opened.id, counted_cash: 8_000, expected_cash: 8_500, variance: -500 });
    expect('forced' in command.payload).toBe(false);

    expect(await refusalOf(sell(1))).toEqual(['shift_required', 'Start your shift to sell. Count the cash in your drawer first.']);
    expect(await refusalOf(engine.addCashMovement({ kind: 'in', amount: 1, reason: 'x', shiftId: opened.id }))).toEqual([
      'shift_closed',
      'That shift has already ended.',
    ]);
  });

  it('needs no note at the tolerance and one kobo past it', async () => {
    const { engine } = store;
    await engine.setShiftSettings({ tolerance: 300 });
    const first = await engine.openShift({ openingCash: 1_000 });
    expect((await engine.closeShift({ counted: 1_300 })).variance).toBe(300);
    await engine.openShift({ openingCash: 1_000 });
    expect(await refusalOf(engine.closeShift({ counted: 1_301 }))).toEqual([
      'note_required',
      'The drawer is over. Write a note to explain why.',
    ]);
    expect(await refusalOf(engine.closeShift({ shiftId: first.id, counted: 1 }))).toEqual([
      'shift_closed',
      'That shift has already ended.',
    ]);
  });

  it('records a close by someone else as forced, only with a reason', async () => {
    const { engine } = store;
    const opened = await engine.openShift({ openingCash: 1_000 });
    engine.setOperator(FEMI);
    expect(await refusalOf(engine.closeShift({ counted: 99_999 }))).toEqual([
      'reason_required',
      "Say why you are ending someone else's shift.",
    ]);
    const closed = await engine.closeShift({ counted: 1_000, reason: ' Ada went home ' });
    expect(closed).toMatchObject({ status: 'forced', forcedReason: 'Ada went home', closedBy: FEMI, variance: 0 });
    const [command] = await engine.listCommands('pending', { order: 'desc', limit: 1 });
    expect(command.payload).toMatchObject({ shift_id: opened.id, forced: true, reason: 'Ada went home' });
  });
});

describe('which shift a sale joins', () => {
  it.each([
    [{ requireShift: false }, null, false],
    [{ requireShift: false }, 'ADA', false],
    [{ requireShift: false, sharedTills: true }, 'ADA', true],
    [{ requireShift: true, sharedTills: true }, 'ADA', true],
    [{ requireShift: false }, 'FEMI', true],
  ])('settings %j with a shift of %s open', async (settings, opener, joins) => {
    const { engine } = store;
    await engine.setShiftSettings(settings);
    let shiftId: string | null = null;
    if (opener) {
      engine.setOperator(opener === 'ADA' ? ADA : FEMI);
      shiftId = (await engine.openShift({ openingCash: 0 })).id;
      engine.setOperator(FEMI);
    }
    const saleId = await sell(1, 'cash', { shift_id: 'forged' });
    const sale = (await engine.getSale(saleId)) as Doc;
    const entries = await store.driver.all('SELECT shift_id FROM shift_entries');
    if (joins) {
      expect(sale.shift_id).toBe(shiftId);
      expect(entries).toEqual([{ shift_id: shiftId }]);
    } else {
      expect('shift_id' in sale).toBe(false);
      expect(entries).toEqual([]);
    }
  });

  it("refuses a sale on someone else's shift when shifts are required, leaving nothing", async () => {
    const { engine } = store;
    await engine.setShiftSettings({ requireShift: true });
    await engine.openShift({ openingCash: 0 });
    engine.setOperator(FEMI);
    const before = await dumpTables(store.driver);
    store.events.length = 0;
    expect(await refusalOf(sell(1))).toEqual([
      'shift_not_yours',
      "Ada's shift is open on this till. Ask them to end it, or ask a manager to close it, then start your own shift.",
    ]);
    expect(await refusalOf(engine.addCashMovement({ kind: 'out', amount: 5, reason: 'tea' }))).toEqual([
      'shift_not_yours',
      "Ada's shift is open on this till. Only they (or a shared till) can record cash on it.",
    ]);
    expect(await dumpTables(store.driver)).toEqual(before);
    expect(store.events).toEqual([]);
  });
});

describe('shift commands refuse bad input', () => {
  it.each<[string, () => Promise<unknown>, string, string]>([
    ['a fractional opening', () => store.engine.openShift({ openingCash: 1.5 }), 'bad_amount', 'Opening cash must be a whole number of kobo, zero or more.'],
    ['an opening of 20 digits', () => store.engine.openShift({ openingCash: 99_999_999_999_999_999_999 }), 'bad_amount', 'Opening cash is too large. Check the amount.'],
    ['a second open shift', async () => {
      await store.engine.openShift({ openingCash: 0 });
      store.engine.setOperator(FEMI);
      return store.engine.openShift({ openingCash: 0 });
    }, 'shift_already_open', 'This till already has a shift open. End it before you start another.'],
    ['cash without a shift', () => store.engine.addCashMovement({ kind: 'in', amount: 5, reason: 'x' }), 'shift_required', 'Start your shift first, then you can record cash going in or out.'],
    ['an unknown cash kind', () => store.engine.addCashMovement({ kind: 'sideways', amount: 5, reason: 'x' }), 'bad_kind', 'Choose whether cash went into the drawer or came out of it.'],
    ['cash of 0', () => store.engine.addCashMovement({ kind: 'in', amount: 0, reason: 'x' }), 'bad_amount', 'Enter an amount greater than zero.'],
    ['cash of 1.5 kobo', () => store.engine.addCashMovement({ kind: 'in', amount: 1.5, reason: 'x' }), 'bad_amount', 'The amount must be a whole number of kobo, zero or more.'],
    ['cash of 1e20 kobo', () => store.engine.addCashMovement({ kind: 'in', amount: 1e20, reason: 'x' }), 'bad_amount', 'The amount is too large. Check the amount.'],
    ['cash out without a reason', () => store.engine.addCashMovement({ kind: 'out', amount: 5, reason: '  ' }), 'reason_required', 'Say what the cash was paid out for.'],
    ['cash in without a reason', () => store.engine.addCashMovement({ kind: 'in', amount: 5, reason: '' }), 'reason_required', 'Say why cash was added to the drawer.'],
    ['closing with no shift open', () => store.engine.closeShift({ counted: 0 }), 'shift_not_found', 'There is no shift open on this till.'],
    ['closing a shift of another device', () => store.engine.closeShift({ shiftId: 'elsewhere', counted: 0 }), 'shift_not_found', 'That shift is not on this computer.'],
    ['a negative count', async () => {
      await store.engine.openShift({ openingCash: 0 });
      return store.engine.closeShift({ counted: -1 });
    }, 'bad_amount', 'The counted cash must be a whole number of kobo, zero or more.'],
    ['a fractional tolerance', () => store.engine.setShiftSettings({ tolerance: 2.5 }), 'bad_amount', 'The allowed difference must be a whole number of kobo, zero or more.'],
  ])('%s', async (_, attempt, code, message) => {
    expect(await refusalOf(attempt())).toEqual([code, message]);
  });
});

describe('shift reads', () => {
  it('marks a shift left open and clears it again', async () => {
    const { engine } = store;
    const opened = await engine.openShift({ openingCash: 0 });
    expect(await engine.setShiftLeftOpen(true)).toMatchObject({ leftOpenAt: '2026-03-09T10:00:00.000Z', leftOpenBy: ADA });
    const cleared = await engine.setShiftLeftOpen(false, opened.id);
    expect([cleared.leftOpenAt, cleared.leftOpenBy]).toEqual([null, null]);
    const [command] = await engine.listCommands('pending', { order: 'desc', limit: 1 });
    expect(command.payload).toEqual({ shift_id: opened.id, left_open: false, left_open_at: null });
  });

  it('lists local and synced shifts with filters, and reads a synced shift from its documents', async () => {
    const { engine } = store;
    await engine.setShiftSettings({ tolerance: 0 });
    const local = await engine.openShift({ openingCash: 100 });
    await engine.closeShift({ counted: 100 });
    await store.driver.transaction(async (tx) => {
      await txWriteDoc(tx, 'docs', 'shifts', 'remote', {
        device_id: 'other',
        opened_at: '2026-03-08T08:00:00.000Z',
        opened_by: FEMI,
        opening_cash: 1_000,
        variance: -700,
      });
      await txWriteDoc(tx, 'docs', 'sales', 'rs1', {
        shift_id: 'remote',
        total: 4_000,
        total_discount: 100,
        payment: { method: 'cash' },
        status: 'refunded',
        created_at: '2026-03-08T09:00:00.000Z',
        returns: [{ shift_id: 'remote', total: 1_500, at: '2026-03-08T10:00:00.000Z', by: FEMI }],
      });
      await txWriteDoc(tx, 'docs', 'cash_movements', 'cm1', { shift_id: 'remote', kind: 'out', amount: 300, by: FEMI, at: '2026-03-08T09:30:00.000Z' });
    });
    const remote = (await engine.getShift('remote'))!;
    expect(remote).toMatchObject({ status: 'closed', source: 'server', openedAtMs: Date.parse('2026-03-08T08:00:00.000Z'), openedBy: FEMI, openingCash: 1_000 });
    expect((await engine.shiftSummary('remote'))?.expected).toBe(1_000 + 4_000 - 1_500 - 300);
    expect(await engine.shiftSummary('nothing')).toBeNull();
    expect((await engine.listCashMovements('remote'))[0]).toMatchObject({ id: 'cm1', kind: 'out', amount: 300, reason: '', by: FEMI, source: 'server' });
    expect(await engine.shiftReturns('remote')).toEqual([
      { saleId: 'rs1', atMs: Date.parse('2026-03-08T10:00:00.000Z'), total: 1_500, method: 'cash', by: FEMI },
    ]);
    expect((await engine.shiftSales('remote')).map((sale) => sale.id)).toEqual(['rs1']);

    expect((await engine.listShifts()).map((shift) => shift.id)).toEqual([local.id, 'remote']);
    expect(await engine.countShifts({ variance: 'short', tolerance: 500 })).toBe(1);
    expect(await engine.countShifts({ variance: 'balanced', tolerance: 500 })).toBe(1);
    expect(await engine.countShifts({ variance: 'balanced', tolerance: 700 })).toBe(2);
    expect(await engine.countShifts({ operatorId: 'u2' })).toBe(1);
    expect(await engine.countShifts({ from: '2026-03-09T00:00:00Z', status: 'closed_any' })).toBe(1);
    expect(await engine.shiftOperators()).toEqual([ADA, FEMI]);
  });

  it('binds shift ids and days in meta keys as parameters', async () => {
    const { engine } = store;
    const odd = "x'); DELETE FROM meta; --";
    await engine.saveCloseDraft(odd, { counted: 5, note: 'n' });
    expect(await engine.closeDraft(odd)).toEqual({ counted: 5, note: 'n', reason: '' });
    expect(await engine.getMeta('schema_version')).toBe(String(SCHEMA_VERSION));

    await expect(engine.cashDrawer("2026-03-09'")).rejects.toThrow('A day looks like 2026-03-09.');
    await expect(engine.setCashDrawer('2026-03-09', { opening: -1 })).rejects.toThrow(
      'Opening cash must be a whole number of kobo, zero or more.',
    );
    const day = await engine.setCashDrawer('2026-03-09', { opening: 5_000, note: 'x'.repeat(300) });
    expect(day).toEqual({ opening: 5_000, added: 0, paidOut: 0, note: 'x'.repeat(200), updatedAt: '2026-03-09T10:00:00.000Z', updatedBy: 'Ada' });
    expect(await engine.cashDrawer('2026-03-09')).toEqual(day);
  });

  it('reads settings with their defaults', async () => {
    expect(await store.engine.shiftSettings()).toEqual({ requireShift: false, sharedTills: false, tolerance: 0, configured: false });
    await store.engine.setMeta('shift_settings', 'not json');
    expect(await store.engine.shiftSettings()).toEqual({ requireShift: false, sharedTills: false, tolerance: 0, configured: true });
    expect(await store.engine.setShiftSettings({ sharedTills: true })).toEqual({ requireShift: false, sharedTills: true, tolerance: 0, configured: true });
  });
});
