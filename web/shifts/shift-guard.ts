// The shift operations as the screens may use them: every write asks the
// permission check of the role in effect, as the local store API's writes do,
// so a screen that forgets to hide a button still cannot change what the
// person's role does not allow.
import type { ShiftRecord } from '../engine/shift-store';
import { authorizePermission, Permission, type PermissionCheck } from '../frame/permissions';
import type { ShiftEngine } from './services';

type Change = Parameters<ShiftEngine['setShiftSettings']>[0];
type CloseInput = Parameters<ShiftEngine['closeShift']>[0];

/** The settings a new store starts with: stored by whoever opens the store first. */
export const FIRST_RUN_SHIFT_SETTINGS = Object.freeze({ requireShift: true, sharedTills: false, tolerance: 0 });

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

/** A view of the engine's shift operations whose writes are checked first. */
export function guardShiftEngine(engine: ShiftEngine, context: ShiftGuardContext): ShiftEngine {
  const own = () => authorizePermission(Permission.SHIFTS_OWN, context.can);

  const shiftToClose = async (input: CloseInput): Promise<ShiftRecord | null> => {
    if (input.shiftId) return engine.getShift(input.shiftId);
    return engine.currentShift();
  };

  return {
    shiftSettings: () => engine.shiftSettings(),
    setShiftSettings: async (change) => {
      // The strictest settings may be stored once by anyone, so a new store
      // needs shifts whoever opens it first; changing them is a manager's.
      const firstRun = isFirstRunChange(change) && !(await engine.shiftSettings()).configured;
      if (!firstRun) authorizePermission(Permission.SHIFTS_VIEW_ALL, context.can);
      return engine.setShiftSettings(change);
    },
    currentShift: () => engine.currentShift(),
    getShift: (shiftId) => engine.getShift(shiftId),
    listShifts: (query) => engine.listShifts(query),
    countShifts: (query) => engine.countShifts(query),
    shiftOperators: () => engine.shiftOperators(),
    openShift: async (input) => {
      own();
      return engine.openShift(input);
    },
    addCashMovement: async (input) => {
      own();
      return engine.addCashMovement(input);
    },
    closeShift: async (input) => {
      const shift = await shiftToClose(input);
      const opener = shift?.openedBy?.id ?? null;
      // Ending someone else's shift is a forced close: only for those allowed to.
      if (shift && opener !== context.operatorId()) authorizePermission(Permission.SHIFTS_CLOSE_ANY, context.can);
      else own();
      return engine.closeShift(input);
    },
    setShiftLeftOpen: async (leftOpen, shiftId) => {
      own();
      return engine.setShiftLeftOpen(leftOpen, shiftId);
    },
    shiftSummary: (shiftId) => engine.shiftSummary(shiftId),
    listCashMovements: (shiftId) => engine.listCashMovements(shiftId),
    shiftSales: (shiftId) => engine.shiftSales(shiftId),
    shiftReturns: (shiftId) => engine.shiftReturns(shiftId),
    closeDraft: (shiftId) => engine.closeDraft(shiftId),
    saveCloseDraft: async (shiftId, draft) => {
      own();
      return engine.saveCloseDraft(shiftId, draft);
    },
    cashDrawer: (day) => engine.cashDrawer(day),
  };
}
