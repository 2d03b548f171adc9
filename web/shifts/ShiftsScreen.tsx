// The Shifts screen: the shifts open now, every shift in a filtered, paged
// table, an export, and one shift's detail in a side panel. People who may
// not see everyone's shifts see only their own, in every part of it.
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useNavigate, useParams } from 'react-router-dom';
import styled from 'styled-components';
import type { ShiftFilter, ShiftRecord } from '../engine/shift-store';
import { useCan } from '../frame/contracts/operator';
import { Card, CardHeader } from '../frame/page-frame/Card';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { localOffset } from '../ui/format';
import { reportRange } from '../reports/periods';
import { ActionButton } from '../ui/buttons';
import { DataTable, type Column } from '../ui/DataTable';
import { customRangeLabel, PeriodMenu } from '../ui/dates';
import { Download } from '../ui/icons';
import { useSaveCsv } from '../ui/saveCsv';
import { PanelButton, SidePanel } from '../ui/SidePanel';
import { EmptyState, StatusBadge, type DotTone } from '../ui/status';
import { FiltersMenu, ListFilterMenu, ToolbarButton } from '../ui/toolbar';
import { SHIFTS_FILE_NAME, shiftsCsv } from './exports';
import { formatNaira } from './money';
import { SECONDARY_TEXT, VARIANCE_COLORS } from './parts';
import { filterKey, NOBODY, SHIFTS_EXPORT_LIMIT, SHIFTS_PAGE_SIZE } from './queries';
import { closeRight, shiftExpectedCash, shiftStateKey, shiftStatusLabel, varianceLabel, varianceTone, type ShiftStateKey, type ShiftUser } from './rules';
import { ShiftDetail } from './ShiftDetail';
import { useShiftState } from './ShiftProvider';
import { useShiftEngine, type ShiftEngine } from './services';
import { shiftSpanText } from './time-text';

export const STORE_CLOSED = 'Shifts need the store to be open on this computer.';

export const PERIOD_PRESETS = [
  { key: 'any', label: 'Any time' },
  { key: 'today', label: 'Today' },
  { key: 'yesterday', label: 'Yesterday' },
  { key: 'week', label: 'This week' },
  { key: 'month', label: 'This month' },
  { key: 'lastMonth', label: 'Last month' },
];
const RANGE_OF: Record<string, string> = {
  today: 'today',
  yesterday: 'yesterday',
  week: 'this_week',
  month: 'this_month',
  lastMonth: 'last_month',
};

const STATE_TONES: Record<ShiftStateKey, DotTone> = {
  Open: 'green',
  'Left open': 'yellow',
  'Forced close': 'red',
  Closed: 'grey',
};

export function ShiftStatusBadge({ shift }: { shift: Pick<ShiftRecord, 'status' | 'leftOpenAt'> }) {
  const label = shiftStatusLabel(shift);
  return <StatusBadge status={label} tone={STATE_TONES[shiftStateKey(shift)]} />;
}

export const personText = (shift: ShiftRecord): string => shift.openedBy?.name ?? 'Someone';

export interface ShiftsView {
  period: string;
  custom: { fromDay: string; toDay: string } | null;
  person: string;
  status: string;
  drawer: string;
}

/** What the engine is asked for: the period's range, and only the user's own shifts without the right to see all. */
export function shiftFilterOf(
  view: ShiftsView,
  options: { viewAll: boolean; userId: string | null; tolerance: number; now?: number },
): ShiftFilter {
  const filter: ShiftFilter = {};
  const range =
    view.period === 'custom'
      ? view.custom && reportRange('custom', options.now ?? Date.now(), localOffset, view.custom)
      : RANGE_OF[view.period]
        ? reportRange(RANGE_OF[view.period], options.now ?? Date.now(), localOffset)
        : null;
  if (range) {
    filter.from = range.from;
    filter.to = range.to;
  }
  const operatorId = options.viewAll ? view.person || undefined : (options.userId ?? NOBODY);
  if (operatorId !== undefined) filter.operatorId = operatorId;
  if (view.status) filter.status = view.status;
  if (view.drawer) filter.variance = view.drawer;
  filter.tolerance = options.tolerance;
  return filter;
}

const Muted = styled.span`
  color: ${SECONDARY_TEXT};
`;
const OpenRow = styled.div`
  display: flex;
  align-items: center;
  gap: 1rem;
  padding: 0.75rem 1.125rem;
  & + & { border-top: 1px solid #DFDED8; }
`;
const RowButton = styled.button.attrs({ type: 'button' })`
  flex: 1;
  text-align: left;
  background: none;
  border: 0;
  padding: 0;
  cursor: pointer;
  display: grid;
  gap: 0.2rem;
`;
const Under = styled.p`
  margin: 0.75rem 0 0;
  color: ${SECONDARY_TEXT};
  font-size: 0.875rem;
`;
const Gap = styled.div`
  margin-bottom: 1.75rem;
`;

function OpenNow({
  shifts,
  user,
  mayForce,
  onSelect,
  onEnd,
}: {
  shifts: ShiftRecord[];
  user: ShiftUser | null;
  mayForce: boolean;
  onSelect: (id: string) => void;
  onEnd: (shift: ShiftRecord) => void;
}) {
  return (
    <Gap>
      <Card>
        <CardHeader title="Open now" note={shifts.length === 1 ? '1 shift' : `${shifts.length} shifts`} />
        {shifts.map((shift) => {
          const right = closeRight(user, shift, mayForce);
          return (
            <OpenRow key={shift.id}>
              <RowButton onClick={() => onSelect(shift.id)}>
                <span>
                  <b>{personText(shift)}</b> {shiftStateKey(shift) !== 'Open' && <ShiftStatusBadge shift={shift} />}
                </span>
                <Muted>{`${shiftSpanText(shift)} · should be ${formatNaira(shiftExpectedCash(shift))}`}</Muted>
              </RowButton>
              {right !== 'no' && (
                <ActionButton outline onClick={() => onEnd(shift)}>
                  {right === 'own' ? 'End shift' : 'End their shift'}
                </ActionButton>
              )}
            </OpenRow>
          );
        })}
      </Card>
    </Gap>
  );
}

export function ShiftsScreen() {
  const engine = useShiftEngine();
  const context = useShiftState();
  if (!engine || !context.active) {
    return (
      <PageLayout title="Shifts">
        <p>{STORE_CLOSED}</p>
      </PageLayout>
    );
  }
  return <ShiftsList engine={engine} />;
}

function ShiftsList({ engine }: { engine: ShiftEngine }) {
  const context = useShiftState();
  const can = useCan();
  const navigate = useNavigate();
  const save = useSaveCsv();
  const viewAll = can('shifts:view_all');
  const mayForce = can('shifts:close_any');
  const user = context.user as ShiftUser | null;
  const [view, setView] = useState<ShiftsView>({ period: 'any', custom: null, person: '', status: '', drawer: '' });
  const [page, setPage] = useState(1);
  const [selected, setSelected] = useState<string | null>(null);
  const [shown, setShown] = useState<string | null>(null);

  const change = (patch: Partial<ShiftsView>) => {
    setView((current) => ({ ...current, ...patch }));
    setPage(1);
  };
  const filter = shiftFilterOf(view, { viewAll, userId: user?.id ?? null, tolerance: context.settings.tolerance });
  const key = filterKey(filter);

  const list = useQuery({
    queryKey: ['shifts', 'list', key, page],
    queryFn: () => engine.listShifts({ ...filter, limit: SHIFTS_PAGE_SIZE, offset: (page - 1) * SHIFTS_PAGE_SIZE }),
    placeholderData: keepPreviousData,
  });
  const count = useQuery({ queryKey: ['shifts', 'count', key], queryFn: () => engine.countShifts(filter) });
  const people = useQuery({ queryKey: ['shifts', 'people'], queryFn: () => engine.shiftOperators(), enabled: viewAll });

  const rows = list.data ?? [];
  const openShifts = context.openShifts.filter((shift) => viewAll || shift.openedBy?.id === user?.id);
  const select = (id: string | null) => {
    setSelected(id);
    if (id) setShown(id);
  };
  const index = selected ? rows.findIndex((row) => row.id === selected) : -1;
  const move = (step: number) => {
    const next = rows[index + step];
    if (index >= 0 && next) select(next.id);
  };
  const filtered = view.period !== 'any' || !!view.person || !!view.status || !!view.drawer;

  const columns: Column<ShiftRecord>[] = [
    { key: 'who', header: 'Person', render: (shift) => personText(shift) },
    { key: 'when', header: 'When', width: '15rem', whole: true, render: (shift) => shiftSpanText(shift) },
    { key: 'expected', header: 'Should be', width: '8.5rem', align: 'right', render: (shift) => formatNaira(shiftExpectedCash(shift)) },
    {
      key: 'counted',
      header: 'Counted',
      width: '8.5rem',
      align: 'right',
      render: (shift) => (shift.countedCash === null ? <Muted>Not yet</Muted> : formatNaira(shift.countedCash)),
    },
    {
      key: 'diff',
      header: 'Difference',
      width: '11rem',
      render: (shift) =>
        shift.status === 'open' ? (
          <Muted>—</Muted>
        ) : (
          <span style={{ color: VARIANCE_COLORS[varianceTone(shift.variance, context.settings.tolerance)] }}>
            {varianceLabel(shift.variance)}
          </span>
        ),
    },
    { key: 'status', header: 'Status', width: '11.5rem', render: (shift) => <ShiftStatusBadge shift={shift} /> },
  ];

  const exportAll = () =>
    save(SHIFTS_FILE_NAME, async () => shiftsCsv(await engine.listShifts({ ...filter, limit: SHIFTS_EXPORT_LIMIT })));
  const periodLabel =
    view.period === 'custom' && view.custom
      ? customRangeLabel(view.custom.fromDay, view.custom.toDay)
      : (PERIOD_PRESETS.find((p) => p.key === view.period)?.label ?? 'Any time');

  const onPanelKey = (event: KeyboardEvent) => {
    if (event.key === 'ArrowUp') {
      event.preventDefault();
      move(-1);
    } else if (event.key === 'ArrowDown') {
      event.preventDefault();
      move(1);
    }
  };

  return (
    <PageLayout title="Shifts">
      {openShifts.length > 0 && (
        <OpenNow shifts={openShifts} user={user} mayForce={mayForce} onSelect={select} onEnd={(s) => context.requestEnd(s as never)} />
      )}
      <DataTable
        columns={columns}
        data={rows}
        rowKey={(shift) => shift.id}
        onRowClick={(shift) => select(shift.id)}
        selectedKey={selected}
        loading={list.isPending}
        page={page}
        total={count.data ?? 0}
        pageSize={SHIFTS_PAGE_SIZE}
        onPageChange={setPage}
        noun="shifts"
        actions={
          <>
            <ToolbarButton disabled={rows.length === 0} onClick={() => void exportAll()}>
              <Download size={16} />
              Export
            </ToolbarButton>
            <PeriodMenu
              compact
              align="end"
              label={periodLabel}
              presets={PERIOD_PRESETS}
              value={view.period}
              from={view.custom?.fromDay}
              to={view.custom?.toDay}
              onPreset={(period) => change({ period, custom: null })}
              onCustom={(fromDay, toDay) => change({ period: 'custom', custom: { fromDay, toDay } })}
            />
          </>
        }
        tools={
          <>
            <ListFilterMenu
              label="Status"
              anyLabel="Any status"
              value={view.status}
              options={[
                { value: 'open', label: 'Open' },
                { value: 'closed_any', label: 'Ended' },
                { value: 'forced', label: 'Ended by a manager' },
              ]}
              onChange={(status) => change({ status })}
            />
            <FiltersMenu
              filters={[
                ...(viewAll
                  ? [
                      {
                        label: 'Person',
                        anyLabel: 'Everyone',
                        value: view.person,
                        options: (people.data ?? []).map((p) => ({ value: p.id, label: p.name })),
                        onChange: (person: string) => change({ person }),
                      },
                    ]
                  : []),
                {
                  label: 'Drawer',
                  anyLabel: 'Any result',
                  value: view.drawer,
                  options: [
                    { value: 'off', label: 'Over or short' },
                    { value: 'short', label: 'Short' },
                    { value: 'over', label: 'Over' },
                    { value: 'balanced', label: 'Balanced' },
                  ],
                  onChange: (drawer: string) => change({ drawer }),
                },
              ]}
            />
          </>
        }
        emptyState={
          filtered ? (
            <EmptyState icon="☰" title="No shifts match" description="Try another period, or clear the filters." />
          ) : (
            <EmptyState
              icon="☰"
              title="No shifts yet"
              description="A shift starts with the cash counted into the drawer at New sale, and shows up here."
            />
          )
        }
      />
      {!viewAll && <Under>{"You see your own shifts. A manager can see everyone's."}</Under>}
      {shown && (
        <ShiftDetail id={shown} compact>
          {(parts) => (
            <SidePanel
              open={selected !== null}
              onClose={() => setSelected(null)}
              title={
                <span>
                  {parts.title}
                  {parts.when && (
                    <>
                      <br />
                      <Muted style={{ fontSize: '0.875rem', fontWeight: 400 }}>{parts.when}</Muted>
                    </>
                  )}
                </span>
              }
              tools={
                <>
                  <PanelButton aria-label="Shift above (↑)" title="Shift above (↑)" disabled={index <= 0} onClick={() => move(-1)}>
                    ↑
                  </PanelButton>
                  <PanelButton
                    aria-label="Shift below (↓)"
                    title="Shift below (↓)"
                    disabled={index < 0 || index >= rows.length - 1}
                    onClick={() => move(1)}
                  >
                    ↓
                  </PanelButton>
                  <PanelButton aria-label="Open as a page" title="Open as a page" onClick={() => navigate(`/shifts/${shown}`)}>
                    ⤢
                  </PanelButton>
                </>
              }
              footer={parts.actions}
              onKeyDown={onPanelKey}
            >
              {parts.body}
            </SidePanel>
          )}
        </ShiftDetail>
      )}
    </PageLayout>
  );
}

export function ShiftPage() {
  const { id = '' } = useParams();
  const engine = useShiftEngine();
  const context = useShiftState();
  if (!engine || !context.active) {
    return (
      <PageLayout title="Shift" showBack>
        <p>{STORE_CLOSED}</p>
      </PageLayout>
    );
  }
  return (
    <ShiftDetail id={id}>
      {(parts) => (
        <PageLayout title={parts.title} subtitle={parts.when || undefined} showBack actions={parts.actions}>
          {parts.body}
        </PageLayout>
      )}
    </ShiftDetail>
  );
}
