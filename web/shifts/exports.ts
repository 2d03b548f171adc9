// The shift files and printouts: the CSV and printed report of one shift, the
// CSV of a list of shifts, and the end-of-day CSV and printout. Pure builders;
// saving and printing happen in the screens. Every text from data that goes
// into a printout is escaped.
import type { CashDrawerDay, CashMovement, ShiftRecord } from '../engine/shift-store';
import type { MethodFigures, ShiftCashSummary } from '../engine/shift-summary';
import { toCsv, type CsvValue } from '../products/csv';
import { escapeHtml, printRow, reportFileName } from '../reports/files';
import type { EndOfDaySummary, ShiftTotals } from './end-of-day';
import { formatNaira, plainKobo } from './money';
import {
  cashLines,
  shiftExpectedCash,
  shiftStatusLabel,
  signedNaira,
  varianceLabel,
  type CashLine,
} from './rules';
import { shiftDateTimeText } from './time-text';
import { timeOfDay, type Zone } from '../ui/format';

export { escapeHtml, printRow };

const table = (rows: string[]): string => `<table>${rows.join('')}</table>`;
const money = (kobo: number | null | undefined): string => (kobo === null || kobo === undefined ? '' : plainKobo(kobo));
const plural = (count: number, noun: string): string => `${count} ${noun}${count === 1 ? '' : 's'}`;

export { shiftFileName } from './file-names';
export const SHIFTS_FILE_NAME = 'Kavra_Shifts.csv';

export const endOfDayFileName = (day: string): string => reportFileName('End_of_day', day);

function movementText(move: CashMovement): string {
  return `${move.kind === 'out' ? 'Paid out' : 'Added'}: ${move.reason} (${move.by?.name ?? ''})`;
}

export function shiftCsv(shift: ShiftRecord, summary: ShiftCashSummary, movements: readonly CashMovement[]): string {
  const m = summary.byMethod;
  const rows: CsvValue[][] = [
    ['Shift', shiftStatusLabel(shift), ''],
    ['Opened by', shift.openedBy?.name ?? '', ''],
    ['Opened', shiftDateTimeText(shift.openedAt), ''],
    ['Closed', shiftDateTimeText(shift.closedAt), ''],
    ['Counted at the start', '', money(summary.opening)],
    ['Cash sales', summary.cashSalesCount, money(summary.cashSales)],
    ['Cash given back for returns', '', money(-summary.cashRefunds)],
    ['Cash added', '', money(summary.cashAdded)],
    ['Cash paid out', '', money(-summary.cashPaidOut)],
    ['Should be in the drawer', '', money(summary.expected)],
    ['Counted at the end', '', money(shift.countedCash)],
    ['Difference (over is positive, short is negative)', '', money(shift.variance)],
    ['Note', shift.closeNote ?? '', ''],
    ['Reason for forced close', shift.forcedReason ?? '', ''],
    ['Bank transfers', m.transfer.count, money(m.transfer.total)],
    ['Card', m.card.count, money(m.card.total)],
    ['Other payments', m.other.count, money(m.other.total)],
    ['Given back by transfer', m.transfer.refundedCount, money(m.transfer.refunded)],
    ['Given back by card', m.card.refundedCount, money(m.card.refunded)],
    ['Discounts given', '', money(summary.discounts)],
    ['Returns', summary.returnsCount, money(summary.returnsTotal)],
    [],
    ['Cash added or paid out', 'When', 'Naira'],
  ];
  const sorted = [...movements].sort((a, b) => a.atMs - b.atMs);
  for (const move of sorted) {
    rows.push([movementText(move), shiftDateTimeText(move.at), money(move.kind === 'out' ? -move.amount : move.amount)]);
  }
  return toCsv(['Measure', 'Number', 'Naira'], rows);
}

export function shiftsCsv(shifts: readonly ShiftRecord[]): string {
  const header = [
    'Person',
    'Opened',
    'Closed',
    'Status',
    'Counted at the start (naira)',
    'Should be (naira)',
    'Counted at the end (naira)',
    'Difference (naira)',
    'Difference',
    'Note',
    'Reason for forced close',
  ];
  const rows = shifts.map((shift) => [
    shift.openedBy?.name ?? '',
    shiftDateTimeText(shift.openedAt),
    shiftDateTimeText(shift.closedAt),
    shiftStatusLabel(shift),
    money(shift.openingCash),
    money(shift.expectedCash),
    money(shift.countedCash),
    money(shift.variance),
    varianceLabel(shift.variance),
    shift.closeNote ?? '',
    shift.forcedReason ?? '',
  ]);
  return toCsv(header, rows);
}

const METHOD_ROWS: { key: keyof ShiftCashSummary['byMethod']; label: string }[] = [
  { key: 'cash', label: 'Cash' },
  { key: 'transfer', label: 'Bank transfers' },
  { key: 'card', label: 'Card' },
  { key: 'other', label: 'Other' },
];

function methodRows(label: string, figures: MethodFigures): string[] {
  if (figures.count === 0 && figures.refundedCount === 0) return [];
  const rows = [printRow(`${label}: ${plural(figures.count, 'sale')}`, formatNaira(figures.total))];
  if (figures.refundedCount > 0) {
    rows.push(printRow(`  given back (${figures.refundedCount})`, `-${formatNaira(figures.refunded)}`));
  }
  return rows;
}

export function shiftReportHtml(
  shift: ShiftRecord,
  summary: ShiftCashSummary,
  movements: readonly CashMovement[],
  options: { storeName: string; printedAtText: string },
): string {
  const opener = shift.openedBy?.name ?? 'Not recorded';
  const span =
    shift.status === 'open'
      ? `${shiftDateTimeText(shift.openedAt)} (still open)`
      : `${shiftDateTimeText(shift.openedAt)} to ${shiftDateTimeText(shift.closedAt)}`;
  const parts = [
    '<h1>Shift report</h1>',
    `<p class="sub">${escapeHtml(options.storeName)}<br>${escapeHtml(`${opener}: ${span}`)}<br>${escapeHtml(shiftStatusLabel(shift))}</p>`,
  ];
  const drawer = [
    printRow('Counted at the start', formatNaira(summary.opening)),
    printRow('Cash sales', formatNaira(summary.cashSales)),
    printRow('Cash given back for returns', `-${formatNaira(summary.cashRefunds)}`),
    printRow('Cash added', formatNaira(summary.cashAdded)),
    printRow('Cash paid out', `-${formatNaira(summary.cashPaidOut)}`),
    printRow('Should be in the drawer', formatNaira(summary.expected), true),
  ];
  if (shift.countedCash !== null) {
    drawer.push(printRow('Counted at the end', formatNaira(shift.countedCash)));
    drawer.push(printRow(varianceLabel(shift.variance), formatNaira(shift.variance ?? 0), true));
  }
  parts.push('<h2>Cash in the drawer</h2>', table(drawer));
  if (shift.closeNote) parts.push(`<p class="note">Note: ${escapeHtml(shift.closeNote)}</p>`);
  if (shift.forcedReason) {
    const text = `Ended by ${shift.closedBy?.name ?? 'a manager'} instead of ${shift.openedBy?.name ?? 'the cashier'}. Reason: ${shift.forcedReason}`;
    parts.push(`<p class="note">${escapeHtml(text)}</p>`);
  }
  const sales = METHOD_ROWS.flatMap(({ key, label }) => methodRows(label, summary.byMethod[key]));
  sales.push(
    printRow(`All sales (${summary.salesCount})`, formatNaira(summary.salesTotal), true),
    printRow('Discounts given', formatNaira(summary.discounts)),
    printRow(`Returns (${summary.returnsCount})`, formatNaira(summary.returnsTotal)),
  );
  parts.push('<h2>The shift</h2>', table(sales));
  if (movements.length > 0) {
    const rows = movements.map((move) =>
      printRow(movementText(move), `${move.kind === 'out' ? '-' : ''}${formatNaira(move.amount)}`),
    );
    parts.push('<h2>Cash added and paid out</h2>', table(rows));
  }
  parts.push(`<p class="note">Printed ${escapeHtml(options.printedAtText)}</p>`);
  return parts.join('\n');
}

/** The drawer lines of a shift, with what should be in the drawer as the shift itself says. */
export function shiftDrawerLines(shift: ShiftRecord): CashLine[] {
  if (!shift.summary) return [{ label: 'Should be in the drawer', amount: shiftExpectedCash(shift), total: true }];
  return cashLines({ ...shift.summary, expected: shiftExpectedCash(shift) });
}

/** The day's CSV; the staff figures only for someone who may see them. */
export function endOfDayCsv(day: string, summary: EndOfDaySummary, totals: ShiftTotals, showStaff = true): string {
  const rows: CsvValue[][] = [['Day', day]];
  for (const shift of totals.shifts) {
    const open = shift.status === 'open';
    rows.push([`Shift of ${shift.openedBy?.name ?? 'Not recorded'} (${shiftStatusLabel(shift)})`]);
    for (const line of shiftDrawerLines(shift)) rows.push([`  ${line.label}`, '', money(line.amount)]);
    rows.push(['  Counted', '', money(shift.countedCash)]);
    rows.push(['  Difference', open ? 'Not counted yet' : varianceLabel(shift.variance), open ? '' : money(shift.variance)]);
  }
  rows.push(
    ['All ended shifts: should be in the drawers', totals.closed, money(totals.expected)],
    ['All ended shifts: counted', '', money(totals.counted)],
    ['All ended shifts: difference', varianceLabel(totals.variance), money(totals.variance)],
    ['Bank transfers', summary.transfer.count, money(summary.transfer.total)],
    ['  not yet confirmed', summary.transfer.unconfirmedCount, money(summary.transfer.unconfirmedTotal)],
    ['Card', summary.card.count, money(summary.card.total)],
    ...summary.other.map((row): CsvValue[] => [row.label, row.count, money(row.total)]),
    ['Sales that stayed sold', summary.salesCount, money(summary.netSales)],
    ['Items sold', summary.items, ''],
    ['Discounts given', '', money(summary.discounts)],
    ['Returns made today', summary.returns.count, money(summary.returns.total)],
  );
  if (showStaff) {
    rows.push(
      [],
      ['Staff member', 'Sales', 'Net sales (naira)'],
      ...summary.staff.map((row): CsvValue[] => [row.name, row.count, money(row.net)]),
    );
  }
  return toCsv(['Measure', 'Number', 'Naira'], rows);
}

export interface EndOfDayHtmlOptions {
  storeName: string;
  dayText: string;
  printedAtText: string;
  zone: Zone;
  shifts: ShiftTotals;
  legacy: CashDrawerDay | null;
  /** False for someone without the right to see each person's figures. */
  showStaff?: boolean;
}

function shiftPrintRows(shift: ShiftRecord): string[] {
  const open = shift.status === 'open';
  const rows = [printRow(`${shift.openedBy?.name ?? 'Not recorded'} · ${shiftStatusLabel(shift)}`, '', true)];
  for (const line of shiftDrawerLines(shift)) rows.push(printRow(`  ${line.label}`, signedNaira(line.amount)));
  const counted = open || shift.countedCash === null ? 'Not counted yet' : formatNaira(shift.countedCash);
  rows.push(printRow('  Counted', counted));
  if (!open) rows.push(printRow('  Difference', varianceLabel(shift.variance)));
  if (shift.closeNote) rows.push(printRow('  Note', shift.closeNote));
  return rows;
}

export function endOfDayHtml(summary: EndOfDaySummary, options: EndOfDayHtmlOptions): string {
  const totals = options.shifts;
  const parts = [
    '<h1>End of day</h1>',
    `<p class="sub">${escapeHtml(options.storeName)}<br>${escapeHtml(options.dayText)}</p>`,
  ];
  const drawers =
    totals.shifts.length === 0
      ? [printRow('No shifts were started on this day', '')]
      : [
          ...totals.shifts.flatMap(shiftPrintRows),
          printRow(
            'All ended shifts',
            `should be ${formatNaira(totals.expected)} · counted ${formatNaira(totals.counted)} · ${varianceLabel(totals.variance)}`,
            true,
          ),
        ];
  parts.push('<h2>Cash by shift</h2>', table(drawers));
  if (options.legacy) {
    const text = `Opening cash entered by hand before shifts existed: ${formatNaira(options.legacy.opening)}. It is not part of the shift figures above.`;
    parts.push(`<p class="note">${escapeHtml(text)}</p>`);
  }
  const payments = [printRow(`Bank transfers (${summary.transfer.count})`, formatNaira(summary.transfer.total))];
  if (summary.transfer.unconfirmedCount > 0) {
    payments.push(
      printRow(`  of which not yet confirmed (${summary.transfer.unconfirmedCount})`, formatNaira(summary.transfer.unconfirmedTotal)),
    );
  }
  payments.push(printRow(`Card (${summary.card.count})`, formatNaira(summary.card.total)));
  for (const row of summary.other) payments.push(printRow(`${row.label} (${row.count})`, formatNaira(row.total)));
  parts.push('<h2>Other payments</h2>', table(payments));
  const day = [
    printRow(`Sales (${summary.salesCount})`, formatNaira(summary.netSales), true),
    printRow('Items sold', String(summary.items)),
    printRow('Discounts given', formatNaira(summary.discounts)),
    printRow(`Returns made today (${summary.returns.count})`, formatNaira(summary.returns.total)),
  ];
  if (summary.firstAtMs !== null && summary.lastAtMs !== null) {
    day.push(
      printRow(
        'First and last sale',
        `${timeOfDay(summary.firstAtMs, options.zone)} to ${timeOfDay(summary.lastAtMs, options.zone)}`,
      ),
    );
  }
  parts.push('<h2>The day</h2>', table(day));
  if (options.showStaff !== false && summary.staff.length > 0) {
    const rows = summary.staff.map((row) => printRow(`${row.name} (${plural(row.count, 'sale')})`, formatNaira(row.net)));
    parts.push('<h2>By staff</h2>', table(rows));
  }
  parts.push(`<p class="note">Printed ${escapeHtml(options.printedAtText)}</p>`);
  return parts.join('\n');
}
