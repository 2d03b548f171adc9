// One shift in full: what the drawer should hold, what was counted, its
// sales, cash movements and returns. Laid out by the caller (side panel or page).
import type { ReactNode } from 'react';
import styled from 'styled-components';
import type { ShiftRecord } from '../engine/shift-store';
import type { ShiftCashSummary } from '../engine/shift-summary';
import { Card, CardHeader } from '../frame/page-frame/Card';
import { useCan } from '../frame/contracts/operator';
import { ActionButton } from '../ui/buttons';
import { DetailColumns, DetailStack, ItemsTable, SummaryBand, SummaryCell, SummaryFigure, SummaryLabel, SummarySub } from '../ui/detail';
import { formatDateTime, humanize } from '../ui/format';
import { Download, Printer } from '../ui/icons';
import { Skeleton } from '../ui/page';
import { LoadError } from '../ui/status';
import { useSaveCsv } from '../ui/saveCsv';
import { useToast } from '../ui/toast';
import { PRINT_FAILED } from './CloseShiftDialog';
import { useShiftState } from './ShiftProvider';
import { shiftCsv, shiftFileName, shiftReportHtml } from './exports';
import { formatNaira } from './money';
import { SECONDARY_TEXT, VARIANCE_COLORS } from './parts';
import { useShiftDetail, type ShiftDetailRecord } from './queries';
import {
  closeRight,
  shiftCashRows,
  shiftExpectedCash,
  varianceLabel,
  varianceTone,
  type ShiftUser,
} from './rules';
import { useShiftEngine, useShiftServices, useStoreName } from './services';
import { clockText, shiftSpanText } from './time-text';

export const NOT_FOUND = 'This shift could not be found on this computer.';
export const OWN_ONLY = "You can see your own shifts. A manager can see everyone's.";

export interface ShiftDetailParts {
  title: string;
  when: string;
  actions: ReactNode;
  body: ReactNode;
}

/** "Ada's shift", else "Shift". */
export const detailTitle = (shift: ShiftRecord | null): string =>
  shift?.openedBy?.name ? `${shift.openedBy.name}'s shift` : 'Shift';

/** The receipt of a sale: its local reference, else its reference, else its id; long numbers show their last 6 digits. */
export function receiptText(id: string, data: Record<string, unknown>): string {
  const pick = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);
  const text = pick(data.local_ref) ?? pick(data.reference) ?? id;
  return /^\d{9,}$/.test(text) ? `#${text.slice(-6)}` : text;
}

const PAID_BY: Record<string, string> = { cash: 'Cash', transfer: 'Transfer', card: 'Card', pos: 'Card' };

export function paidByText(method: unknown): string {
  if (typeof method !== 'string' || method === '') return '';
  return PAID_BY[method.toLowerCase()] ?? humanize(method);
}

const methodOf = (data: Record<string, unknown>): unknown =>
  typeof data.payment === 'object' && data.payment !== null ? (data.payment as Record<string, unknown>).method : undefined;
const numberOf = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const timeText = (value: unknown): string => {
  const at = typeof value === 'string' || typeof value === 'number' ? new Date(value) : null;
  return at && !Number.isNaN(at.getTime()) ? clockText(at) : '';
};

const Right = styled.td`
  text-align: right;
  font-variant-numeric: tabular-nums;
`;
const Note = styled.div`
  color: ${SECONDARY_TEXT};
  padding: 0.75rem 1.125rem;
`;
const Rows = styled.dl`
  margin: 0;
  padding: 0.5rem 1.125rem 1rem;
  display: grid;
  gap: 0.35rem;
  & > div { display: flex; justify-content: space-between; gap: 1rem; }
  & dt { color: ${SECONDARY_TEXT}; }
  & dd { margin: 0; text-align: right; font-variant-numeric: tabular-nums; }
  & .strong { font-weight: 600; }
  & .strong dt { color: inherit; }
`;

function Placeholder({ compact }: { compact: boolean }) {
  return (
    <SummaryBand style={compact ? { gridTemplateColumns: '1fr' } : undefined} aria-busy="true">
      {[0, 1].map((i) => (
        <SummaryCell key={i}>
          <Skeleton $width="40%" $height="0.9rem" />
          <Skeleton $width="60%" $height="1.9rem" style={{ marginTop: '0.5rem' }} />
        </SummaryCell>
      ))}
    </SummaryBand>
  );
}

function takenLine(summary: ShiftCashSummary): string {
  const parts = [`${summary.salesCount} ${summary.salesCount === 1 ? 'sale' : 'sales'}`, `cash ${formatNaira(summary.cashSales)}`];
  const m = summary.byMethod;
  if (m.transfer.count > 0) parts.push(`transfer ${formatNaira(m.transfer.total)}`);
  if (m.card.count > 0) parts.push(`card ${formatNaira(m.card.total)}`);
  if (m.other.count > 0) parts.push(`other ${formatNaira(m.other.total)}`);
  return parts.join(' · ');
}

function DetailBody({ record, compact, tolerance }: { record: Required<ShiftDetailRecord>; compact: boolean; tolerance: number }) {
  const shift = record.shift as ShiftRecord;
  const summary = record.summary as ShiftCashSummary;
  const open = shift.status === 'open';
  const first = open ? (
    <SummaryCell>
      <SummaryLabel>Should be in the drawer</SummaryLabel>
      <SummaryFigure>{formatNaira(shiftExpectedCash(shift))}</SummaryFigure>
      <SummarySub>
        {shift.leftOpenAt
          ? `Left open by ${shift.leftOpenBy?.name ?? 'the cashier'} at ${timeText(shift.leftOpenAt)} · not counted yet`
          : 'Not counted yet'}
      </SummarySub>
    </SummaryCell>
  ) : (
    <SummaryCell>
      <SummaryLabel>The drawer</SummaryLabel>
      <SummaryFigure style={{ color: VARIANCE_COLORS[varianceTone(shift.variance, tolerance)] }}>
        {varianceLabel(shift.variance)}
      </SummaryFigure>
      <SummarySub>
        {shift.countedCash !== null
          ? `Counted ${formatNaira(shift.countedCash)} · should be ${formatNaira(shiftExpectedCash(shift))}`
          : `Should be ${formatNaira(shiftExpectedCash(shift))}`}
      </SummarySub>
      {shift.closeNote && <SummarySub>{`“${shift.closeNote}”`}</SummarySub>}
    </SummaryCell>
  );
  const band = (
    <SummaryBand style={compact ? { gridTemplateColumns: '1fr' } : undefined}>
      {first}
      <SummaryCell>
        <SummaryLabel>Taken</SummaryLabel>
        <SummaryFigure>{formatNaira(summary.salesTotal)}</SummaryFigure>
        <SummarySub>{takenLine(summary)}</SummarySub>
      </SummaryCell>
    </SummaryBand>
  );

  const sales = (
    <Card key="sales">
      <CardHeader title="Sales" note={record.sales.length > 0 ? `${record.sales.length} on this shift` : undefined} />
      {record.sales.length === 0 ? (
        <Note>{`No sales on this shift${open ? ' yet' : ''}.`}</Note>
      ) : (
        <ItemsTable>
          <thead>
            <tr>
              <th>Receipt</th>
              {!compact && <th style={{ width: '6.5rem' }}>Time</th>}
              <th style={{ width: compact ? '6.5rem' : '7rem' }}>Paid by</th>
              {!compact && <th style={{ width: '9rem' }}>Sold by</th>}
              <th style={{ width: '8rem', textAlign: 'right' }}>Total</th>
            </tr>
          </thead>
          <tbody>
            {record.sales.map((sale) => {
              const data = sale.data as Record<string, unknown>;
              const operator = data.operator as { name?: unknown } | undefined;
              return (
                <tr key={sale.id}>
                  <td>{receiptText(sale.id, data)}</td>
                  {!compact && <td>{timeText(data.created_at)}</td>}
                  <td>{paidByText(methodOf(data))}</td>
                  {!compact && <td>{typeof operator?.name === 'string' ? operator.name : ''}</td>}
                  <Right>{formatNaira(numberOf(data.total))}</Right>
                </tr>
              );
            })}
          </tbody>
        </ItemsTable>
      )}
    </Card>
  );

  const moves =
    record.moves.length > 0 ? (
      <Card key="moves">
        <CardHeader title="Cash added and paid out" />
        <ItemsTable>
          <thead>
            <tr>
              {!compact && <th style={{ width: '6.5rem' }}>Time</th>}
              <th>Why</th>
              <th style={{ width: compact ? '7rem' : '9rem' }}>Who</th>
              <th style={{ width: '8rem', textAlign: 'right' }}>Amount</th>
            </tr>
          </thead>
          <tbody>
            {record.moves.map((move) => (
              <tr key={move.id}>
                {!compact && <td>{timeText(move.at)}</td>}
                <td title={move.reason}>{move.reason}</td>
                <td>{move.by?.name ?? ''}</td>
                <Right>{`${move.kind === 'out' ? '\u2212' : '+'}${formatNaira(move.amount)}`}</Right>
              </tr>
            ))}
          </tbody>
        </ItemsTable>
      </Card>
    ) : null;

  const returns =
    record.returns.length > 0 ? (
      <Card key="returns">
        <CardHeader title="Returns paid out" />
        <ItemsTable>
          <thead>
            <tr>
              {!compact && <th style={{ width: '6.5rem' }}>Time</th>}
              <th>Taken back by</th>
              <th style={{ width: '7rem' }}>Paid back by</th>
              <th style={{ width: '8rem', textAlign: 'right' }}>Amount</th>
            </tr>
          </thead>
          <tbody>
            {record.returns.map((entry, index) => (
              <tr key={`${entry.saleId}-${index}`}>
                {!compact && <td>{timeText(entry.atMs)}</td>}
                <td>{entry.by?.name ?? ''}</td>
                <td>{paidByText(entry.method)}</td>
                <Right>{`\u2212${formatNaira(entry.total)}`}</Right>
              </tr>
            ))}
          </tbody>
        </ItemsTable>
      </Card>
    ) : null;

  const drawer = (
    <Card key="drawer">
      <CardHeader title="Cash in the drawer" />
      <Rows>
        {shiftCashRows(summary).map((row) => (
          <div key={row.label} className={row.total ? 'strong' : undefined}>
            <dt>{row.label}</dt>
            <dd>{row.value}</dd>
          </div>
        ))}
        {shift.countedCash !== null && (
          <div className="strong">
            <dt>Counted at the end</dt>
            <dd>{formatNaira(shift.countedCash)}</dd>
          </div>
        )}
      </Rows>
    </Card>
  );

  const details: [string, string][] = [];
  if (shift.openingNote) details.push(['Note at the start', shift.openingNote]);
  if (shift.closeNote) details.push(['Note at the end', shift.closeNote]);
  if (shift.status === 'forced') details.push(['Ended by', shift.closedBy?.name ?? 'A manager']);
  if (shift.forcedReason) details.push(['Why', shift.forcedReason]);
  if (summary.discounts > 0) details.push(['Discounts given', formatNaira(summary.discounts)]);
  if (summary.returnsTotal > 0) details.push([`Returns (${summary.returnsCount})`, formatNaira(summary.returnsTotal)]);
  const detailCard =
    details.length > 0 ? (
      <Card key="details">
        <CardHeader title="Details" />
        <Rows>
          {details.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </Rows>
      </Card>
    ) : null;

  if (compact) {
    return (
      <DetailStack>
        {band}
        {drawer}
        {sales}
        {moves}
        {returns}
        {detailCard}
      </DetailStack>
    );
  }
  return (
    <>
      {band}
      <DetailColumns>
        <DetailStack>
          {sales}
          {moves}
          {returns}
        </DetailStack>
        <DetailStack>
          {drawer}
          {detailCard}
        </DetailStack>
      </DetailColumns>
    </>
  );
}

export function ShiftDetail({
  id,
  compact = false,
  children,
}: {
  id: string;
  compact?: boolean;
  children: (parts: ShiftDetailParts) => ReactNode;
}) {
  const engine = useShiftEngine();
  const context = useShiftState();
  const can = useCan();
  const toast = useToast();
  const save = useSaveCsv();
  const services = useShiftServices();
  const storeName = useStoreName();
  const query = useShiftDetail(engine, id, context.active);
  const user = context.user as ShiftUser | null;
  const tolerance = context.settings.tolerance;

  const plain = (body: ReactNode): ReactNode => children({ title: 'Shift', when: '', actions: null, body });
  if (query.isPending) return plain(<Placeholder compact={compact} />);
  if (query.isError) return plain(<LoadError what="this shift" retry={() => query.refetch()} />);
  const record = query.data;
  if (!record.shift || !record.summary) return plain(<p>{NOT_FOUND}</p>);
  const shift = record.shift;
  const summary = record.summary;
  if (!can('shifts:view_all') && shift.openedBy?.id !== user?.id) return plain(<p>{OWN_ONLY}</p>);

  const right = closeRight(user, shift, can('shifts:close_any'));
  const print = async () => {
    const body = shiftReportHtml(shift, summary, record.moves, { storeName, printedAtText: formatDateTime(new Date()) });
    if (!(await services.printHtml('Shift report', body))) toast.error(PRINT_FAILED);
  };
  const actions = (
    <>
      <ActionButton outline onClick={() => void save(shiftFileName(shift), () => shiftCsv(shift, summary, record.moves))}>
        <Download size={16} />
        CSV
      </ActionButton>
      <ActionButton outline={right !== 'no'} onClick={() => void print()}>
        <Printer size={16} />
        Print
      </ActionButton>
      {right !== 'no' && (
        <ActionButton onClick={() => context.requestEnd(shift as never)}>
          {right === 'own' ? 'End shift' : 'End their shift'}
        </ActionButton>
      )}
    </>
  );
  return children({
    title: detailTitle(shift),
    when: shiftSpanText(shift),
    actions,
    body: <DetailBody record={record as Required<ShiftDetailRecord>} compact={compact} tolerance={tolerance} />,
  });
}
