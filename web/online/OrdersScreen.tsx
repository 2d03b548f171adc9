// The delivery orders list: paged, searchable, filtered by status, exportable.

import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router-dom';
import { ordersApi } from '../cloud/endpoints';
import { PageLayout } from '../frame/page-frame';
import { ActionButton, LinkButton } from '../ui/buttons';
import { DataTable, type Column } from '../ui/DataTable';
import { SearchInput } from '../ui/fields';
import { formatCount, formatDate, formatMoney } from '../ui/format';
import { Download, Plus } from '../ui/icons';
import { EmptyState, OfflineStamp, StatusBadge, statusTone } from '../ui/status';
import { useToast } from '../ui/toast';
import { ListFilterMenu } from '../ui/toolbar';
import { useDebouncedValue } from '../ui/utils';
import { exportOrders } from './orders-export';
import { progressLabel, useCancellableExport } from './paged-export';
import {
  isOrderLate,
  isOrderStatus,
  ORDER_STATUS_LABELS,
  orderFilterStatuses,
  orderItemCount,
  orderName,
  ORDERS_PAGE_SIZE,
  orderStatus,
  orderStatusCounts,
  orderTotal,
  type CloudOrder,
} from './orders-model';
import { cloudList, Hint, useCloudRead, useCloudReach } from './shared';

interface OrdersReply {
  orders?: CloudOrder[];
  total_orders?: number;
}

const COLUMNS: Column<CloudOrder>[] = [
  { key: 'order', header: 'Order', width: '8rem', render: (o) => orderName(o) },
  { key: 'customer', header: 'Customer', render: (o) => o.owner?.name || <Hint>—</Hint> },
  { key: 'items', header: 'Items', width: '5rem', align: 'right', render: (o) => formatCount(orderItemCount(o)) },
  { key: 'total', header: 'Total', width: '10rem', align: 'right', render: (o) => formatMoney(orderTotal(o)) },
  {
    key: 'status',
    header: 'Status',
    width: '15rem',
    render: (o) => {
      const status = orderStatus(o);
      return (
        <StatusBadge status={status} tone={statusTone(status)}>
          {isOrderLate(o) ? <span style={{ color: '#E81F00' }}> · Late</span> : null}
        </StatusBadge>
      );
    },
  },
  { key: 'due', header: 'Due', width: '9rem', whole: true, render: (o) => (o.eta ? formatDate(o.eta) : '—') },
];

export function OrdersScreen() {
  const { online, asks } = useCloudReach();
  const navigate = useNavigate();
  const toast = useToast();
  const [params, setParams] = useSearchParams();
  const raw = params.get('status') ?? '';
  const status = isOrderStatus(raw) ? raw : '';
  const [search, setSearch] = useState('');
  const term = useDebouncedValue(search.trim(), 300);
  const [page, setPage] = useState(1);
  const exporting = useCancellableExport();

  const list = useQuery({
    queryKey: ['orders', 'list', status, term, page],
    queryFn: () =>
      ordersApi.list({
        ...(status ? { status } : {}),
        ...(term ? { search_term: term } : {}),
        page_number: page,
        page_size: ORDERS_PAGE_SIZE,
      }) as Promise<OrdersReply>,
    ...cloudList(asks),
  });
  const aggregates = useQuery({
    queryKey: ['orders', 'aggregates'],
    queryFn: () => ordersApi.aggregates(false),
    ...cloudList(asks),
  });
  const read = useCloudRead(list, 'the orders', 'Orders need the internet');
  const counts = aggregates.data ? orderStatusCounts(aggregates.data) : null;

  const chooseStatus = (next: string) => {
    const copy = new URLSearchParams(params);
    if (next) copy.set('status', next);
    else copy.delete('status');
    setParams(copy, { replace: true });
    setPage(1);
  };

  const onExport = async () => {
    const outcome = await exporting.start((run) => exportOrders(undefined, undefined, run));
    if (outcome.ok) toast.success(outcome.message);
    else if (!('cancelled' in outcome)) toast.error(outcome.message);
  };

  const orders = list.data?.orders ?? [];
  const cached = list.data !== undefined;
  const filterLabel = status ? ORDER_STATUS_LABELS[status].toLowerCase() : '';
  const empty = (
    <EmptyState
      icon="☰"
      title={term ? 'No orders match that search' : status ? `No ${filterLabel} orders` : 'No orders yet'}
      description={term || status ? 'Try another search, or All statuses.' : 'Orders you take for delivery or pickup show up here.'}
    />
  );

  return (
    <PageLayout
      title="Orders"
      actions={
        <>
          {!online && cached ? <OfflineStamp at={list.dataUpdatedAt} /> : null}
          <ActionButton outline disabled={!online || exporting.running} onClick={() => void onExport()}>
            <Download size={16} />
            {exporting.running ? progressLabel('Exporting...', exporting.progress) : 'Export'}
          </ActionButton>
          {exporting.running ? (
            <ActionButton outline onClick={exporting.cancel}>
              Cancel
            </ActionButton>
          ) : null}
          {online ? (
            <LinkButton to="/orders/new">
              <Plus size={16} /> New order
            </LinkButton>
          ) : (
            <ActionButton disabled>
              <Plus size={16} /> New order
            </ActionButton>
          )}
        </>
      }
    >
      <DataTable
        columns={COLUMNS}
        data={orders}
        rowKey={(o) => o.id}
        onRowClick={online ? (o) => navigate(`/orders/${encodeURIComponent(o.id)}`) : undefined}
        read={read}
        page={page}
        total={list.data?.total_orders ?? 0}
        pageSize={ORDERS_PAGE_SIZE}
        onPageChange={setPage}
        noun="orders"
        offline={!online}
        emptyState={empty}
        search={
          <SearchInput
            $size="compact"
            placeholder="Search by order or customer"
            aria-label="Search orders"
            value={search}
            onChange={(e) => {
              setSearch(e.target.value);
              setPage(1);
            }}
          />
        }
        tools={
          <ListFilterMenu
            label="Status"
            anyLabel="All statuses"
            anyCount={counts ? counts.all : undefined}
            value={status}
            options={orderFilterStatuses(counts?.delayed ?? 0).map((s) => ({
              value: s,
              label: ORDER_STATUS_LABELS[s],
              count: counts ? counts[s] : undefined,
            }))}
            onChange={chooseStatus}
          />
        }
      />
    </PageLayout>
  );
}
