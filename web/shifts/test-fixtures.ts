// Records for the shift tests.
import type { CashMovement, ShiftRecord, ShiftSettings } from '../engine/shift-store';
import type { ShiftCashSummary } from '../engine/shift-summary';

export const figures = (over: Partial<ShiftCashSummary['byMethod']['cash']> = {}) => ({
  count: 0,
  total: 0,
  refundedCount: 0,
  refunded: 0,
  ...over,
});

export function summaryOf(over: Partial<ShiftCashSummary> = {}): ShiftCashSummary {
  return {
    opening: 500_000,
    cashSales: 300_000,
    cashSalesCount: 3,
    cashRefunds: 0,
    cashAdded: 0,
    cashPaidOut: 0,
    expected: 800_000,
    salesCount: 3,
    salesTotal: 450_000,
    discounts: 0,
    returnsCount: 0,
    returnsTotal: 0,
    byMethod: { cash: figures(), transfer: figures(), card: figures(), other: figures() },
    ...over,
  };
}

export function shiftOf(over: Partial<ShiftRecord> = {}): ShiftRecord {
  return {
    id: 'shift-1',
    deviceId: 'device-1',
    status: 'open',
    openedAt: '2025-02-03T08:00:00.000Z',
    openedAtMs: Date.parse('2025-02-03T08:00:00.000Z'),
    openedBy: { id: 'u1', name: 'Ada' },
    openingCash: 500_000,
    openingNote: null,
    closedAt: null,
    closedAtMs: null,
    closedBy: null,
    countedCash: null,
    expectedCash: 800_000,
    variance: null,
    closeNote: null,
    forcedReason: null,
    summary: summaryOf(),
    leftOpenAt: null,
    leftOpenBy: null,
    source: 'device',
    ...over,
  };
}

export function moveOf(over: Partial<CashMovement> = {}): CashMovement {
  return {
    id: 'm1',
    shiftId: 'shift-1',
    kind: 'in',
    amount: 20_000,
    reason: 'float',
    by: null,
    at: '2025-02-03T09:00:00.000Z',
    atMs: Date.parse('2025-02-03T09:00:00.000Z'),
    source: 'device',
    ...over,
  };
}

export const settingsOf = (over: Partial<ShiftSettings> = {}): ShiftSettings => ({
  requireShift: true,
  sharedTills: false,
  tolerance: 0,
  configured: true,
  ...over,
});
