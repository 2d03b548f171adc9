import { describe, expect, it } from 'vitest';
import type { ShiftSettings } from '../engine/shift-store';
import { formatNaira, parseNaira, plainKobo } from './money';
import {
  actionErrorText,
  cashLines,
  closeCheck,
  closeRight,
  isStaleShift,
  leaveRules,
  paymentMethodLabel,
  relativeDay,
  shiftCashRows,
  shiftPrompt,
  shiftSalesLine,
  shiftStatusLabel,
  varianceLabel,
  varianceShortLabel,
  varianceTone,
  type ShiftLike,
} from './rules';
import { summaryOf as summary } from './test-fixtures';

const at = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min);
const iso = (date: Date) => date.toISOString();

const settings = (over: Partial<ShiftSettings> = {}): ShiftSettings => ({
  requireShift: true,
  sharedTills: false,
  tolerance: 0,
  configured: true,
  ...over,
});

const ada = { id: 'u1', name: 'Ada', role: 'cashier' };
const open = (openedBy: { id: string; name: string } | null, openedAt: Date, over: Partial<ShiftLike> = {}): ShiftLike => ({
  status: 'open',
  openedAt: iso(openedAt),
  openedBy,
  ...over,
});


describe('money texts', () => {
  it.each([
    [0, '₦0', '0.00'],
    [150_000, '₦1,500', '1500.00'],
    [123_450, '₦1,234.50', '1234.50'],
    [-310, '-₦3.10', '-3.10'],
    [100_000_000_05, '₦100,000,000.05', '100000000.05'],
    [12.5, '₦0.13', '0.13'],
    [Number.NaN, '₦0', '0.00'],
  ])('%s kobo reads %s and %s', (kobo, shown, plain) => {
    expect(formatNaira(kobo)).toBe(shown);
    expect(plainKobo(kobo)).toBe(plain);
  });

  it.each([
    ['', 0],
    ['1500', 150_000],
    ['1,500.5', 150_050],
    ['₦ 2.50', 250],
    ['0.05', 5],
    ['15.555', null],
    ['-5', null],
    ['1e3', null],
    ['.5', null],
    ['12.', null],
    ['90071992547409.91', 9_007_199_254_740_991],
    ['90071992547409.92', null],
  ])('typed %j reads as %s kobo', (text, kobo) => {
    expect(parseNaira(text)).toBe(kobo);
  });
});

describe('stale shifts and the day of a shift', () => {
  it.each([
    ['opened yesterday 20:00, now 02:00', at(2025, 2, 4, 20), at(2025, 2, 5, 2), true],
    ['opened 23:00, now 00:30', at(2025, 2, 4, 23), at(2025, 2, 5, 0, 30), false],
    ['opened 23:00, now 05:00', at(2025, 2, 4, 23), at(2025, 2, 5, 5), true],
    ['opened today 01:00, now 23:59', at(2025, 2, 5, 1), at(2025, 2, 5, 23, 59), false],
  ])('%s: stale %s', (_name, opened, now, stale) => {
    expect(isStaleShift(iso(opened), now)).toBe(stale);
  });

  it('an unreadable opening time is never stale', () => {
    expect(isStaleShift('not a time', at(2030, 1, 1))).toBe(false);
  });

  // 2025-02-03 is a Monday.
  it.each([
    [at(2025, 2, 3, 9), at(2025, 2, 3, 18), 'today'],
    [at(2025, 2, 3, 9), at(2025, 2, 4, 1), 'yesterday'],
    [at(2025, 2, 3, 9), at(2025, 2, 5, 10), 'Monday'],
    [at(2025, 2, 3, 9), at(2025, 2, 9, 10), 'Monday'],
    [at(2025, 2, 3, 9), at(2025, 2, 10, 10), '3 Feb'],
    [at(2024, 12, 30, 9), at(2025, 1, 10, 10), '30 Dec 2024'],
  ])('opened %s, seen %s: %s', (opened, now, text) => {
    expect(relativeDay(iso(opened), now)).toBe(text);
  });
});

describe('the prompt at the till and leaving', () => {
  const now = at(2025, 2, 5, 10);
  const bola = { id: 'u2', name: 'Bola' };
  it.each([
    ['no user', null, null, settings(), 'none'],
    ['no shift, shifts required', ada, null, settings(), 'start'],
    ['no shift, shifts optional', ada, null, settings({ requireShift: false }), 'none'],
    ['own fresh shift', ada, open(ada, at(2025, 2, 5, 8)), settings(), 'none'],
    ['own shift from yesterday', ada, open(ada, at(2025, 2, 4, 8)), settings(), 'stale'],
    ["someone else's shift", ada, open(bola, at(2025, 2, 5, 8)), settings(), 'other'],
    ["someone else's shift, shared tills", ada, open(bola, at(2025, 2, 5, 8)), settings({ sharedTills: true }), 'none'],
    ["someone else's shift, shifts optional", ada, open(bola, at(2025, 2, 5, 8)), settings({ requireShift: false }), 'none'],
    ['an ended shift counts as none', ada, { ...open(ada, at(2025, 2, 4, 8)), status: 'closed' as const }, settings(), 'start'],
  ])('%s → %s', (_name, user, shift, current, kind) => {
    expect(shiftPrompt(user, shift, current, now)).toBe(kind);
  });

  it.each([
    ['own open shift', ada, open(ada, now), true],
    ["someone else's shift", ada, open(bola, now), false],
    ['no user', null, open(ada, now), false],
    ['no shift', ada, null, false],
    ['own ended shift', ada, { ...open(ada, now), status: 'forced' as const }, false],
  ])('leaving with %s asks: %s', (_name, user, shift, ask) => {
    expect(leaveRules(user, shift, settings({ sharedTills: true })).ask).toBe(ask);
  });
});

describe('drawer differences', () => {
  it.each([
    [null, 0, 'balanced'],
    [0, 0, 'balanced'],
    [-500, 500, 'balanced'],
    [-501, 500, 'short'],
    [501, 500, 'over'],
    [1, 0, 'over'],
  ] as const)('variance %s with tolerance %s is %s', (variance, tolerance, tone) => {
    expect(varianceTone(variance, tolerance)).toBe(tone);
  });

  it.each([
    [null, 'Not counted yet', null],
    [0, 'Balanced', 'Matched'],
    [20_000, 'Over by ₦200', '₦200 over'],
    [-30_050, 'Short by ₦300.50', '₦300.50 short'],
  ])('variance %s reads %j / %j', (variance, label, short) => {
    expect(varianceLabel(variance)).toBe(label);
    if (variance !== null) expect(varianceShortLabel(variance)).toBe(short);
  });

  it.each([
    ['nothing counted', { counted: null }, { variance: null, noteRequired: false, canSubmit: false }],
    ['balanced', { counted: 1000 }, { variance: 0, noteRequired: false, canSubmit: true }],
    ['short without a note', { counted: 900 }, { variance: -100, noteRequired: true, canSubmit: false }],
    ['short with a blank note', { counted: 900, note: '   ' }, { noteRequired: true, canSubmit: false }],
    ['short with a note', { counted: 900, note: 'Change' }, { noteRequired: false, canSubmit: true }],
    ['within the tolerance', { counted: 1050, tolerance: 50 }, { variance: 50, noteRequired: false, canSubmit: true }],
    ['forced, balanced, no reason', { counted: 1000, forced: true }, { reasonRequired: true, canSubmit: false }],
    ['forced with a reason', { counted: 1000, forced: true, reason: 'Went home' }, { canSubmit: true }],
  ])('%s', (_name, input, expected) => {
    const check = closeCheck({ expected: 1000, tolerance: 0, note: '', forced: false, reason: '', ...input });
    expect(check).toMatchObject(expected);
  });

  it('close rights', () => {
    const bola = { id: 'u2', name: 'Bola', role: 'manager' };
    const shift = open(ada, at(2025, 2, 5, 8));
    expect(closeRight(ada, shift, false)).toBe('own');
    expect(closeRight(bola, shift, true)).toBe('forced');
    expect(closeRight(bola, shift, false)).toBe('no');
    expect(closeRight(null, shift, true)).toBe('no');
    expect(closeRight(ada, { ...shift, status: 'closed' }, true)).toBe('no');
  });
});

describe('words for a shift', () => {
  it.each([
    [{ status: 'open' as const, leftOpenAt: null }, 'Open'],
    [{ status: 'open' as const, leftOpenAt: '2025-02-05T08:00:00Z' }, 'Left open'],
    [{ status: 'forced' as const }, 'Ended by a manager'],
    [{ status: 'closed' as const }, 'Ended'],
  ])('%j is %s', (shift, label) => {
    expect(shiftStatusLabel(shift)).toBe(label);
  });

  it.each([
    [null, 'Not recorded'],
    ['', 'Not recorded'],
    ['POS', 'Card (POS machine)'],
    ['Transfer', 'Bank transfer'],
    ['mobile_money', 'Mobile money'],
    ['voucher--gift__x', 'Voucher gift x'],
  ])('payment method %j reads %s', (method, label) => {
    expect(paymentMethodLabel(method)).toBe(label);
  });

  it('error texts', () => {
    expect(actionErrorText(new Error('That shift has already ended.'))).toBe('That shift has already ended.');
    expect(actionErrorText(new Error(''))).toBe('That did not work. Nothing was changed.');
    expect(actionErrorText('boom')).toBe('That did not work. Nothing was changed.');
    expect(actionErrorText({ message: 'Plain object' })).toBe('Plain object');
  });

  it('sales line', () => {
    expect(shiftSalesLine({ salesCount: 1, salesTotal: 150_000 })).toBe('1 sale · ₦1,500');
    expect(shiftSalesLine({ salesCount: 3, salesTotal: 450_000 })).toBe('3 sales · ₦4,500');
  });
});

describe('drawer lines', () => {
  it('a plain shift has three lines, two without the total', () => {
    expect(cashLines(summary())).toEqual([
      { label: 'Counted at the start', amount: 500_000 },
      { label: 'Cash sales (3)', amount: 300_000 },
      { label: 'Should be in the drawer', amount: 800_000, total: true },
    ]);
    expect(cashLines(summary(), { total: false })).toHaveLength(2);
  });

  it('returns, additions and payouts show signed, with the minus sign in the rows', () => {
    const figures = summary({ cashRefunds: 10_000, cashAdded: 20_000, cashPaidOut: 5_000, expected: 805_000 });
    expect(shiftCashRows(figures)).toEqual([
      { label: 'Counted at the start', value: '₦5,000' },
      { label: 'Cash sales (3)', value: '₦3,000' },
      { label: 'Cash given back for returns', value: '\u2212₦100' },
      { label: 'Cash added', value: '₦200' },
      { label: 'Cash paid out', value: '\u2212₦50' },
      { label: 'Should be in the drawer', value: '₦8,050', total: true },
    ]);
  });
});
