// The home screen: a greeting, today's takings against the same weekday last
// week, how today was paid, the last seven days, things to act on, recent
// sales, products running low, recent orders of a linked store and, for a new
// store, the first-run checklist. It reads through the endpoint groups.

import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Link, useNavigate } from 'react-router-dom';
import styled from 'styled-components';
import { customersApi, inventoryApi, salesApi } from '../cloud/endpoints/store-data';
import { ordersApi } from '../cloud/endpoints/commerce';
import type { SalesInsight } from '../engine/sales-queries';
import { useAppLock } from '../frame/contracts/app-lock';
import { useAuth } from '../frame/contracts/auth';
import { useDesktop } from '../frame/contracts/desktop';
import { useScreens } from '../frame/contracts/screens';
import { useStoreSession } from '../frame/contracts/store-session';
import { Card, CardHeader } from '../frame/page-frame/Card';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { saleDisplayStatus, saleReceiptRef, type SaleLike } from '../sales/rules';
import { stockLimit } from '../till/cart';
import { BackupBanner, RecoveryCheckPrompt } from '../ui/banners';
import { SimpleBarChart } from '../ui/BarChart';
import { Button, LinkButton, NewSaleLink, TextButton } from '../ui/buttons';
import { checklistProgress, gettingStartedSteps, type ChecklistStep } from '../ui/checklist';
import { dayParts, formatCount, formatDateTime, formatMoney, humanize, localOffset, type Zone } from '../ui/format';
import { ChevronRight } from '../ui/icons';
import { Skeleton } from '../ui/page';
import { ReadError, type ReadState } from '../ui/read-view';
import { cloudLoadFailure } from '../online/shared';
import { LoadError, OFFLINE_CACHE_MS, OfflineNote, OfflineStamp, StatusBadge, StatusDot } from '../ui/status';
import { Tooltip } from '../ui/tooltip';
import {
  DASHBOARD_COLORS,
  againstLastWeek,
  checklistHidden,
  greetingFor,
  hideChecklist,
  lastSevenDays,
  paymentSplit,
} from './dashboard-figures';

/** The endpoint groups the dashboard reads; tests hand in their own. */
export interface DashboardApi {
  insight(query: { from: number; to: number }): Promise<SalesInsight>;
  recentSales(): Promise<{ total_items: number; sales: Record<string, unknown>[] }>;
  facets(): Promise<{ unconfirmed: { count: number } }>;
  lowStock(): Promise<{ total_items: number; inventory: Record<string, unknown>[] }>;
  productCount(): Promise<{ total_items: number }>;
  customerCount(): Promise<{ total_customers: number }>;
  recentOrders(): Promise<unknown>;
}

export const ENDPOINT_DASHBOARD_API: DashboardApi = {
  insight: (query) => salesApi.insight(query),
  recentSales: async () => (await salesApi.list({ page_size: 5 })) as unknown as { total_items: number; sales: Record<string, unknown>[] },
  facets: () => salesApi.facets(),
  lowStock: async () => (await inventoryApi.list({ page_size: 5, is_low_stock: true })) as unknown as { total_items: number; inventory: Record<string, unknown>[] },
  productCount: () => inventoryApi.list({ page_size: 1 }),
  customerCount: () => customersApi.list({ page_size: 1 }),
  recentOrders: () => ordersApi.list({ page_size: 5 }),
};

const DAY_MS = 86_400_000;
const C = DASHBOARD_COLORS;

const Stack = styled.div`
  display: flex;
  flex-direction: column;
  gap: 1.5rem;
`;

const TodayGrid = styled.div`
  display: grid;
  grid-template-columns: 1fr 1fr;
  gap: 1.5rem;
  padding: 1.25rem 1.375rem;
  @media (max-width: 900px) { grid-template-columns: 1fr; }
`;

const Big = styled.div`
  font-size: 2.25rem;
  font-weight: 500;
  font-variant-numeric: tabular-nums;
`;

const Secondary = styled.div`
  font-size: 0.875rem;
  color: ${C.secondary};
`;

const SplitBar = styled.div`
  display: flex;
  height: 8px;
  border-radius: 4px;
  overflow: hidden;
  background: ${C.fill};
  margin: 1rem 0 0.5rem;
`;

const Legend = styled.ul`
  display: flex;
  flex-wrap: wrap;
  gap: 0.75rem;
  list-style: none;
  margin: 0;
  padding: 0;
  font-size: 0.8125rem;
  li { display: inline-flex; align-items: center; gap: 0.375rem; }
`;

const Dot = styled.span<{ $color: string }>`
  width: 0.5rem;
  height: 0.5rem;
  border-radius: 50%;
  background: ${(p) => p.$color};
`;

const AttentionGrid = styled.div`
  display: grid;
  grid-template-columns: repeat(3, 1fr);
  gap: 0.75rem;
  @media (max-width: 900px) { grid-template-columns: 1fr; }
  a { display: flex; align-items: center; gap: 0.5rem; padding: 0.875rem 1rem; border: 1px solid ${C.line}; border-radius: 0.625rem; background: ${C.surface}; color: ${C.text}; text-decoration: none; }
  a:hover { background: ${C.hover}; }
  a > span:nth-child(2) { flex: 1; }
`;

const AllClear = styled.div`
  display: flex;
  align-items: center;
  gap: 0.5rem;
  padding: 0.875rem 1rem;
  border: 1px dashed ${C.line};
  border-radius: 0.625rem;
  color: ${C.secondary};
`;

const Lists = styled.div`
  display: grid;
  grid-template-columns: 2fr 1fr;
  gap: 1.5rem;
  @media (max-width: 1100px) { grid-template-columns: 1fr; }
`;

const Table = styled.table`
  width: 100%;
  table-layout: fixed;
  border-collapse: collapse;
  font-size: 0.875rem;
  th { text-align: left; font-weight: 400; color: ${C.secondary}; padding: 0.5rem 1.125rem; font-size: 0.8125rem; }
  td { padding: 0.625rem 1.125rem; border-top: 1px solid ${C.line}; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
  tbody tr[data-clickable] { cursor: pointer; }
  tbody tr[data-clickable]:hover { background: ${C.hover}; }
  .n { text-align: right; }
  @media (max-width: 760px) { .wide { display: none; } }
`;

const CardNote = styled.p`
  margin: 0;
  padding: 1.25rem 1.125rem;
  font-size: 0.875rem;
  color: ${C.secondary};
`;

const HeaderLink = styled(Link)`
  font-size: 0.8125rem;
  color: ${C.text};
`;

const Pill = styled.span`
  display: inline-flex;
  align-items: center;
  gap: 0.375rem;
  padding: 0.25rem 0.625rem;
  border-radius: 999px;
  background: ${C.fill};
  font-size: 0.8125rem;
`;

const ChecklistBox = styled(Card)`
  display: flex;
  align-items: center;
  gap: 1.25rem;
  padding: 1.25rem 1.375rem;
  strong { display: block; font-weight: 500; }
`;

function Ring({ done, total }: { done: number; total: number }) {
  const r = 22;
  const length = 2 * Math.PI * r;
  return (
    <svg width="56" height="56" viewBox="0 0 56 56" role="img" aria-label={`${done} of ${total} set-up steps done`}>
      <circle cx="28" cy="28" r={r} fill="none" stroke={C.fill} strokeWidth="5" />
      <circle cx="28" cy="28" r={r} fill="none" stroke={C.green} strokeWidth="5" strokeDasharray={`${(done / total) * length} ${length}`} transform="rotate(-90 28 28)" />
      <text x="28" y="32" textAnchor="middle" fontSize="13">{`${done}/${total}`}</text>
    </svg>
  );
}

const lowerFirst = (text: string) => text.charAt(0).toLowerCase() + text.slice(1);

export function SetupChecklistCard({ steps, onPin }: { steps: ChecklistStep[]; onPin: () => void }) {
  const [hidden, setHidden] = useState(() => checklistHidden());
  const progress = checklistProgress(steps);
  const next = steps.find((step) => !step.done);
  if (hidden || progress.complete || !next || progress.total === 0) return null;
  const left = progress.total - progress.done;
  return (
    <ChecklistBox as="section" aria-label="Set-up steps">
      <Ring done={progress.done} total={progress.total} />
      <div style={{ flex: 1 }}>
        <strong>{left === 1 ? `One step left: ${lowerFirst(next.title)}` : `Next step: ${lowerFirst(next.title)}`}</strong>
        <Secondary>{next.hint}</Secondary>
      </div>
      <Button
        type="button"
        $variant="ghost"
        onClick={() => {
          hideChecklist();
          setHidden(true);
        }}
      >
        Not now
      </Button>
      {next.to === 'pin' ? (
        <Button type="button" $variant="primary" onClick={onPin}>
          {next.cta}
        </Button>
      ) : (
        <LinkButton to={next.to}>{next.cta}</LinkButton>
      )}
    </ChecklistBox>
  );
}

function plural(n: number, noun: string): string {
  return `${formatCount(n)} ${noun}${n === 1 ? '' : 's'}`;
}

interface OrderLike {
  id?: string;
  name?: string;
  reference?: string;
  owner?: { name?: string } | null;
  items?: unknown[];
  timeline?: { status?: string }[];
  created_at?: string;
}

/** The status of an order: its last timeline entry, lower-cased. */
export function dashboardOrderStatus(order: OrderLike): string {
  const last = order.timeline?.[order.timeline.length - 1]?.status;
  return typeof last === 'string' && last !== '' ? last.toLowerCase() : 'created';
}

function ordersOf(answer: unknown): { orders: OrderLike[]; processing: number } {
  const value = (answer ?? {}) as { orders?: OrderLike[]; data?: OrderLike[]; aggregates?: { processing?: { count?: number } } };
  const orders = Array.isArray(value.orders) ? value.orders : Array.isArray(value.data) ? value.data : [];
  return { orders, processing: value.aggregates?.processing?.count ?? 0 };
}

export function DashboardView({ api, zone = localOffset }: { api: DashboardApi; zone?: Zone }) {
  const desktop = useDesktop();
  const auth = useAuth();
  const session = useStoreSession();
  const appLock = useAppLock();
  const { SetPinModal } = useScreens();
  const navigate = useNavigate();
  const [now] = useState(() => Date.now());
  const [pinOpen, setPinOpen] = useState(false);
  const buckets = lastSevenDays(now, zone);
  const midnight = buckets[6].from;
  const offlineMode = desktop.mode === 'offline';
  const online = session.online;
  const ordersOn = !offlineMode && online;
  // With only Kavra's servers silent (this computer online), asking again is how to find out they are back.
  const silent = !online && session.cloudSilent === true;

  const week = useQuery({
    queryKey: ['sales', 'dashboard-week', midnight],
    queryFn: () => Promise.all(buckets.map((b) => api.insight({ from: b.from, to: b.to }))),
  });
  const lastWeek = useQuery({
    queryKey: ['sales', 'dashboard-last-week', midnight],
    queryFn: () => api.insight({ from: midnight - 7 * DAY_MS, to: now - 7 * DAY_MS }),
  });
  const recent = useQuery({ queryKey: ['sales', 'dashboard'], queryFn: () => api.recentSales() });
  const facets = useQuery({ queryKey: ['sales', 'facets'], queryFn: () => api.facets() });
  const low = useQuery({ queryKey: ['inventory', 'dashboard-low'], queryFn: () => api.lowStock() });
  const products = useQuery({ queryKey: ['inventory', 'dashboard'], queryFn: () => api.productCount() });
  const customers = useQuery({ queryKey: ['customers', 'dashboard'], queryFn: () => api.customerCount() });
  const orders = useQuery({ queryKey: ['orders', 'dashboard'], queryFn: () => api.recentOrders(), enabled: ordersOn || (!offlineMode && silent), gcTime: OFFLINE_CACHE_MS });

  const name = (auth.user?.name ?? desktop.user?.name ?? '').trim().split(/\s+/)[0];
  const title = `${greetingFor(dayParts(now, zone).hour)}${name ? `, ${name}` : ''}`;

  const today = week.data?.[6];
  const versus = today ? againstLastWeek(today.completed.total, lastWeek.data?.completed ?? null, now, zone) : null;
  const split = today ? paymentSplit(today.byMethod) : [];

  const countsLoaded = products.isSuccess && customers.isSuccess && recent.isSuccess;
  const steps = countsLoaded
    ? gettingStartedSteps({
        mode: offlineMode ? 'offline' : 'linked',
        products: products.data.total_items,
        customers: customers.data.total_customers,
        sales: recent.data.total_items,
        hasBackup: !!desktop.install?.lastSuccessfulBackupAt,
        hasPin: offlineMode ? false : appLock.hasPin,
        pinAvailable: offlineMode ? false : (appLock as { pinAvailable?: boolean }).pinAvailable ?? true,
      })
    : [];

  const orderInfo = ordersOf(orders.data);
  const attentionReady = !low.isPending && !facets.isPending && (!ordersOn || !orders.isPending);
  const links = [
    ordersOn && orderInfo.processing > 0 ? { tone: 'yellow' as const, n: orderInfo.processing, noun: 'order', rest: 'to process', to: '/orders?status=processing' } : null,
    (low.data?.total_items ?? 0) > 0 ? { tone: 'red' as const, n: low.data?.total_items ?? 0, noun: 'product', rest: 'running low', to: '/inventory?stock=low' } : null,
    (facets.data?.unconfirmed.count ?? 0) > 0 ? { tone: 'yellow' as const, n: facets.data?.unconfirmed.count ?? 0, noun: 'payment', rest: 'to confirm', to: '/sales?view=unconfirmed' } : null,
  ].filter((l): l is NonNullable<typeof l> => l !== null);

  const lowRows = low.data?.inventory ?? [];
  const lowTotal = low.data?.total_items ?? 0;

  return (
    <PageLayout
      title={title}
      actions={
        <>
          {!online ? (
            <Pill>
              <StatusDot $tone="yellow" />
              Offline · saving on this computer
            </Pill>
          ) : null}
          <NewSaleLink />
        </>
      }
    >
      <Stack>
        <BackupBanner />
        <RecoveryCheckPrompt />
        {countsLoaded ? <SetupChecklistCard steps={steps} onPin={() => setPinOpen(true)} /> : null}

        <Card as="section" aria-label="Today">
          <TodayGrid>
            <div>
              <Secondary>Taken today</Secondary>
              <Big>{week.isError ? '—' : today ? formatMoney(today.completed.total / 100) : <Skeleton $width="10rem" $height="2.5rem" />}</Big>
              <Secondary>
                {week.isError ? (
                  <>
                    {"Today's sales could not be read. "}
                    <TextButton type="button" disabled={week.isFetching} onClick={() => void week.refetch()}>
                      {week.isFetching ? 'Trying again…' : 'Try again'}
                    </TextButton>
                  </>
                ) : today ? (
                  today.completed.count === 0 ? (
                    'No sales yet today'
                  ) : (
                    <>
                      {plural(today.completed.count, 'sale')}
                      {versus ? (
                        <>
                          {' · '}
                          {formatMoney(versus.naira)}{' '}
                          {versus.ahead ? <span style={{ color: C.up }}>ahead of</span> : 'behind'}
                          {` last ${versus.weekday} at this time`}
                        </>
                      ) : null}
                    </>
                  )
                ) : null}
              </Secondary>
              {split.length > 0 ? (
                <>
                  <SplitBar role="img" aria-label="How you were paid today">
                    {split.map((s) => (
                      <span key={s.method} data-method={s.method} style={{ width: `${s.share * 100}%`, background: s.color }} />
                    ))}
                  </SplitBar>
                  <Legend>
                    {split.map((s) => (
                      <li key={s.method}>
                        <Dot $color={s.color} />
                        {humanize(s.method)} <strong>{formatMoney(s.total / 100)}</strong>
                      </li>
                    ))}
                  </Legend>
                </>
              ) : null}
            </div>
            <div>
              <Secondary>Last 7 days</Secondary>
              {week.data ? (
                <SimpleBarChart
                  bars={buckets.map((b, i) => ({
                    key: b.label,
                    name: b.label,
                    tick: b.label === 'Today' ? 'Today' : b.label.charAt(0),
                    value: week.data[i].completed.total / 100,
                    detail: plural(week.data[i].completed.count, 'sale'),
                  }))}
                  highlight="Today"
                  format={(v) => formatMoney(v)}
                  label="Sales for each of the last 7 days"
                />
              ) : null}
            </div>
          </TodayGrid>
        </Card>

        {attentionReady ? (
          links.length > 0 ? (
            <AttentionGrid role="group" aria-label="Needs attention">
              {links.map((l) => (
                <Link key={l.to} to={l.to}>
                  <StatusDot $tone={l.tone} />
                  <span>
                    <strong>{plural(l.n, l.noun)}</strong> {l.rest}
                  </span>
                  <ChevronRight size={16} />
                </Link>
              ))}
            </AttentionGrid>
          ) : (
            <AllClear>
              <StatusDot $tone="green" />
              Nothing needs you right now.
            </AllClear>
          )
        ) : null}

        <Lists>
          <Card as="section" aria-label="Recent sales">
            <CardHeader title="Recent sales" note={<HeaderLink to="/sales">All sales</HeaderLink>} />
            {recent.isError ? (
              <LoadError what="recent sales" retry={() => recent.refetch()} />
            ) : recent.isSuccess && recent.data.sales.length === 0 ? (
              <CardNote>
                {'No sales yet. '}
                <Link to="/pos">Make the first one on New sale</Link>.
              </CardNote>
            ) : (
              <Table>
                <thead>
                  <tr>
                    <th>Reference</th>
                    <th>Customer</th>
                    <th className="wide">Payment</th>
                    <th className="n">Total</th>
                    <th>Status</th>
                  </tr>
                </thead>
                <tbody>
                  {recent.isSuccess
                    ? recent.data.sales.map((s) => {
                        const id = String(s.id);
                        const reference = saleReceiptRef(s as SaleLike) || id;
                        const customer = (s.customer_info as { name?: string } | null)?.name;
                        const payment = (s.payment as { method?: string } | null)?.method;
                        return (
                          <tr key={id} data-clickable="" onClick={() => navigate(`/sales?sale=${encodeURIComponent(id)}`)}>
                            <td>
                              <Link to={`/sales/${encodeURIComponent(id)}`} onClick={(e) => e.stopPropagation()}>{`#${reference}`}</Link>
                            </td>
                            <td>{customer || 'Walk-in'}</td>
                            <td className="wide">{humanize(payment)}</td>
                            <td className="n">{formatMoney(Number(s.total) || 0)}</td>
                            <td>
                              <StatusBadge status={saleDisplayStatus(s as SaleLike)} />
                            </td>
                          </tr>
                        );
                      })
                    : Array.from({ length: 5 }, (_, i) => (
                        <tr key={i}>
                          <td colSpan={5}>
                            <Skeleton />
                          </td>
                        </tr>
                      ))}
                </tbody>
              </Table>
            )}
          </Card>

          <Card as="section" aria-label="Running low">
            <CardHeader title="Running low" note={<HeaderLink to="/inventory?stock=low">{lowTotal > lowRows.length ? `See all ${formatCount(lowTotal)}` : 'See all'}</HeaderLink>} />
            {lowRows.length === 0 && !low.isPending ? (
              <CardNote>{low.isError ? 'Not available' : 'Stock is fine.'}</CardNote>
            ) : (
              <Table>
                <thead>
                  <tr>
                    <th>Product</th>
                    <th className="n">Left</th>
                  </tr>
                </thead>
                <tbody>
                  {low.isPending
                    ? Array.from({ length: 3 }, (_, i) => (
                        <tr key={i}>
                          <td colSpan={2}>
                            <Skeleton />
                          </td>
                        </tr>
                      ))
                    : lowRows.map((p) => {
                        const id = String(p.id);
                        const left = stockLimit(p);
                        return (
                          <tr key={id} data-clickable="" onClick={() => navigate(`/inventory/${encodeURIComponent(id)}`)}>
                            <td>
                              <Link to={`/inventory/${encodeURIComponent(id)}`} onClick={(e) => e.stopPropagation()}>
                                {String(p.name ?? '')}
                              </Link>
                            </td>
                            <td className="n">
                              {left === null ? '' : left === 0 ? (
                                <Tooltip label="Out of stock">
                                  <span style={{ color: C.danger }}>Out</span>
                                </Tooltip>
                              ) : (
                                formatCount(left)
                              )}
                            </td>
                          </tr>
                        );
                      })}
                </tbody>
              </Table>
            )}
          </Card>
        </Lists>

        {!offlineMode ? <RecentOrders online={online} silent={silent} query={orders} info={orderInfo} /> : null}
      </Stack>
      <SetPinModal open={pinOpen} onClose={() => setPinOpen(false)} intro="A PIN locks Kavra when you step away from the till." />
    </PageLayout>
  );
}

function RecentOrders({
  online,
  silent,
  query,
  info,
}: {
  online: boolean;
  silent: boolean;
  query: ReadState<unknown> & { isPending: boolean; isSuccess: boolean; dataUpdatedAt: number };
  info: { orders: OrderLike[] };
}) {
  const navigate = useNavigate();
  const cached = query.data !== undefined;
  return (
    <Card as="section" aria-label="Recent orders">
      <CardHeader
        title="Recent orders"
        note={
          <>
            {!online && cached ? <OfflineStamp at={query.dataUpdatedAt} /> : null} <HeaderLink to="/orders">All orders</HeaderLink>
          </>
        }
      />
      {!online && !silent && !cached ? (
        <CardNote>
          <OfflineNote title="Orders need the internet" />
        </CardNote>
      ) : !cached && query.isError ? (
        <ReadError read={query} options={{ what: 'the recent orders', describe: cloudLoadFailure }} />
      ) : online && query.isSuccess && info.orders.length === 0 ? (
        <CardNote>No orders yet. New orders show up here.</CardNote>
      ) : (
        <Table>
          <thead>
            <tr>
              <th>Order</th>
              <th>Customer</th>
              <th className="wide">Items</th>
              <th>Status</th>
              <th className="wide">Created</th>
            </tr>
          </thead>
          <tbody>
            {!cached
              ? Array.from({ length: 5 }, (_, i) => (
                  <tr key={i}>
                    <td colSpan={5}>
                      <Skeleton />
                    </td>
                  </tr>
                ))
              : info.orders.map((order) => {
                  const id = String(order.id ?? '');
                  const label = order.name || order.reference || id.slice(-8).toUpperCase();
                  return (
                    <tr key={id} data-clickable={online ? '' : undefined} onClick={online ? () => navigate(`/orders/${encodeURIComponent(id)}`) : undefined}>
                      <td>{online ? <Link to={`/orders/${encodeURIComponent(id)}`} onClick={(e) => e.stopPropagation()}>{label}</Link> : label}</td>
                      <td>{order.owner?.name ?? ''}</td>
                      <td className="wide">{Array.isArray(order.items) ? order.items.length : 0}</td>
                      <td>
                        <StatusBadge status={dashboardOrderStatus(order)} />
                      </td>
                      <td className="wide">{formatDateTime(order.created_at)}</td>
                    </tr>
                  );
                })}
          </tbody>
        </Table>
      )}
    </Card>
  );
}

export function DashboardPage() {
  return <DashboardView api={ENDPOINT_DASHBOARD_API} />;
}
