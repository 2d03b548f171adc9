// The Sales screen: the sales kept on this computer over a period, a summary
// compared with the period before, a filtered and paged list, the transfers
// still to confirm, the chosen sale in a side panel, and a CSV export of all
// the list matches. The sale page shows one sale on its own.
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useNavigate, useParams, useSearchParams } from 'react-router-dom';
import styled from 'styled-components';
import { salesApi } from '../cloud/endpoints';
import type { SalesInsight } from '../engine';
import { useDesktop } from '../frame/contracts/desktop';
import { useCan, useOperator } from '../frame/contracts/operator';
import { PageLayout } from '../frame/page-frame/PageLayout';
import type { SaleView } from '../store-api/types';
import { formatNaira, formatNairaAmount } from '../till/money';
import { NewSaleLink } from '../ui/buttons';
import { DataTable, type Column } from '../ui/DataTable';
import { customRangeLabel, PeriodMenu } from '../ui/dates';
import { downloadCsv } from '../ui/files';
import { formatDateTime } from '../ui/format';
import { ArrowDown, ArrowLeft, ArrowUp, ChevronRight, CircleAlert, Download, Minus } from '../ui/icons';
import { Notice } from '../ui/page';
import { PanelButton, SidePanel } from '../ui/SidePanel';
import { EmptyState, LoadError, StatusBadge } from '../ui/status';
import { InfoTip, TipText } from '../ui/tips';
import { useToast } from '../ui/toast';
import { ColumnsMenu, FiltersMenu, groupCount, ListFilterMenu, ToolbarButton } from '../ui/toolbar';
import { SearchInput } from '../ui/fields';
import { exportSalesList } from './export';
import {
  DEFAULT_SALES_FILTERS,
  EMPTY_INSIGHT,
  historyCoverageNote,
  PAYMENT_METHOD_LABELS,
  PERIOD_PRESETS,
  periodRange,
  previousPeriod,
  rangeKey,
  saleCustomerName,
  saleDisplayStatus,
  saleNetTotal,
  salePaymentInfo,
  saleReceiptRef,
  saleReturnState,
  SALES_OPTIONAL_COLUMNS,
  SALES_STATUS_LABELS,
  saleSeller,
  salesFilterSet,
  salesQueryParams,
  salesSummaryModel,
  saleUnits,
  loadSalesColumns,
  saveSalesColumns,
  summaryExtras,
  toDayKey,
  toggleSalesColumn,
  WALK_IN_VALUE,
  type SalesColumnKey,
  type SalesFilters,
  type SalesSummaryModel,
} from './rules';
import { SaleDetail } from './SaleDetail';
import { SyncStatePill } from './SyncStatePill';

export const SALES_PAGE_SIZE = 15;
export const NOW_REFRESH_MS = 60_000;
export const BAD_CUSTOM_RANGE = 'Pick a first and last day, with the first day not after the last.';

const statusLabel = (key: string) => SALES_STATUS_LABELS.find((s) => s.key === key)?.label ?? key;

// ---------------------------------------------------------------- the summary

const SummaryCard = styled.section`
  display: grid;
  /* Neither half is narrower than its figures, so an amount stays whole. */
  grid-template-columns: minmax(min-content, 1.1fr) minmax(min-content, 1fr);
  background: #faf9f6;
  border: 1px solid #dfded8;
  border-radius: 0.75rem;
  margin-bottom: 1.25rem;
  & > div { padding: 1.125rem; }
  & > div + div { border-left: 1px solid #dfded8; }
  @media (max-width: 900px) {
    grid-template-columns: minmax(0, 1fr);
    & > div + div { border-left: 0; border-top: 1px solid #dfded8; }
  }
`;
const HeroLabel = styled.div`
  font-size: 0.875rem;
  color: #625849;
`;
const Hero = styled.div`
  font-family: Satoshi, 'General Sans', sans-serif;
  font-weight: 500;
  font-size: 2.25rem;
  letter-spacing: -0.025em;
  white-space: nowrap;
`;
const Chip = styled.span<{ $tone: 'good' | 'bad' | 'neutral' }>`
  display: inline-flex;
  align-items: center;
  gap: 0.25rem;
  font-size: 0.875rem;
  color: ${(p) => (p.$tone === 'good' ? '#1F7A45' : p.$tone === 'bad' ? '#C42020' : '#625849')};
`;
const Stats = styled.div`
  display: flex;
  flex-wrap: wrap;
  gap: 0.75rem 2rem;
  & > div { flex: 1 0 auto; }
  & dt { font-size: 0.875rem; color: #625849; }
  & dd { margin: 0.25rem 0 0; font-size: 1.25rem; font-weight: 500; font-variant-numeric: tabular-nums; white-space: nowrap; }
`;
const Extras = styled.div`
  margin-top: 0.875rem;
  font-size: 0.875rem;
  color: #625849;
`;

function SummaryChip({ model }: { model: SalesSummaryModel }) {
  const chip = model.chip;
  if (chip.kind === 'hidden') return null;
  if (chip.kind === 'info') {
    return (
      <InfoTip
        text={chip.tip}
        label={chip.incomplete ? 'These numbers may be incomplete' : 'Why there is no comparison'}
        warn={chip.incomplete}
      />
    );
  }
  const Arrow = chip.dir === 'up' ? ArrowUp : chip.dir === 'down' ? ArrowDown : Minus;
  return (
    <Chip $tone={chip.tone} data-tone={chip.tone}>
      <Arrow size={14} aria-hidden="true" />
      {chip.text}
    </Chip>
  );
}

export function SalesSummary({ model, label }: { model: SalesSummaryModel; label: string | null }) {
  const extras = summaryExtras(model, formatNaira);
  return (
    <SummaryCard aria-label={label ? `Sales numbers, compared with ${label}` : 'Sales numbers'}>
      <div>
        <HeroLabel>{model.heroLabel}</HeroLabel>
        <TipText text={`Revenue before returns: ${formatNaira(model.revenueBefore)}. ${model.heroDescription}`}>
          <Hero>{formatNaira(model.hero)}</Hero>
        </TipText>
        <div>
          <SummaryChip model={model} />
        </div>
      </div>
      <div>
        <Stats as="dl">
          {model.stats.map((stat) => (
            <div key={stat.key}>
              <dt>
                <TipText text={stat.description}>
                  <span>{stat.label}</span>
                </TipText>
              </dt>
              <dd>{stat.kind === 'money' ? formatNaira(stat.value) : groupCount(stat.value)}</dd>
            </div>
          ))}
        </Stats>
        {extras ? (
          <Extras>{model.returns > 0 ? <TipText text={model.returnsNote}><span>{extras}</span></TipText> : extras}</Extras>
        ) : null}
      </div>
    </SummaryCard>
  );
}

// ---------------------------------------------------------------- the screen

const TopRow = styled.div`
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 1rem;
  margin-bottom: 1.25rem;
  min-height: 2.5rem;
`;
const AmberButton = styled.button.attrs({ type: 'button' })`
  display: inline-flex;
  align-items: center;
  gap: 0.375rem;
  height: 2.5rem;
  padding: 0 0.875rem;
  border: 0;
  border-radius: 0.5rem;
  background: rgba(255, 200, 97, 0.25);
  color: #704800;
  font-size: 0.875rem;
  & b { color: #000; font-weight: 500; }
`;
const BackButton = styled(ToolbarButton)`
  gap: 0.375rem;
`;
const Muted = styled.span`
  color: #8c8174;
`;
const Line = styled.p`
  font-size: 0.875rem;
  color: #625849;
  margin: 0 0 1rem;
`;

function useNow(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), NOW_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}

export function SalesListScreen() {
  const now = useNow();
  const [params, setParams] = useSearchParams();
  const navigate = useNavigate();
  const can = useCan();
  const toast = useToast();
  const desktop = useDesktop();
  const linked = desktop.mode !== 'offline';
  const operatorId = useOperator().operator?.id ?? null;

  const [view, setView] = useState<'all' | 'unconfirmed'>('all');
  const [preset, setPreset] = useState('month');
  const [custom, setCustom] = useState(() => ({ fromDay: toDayKey(new Date()), toDay: toDayKey(new Date()) }));
  const [filters, setFilters] = useState<SalesFilters>(DEFAULT_SALES_FILTERS);
  const [page, setPage] = useState(1);
  const [unconfirmedPage, setUnconfirmedPage] = useState(1);
  const [columns, setColumns] = useState<SalesColumnKey[]>(() => loadSalesColumns(operatorId));
  const [exporting, setExporting] = useState(false);
  const [shown, setShown] = useState<string | null>(null);

  useEffect(() => setColumns(loadSalesColumns(operatorId)), [operatorId]);

  // "?view=unconfirmed" opens the transfers once; then the address is clean again.
  useEffect(() => {
    if (params.get('view') !== 'unconfirmed') return;
    setView('unconfirmed');
    setParams(
      (current) => {
        const next = new URLSearchParams(current);
        next.delete('view');
        next.delete('sale');
        return next;
      },
      { replace: true },
    );
  }, [params, setParams]);

  const chosen = params.get('sale');
  const choose = (id: string | null) => {
    if (id) setShown(id);
    setParams(
      (current) => {
        const next = new URLSearchParams(current);
        if (id) next.set('sale', id);
        else next.delete('sale');
        return next;
      },
      { replace: true },
    );
  };

  const range = periodRange(preset, now, custom);
  const rk = rangeKey(range);
  const comparison = range ? previousPeriod(preset, range, now) : null;
  const facets = useQuery({ queryKey: ['sales', 'facets'], queryFn: () => salesApi.facets(), retry: false });
  const coverage =
    range && comparison ? historyCoverageNote(range, comparison.range, facets.data?.coverage, now) : { note: null, canCompare: true };
  const summaryFilters: SalesFilters = { ...filters, status: 'all', search: '' };
  const summaryJson = JSON.stringify(summaryFilters);
  const filtersJson = JSON.stringify(filters);

  const insight = useQuery({
    queryKey: ['sales', 'insight', rk, summaryJson],
    queryFn: () => salesApi.insight(salesQueryParams(range, summaryFilters)),
    enabled: range !== null,
    placeholderData: keepPreviousData,
    retry: false,
  });
  const compareNow = comparison !== null && coverage.canCompare;
  // Only its net revenue is compared with, so only that is read.
  const previous = useQuery({
    queryKey: ['sales', 'netRevenue', rangeKey(comparison?.range), summaryJson],
    queryFn: () => salesApi.netRevenue(salesQueryParams(comparison?.range, summaryFilters)),
    enabled: compareNow,
    placeholderData: keepPreviousData,
    retry: false,
  });
  const model = salesSummaryModel({
    current: (insight.data as SalesInsight | undefined) ?? EMPTY_INSIGHT,
    previous: compareNow ? (previous.data ?? null) : null,
    label: comparison?.label ?? 'the period before',
    historyNote: coverage.note,
  });

  // A new period or new filters start the list at its first page.
  const listKey = `${rk}|${filtersJson}`;
  const lastListKey = useRef(listKey);
  useEffect(() => {
    if (lastListKey.current === listKey) return;
    lastListKey.current = listKey;
    setPage(1);
  }, [listKey]);

  const list = useQuery({
    queryKey: ['sales', 'list', rk, filtersJson, page],
    queryFn: () =>
      salesApi.find(salesQueryParams(range, filters), { limit: SALES_PAGE_SIZE, offset: (page - 1) * SALES_PAGE_SIZE }),
    enabled: view === 'all' && range !== null,
    placeholderData: keepPreviousData,
    retry: false,
  });
  const unconfirmed = useQuery({
    queryKey: ['sales', 'unconfirmed', unconfirmedPage],
    queryFn: () =>
      salesApi.find({ status: 'unconfirmed' }, { limit: SALES_PAGE_SIZE, offset: (unconfirmedPage - 1) * SALES_PAGE_SIZE }),
    enabled: view === 'unconfirmed',
    placeholderData: keepPreviousData,
    retry: false,
  });

  const change = (patch: Partial<SalesFilters>) => setFilters((current) => ({ ...current, ...patch }));
  const toggleColumn = (key: string) => {
    const next = toggleSalesColumn(columns, key as SalesColumnKey);
    setColumns(next);
    saveSalesColumns(operatorId, next);
  };

  const runExport = async () => {
    if (exporting || !range) return;
    setExporting(true);
    try {
      await exportSalesList(
        {
          find: (query, pageOf) => salesApi.find(query, pageOf),
          saveFileText: desktop.native ? (name, text, ext) => desktop.native!.saveFileText(name, text, ext) : null,
          download: (text, name) => downloadCsv(text, name),
          toast,
        },
        salesQueryParams(range, filters),
        range,
        new Date(),
      );
    } finally {
      setExporting(false);
    }
  };

  const rows = (view === 'all' ? list.data?.sales : unconfirmed.data?.sales) ?? [];
  const index = chosen ? rows.findIndex((row) => row.id === chosen) : -1;
  const move = (step: number) => {
    const next = rows[index + step];
    if (index >= 0 && next) choose(next.id);
  };
  const onPanelKey = (event: KeyboardEvent) => {
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    move(event.key === 'ArrowUp' ? -1 : 1);
  };
  const initialRow = rows.find((row) => row.id === shown) ?? null;

  const statusOptions = ['partial', 'returned', ...(linked ? ['waiting', 'review'] : [])].map((key) => ({ value: key, label: statusLabel(key) }));
  const columnOptions = SALES_OPTIONAL_COLUMNS.filter((c) => linked || !c.linkedOnly).map((c) => ({ value: c.key, label: c.label }));
  const shownColumns = columns.filter((key) => linked || key !== 'sync');
  const periodLabel =
    preset === 'custom' ? customRangeLabel(custom.fromDay, custom.toDay) : (PERIOD_PRESETS.find((p) => p.key === preset)?.label ?? '');
  const unconfirmedCount = facets.data?.unconfirmed?.count ?? 0;
  const filtered = salesFilterSet(filters) || preset !== 'month';

  return (
    <PageLayout title={view === 'all' ? 'Sales' : 'Payments to confirm'} actions={<NewSaleLink />}>
      <TopRow>
        {view === 'all' ? (
          <>
            <div>
              {unconfirmedCount > 0 ? (
                <AmberButton onClick={() => setView('unconfirmed')}>
                  {`${groupCount(unconfirmedCount)} ${unconfirmedCount === 1 ? 'payment' : 'payments'} to confirm `}
                  <b>Check them</b>
                  <ChevronRight size={16} />
                </AmberButton>
              ) : null}
            </div>
            <PeriodMenu
              compact
              label={periodLabel}
              presets={PERIOD_PRESETS.filter((p) => p.key !== 'custom')}
              value={preset}
              from={custom.fromDay}
              to={custom.toDay}
              onPreset={setPreset}
              onCustom={(fromDay, toDay) => {
                setCustom({ fromDay, toDay });
                setPreset('custom');
              }}
            />
          </>
        ) : (
          <BackButton onClick={() => setView('all')}>
            <ArrowLeft size={16} />
            All sales
          </BackButton>
        )}
      </TopRow>
      {view === 'all' ? (
        <AllSales
          range={range !== null}
          failed={list.isError || insight.isError}
          retry={() => Promise.all([list.refetch(), insight.refetch()])}
          summary={<SalesSummary model={model} label={comparison?.label ?? null} />}
          table={
            <DataTable
              columns={saleColumns(shownColumns, linked)}
              data={rows}
              rowKey={(sale) => sale.id}
              onRowClick={(sale) => choose(sale.id)}
              selectedKey={chosen}
              loading={list.isPending && range !== null}
              page={page}
              total={list.data?.total ?? 0}
              pageSize={SALES_PAGE_SIZE}
              onPageChange={setPage}
              noun="sales"
              search={
                <SearchInput
                  placeholder="Search receipt, customer or seller"
                  aria-label="Search sales"
                  value={filters.search}
                  onChange={(e) => change({ search: e.target.value })}
                />
              }
              tools={
                <>
                  <ListFilterMenu
                    label="Status"
                    anyLabel="All statuses"
                    value={filters.status === 'all' ? '' : filters.status}
                    options={statusOptions}
                    onChange={(status) => change({ status: status || 'all' })}
                  />
                  <FiltersMenu
                    filters={[
                      {
                        label: 'Payment method',
                        anyLabel: 'Any payment',
                        value: filters.payment,
                        options: Object.entries(PAYMENT_METHOD_LABELS).map(([value, label]) => ({ value, label })),
                        onChange: (payment) => change({ payment }),
                      },
                      {
                        label: 'Sold by',
                        anyLabel: 'Anyone',
                        value: filters.staff,
                        options: (facets.data?.staff ?? []).map((name) => ({ value: name, label: name })),
                        onChange: (staff) => change({ staff }),
                      },
                      {
                        label: 'Customer',
                        anyLabel: 'Any customer',
                        value: filters.customer,
                        options: [
                          { value: WALK_IN_VALUE, label: 'Walk-in' },
                          ...(facets.data?.customers ?? []).map((name) => ({ value: name, label: name })),
                        ],
                        onChange: (customer) => change({ customer }),
                      },
                    ]}
                  />
                </>
              }
              actions={
                <>
                  <ToolbarButton disabled={exporting || range === null} onClick={() => void runExport()}>
                    <Download size={16} />
                    {exporting ? 'Saving...' : 'Export'}
                  </ToolbarButton>
                  <ColumnsMenu options={columnOptions} value={shownColumns} onToggle={toggleColumn} />
                </>
              }
              emptyState={
                filtered ? (
                  <EmptyState icon="₦" title="No sales match" description="Try another period, or clear the filters." />
                ) : (
                  <EmptyState icon="₦" title="No sales this month" description="Sales you make from the New sale screen show up here." />
                )
              }
            />
          }
        />
      ) : (
        <UnconfirmedSales
          mayUpdate={can('sales:update')}
          failed={unconfirmed.isError}
          retry={() => unconfirmed.refetch()}
          table={
            <DataTable
              columns={UNCONFIRMED_COLUMNS}
              data={rows}
              rowKey={(sale) => sale.id}
              onRowClick={(sale) => choose(sale.id)}
              selectedKey={chosen}
              loading={unconfirmed.isPending}
              page={unconfirmedPage}
              total={unconfirmed.data?.total ?? 0}
              pageSize={SALES_PAGE_SIZE}
              onPageChange={setUnconfirmedPage}
              noun="transfers"
              emptyState={<EmptyState icon="✓" title="Every card and transfer payment is confirmed" description="Nothing is waiting for you to check." />}
            />
          }
        />
      )}
      {shown ? (
        <SaleDetail id={shown} initial={initialRow} compact>
          {(parts) => (
            <SidePanel
              open={chosen !== null}
              onClose={() => choose(null)}
              title={parts.title}
              tools={
                <>
                  <PanelButton aria-label="Sale above (↑)" title="Sale above (↑)" disabled={index <= 0} onClick={() => move(-1)}>
                    ↑
                  </PanelButton>
                  <PanelButton
                    aria-label="Sale below (↓)"
                    title="Sale below (↓)"
                    disabled={index < 0 || index >= rows.length - 1}
                    onClick={() => move(1)}
                  >
                    ↓
                  </PanelButton>
                  <PanelButton aria-label="Open as a page" title="Open as a page" onClick={() => navigate(`/sales/${encodeURIComponent(shown)}`)}>
                    ⤢
                  </PanelButton>
                </>
              }
              footer={parts.actions ? <div style={{ display: 'flex', justifyContent: 'flex-end', gap: '0.5rem' }}>{parts.actions}</div> : null}
              onKeyDown={onPanelKey}
            >
              {parts.body}
            </SidePanel>
          )}
        </SaleDetail>
      ) : null}
    </PageLayout>
  );
}

function AllSales({
  range,
  failed,
  retry,
  summary,
  table,
}: {
  range: boolean;
  failed: boolean;
  retry: () => unknown;
  summary: ReactNode;
  table: ReactNode;
}) {
  if (!range) {
    return (
      <Notice $tone="warning" role="alert">
        {BAD_CUSTOM_RANGE}
      </Notice>
    );
  }
  if (failed) return <LoadError what="sales" retry={retry} />;
  return (
    <>
      {summary}
      {table}
    </>
  );
}

function UnconfirmedSales({ mayUpdate, failed, retry, table }: { mayUpdate: boolean; failed: boolean; retry: () => unknown; table: ReactNode }) {
  return (
    <>
      <Line>Check your bank, then open each transfer that arrived and mark it as received.</Line>
      {mayUpdate ? null : (
        <Notice $tone="info" style={{ marginBottom: '1rem' }}>
          Ask a manager or the owner to mark payments as received.
        </Notice>
      )}
      {failed ? <LoadError what="the transfers" retry={retry} /> : table}
    </>
  );
}

function ReceiptCell({ sale }: { sale: SaleView }) {
  const unconfirmed = salePaymentInfo(sale).unconfirmed;
  return (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: '0.375rem' }}>
      {`#${saleReceiptRef(sale)}`}
      {unconfirmed ? (
        <TipText text="Payment not checked yet" label="Payment not checked yet">
          <CircleAlert size={16} style={{ color: 'rgba(150, 90, 0, 1)' }} />
        </TipText>
      ) : null}
    </span>
  );
}

function paymentText(sale: SaleView): string {
  const info = salePaymentInfo(sale);
  const last4 = sale.payment?.last4;
  return info.method.toLowerCase() === 'card' && last4 ? `${info.method} •••• ${last4}` : info.method;
}

export function saleColumns(optional: readonly SalesColumnKey[], linked: boolean): Column<SaleView>[] {
  const on = (key: SalesColumnKey) => optional.includes(key);
  const columns: Array<Column<SaleView> | false> = [
    { key: 'receipt', header: 'Receipt', render: (sale) => <ReceiptCell sale={sale} /> },
    { key: 'time', header: 'Time', width: '11rem', render: (sale) => formatDateTime(sale.created_at) },
    { key: 'customer', header: 'Customer', render: (sale) => saleCustomerName(sale) || 'Walk-in' },
    on('soldBy') && { key: 'soldBy', header: 'Sold by', render: (sale) => saleSeller(sale) },
    on('payment') && { key: 'payment', header: 'Payment', render: paymentText },
    on('items') && { key: 'items', header: 'Items', align: 'right', width: '5rem', render: (sale) => groupCount(saleUnits(sale)) },
    on('discount') && {
      key: 'discount',
      header: 'Discount',
      align: 'right',
      width: '7rem',
      render: (sale) => (sale.total_discount > 0 ? formatNairaAmount(sale.total_discount) : ''),
    },
    {
      key: 'total',
      header: 'Total',
      align: 'right',
      width: '8rem',
      render: (sale) => formatNairaAmount(saleReturnState(sale) === 'partial' ? saleNetTotal(sale) : sale.total),
    },
    { key: 'status', header: 'Status', width: '10rem', render: (sale) => <StatusBadge status={saleDisplayStatus(sale)} /> },
    linked && on('sync') && { key: 'sync', header: 'Sent to Kavra', width: '9rem', render: (sale) => <SyncStatePill state={sale.sync_state} /> },
  ];
  return columns.filter((c): c is Column<SaleView> => c !== false);
}

const UNCONFIRMED_COLUMNS: Column<SaleView>[] = [
  { key: 'receipt', header: 'Receipt', render: (sale) => `#${saleReceiptRef(sale)}` },
  { key: 'time', header: 'Time', width: '11rem', render: (sale) => formatDateTime(sale.created_at) },
  { key: 'customer', header: 'Customer', render: (sale) => saleCustomerName(sale) || 'Walk-in' },
  { key: 'soldBy', header: 'Sold by', render: (sale) => saleSeller(sale) },
  {
    key: 'reference',
    header: 'Payment reference',
    render: (sale) => sale.payment?.reference || <Muted>—</Muted>,
  },
  { key: 'amount', header: 'Amount', align: 'right', width: '8rem', render: (sale) => formatNairaAmount(sale.total) },
];

/** One sale as a page of its own, with a way back. */
export function SalePage() {
  // The router hands the id over decoded already.
  const { id = '' } = useParams();
  return (
    <SaleDetail id={id}>
      {(parts) => (
        <PageLayout title={parts.title} showBack actions={parts.actions}>
          {parts.body}
        </PageLayout>
      )}
    </SaleDetail>
  );
}
