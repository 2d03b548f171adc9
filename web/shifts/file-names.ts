import type { ShiftRecord } from '../engine/shift-store';

/** The file name of one shift's CSV: the day it was opened. */
export const shiftFileName = (shift: Pick<ShiftRecord, 'openedAt'>): string =>
  `Kavra_Shift_${shift.openedAt.slice(0, 10)}.csv`;
