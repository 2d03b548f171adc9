// The shift operations as the screens may use them: every write asks the
// permission check of the role in effect, as the local store API's writes do,
// so a screen that forgets to hide a button still cannot change what the
// person's role does not allow. A write on one shift (ending it, marking it
// left open, keeping its end-of-shift draft) is the opener's, or of a role
// that may close anyone's shift.
import { PlanError } from '../engine/plan-error';
import type { ShiftRecord } from '../engine/shift-store';
import { authorizePermission, memberView, Permission, readCall, type PermissionCheck } from '../frame/permissions';
import type { ShiftEngine } from './services';

type Change = Parameters<ShiftEngine['setShiftSettings']>[0];

/** The settings a new store starts with: stored by whoever opens the store first. */
export const FIRST_RUN_SHIFT_SETTINGS = Object.freeze({ requireShift: true, sharedTills: false, tolerance: 0 });

export const SHIFT_NOT_HERE = 'That shift is not on this computer.';

function isFirstRunChange(change: Change): boolean {
  return (
    change.requireShift === FIRST_RUN_SHIFT_SETTINGS.requireShift &&
    change.sharedTills === FIRST_RUN_SHIFT_SETTINGS.sharedTills &&
    change.tolerance === FIRST_RUN_SHIFT_SETTINGS.tolerance
  );
}

export interface ShiftGuardContext {
  can: PermissionCheck;
  /** The id of the person acting, as the engine records them. */
  operatorId(): string | null;
}

/** For each member: passed through as a read, or the check its call must pass first. */
type ShiftChecks = {
  [K in keyof ShiftEngine]: 'read' | ((...args: Parameters<ShiftEngine[K]>) => Promise<void>);
};

/** The checks of every member of the shift operations, typed against them: a member left out does not compile. */
function shiftChecks(engine: ShiftEngine, context: ShiftGuardContext) {
  const own = async () => authorizePermission(Permission.SHIFTS_OWN, context.can);

  /** The shift named, else the open one; a named shift that is not here is refused with its text. */
  const shiftAt = async (shiftId: string | undefined): Promise<ShiftRecord | null> => {
    if (!shiftId) return engine.currentShift();
    const shift = await engine.getShift(shiftId);
    if (!shift) throw new PlanError('shift_not_found', SHIFT_NOT_HERE);
    return shift;
  };

  /** A write on one shift: someone else's needs the right to close any shift. */
  const onShift = async (shiftId: string | undefined) => {
    const shift = await shiftAt(shiftId);
    const opener = shift?.openedBy?.id ?? null;
    if (shift && opener !== context.operatorId()) authorizePermission(Permission.SHIFTS_CLOSE_ANY, context.can);
    else authorizePermission(Permission.SHIFTS_OWN, context.can);
  };

  return {
    shiftSettings: 'read',
    setShiftSettings: async (change) => {
      // The strictest settings may be stored once by anyone, so a new store
      // needs shifts whoever opens it first; changing them is a manager's.
      const firstRun = isFirstRunChange(change) && !(await engine.shiftSettings()).configured;
      if (!firstRun) authorizePermission(Permission.SHIFTS_VIEW_ALL, context.can);
    },
    currentShift: 'read',
    getShift: 'read',
    listShifts: 'read',
    countShifts: 'read',
    shiftOperators: 'read',
    openShift: own,
    addCashMovement: own,
    closeShift: (input) => onShift(input.shiftId),
    setShiftLeftOpen: (_leftOpen, shiftId) => onShift(shiftId),
    shiftSummary: 'read',
    listCashMovements: 'read',
    shiftSales: 'read',
    shiftReturns: 'read',
    closeDraft: 'read',
    // A draft is always of a named shift, never of "the open one".
    saveCloseDraft: async (shiftId) => {
      if (!shiftId) throw new PlanError('shift_not_found', SHIFT_NOT_HERE);
      await onShift(shiftId);
    },
    cashDrawer: 'read',
  } satisfies ShiftChecks;
}

/** A view of the engine's shift operations whose writes are checked first. */
export function guardShiftEngine(engine: ShiftEngine, context: ShiftGuardContext): ShiftEngine {
  const checks: Record<string, 'read' | Function> = shiftChecks(engine, context);
  return memberView(engine, checks, (key, value) => {
    const check = checks[key];
    if (typeof value !== 'function') return { value: undefined, keep: false };
    if (check === 'read') return { value: readCall(engine, value), keep: true };
    const guarded = async (...args: unknown[]) => {
      await Reflect.apply(check, undefined, args);
      return Reflect.apply(value, engine, args);
    };
    return { value: guarded, keep: true };
  });
}
