// The stock badge and the stock history table, on the product page (one
// product) and on the stock movements page (all products).

import { useInfiniteQuery, useQueries, useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Link } from 'react-router-dom';
import styled from 'styled-components';
import type { MovementQuery, StockMovement } from '../engine';
import { inventoryApi } from '../cloud/endpoints';
import { useDesktop } from '../frame/contracts/desktop';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { Button } from '../ui/buttons';
import { DataTable, type Column } from '../ui/DataTable';
import { formatCount } from '../ui/format';
import { StatusDot } from '../ui/status';
import { EmptyState } from '../ui/status';
import { FiltersMenu, type ListFilter } from '../ui/toolbar';
import { Tooltip } from '../ui/tooltip';
import {
  MOVEMENT_KINDS,
  movementKindLabel,
  movementLink,
  movementReasonText,
  movementVariantLabel,
  signedDelta,
} from '../store-api/movement-wording';
import { quantityWithUnit, shortReceipt, stockLevel } from './stock';
import { variantLabel } from './variations';

const Badge = styled.span`
  display: inline-flex;
  align-items: center;
  gap: 0.375rem;
  white-space: nowrap;
  font-variant-numeric: tabular-nums;
`;

const Marker = styled.span`
  display: inline-flex;
  align-items: center;
  justify-content: center;
  width: 16px;
  height: 16px;
`;

const Hidden = styled.span`
  position: absolute;
  width: 1px;
  height: 1px;
  overflow: hidden;
  clip: rect(0 0 0 0);
  white-space: nowrap;
`;

export function StockBadge({ quantity, reorderPoint, unit }: { quantity: unknown; reorderPoint?: number | null; unit?: string | null }) {
  const level = stockLevel(quantity, reorderPoint);
  const tip = level === 'low' ? `Running low: reorder at ${reorderPoint}` : level === 'out' ? 'Out of stock' : undefined;
  const badge = (
    <Badge data-level={level}>
      <Marker>{level === 'in' ? null : <StatusDot $tone={level === 'out' ? 'red' : 'yellow'} />}</Marker>
      {quantityWithUnit(quantity, unit)}
      {level === 'in' ? null : <Hidden>{level === 'low' ? ', running low' : ', out of stock'}</Hidden>}
    </Badge>
  );
  return tip ? <Tooltip label={tip}>{badge}</Tooltip> : badge;
}

const DAY = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'long', year: 'numeric' });
const CLOCK = new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });

/** The day over the time, so the whole of both can be read in the narrow column. */
function TimeCell({ at }: { at: string }) {
  const d = new Date(at);
  if (Number.isNaN(d.getTime())) return null;
  return (
    <span style={{ display: 'flex', flexDirection: 'column', lineHeight: 1.3 }}>
      <span>{DAY.format(d)}</span>
      <span style={{ color: '#625849' }}>{CLOCK.format(d)}</span>
    </span>
  );
}

/**
 * The variants of the products a page of movements names, for the table of
 * every product: a variant's change then reads by its label, not its code.
 */
function useVariantsOf(rows: readonly StockMovement[], known: readonly unknown[], wanted: boolean): readonly unknown[] {
  const ids = wanted ? [...new Set(rows.filter((m) => m.sku && m.itemId).map((m) => m.itemId))] : [];
  const products = useQueries({
    queries: ids.map((id) => ({
      queryKey: ['inventory', id],
      queryFn: () => inventoryApi.get(id),
      staleTime: 60_000,
      retry: false,
    })),
  });
  if (!wanted) return known;
  return products.flatMap((p) => {
    const list = (p.data as { variant_combinations?: unknown } | undefined)?.variant_combinations;
    return Array.isArray(list) ? list : [];
  });
}

const HitLink = styled(Link)`
  position: relative;
  color: inherit;
  &::after { content: ''; position: absolute; left: 0; right: 0; top: 50%; height: max(100%, 44px); transform: translateY(-50%); }
`;

const Footer = styled.div`
  display: flex;
  justify-content: center;
  padding: 0.75rem;
  border-top: 1px solid #DFDED8;
`;

const Hint = styled.p`
  margin-top: 0.75rem;
  font-size: 0.8125rem;
  color: #625849;
`;

const REASONED = new Set(['correction', 'restock', 'removal']);

export interface StockMovementsTableProps {
  productId?: string | null;
  variants?: readonly unknown[];
  pageSize?: number;
  showProduct?: boolean;
  title?: string;
}

const variantOptions = (variants: readonly unknown[]) =>
  variants
    .filter((v): v is Record<string, unknown> => typeof v === 'object' && v !== null && typeof (v as { sku?: unknown }).sku === 'string')
    .map((v) => ({ value: v.sku as string, label: variantLabel(v.combination as Record<string, string>, v.sku as string) }));

export function StockMovementsTable({ productId, variants = [], pageSize = 10, showProduct = false, title }: StockMovementsTableProps) {
  const { mode } = useDesktop();
  const linked = mode === 'linked';
  const [kind, setKind] = useState('');
  const [sku, setSku] = useState('');
  const [who, setWho] = useState('');

  const query: MovementQuery = { limit: pageSize };
  if (productId) query.itemId = productId;
  if (sku) query.sku = sku;
  if (kind) query.kinds = [kind];
  if (who) query.operator = who;

  const people = useQuery({
    queryKey: ['inventory', 'movement-operators', productId ?? null],
    queryFn: () => inventoryApi.movementOperators(productId ?? undefined),
    retry: false,
  });
  const pages = useInfiniteQuery({
    queryKey: ['inventory', 'movements', query],
    queryFn: ({ pageParam }) => inventoryApi.movements(pageParam ? { ...query, before: pageParam } : query),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => last.next ?? null,
  });
  const rows = pages.data?.pages.flatMap((page) => page.items) ?? [];
  const labelled = useVariantsOf(rows, variants, !productId);

  const filters: ListFilter[] = [
    { label: 'Type', anyLabel: 'All changes', value: kind, onChange: setKind, options: MOVEMENT_KINDS.map((k) => ({ value: k.kind, label: k.label })) },
  ];
  const skus = variantOptions(variants);
  if (skus.length > 0) filters.push({ label: 'Variant', anyLabel: 'All variants', value: sku, onChange: setSku, options: skus });
  const names = people.data ?? [];
  if (names.length > 0) {
    filters.push({ label: 'Who', anyLabel: 'Everyone', value: who, onChange: setWho, options: names.map((n) => ({ value: n, label: n })) });
  }

  const columns: Column<StockMovement>[] = [{ key: 'time', header: 'Time', width: '10.5rem', wrap: true, render: (m) => <TimeCell at={m.at} /> }];
  if (showProduct) {
    columns.push({
      key: 'product',
      header: 'Product',
      width: '14rem',
      render: (m) =>
        m.itemId ? <HitLink to={`/inventory/${encodeURIComponent(m.itemId)}`}>{m.itemName || 'Product'}</HitLink> : m.itemName || 'Product',
    });
  }
  columns.push(
    {
      key: 'what',
      header: 'What happened',
      render: (m) => {
        const parts = [movementKindLabel(m.kind), movementVariantLabel(m.sku, labelled), REASONED.has(m.kind) ? movementReasonText(m.reason) : '']
          .filter(Boolean);
        const text = parts.join(' · ');
        // The text is its own box, so a long line ends in an ellipsis before the sync badge.
        return (
          <span style={{ display: 'flex', alignItems: 'center', gap: '0.375rem', minWidth: 0 }}>
            <Tooltip label={text} whenCut>
              <span style={{ minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{text}</span>
            </Tooltip>
            {m.waiting && linked ? (
              <span style={{ display: 'inline-flex', flex: 'none', alignItems: 'center', gap: '0.25rem', color: '#625849' }}>
                <StatusDot $tone="yellow" />
                Waiting to sync
              </span>
            ) : null}
          </span>
        );
      },
    },
    {
      key: 'receipt',
      header: 'Receipt',
      width: '8rem',
      render: (m) => {
        const textValue = shortReceipt(m.reference);
        const link = movementLink(m);
        const content = link && textValue ? <HitLink to={link}>{textValue}</HitLink> : textValue;
        return m.reference ? (
          <Tooltip label={m.reference} whenCut>
            <span>{content}</span>
          </Tooltip>
        ) : null;
      },
    },
    { key: 'who', header: 'Who', width: '9rem', render: (m) => m.operator?.name || '—' },
    {
      key: 'change',
      header: 'Change',
      width: '6rem',
      align: 'right',
      render: (m) => (
        <span aria-label={m.delta > 0 ? `Added ${m.delta}` : m.delta < 0 ? `Removed ${Math.abs(m.delta)}` : undefined}>{signedDelta(m.delta)}</span>
      ),
    },
    {
      key: 'after',
      header: 'Left after',
      width: '6.5rem',
      align: 'right',
      render: (m) => (m.quantityAfter === null ? '' : formatCount(m.quantityAfter)),
    },
  );

  const filtered = Boolean(kind || sku || who);
  let empty;
  if (pages.isError) {
    const message = pages.error instanceof Error && pages.error.message ? `${pages.error.message} ` : '';
    empty = <EmptyState title="Could not load the stock history" description={`${message}Try again in a moment.`} />;
  } else if (filtered) {
    empty = <EmptyState title="No stock changes match" description="Try another type or person, or clear the filters." />;
  } else {
    empty = (
      <EmptyState
        title="No stock changes yet"
        description={productId ? 'Sales, new stock and counts of this product show up here.' : 'Sales, new stock and counts show up here.'}
      />
    );
  }

  return (
    <div>
      <DataTable
        columns={columns}
        data={rows}
        rowKey={(m) => m.id}
        loading={pages.isLoading}
        pageSize={pageSize}
        emptyState={empty}
        search={title ? <h2 style={{ fontSize: '1.125rem', fontWeight: 500 }}>{title}</h2> : undefined}
        tools={<FiltersMenu filters={filters} />}
        footer={
          pages.hasNextPage ? (
            <Footer>
              <Button type="button" $variant="secondary" $size="s" disabled={pages.isFetchingNextPage} onClick={() => void pages.fetchNextPage()}>
                {pages.isFetchingNextPage ? 'Loading...' : 'Show older changes'}
              </Button>
            </Footer>
          ) : undefined
        }
      />
      {linked ? <Hint>Older changes than your sales history keeps (Preferences) are on the Kavra website.</Hint> : null}
    </div>
  );
}

export function StockMovementsScreen() {
  return (
    <PageLayout title="Stock movements">
      <StockMovementsTable pageSize={25} showProduct />
    </PageLayout>
  );
}
