import { describe, expect, it } from 'vitest';
import type { ShiftFilter, ShiftRecord } from '../engine/shift-store';
import { listAllShifts } from './queries';
import { shiftOf } from './test-fixtures';

/** An engine holding `count` shifts, newest first, that can open one more while a page is read. */
function engineWith(count: number, openDuringRead?: number) {
  const shifts: ShiftRecord[] = Array.from({ length: count }, (_, i) => shiftOf({ id: `s${count - i}` }));
  const asked: (ShiftFilter & { limit?: number; offset?: number })[] = [];
  return {
    asked,
    async listShifts(query: ShiftFilter & { limit?: number; offset?: number }) {
      asked.push(query);
      const page = shifts.slice(query.offset ?? 0, (query.offset ?? 0) + (query.limit ?? 50));
      if (asked.length === openDuringRead) shifts.unshift(shiftOf({ id: 'new' }));
      return page;
    },
  };
}

describe('every shift of a period', () => {
  it.each([
    [999, 1],
    [1000, 2],
    [2345, 3],
  ])('reads all %i shifts, in pages', async (count, pages) => {
    const engine = engineWith(count);
    const shifts = await listAllShifts(engine, { operatorId: 'u1' });
    expect(shifts).toHaveLength(count);
    expect(new Set(shifts.map((s) => s.id)).size).toBe(count);
    expect(engine.asked).toHaveLength(pages);
    expect(engine.asked.every((query) => query.operatorId === 'u1')).toBe(true);
  });

  it('keeps a shift once when a new one pushes it onto the next page mid-read', async () => {
    const engine = engineWith(1500, 1);
    const shifts = await listAllShifts(engine, {});
    expect(shifts).toHaveLength(1500);
    expect(new Set(shifts.map((s) => s.id)).size).toBe(1500);
  });
});
