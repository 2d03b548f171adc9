// The body of the end-of-day report: the day at a glance, each drawer of the
// day against its count, the rest of the takings, and sales by staff.
import { Link } from 'react-router-dom';
import styled from 'styled-components';
import type { CashDrawerDay } from '../engine/shift-store';
import { Card, CardHeader } from '../frame/page-frame/Card';
import { HiddenLabel, ReportTiles, TileLabel, TileNote, TileValue } from '../reports/kit';
import { localOffset, timeOfDay } from '../ui/format';
import type { EndOfDaySummary, ShiftTotals } from './end-of-day';
import { countWithNoun, formatNaira } from './money';
import { SECONDARY_TEXT, VARIANCE_COLORS } from './parts';
import { shiftExpectedCash, shiftStatusLabel, varianceShortLabel } from './rules';

const LOSS = VARIANCE_COLORS.short;

const Panels = styled.div`
  display: grid;
  grid-template-columns: minmax(0, 1.45fr) minmax(0, 1fr);
  gap: 1.75rem;
  align-items: start;
  @media (max-width: 1100px) { grid-template-columns: minmax(0, 1fr); }
`;
const Sub = styled.p`
  margin: 0;
  padding: 0 1.125rem 0.75rem;
  color: ${SECONDARY_TEXT};
  font-size: 0.875rem;
`;
const Text = styled.p`
  margin: 0;
  padding: 0.75rem 1.125rem;
`;
const Table = styled.table`
  width: 100%;
  border-collapse: collapse;
  font-size: 0.875rem;
  & th, & td { padding: 0.5rem 1.125rem; text-align: left; border-top: 1px solid #DFDED8; vertical-align: top; }
  & th { font-weight: 500; color: ${SECONDARY_TEXT}; }
  & .n { text-align: right; font-variant-numeric: tabular-nums; }
  & .muted { color: ${SECONDARY_TEXT}; font-size: 0.8125rem; }
`;

const zone = localOffset;
const clock = (ms: number | null) => (ms === null ? '?' : timeOfDay(ms, zone));

/** "1 shift is still open, so its cash isn’t in the figure above until it’s ended." */
export function stillOpenText(open: number): string {
  const one = open === 1;
  return `${countWithNoun(open, 'shift')} ${one ? 'is' : 'are'} still open, so ${one ? 'its' : 'their'} cash isn’t in the figure above until ${one ? 'it’s' : 'they’re'} ended.`;
}

export function legacyText(legacy: CashDrawerDay): string {
  let text = `Before shifts, opening cash was typed in by hand for this day: ${formatNaira(legacy.opening)}`;
  if (legacy.added !== 0) text += `, ${formatNaira(legacy.added)} added`;
  if (legacy.paidOut !== 0) text += `, ${formatNaira(legacy.paidOut)} paid out`;
  if (legacy.note) text += ` (${legacy.note})`;
  return `${text}. It’s kept for your records and isn’t part of the shifts.`;
}

function CashTile({ totals }: { totals: ShiftTotals }) {
  const none = totals.shifts.length === 0;
  const value = totals.closed === 0 ? '—' : varianceShortLabel(totals.variance);
  const note = none
    ? 'No shift on this day'
    : totals.closed === 0
      ? `${countWithNoun(totals.open, 'shift')} still open`
      : `Should be ${formatNaira(totals.expected)} · counted ${formatNaira(totals.counted)}`;
  return (
    <div>
      <TileLabel>Cash count</TileLabel>
      <TileValue $tone={totals.closed > 0 && totals.variance < 0 ? LOSS : undefined}>{value}</TileValue>
      <TileNote>{note}</TileNote>
    </div>
  );
}

function ShiftsPanel({ totals, legacy }: { totals: ShiftTotals; legacy: CashDrawerDay | null }) {
  return (
    <Card>
      <CardHeader title="Cash by shift" />
      <Sub>What each drawer should hold against what was counted when the shift ended.</Sub>
      {totals.shifts.length === 0 ? (
        <Text>No shift was started on this day, so there is no cash count. Start a shift at the till to count the drawer.</Text>
      ) : (
        <Table>
          <thead>
            <tr>
              <th>Shift</th>
              <th className="n">Should be</th>
              <th className="n">Counted</th>
              <th>Difference</th>
              <th>
                <HiddenLabel>Action</HiddenLabel>
              </th>
            </tr>
          </thead>
          <tbody>
            {totals.shifts.map((shift) => {
              const open = shift.status === 'open';
              const when = open
                ? `From ${clock(shift.openedAtMs)}`
                : `${clock(shift.openedAtMs)} to ${clock(shift.closedAtMs)} · ${shiftStatusLabel(shift)}`;
              const variance = shift.variance ?? 0;
              return (
                <tr key={shift.id}>
                  <td>
                    {shift.openedBy?.name ?? 'Not recorded'}
                    <div className="muted">{when}</div>
                  </td>
                  <td className="n">{formatNaira(shiftExpectedCash(shift))}</td>
                  <td className="n">{open || shift.countedCash === null ? 'Not yet' : formatNaira(shift.countedCash)}</td>
                  <td style={!open && variance < 0 ? { color: LOSS } : undefined}>{open ? '—' : varianceShortLabel(variance)}</td>
                  <td>
                    <Link to={`/shifts/${shift.id}`}>{open ? 'End it' : 'Open'}</Link>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </Table>
      )}
      {totals.open > 0 && totals.closed > 0 && <Text>{stillOpenText(totals.open)}</Text>}
      {legacy && <Text>{legacyText(legacy)}</Text>}
    </Card>
  );
}

function RestPanel({ summary, showStaff }: { summary: EndOfDaySummary; showStaff: boolean }) {
  const rows: [string, string][] = [[`Cash sales (${summary.cash.count})`, formatNaira(summary.cash.sold)]];
  if (summary.cash.refunded > 0) rows.push(['Cash given back for returns', `\u2212${formatNaira(summary.cash.refunded)}`]);
  for (const row of summary.other) rows.push([`${row.label} (${row.count})`, formatNaira(row.total)]);
  rows.push(['Discounts given', summary.discounts === 0 ? 'None' : formatNaira(summary.discounts)]);
  rows.push([
    'Returns made today',
    summary.returns.count === 0
      ? 'None'
      : `${formatNaira(summary.returns.total)} · ${countWithNoun(summary.returns.count, 'return')}`,
  ]);
  rows.push([
    'First and last sale',
    summary.firstAtMs === null || summary.lastAtMs === null
      ? 'No sales'
      : `${timeOfDay(summary.firstAtMs, zone)} to ${timeOfDay(summary.lastAtMs, zone)}`,
  ]);
  return (
    <Card>
      <CardHeader title="The rest of the day" />
      <Table>
        <tbody>
          {rows.map(([label, value]) => (
            <tr key={label}>
              <td>{label}</td>
              <td className="n">{value}</td>
            </tr>
          ))}
        </tbody>
      </Table>
      {showStaff && summary.staff.length > 0 && (
        <>
          <CardHeader title="By staff" />
          <Table>
            <tbody>
              {summary.staff.map((row) => (
                <tr key={row.name}>
                  <td>{row.name}</td>
                  <td className="n">{`${formatNaira(row.net)} · ${countWithNoun(row.count, 'sale')}`}</td>
                </tr>
              ))}
            </tbody>
          </Table>
        </>
      )}
    </Card>
  );
}

export function EndOfDayView({
  summary,
  totals,
  showStaff,
  legacy,
}: {
  summary: EndOfDaySummary;
  totals: ShiftTotals;
  showStaff: boolean;
  legacy: CashDrawerDay | null;
}) {
  const t = summary.transfer;
  return (
    <>
      <ReportTiles aria-label="The day at a glance">
        <CashTile totals={totals} />
        <div>
          <TileLabel>Sales for the day</TileLabel>
          <TileValue>{formatNaira(summary.netSales)}</TileValue>
          <TileNote>{`${countWithNoun(summary.salesCount, 'sale')} · ${countWithNoun(summary.items, 'item')}`}</TileNote>
        </div>
        <div>
          <TileLabel>Bank transfers</TileLabel>
          <TileValue>{formatNaira(t.total)}</TileValue>
          <TileNote>
            {t.unconfirmedCount > 0 ? (
              <>
                {`${t.unconfirmedCount} not confirmed · `}
                <Link to="/sales?view=unconfirmed">Check them</Link>
              </>
            ) : t.count === 0 ? (
              'None'
            ) : (
              `${countWithNoun(t.count, 'sale')}, all confirmed`
            )}
          </TileNote>
        </div>
        <div>
          <TileLabel>Card</TileLabel>
          <TileValue>{formatNaira(summary.card.total)}</TileValue>
          <TileNote>{summary.card.count === 0 ? 'None' : countWithNoun(summary.card.count, 'sale')}</TileNote>
        </div>
      </ReportTiles>
      <Panels>
        <ShiftsPanel totals={totals} legacy={legacy} />
        <RestPanel summary={summary} showStaff={showStaff} />
      </Panels>
    </>
  );
}
