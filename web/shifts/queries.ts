// The shift screens' reads and their query keys. Every key starts with
// "shifts", so any shift change refreshes them all.
import { useQuery } from '@tanstack/react-query';
import type { CashMovement, ShiftFilter, ShiftRecord, ShiftReturnEntry } from '../engine/shift-store';
import type { ShiftCashSummary } from '../engine/shift-summary';
import type { DocRow } from '../engine/types';
import type { ShiftEngine } from './services';

export const SHIFTS_PAGE_SIZE = 20;
export const SHIFTS_EXPORT_LIMIT = 10_000;
/** An operator id no shift carries: a person without an id sees nobody's shifts. */
export const NOBODY = '-';

const SHIFTS_READ_PAGE = 1000;

/**
 * Every shift the filter matches, newest opened first, read a page at a time
 * so a long period's figures cover all its shifts. A shift that moves to the
 * next page while it is read (a new one opened meanwhile) is kept once.
 */
export async function listAllShifts(
  engine: { listShifts(query: ShiftFilter & { limit?: number; offset?: number }): Promise<ShiftRecord[]> },
  filter: ShiftFilter,
): Promise<ShiftRecord[]> {
  const byId = new Map<string, ShiftRecord>();
  for (let offset = 0; ; offset += SHIFTS_READ_PAGE) {
    const page = await engine.listShifts({ ...filter, limit: SHIFTS_READ_PAGE, offset });
    for (const shift of page) if (!byId.has(shift.id)) byId.set(shift.id, shift);
    if (page.length < SHIFTS_READ_PAGE) return [...byId.values()];
  }
}

export interface ShiftDetailRecord {
  shift: ShiftRecord | null;
  summary: ShiftCashSummary | null;
  moves: CashMovement[];
  sales: DocRow[];
  returns: ShiftReturnEntry[];
}

export async function loadShiftDetail(engine: ShiftEngine, id: string): Promise<ShiftDetailRecord> {
  const shift = await engine.getShift(id);
  if (!shift) return { shift: null, summary: null, moves: [], sales: [], returns: [] };
  const [summary, moves, sales, returns] = await Promise.all([
    engine.shiftSummary(id),
    engine.listCashMovements(id),
    engine.shiftSales(id),
    engine.shiftReturns(id),
  ]);
  return { shift, summary, moves, sales, returns };
}

/** The filter key: times in milliseconds, so equal filters share a key. */
export function filterKey(filter: ShiftFilter): string {
  const ms = (value: ShiftFilter['from']) =>
    value === undefined ? undefined : value instanceof Date ? value.getTime() : typeof value === 'number' ? value : Date.parse(value);
  return JSON.stringify({ ...filter, from: ms(filter.from), to: ms(filter.to) });
}

export function useShiftDetail(engine: ShiftEngine | null, id: string | null, active: boolean) {
  return useQuery({
    queryKey: ['shifts', 'detail', id],
    queryFn: () => loadShiftDetail(engine!, id!),
    enabled: !!engine && active && !!id,
  });
}
