// The shift writes behind the permission check, on a real store: what a role
// may not do is refused before the engine is asked, whichever screen asks.
import { afterEach, beforeEach, expect, it } from 'vitest';
import { dumpTables, openStore, type OpenStore } from '../engine/int-helpers';
import { hasPermission, PermissionError, ROLE_REFUSAL, type Role } from '../frame/permissions';
import { guardShiftEngine } from './shift-guard';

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
