// The shift writes behind the permission check, on a real store: what a role
// may not do is refused before the engine is asked, whichever screen asks.
import { afterEach, beforeEach, expect, it } from 'vitest';
import { dumpTables, openStore, type OpenStore } from '../engine/int-helpers';
import { hasPermission, PermissionError, ROLE_REFUSAL, type Role } from '../frame/permissions';
import { guardShiftEngine, SHIFT_NOT_HERE } from './shift-guard';

const ADA = { id: 'u1', name: 'Ada', role: 'cashier' as Role };
const BOLA = { id: 'u2', name: 'Bola', role: 'cashier' as Role };
const FEMI = { id: 'u3', name: 'Femi', role: 'manager' as Role };

let store: OpenStore;
beforeEach(async () => {
  store = await openStore();
});
afterEach(async () => {
  await store.host.close();
});

/** The shift operations as `person` sees them, with the engine recording them as acting. */
function as(person: { id: string; name: string; role: Role }) {
  store.engine.setOperator(person);
  return guardShiftEngine(store.engine, {
    can: (permission) => hasPermission(person.role, permission),
    operatorId: () => store.engine.getOperator()?.id ?? null,
  });
}

async function refusedWithoutChange(work: () => Promise<unknown>): Promise<void> {
  const before = await dumpTables(store.driver);
  const error = await work().then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(PermissionError);
  expect((error as Error).message).toBe(ROLE_REFUSAL);
  expect(await dumpTables(store.driver)).toEqual(before);
}

it('lets anyone store the first settings once, and only a manager change them', async () => {
  const first = { requireShift: true, sharedTills: false, tolerance: 0 };
  expect(await as(ADA).setShiftSettings(first)).toMatchObject({ ...first, configured: true });
  await refusedWithoutChange(() => as(ADA).setShiftSettings(first));
  await refusedWithoutChange(() => as(ADA).setShiftSettings({ requireShift: false }));
  expect(await as(FEMI).setShiftSettings({ tolerance: 500 })).toMatchObject({ tolerance: 500 });
});

it("refuses a cashier ending someone else's shift, and lets a manager force it", async () => {
  const shift = await as(ADA).openShift({ openingCash: 0 });
  await refusedWithoutChange(() => as(BOLA).closeShift({ shiftId: shift.id, counted: 0, reason: 'gone home' }));
  // Without a shift id the current shift is meant: still Ada's.
  await refusedWithoutChange(() => as(BOLA).closeShift({ counted: 0, reason: 'gone home' }));
  const forced = await as(FEMI).closeShift({ shiftId: shift.id, counted: 0, reason: 'gone home' });
  expect(forced).toMatchObject({ status: 'forced', forcedReason: 'gone home' });

  const own = await as(BOLA).openShift({ openingCash: 0 });
  expect(await as(BOLA).closeShift({ shiftId: own.id, counted: 0 })).toMatchObject({ status: 'closed' });
});

it('refuses every shift write while nobody is acting', async () => {
  store.engine.setOperator(null);
  const nobody = guardShiftEngine(store.engine, { can: () => false, operatorId: () => null });
  await refusedWithoutChange(() => nobody.openShift({ openingCash: 0 }));
  await refusedWithoutChange(() => nobody.addCashMovement({ kind: 'in', amount: 100, reason: 'float' }));
  await refusedWithoutChange(() => nobody.setShiftSettings({ tolerance: 100 }));
});

it("refuses a cashier's every write on someone else's shift, and lets the opener and a manager make them", async () => {
  const shift = await as(ADA).openShift({ openingCash: 0 });
  const draft = { counted: 5_000, note: 'mine' };
  const writes: [string, (ops: ReturnType<typeof as>) => Promise<unknown>][] = [
    ['end it', (ops) => ops.closeShift({ shiftId: shift.id, counted: 0, reason: 'gone home' })],
    ['mark it left open', (ops) => ops.setShiftLeftOpen(true, shift.id)],
    ['mark it left open, as the open shift', (ops) => ops.setShiftLeftOpen(true)],
    ['keep its end-of-shift draft', (ops) => ops.saveCloseDraft(shift.id, { counted: 1, note: 'not yours' })],
  ];
  await as(ADA).saveCloseDraft(shift.id, draft);
  for (const [, write] of writes) await refusedWithoutChange(() => write(as(BOLA)));
  expect(await store.engine.closeDraft(shift.id)).toMatchObject(draft);

  // The opener may, and so may a manager.
  await as(ADA).saveCloseDraft(shift.id, { counted: 6_000 });
  expect(await as(ADA).setShiftLeftOpen(true, shift.id)).toMatchObject({ id: shift.id });
  await as(FEMI).saveCloseDraft(shift.id, { counted: 7_000 });
  expect(await store.engine.closeDraft(shift.id)).toMatchObject({ counted: 7_000 });
  expect(await as(FEMI).setShiftLeftOpen(false, shift.id)).toMatchObject({ id: shift.id });
});

it.each([
  ['a draft', (ops: ReturnType<typeof as>) => ops.saveCloseDraft('no-such-shift', { counted: 0 })],
  ['a draft without a shift', (ops: ReturnType<typeof as>) => ops.saveCloseDraft('', { counted: 0 })],
  ['left open', (ops: ReturnType<typeof as>) => ops.setShiftLeftOpen(true, 'no-such-shift')],
  ['an end', (ops: ReturnType<typeof as>) => ops.closeShift({ shiftId: 'no-such-shift', counted: 0 })],
])('refuses %s on a shift that is not on this computer, changing nothing', async (_, write) => {
  const before = await dumpTables(store.driver);
  await expect(write(as(ADA))).rejects.toThrow(SHIFT_NOT_HERE);
  expect(await dumpTables(store.driver)).toEqual(before);
});

it('offers every member of the shift operations, reads and writes alike', () => {
  const ops = as(FEMI);
  const members = Object.keys(ops);
  // One per member of the type: a wrapper that dropped one would be caught here and by the compiler.
  expect(members).toHaveLength(18);
  for (const member of members) expect(typeof Reflect.get(ops, member), member).toBe('function');
  expect('getOperator' in ops).toBe(false);
});
