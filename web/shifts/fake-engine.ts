// An in-memory stand-in for the engine's shift operations, for the dialog and
// screen tests. It keeps the engine's main refusals so the dialogs can be seen
// showing them; the real rules are tested against the real engine.
import type { CashMovement, CloseDraft, ShiftFilter, ShiftRecord, ShiftSettings } from '../engine/shift-store';
import { shiftCashSummary, type ShiftCashSummary } from '../engine/shift-summary';
import type { OperatorRef } from '../engine/types';
import type { ShiftEngine } from './services';

export class FakeShiftEngine implements ShiftEngine {
  settings: ShiftSettings = { requireShift: false, sharedTills: false, tolerance: 0, configured: false };
  shifts: ShiftRecord[] = [];
  moves: CashMovement[] = [];
  drafts = new Map<string, CloseDraft>();
  operator: OperatorRef | null = { id: 'u1', name: 'Ada' };
  calls: string[] = [];
  failNext: Partial<Record<keyof ShiftEngine, Error>> = {};
  private seq = 0;
  private clock = Date.parse('2025-02-03T08:00:00.000Z');

  private check(name: keyof ShiftEngine): void {
    this.calls.push(name);
    const failure = this.failNext[name];
    if (failure) {
      delete this.failNext[name];
      throw failure;
    }
  }

  private tick(): Date {
    this.clock += 60_000;
    return new Date(this.clock);
  }

  private summaryOf(shift: ShiftRecord): ShiftCashSummary {
    return shiftCashSummary(shift.openingCash, [], this.moves.filter((m) => m.shiftId === shift.id));
  }

  private live(shift: ShiftRecord): ShiftRecord {
    if (shift.status !== 'open') return { ...shift };
    const summary = this.summaryOf(shift);
    return { ...shift, summary, expectedCash: summary.expected };
  }

  async shiftSettings(): Promise<ShiftSettings> {
    this.check('shiftSettings');
    return { ...this.settings };
  }

  async setShiftSettings(change: Partial<Omit<ShiftSettings, 'configured'>>): Promise<ShiftSettings> {
    this.check('setShiftSettings');
    this.settings = { ...this.settings, ...change, configured: true };
    return { ...this.settings };
  }

  async currentShift(): Promise<ShiftRecord | null> {
    this.check('currentShift');
    const open = this.shifts.filter((s) => s.status === 'open' && s.source === 'device');
    const newest = open.sort((a, b) => b.openedAtMs - a.openedAtMs)[0];
    return newest ? this.live(newest) : null;
  }

  async getShift(id: string): Promise<ShiftRecord | null> {
    this.check('getShift');
    const shift = this.shifts.find((s) => s.id === id);
    return shift ? this.live(shift) : null;
  }

  async listShifts(query: ShiftFilter & { limit?: number; offset?: number } = {}): Promise<ShiftRecord[]> {
    this.check('listShifts');
    const rows = this.shifts
      .filter((s) => query.operatorId === undefined || s.openedBy?.id === query.operatorId)
      .filter((s) =>
        query.status === undefined ? true : query.status === 'closed_any' ? s.status !== 'open' : s.status === query.status,
      )
      .sort((a, b) => b.openedAtMs - a.openedAtMs);
    const offset = query.offset ?? 0;
    return rows.slice(offset, offset + (query.limit ?? 50)).map((s) => this.live(s));
  }

  async countShifts(filter: ShiftFilter = {}): Promise<number> {
    return (await this.listShifts({ ...filter, limit: 1e9 })).length;
  }

  async shiftOperators(): Promise<OperatorRef[]> {
    this.check('shiftOperators');
    const byId = new Map<string, OperatorRef>();
    for (const s of this.shifts) if (s.openedBy) byId.set(s.openedBy.id, s.openedBy);
    return [...byId.values()];
  }

  async openShift(input: { openingCash: number; note?: string }): Promise<ShiftRecord> {
    this.check('openShift');
    if (this.shifts.some((s) => s.status === 'open' && s.source === 'device')) {
      throw new Error('This till already has a shift open. End it before you start another.');
    }
    const at = this.tick();
    const shift = blankShift(`shift-${++this.seq}`, this.operator, at, input.openingCash, input.note ?? null);
    this.shifts.push(shift);
    return this.live(shift);
  }

  async addCashMovement(input: { kind: string; amount: number; reason: string; shiftId?: string }): Promise<CashMovement> {
    this.check('addCashMovement');
    const at = this.tick();
    const move: CashMovement = {
      id: `move-${++this.seq}`,
      shiftId: input.shiftId ?? '',
      kind: input.kind === 'out' ? 'out' : 'in',
      amount: input.amount,
      reason: input.reason,
      by: this.operator,
      at: at.toISOString(),
      atMs: at.getTime(),
      source: 'device',
    };
    this.moves.push(move);
    return move;
  }

  async closeShift(input: { shiftId?: string; counted: number; note?: string; reason?: string }): Promise<ShiftRecord> {
    this.check('closeShift');
    const shift = this.shifts.find((s) => s.id === input.shiftId && s.source === 'device');
    if (!shift) throw new Error('That shift is not on this computer.');
    if (shift.status !== 'open') throw new Error('That shift has already ended.');
    const summary = this.summaryOf(shift);
    const variance = input.counted - summary.expected;
    if (Math.abs(variance) > this.settings.tolerance && !input.note) {
      throw new Error(variance < 0 ? 'The drawer is short. Write a note to explain why.' : 'The drawer is over. Write a note to explain why.');
    }
    const forced = shift.openedBy?.id !== this.operator?.id;
    const at = this.tick();
    Object.assign(shift, {
      status: forced ? 'forced' : 'closed',
      closedAt: at.toISOString(),
      closedAtMs: at.getTime(),
      closedBy: this.operator,
      countedCash: input.counted,
      expectedCash: summary.expected,
      variance,
      closeNote: input.note ?? null,
      forcedReason: forced ? (input.reason ?? null) : null,
      summary,
    });
    this.drafts.delete(shift.id);
    return { ...shift };
  }

  async setShiftLeftOpen(leftOpen: boolean, shiftId?: string): Promise<ShiftRecord> {
    this.check('setShiftLeftOpen');
    const shift = this.shifts.find((s) => s.id === shiftId);
    if (!shift) throw new Error('There is no shift open on this till.');
    const at = this.tick();
    shift.leftOpenAt = leftOpen ? at.toISOString() : null;
    shift.leftOpenBy = leftOpen ? this.operator : null;
    return this.live(shift);
  }

  async shiftSummary(id: string): Promise<ShiftCashSummary | null> {
    this.check('shiftSummary');
    const shift = this.shifts.find((s) => s.id === id);
    return shift ? this.summaryOf(shift) : null;
  }

  async listCashMovements(id: string): Promise<CashMovement[]> {
    this.check('listCashMovements');
    return this.moves.filter((m) => m.shiftId === id);
  }

  async shiftSales(): Promise<never[]> {
    return [];
  }

  async shiftReturns(): Promise<never[]> {
    return [];
  }

  async closeDraft(id: string): Promise<CloseDraft | null> {
    this.check('closeDraft');
    return this.drafts.get(id) ?? null;
  }

  async saveCloseDraft(id: string, draft: { counted: number | null; note?: string; reason?: string }): Promise<void> {
    this.check('saveCloseDraft');
    this.drafts.set(id, { counted: draft.counted, note: draft.note ?? '', reason: draft.reason ?? '' });
  }

  async cashDrawer(): Promise<null> {
    return null;
  }

  /** Puts an open shift on the till, as if opened earlier. */
  seedOpen(openedBy: OperatorRef | null, openedAt: Date, over: Partial<ShiftRecord> = {}): ShiftRecord {
    const shift = { ...blankShift(`shift-${++this.seq}`, openedBy, openedAt, 500_000, null), ...over };
    this.shifts.push(shift);
    return shift;
  }
}

function blankShift(id: string, openedBy: OperatorRef | null, at: Date, openingCash: number, note: string | null): ShiftRecord {
  return {
    id,
    deviceId: 'device-1',
    status: 'open',
    openedAt: at.toISOString(),
    openedAtMs: at.getTime(),
    openedBy,
    openingCash,
    openingNote: note,
    closedAt: null,
    closedAtMs: null,
    closedBy: null,
    countedCash: null,
    expectedCash: null,
    variance: null,
    closeNote: null,
    forcedReason: null,
    summary: null,
    leftOpenAt: null,
    leftOpenBy: null,
    source: 'device',
  };
}
