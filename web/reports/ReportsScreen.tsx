// The Reports screen: a period, four tabs of figures worked out on this
// computer from the loaded period (read as far as its overview shows it, or
// whole for the other tabs and the files), its comparison and its shifts, an
// export menu and a way to End of day.

import { useQuery, useQueryClient, type UseQueryResult } from '@tanstack/react-query';
import { useMemo, useState, type ReactNode } from 'react';
import { Navigate, useSearchParams } from 'react-router-dom';
import styled from 'styled-components';
import type { ShiftRecord } from '../engine/shift-store';
import { listAllShifts } from '../shifts/queries';
import { useCan } from '../frame/contracts/operator';
import { useShift } from '../frame/contracts/shift';
import { useStoreSession } from '../frame/contracts/store-session';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { Button, LinkButton, TextButton } from '../ui/buttons';
import { customRangeLabel, todayText } from '../ui/dates';
import { PeriodMenu } from '../ui/dates';
import { localOffset, timeOfDay, type Zone } from '../ui/format';
import { BarChart3, ChevronRight } from '../ui/icons';
import { FiguresSkeleton, PageNotice } from '../ui/page';
import { EmptyState, LoadError } from '../ui/status';
import { TabStrip } from '../ui/TabStrip';
import { useToast } from '../ui/toast';
import {
  comparisonDataKey,
  COMPARISON_FRESH_MS,
  loadReportCatalog,
  loadReportData,
  overviewDataKey,
  REPORT_FRESH_MS,
  reportCatalogKey,
  reportDataKey,
  shiftsReportKey,
  type ReportData,
  type ReportEngine,
} from './data';
import type { ReportCatalog } from './figures';
import { ReportExportMenu } from './ExportMenu';
import { REPORT_SECONDARY } from './kit';
import { OverviewTab } from './OverviewTab';
import { comparisonFor, historyNotice, historyStart, periodLabel, REPORT_PERIODS, reportRange, type CustomDays, type ReportPeriodId, type ReportRange } from './periods';
import { MoneyTab, PeopleTab, ProductsTab } from './tabs';

export const REPORT_TABS = [
  { id: 'overview', label: 'Overview' },
  { id: 'money', label: 'Money' },
  { id: 'products', label: 'Products and stock' },
  { id: 'people', label: 'People' },
] as const;

export type ReportTabId = (typeof REPORT_TABS)[number]['id'];

export const NOTHING_SOLD_PHRASES: Readonly<Record<Exclude<ReportPeriodId, 'custom'>, string>> = {
  today: 'today',
  yesterday: 'yesterday',
  this_week: 'this week',
  this_month: 'this month',
  last_month: 'last month',
  last_3_months: 'in the last 3 months',
};

/** What the screen needs of the engine beyond loading a period. */
export interface ReportsEngine extends ReportEngine {
  listShifts(query: { from?: number; to?: number; operatorId?: string; limit?: number }): Promise<ShiftRecord[]>;
  setHistoryDays(days: number): Promise<void>;
}

const CANNOT_CHANGE_HISTORY = 'Could not change the history setting.';
const DOWNLOADING_HISTORY = 'Kavra is downloading all your sales history. The figures update when it finishes.';

const Footer = styled.p`
  margin: 1.5rem 0 0;
  font-size: 0.8125rem;
  color: ${REPORT_SECONDARY};
`;

const NoticeRow = styled.div`
  display: flex;
  flex-wrap: wrap;
  align-items: center;
  gap: 0.75rem;
  margin-top: 0.75rem;
  font-size: 0.8125rem;
`;

const Centre = styled.div`
  display: flex;
  flex-direction: column;
  align-items: center;
  text-align: center;
  gap: 0.75rem;
  padding: 3rem 1rem;
  h2 { margin: 0; font-size: 1.25rem; font-weight: 500; }
  p { margin: 0; color: ${REPORT_SECONDARY}; }
`;

function tabOf(value: string | null): ReportTabId {
  return REPORT_TABS.some((t) => t.id === value) ? (value as ReportTabId) : 'overview';
}

export function NothingSoldPanel({ period, range, zone, onPeriod }: { period: ReportPeriodId; range: ReportRange; zone: Zone; onPeriod: (p: ReportPeriodId) => void }) {
  const when = period === 'custom' ? `from ${periodLabel(range, zone)}` : NOTHING_SOLD_PHRASES[period];
  return (
    <Centre>
      <BarChart3 size={40} aria-hidden />
      <h2>{`Nothing was sold ${when}`}</h2>
      <p>Reports fill in as you sell.</p>
      <div style={{ display: 'flex', gap: '0.5rem' }}>
        {period !== 'this_month' ? (
          <Button type="button" $variant="primary" onClick={() => onPeriod('this_month')}>
            Show this month
          </Button>
        ) : null}
        <Button type="button" $variant={period !== 'this_month' ? 'secondary' : 'primary'} onClick={() => onPeriod('last_month')}>
          Show last month
        </Button>
      </div>
    </Centre>
  );
}

function KeepAllHistory({ engine, online, syncNow }: { engine: ReportsEngine; online: boolean; syncNow: () => Promise<unknown> }) {
  const toast = useToast();
  const [busy, setBusy] = useState(false);
  const run = async () => {
    setBusy(true);
    try {
      await engine.setHistoryDays(0);
      await syncNow();
      toast.success(DOWNLOADING_HISTORY);
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : CANNOT_CHANGE_HISTORY;
      toast.error(message);
    } finally {
      setBusy(false);
    }
  };
  return (
    <NoticeRow>
      <Button type="button" $variant="secondary" $size="s" disabled={busy || !online} onClick={() => void run()}>
        {busy ? 'Starting...' : 'Keep all history on this computer'}
      </Button>
      {!online ? <span>Needs an internet connection.</span> : null}
    </NoticeRow>
  );
}

const settled = (query: UseQueryResult<unknown>) => query.status !== 'pending';

export function ReportsScreen() {
  const can = useCan();
  const session = useStoreSession();
  const shiftContext = useShift();
  const [params, setParams] = useSearchParams();
  const zone: Zone = localOffset;
  const [period, setPeriod] = useState<ReportPeriodId>('this_week');
  const [custom, setCustom] = useState<CustomDays>(() => ({ fromDay: todayText(), toDay: todayText() }));
  const tab = tabOf(params.get('tab'));

  // The clock is read when the period changes, not as time passes: a screen
  // left open past midnight keeps the day it was showing.
  const { range, comparison } = useMemo(() => {
    const now = Date.now();
    const r = reportRange(period, now, zone, custom);
    return { range: r, comparison: r ? comparisonFor(period, r, now, zone) : null };
  }, [period, custom, zone]);

  const engine: ReportsEngine | null = session.engine;
  const queryClient = useQueryClient();
  const maySee = can('reports:view');
  const enabled = maySee && !!engine && session.ready && !!range;

  // The overview reads the period only as far as it shows it; the other tabs
  // and the files read it whole, apart and only when one of them is open.
  const main = useQuery<ReportData>({
    queryKey: overviewDataKey(range),
    queryFn: ({ signal }) => loadReportData(engine!, range!, { signal, detail: 'overview' }),
    enabled,
    staleTime: REPORT_FRESH_MS,
  });
  const readsWhole = tab !== 'overview';
  const wholeQuery = useQuery<ReportData>({
    queryKey: reportDataKey(range),
    queryFn: ({ signal }) => loadReportData(engine!, range!, { signal }),
    enabled: enabled && readsWhole,
    staleTime: REPORT_FRESH_MS,
  });

  const start = main.data ? historyStart({ mode: session.mode, ...main.data.history }, main.data.loadedAt) : null;
  const comparisonUsable = !!comparison && comparison.range.to > comparison.range.from && (start === null || start <= comparison.range.from);
  const prevQuery = useQuery<ReportData>({
    queryKey: comparisonDataKey(comparison?.range),
    queryFn: ({ signal }) => loadReportData(engine!, comparison!.range, { signal, detail: 'comparison' }),
    enabled: enabled && comparisonUsable,
    staleTime: COMPARISON_FRESH_MS,
  });

  const maySeeAll = can('shifts:view_all');
  const operatorId = maySeeAll ? null : (shiftContext.user?.id ?? '-');
  const shiftsQuery = useQuery<ShiftRecord[]>({
    queryKey: shiftsReportKey(range, maySeeAll, operatorId),
    queryFn: () =>
      listAllShifts(engine!, {
        from: (range as ReportRange).from,
        to: (range as ReportRange).to,
        ...(operatorId === null ? {} : { operatorId }),
      }),
    enabled,
  });

  // The tabs that list every product read the whole catalogue, and only they.
  const listsProducts = tab === 'money' || tab === 'products';
  const catalogQuery = useQuery<ReportCatalog>({
    queryKey: reportCatalogKey,
    queryFn: () => loadReportCatalog(engine!),
    enabled: enabled && listsProducts,
    staleTime: REPORT_FRESH_MS,
  });
  const wholeData = useMemo(() => (wholeQuery.data && catalogQuery.data ? { ...wholeQuery.data, catalog: catalogQuery.data } : null), [wholeQuery.data, catalogQuery.data]);
  const loadWhole = async (): Promise<ReportData> => {
    const [whole, catalog] = await Promise.all([
      queryClient.fetchQuery({ queryKey: reportDataKey(range), queryFn: ({ signal }) => loadReportData(engine!, range!, { signal }), staleTime: REPORT_FRESH_MS }),
      queryClient.fetchQuery({ queryKey: reportCatalogKey, queryFn: () => loadReportCatalog(engine!), staleTime: REPORT_FRESH_MS }),
    ]);
    return { ...whole, catalog };
  };

  if (!maySee) return <Navigate to="/reports/end-of-day" replace />;

  const data = main.data ?? null;
  const prev = comparisonUsable ? (prevQuery.data ?? null) : null;
  const against = prev && comparison ? comparison.label : null;
  const shifts = shiftsQuery.data ?? [];
  const ready =
    !!data && (!comparisonUsable || settled(prevQuery)) && settled(shiftsQuery) && (!readsWhole || settled(wholeQuery)) && (!listsProducts || settled(catalogQuery));

  const setTab = (id: string) => {
    const next = new URLSearchParams(params);
    if (id === 'overview') next.delete('tab');
    else next.set('tab', id);
    setParams(next, { replace: true });
  };
  const update = () => {
    void main.refetch();
    if (readsWhole) void wholeQuery.refetch();
    if (comparisonUsable) void prevQuery.refetch();
    void shiftsQuery.refetch();
    if (listsProducts) void catalogQuery.refetch();
  };
  const notice = data && range ? historyNotice(range, { mode: session.mode, ...data.history }, data.loadedAt, zone) : null;
  const periodName = period === 'custom' ? customRangeLabel(custom.fromDay, custom.toDay) : (REPORT_PERIODS.find((p) => p.id === period)?.label ?? '');
  const offHere = !session.engine && session.phase === 'off';
  const nothingSold = !!data && data.view.count === 0 && data.view.returns.length === 0 && tab !== 'products';
  const shown = readsWhole ? (wholeQuery.data ?? null) : data;
  const tabProps = shown ? { data: shown, prev, against, shifts, zone, now: shown.loadedAt } : null;

  let body: ReactNode = null;
  if (offHere) {
    body = <EmptyState title="Reports aren't available here" description="Reports read the sales kept on this computer." />;
  } else if (range) {
    if (main.isError && !data) body = <LoadError what="the report" retry={() => main.refetch()} />;
    else if (readsWhole && wholeQuery.isError && !wholeQuery.data) body = <LoadError what="the report" retry={() => wholeQuery.refetch()} />;
    else if (listsProducts && catalogQuery.isError && !catalogQuery.data) body = <LoadError what="the report" retry={() => catalogQuery.refetch()} />;
    else if (nothingSold) body = <NothingSoldPanel period={period} range={range} zone={zone} onPeriod={setPeriod} />;
    else if (ready && tabProps) {
      if (tab === 'money' && wholeData) body = <MoneyTab {...tabProps} data={wholeData} />;
      else if (tab === 'products' && wholeData) body = <ProductsTab {...tabProps} data={wholeData} />;
      else if (tab === 'people') body = <PeopleTab {...tabProps} />;
      else body = <OverviewTab {...tabProps} onTab={setTab} />;
    } else body = <FiguresSkeleton tiles={4} />;
  }

  return (
    <PageLayout
      title="Reports"
      actions={
        <>
          <ReportExportMenu data={data} whole={loadWhole} shifts={shifts} zone={zone} />
          <LinkButton to="/reports/end-of-day" outline>
            End of day
            <ChevronRight size={16} />
          </LinkButton>
        </>
      }
    >
      <div style={{ marginBottom: '1rem' }}>
        <PeriodMenu
          label={periodName}
          presets={REPORT_PERIODS.filter((p) => p.id !== 'custom').map((p) => ({ key: p.id, label: p.label }))}
          value={period}
          from={custom.fromDay}
          to={custom.toDay}
          onPreset={(key) => setPeriod(key as ReportPeriodId)}
          onCustom={(fromDay, toDay) => {
            setCustom({ fromDay, toDay });
            setPeriod('custom');
          }}
          align="start"
        />
      </div>
      <TabStrip label="Reports" tabs={REPORT_TABS.map((t) => ({ id: t.id, label: t.label }))} value={tab} onChange={setTab} />
      <div role="tabpanel" aria-labelledby={`tab-${tab}`}>
        {notice && engine ? (
          <PageNotice $tone="warn" role="alert" style={{ marginBottom: '1.5rem' }}>
            {notice}
            <KeepAllHistory engine={engine} online={session.online} syncNow={session.syncNow} />
          </PageNotice>
        ) : null}
        {!range ? (
          <PageNotice $tone="warn" role="alert">
            Choose a real start and end day.
          </PageNotice>
        ) : null}
        {body}
      </div>
      {data ? (
        <Footer>
          {`Worked out on this computer at ${timeOfDay(data.loadedAt, zone)}, so it works without internet. `}
          <TextButton type="button" disabled={main.isFetching} onClick={update}>
            {main.isFetching ? 'Updating...' : 'Update'}
          </TextButton>
        </Footer>
      ) : null}
    </PageLayout>
  );
}
