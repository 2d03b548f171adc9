import { describe, expect, it } from 'vitest';
import type { ShiftRecord } from '../engine/shift-store';
import { madeFactsOf } from '../engine/report-facts';
import type { SaleReportRow } from '../engine/sales-report';
import { line, sale as reportSale } from '../reports/test-kit';
import { endOfDaySummary, shiftTotals, type DayReturn, type DayView, type EndOfDaySummary } from './end-of-day';
import {
  endOfDayCsv,
  endOfDayFileName,
  endOfDayHtml,
  shiftCsv,
  shiftDrawerLines,
  shiftFileName,
  shiftReportHtml,
  shiftsCsv,
} from './exports';
import { figures, moveOf, shiftOf, summaryOf } from './test-fixtures';

/** CSV text as rows of raw cells (no quoting is used by these fixtures unless asked). */
const rowsOf = (csv: string): string[] => csv.replace(/^\uFEFF/, '').split('\r\n');
const rowStarting = (csv: string, start: string): string | undefined => rowsOf(csv).find((row) => row.startsWith(start));

const ended = (over: Partial<ShiftRecord> = {}): ShiftRecord =>
  shiftOf({
    status: 'closed',
    closedAt: '2025-02-03T17:40:00.000Z',
    closedAtMs: Date.parse('2025-02-03T17:40:00.000Z'),
    closedBy: { id: 'u1', name: 'Ada' },
    countedCash: 790_000,
    expectedCash: 800_000,
    variance: -10_000,
    closeNote: 'Gave change twice',
    ...over,
  });

describe('the CSV of one shift', () => {
  it('an open shift leaves the closing cells empty', () => {
    const csv = shiftCsv(shiftOf(), summaryOf(), []);
    expect(csv.startsWith('\uFEFFMeasure,Number,Naira\r\n')).toBe(true);
    expect(rowStarting(csv, 'Shift,')).toBe('Shift,Open,');
    expect(rowStarting(csv, 'Closed,')).toBe('Closed,,');
    expect(rowStarting(csv, 'Counted at the end,')).toBe('Counted at the end,,');
    expect(rowStarting(csv, '"Difference (over')).toBe('"Difference (over is positive, short is negative)",,');
    expect(rowStarting(csv, 'Cash sales,')).toBe('Cash sales,3,3000.00');
    expect(rowStarting(csv, 'Cash given back for returns,')).toBe('Cash given back for returns,,0.00');
    expect(shiftCsv(shiftOf({ leftOpenAt: '2025-02-03T12:00:00Z' }), summaryOf(), [])).toContain('Shift,Left open,');
  });

  it('an ended shift carries its count, difference, note and methods; movements follow in time order', () => {
    const summary = summaryOf({
      cashRefunds: 5_000,
      cashPaidOut: 2_550,
      byMethod: {
        cash: figures(),
        transfer: figures({ count: 2, total: 120_000, refundedCount: 1, refunded: 30_000 }),
        card: figures({ count: 1, total: 50_000 }),
        other: figures(),
      },
    });
    const moves = [
      moveOf({ id: 'b', kind: 'out', amount: 2_550, reason: 'water', by: { id: 'u1', name: 'Ada' }, atMs: 2, at: '2025-02-03T11:00:00Z' }),
      moveOf({ id: 'a', atMs: 1 }),
    ];
    const csv = shiftCsv(ended(), summary, moves);
    expect(rowStarting(csv, 'Shift,')).toBe('Shift,Ended,');
    expect(rowStarting(csv, 'Cash given back for returns,')).toBe('Cash given back for returns,,-50.00');
    expect(rowStarting(csv, 'Cash paid out,')).toBe('Cash paid out,,-25.50');
    expect(rowStarting(csv, 'Counted at the end,')).toBe('Counted at the end,,7900.00');
    expect(rowStarting(csv, '"Difference (over')).toBe('"Difference (over is positive, short is negative)",,-100.00');
    expect(rowStarting(csv, 'Note,')).toBe('Note,Gave change twice,');
    expect(rowStarting(csv, 'Bank transfers,')).toBe('Bank transfers,2,1200.00');
    expect(rowStarting(csv, 'Given back by transfer,')).toBe('Given back by transfer,1,300.00');
    const rows = rowsOf(csv);
    const head = rows.indexOf('Cash added or paid out,When,Naira');
    expect(rows[head - 1]).toBe('');
    expect(rows[head + 1]).toMatch(/^Added: float \(\),"[^"]+",200\.00$/);
    expect(rows[head + 2]).toMatch(/^Paid out: water \(Ada\),"[^"]+",-25\.50$/);
  });

  it('is named after the UTC day it opened', () => {
    expect(shiftFileName(shiftOf({ openedAt: '2025-02-03T23:30:00.000Z' }))).toBe('Kavra_Shift_2025-02-03.csv');
    expect(endOfDayFileName('2025-02-03')).toBe('Kavra_End_of_day_2025-02-03.csv');
  });
});

describe('the CSV of a list of shifts', () => {
  it('an open shift reads "Not counted yet"; a name that looks like a formula stays text', () => {
    const csv = shiftsCsv([
      shiftOf({ openedBy: { id: 'x', name: '=HYPERLINK("x")' } }),
      ended({ forcedReason: 'Went home', status: 'forced' }),
    ]);
    const rows = rowsOf(csv);
    expect(rows[0]).toBe(
      'Person,Opened,Closed,Status,Counted at the start (naira),Should be (naira),Counted at the end (naira),Difference (naira),Difference,Note,Reason for forced close',
    );
    expect(rows[1]).toMatch(/^"'=HYPERLINK\(""x""\)","[^"]+",,Open,5000\.00,8000\.00,,,Not counted yet,,$/);
    expect(rows[2]).toMatch(/,Ended by a manager,5000\.00,8000\.00,7900\.00,-100\.00,Short by ₦100,Gave change twice,Went home$/);
  });
});

describe('the printed shift report', () => {
  it('escapes what comes from data and prints a cash-in without a name as "Added: float ()"', () => {
    const html = shiftReportHtml(
      shiftOf({ openedBy: { id: 'u', name: '<b>Ada & Co</b>' } }),
      summaryOf(),
      [moveOf()],
      { storeName: "Mama's Shop", printedAtText: '03 Feb 2025, 18:00' },
    );
    expect(html).toContain('&lt;b&gt;Ada &amp; Co&lt;/b&gt;');
    expect(html).toContain('Mama&#39;s Shop');
    expect(html).not.toContain('<b>Ada');
    expect(html).toContain('(still open)');
    expect(html).toContain('<td>Added: float ()</td><td class="n">₦200</td>');
    expect(html).toContain('<p class="note">Printed 03 Feb 2025, 18:00</p>');
    expect(html).not.toContain('Counted at the end');
  });

  it.each([
    [{ id: 'm', name: 'Bola' }, 'Ended by Bola instead of Ada. Reason: Went home'],
    [null, 'Ended by a manager instead of Ada. Reason: Went home'],
  ])('a forced close names who ended it (%j)', (closedBy, text) => {
    const html = shiftReportHtml(ended({ status: 'forced', closedBy, forcedReason: 'Went home' }), summaryOf(), [], {
      storeName: 'S',
      printedAtText: 'now',
    });
    expect(html).toContain(`<p class="note">${text}</p>`);
    expect(html).toContain('<tr class="strong"><td>Short by ₦100</td><td class="n">-₦100</td></tr>');
  });

  it('a method shows only with sales or returns; given-back rows only with returns', () => {
    const summary = summaryOf({
      byMethod: {
        cash: figures({ count: 1, total: 100_000 }),
        transfer: figures(),
        card: figures({ refundedCount: 1, refunded: 20_000 }),
        other: figures(),
      },
    });
    const html = shiftReportHtml(shiftOf(), summary, [], { storeName: 'S', printedAtText: 'now' });
    expect(html).toContain('<td>Cash: 1 sale</td>');
    expect(html).toContain('<td>Card: 0 sales</td><td class="n">₦0</td>');
    expect(html).toContain('<td>  given back (1)</td><td class="n">-₦200</td>');
    expect(html).not.toContain('Bank transfers');
    expect(html.match(/given back \(/g)).toHaveLength(1);
  });
});

const sale = (over: Partial<SaleReportRow> = {}): SaleReportRow =>
  reportSale({ id: 's', atMs: 1_000, total: 10_000, method: 'cash', lines: [line({ quantity: 2, discount: 100, subtotal: 10_000 })], ...over });

/** The day's view of these sales, added up as the report data adds them. */
const dayOf = (made: SaleReportRow[], returns: DayReturn[] = []): DayView => ({ ...madeFactsOf([...made].sort((a, b) => a.atMs - b.atMs)), returns });

describe('the figures of a day', () => {
  it.each<[string, DayView, Partial<EndOfDaySummary>]>([
    [
      'an unconfirmed transfer counts in the transfers and as not confirmed',
      dayOf([sale({ method: 'transfer', unverified: true })]),
      { transfer: { count: 1, total: 10_000, unconfirmedCount: 1, unconfirmedTotal: 10_000 } },
    ],
    [
      'a transfer fully returned the same day is no longer unconfirmed',
      dayOf(
        [sale({ method: 'transfer', unverified: true, status: 'refunded', returnedTotal: 10_000 })],
        [{ atMs: 2_000, total: 10_000, method: 'transfer', lines: [{ quantity: 2 }] }],
      ),
      {
        salesCount: 0,
        netSales: 0,
        items: 0,
        discounts: 0,
        transfer: { count: 1, total: 10_000, unconfirmedCount: 0, unconfirmedTotal: 0 },
      },
    ],
    [
      'pos counts as card; a sale without a method is "Not recorded"',
      dayOf([sale({ method: 'POS' }), sale({ id: 't', method: null, total: 500 })]),
      { card: { count: 1, total: 10_000 }, other: [{ label: 'Not recorded', count: 1, total: 500 }] },
    ],
    [
      "a return today of yesterday's cash sale lowers the day and shows as cash given back",
      dayOf([sale()], [{ atMs: 3_000, total: 4_000, method: 'Cash', lines: [{ quantity: 1 }] }]),
      {
        salesCount: 1,
        netSales: 6_000,
        items: 1,
        returns: { count: 1, total: 4_000 },
        cash: { count: 1, sold: 10_000, refunded: 4_000 },
        firstAtMs: 1_000,
        lastAtMs: 3_000,
      },
    ],
    [
      'a sale-wide discount wins over its line discounts',
      dayOf([sale({ discount: 700 }), sale({ id: 't', atMs: 500 })]),
      { discounts: 800, firstAtMs: 500, lastAtMs: 1_000 },
    ],
  ])('%s', (_name, view, expected) => {
    expect(endOfDaySummary(view)).toMatchObject(expected);
  });

  it('other methods, one row per method whatever its spelling, largest first', () => {
    const view = dayOf([
      sale({ id: 'a', method: 'mobile_money', total: 100 }),
      sale({ id: 'b', atMs: 2_000, method: 'Mobile_Money', total: 100 }),
      sale({ id: 'c', atMs: 3_000, method: 'voucher', total: 500 }),
    ]);
    expect(endOfDaySummary(view).other).toEqual([
      { label: 'Voucher', count: 1, total: 500 },
      { label: 'Mobile money', count: 2, total: 200 },
    ]);
  });

  it('shift totals add up ended shifts only', () => {
    const totals = shiftTotals([
      ended({ id: 'b', openedAtMs: 20, variance: 10_000, expectedCash: 100, countedCash: 10_100 }),
      shiftOf({ id: 'c', openedAtMs: 30 }),
      ended({ id: 'a', openedAtMs: 10, variance: -30_000, expectedCash: 200, countedCash: null }),
    ]);
    expect(totals).toMatchObject({ expected: 300, counted: 10_100, variance: -20_000, open: 1, closed: 2 });
    expect(totals.shifts.map((s) => s.id)).toEqual(['a', 'b', 'c']);
  });
});

describe('the end-of-day files', () => {
  const day = endOfDaySummary(dayOf([sale()]));

  it('a day with one open shift reads "Not counted yet", and totals over no ended shift balance at 0.00', () => {
    const csv = endOfDayCsv('2025-02-03', { ...day, staff: [] }, shiftTotals([shiftOf()]));
    const rows = rowsOf(csv);
    expect(rows[1]).toBe('Day,2025-02-03');
    expect(rows[2]).toBe('Shift of Ada (Open)');
    expect(rows).toContain('  Should be in the drawer,,8000.00');
    expect(rows).toContain('  Counted,,');
    expect(rows).toContain('  Difference,Not counted yet,');
    expect(rows).toContain('All ended shifts: should be in the drawers,0,0.00');
    expect(rows).toContain('All ended shifts: difference,Balanced,0.00');
    expect(rows).toContain('Sales that stayed sold,1,100.00');
    expect(rows.slice(-3)).toEqual(['', 'Staff member,Sales,Net sales (naira)', '']);
  });

  it('drawer lines use what the shift says should be in the drawer', () => {
    const shift = ended({ expectedCash: 805_000 });
    expect(shiftDrawerLines(shift).at(-1)).toEqual({ label: 'Should be in the drawer', amount: 805_000, total: true });
    expect(shiftDrawerLines(ended({ summary: null, expectedCash: null }))).toEqual([
      { label: 'Should be in the drawer', amount: 0, total: true },
    ]);
  });

  const options = { storeName: 'S', dayText: 'Monday 3 February 2025', printedAtText: 'now', zone: 0, legacy: null };

  it('a printout without shifts has the single no-shift row and no totals', () => {
    const html = endOfDayHtml(day, { ...options, shifts: shiftTotals([]) });
    expect(html).toContain('<td>No shifts were started on this day</td>');
    expect(html).not.toContain('All ended shifts');
  });

  it('a printout with shifts lists each drawer and the totals; the legacy record is a note', () => {
    const refunds = ended({ summary: summaryOf({ cashRefunds: 5_000 }) });
    const html = endOfDayHtml(
      { ...day, staff: [{ name: 'Ada', count: 1, sold: 10_000, net: 10_000, averageSale: 0, items: 2, discounts: 0, returnCount: 0, returnTotal: 0 }] },
      {
        ...options,
        shifts: shiftTotals([refunds]),
        legacy: { opening: 250_000, added: 0, paidOut: 0, note: '', updatedAt: '', updatedBy: null },
      },
    );
    expect(html).toContain('<tr class="strong"><td>Ada · Ended</td><td class="n"></td></tr>');
    expect(html).toContain('<td>  Cash given back for returns</td><td class="n">\u2212₦50</td>');
    expect(html).toContain('<td>  Difference</td><td class="n">Short by ₦100</td>');
    expect(html).toContain('<td>  Note</td><td class="n">Gave change twice</td>');
    expect(html).toContain('should be ₦8,000 · counted ₦7,900 · Short by ₦100');
    expect(html).toContain('Opening cash entered by hand before shifts existed: ₦2,500.');
    expect(html).toContain('<td>First and last sale</td><td class="n">12:00 am to 12:00 am</td>');
    expect(html).toContain('<td>Ada (1 sale)</td><td class="n">₦100</td>');
  });

  it("keeps each person's figures out of the file and the printout of someone who may not see them", () => {
    const staff = [{ name: 'Ada', count: 1, sold: 10_000, net: 10_000, averageSale: 0, items: 2, discounts: 0, returnCount: 0, returnTotal: 0 }];
    const withStaff = { ...day, staff };
    const totals = shiftTotals([]);
    expect(rowsOf(endOfDayCsv('2025-02-03', withStaff, totals))).toContain('Ada,1,100.00');
    const csv = endOfDayCsv('2025-02-03', withStaff, totals, false);
    expect(csv).not.toContain('Staff member');
    expect(csv).not.toContain('Ada');
    expect(rowsOf(csv).at(-2)).toBe('Returns made today,0,0.00');
    const html = endOfDayHtml(withStaff, { ...options, shifts: totals, showStaff: false });
    expect(html).not.toContain('By staff');
    expect(html).not.toContain('Ada');
  });
});
