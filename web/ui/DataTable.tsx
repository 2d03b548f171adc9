import { memo, useCallback, useRef, type KeyboardEvent, type ReactNode } from 'react';
import styled, { css } from 'styled-components';
import { ArrowDown, ArrowUp, ChevronLeft, ChevronRight } from './icons';
import { Skeleton } from './page';
import { ReadError, readView, StaleNotice, type ReadOptions, type ReadState } from './read-view';
import { EASE } from './theme';
import { groupCount, ListToolbar, ToolbarButton } from './toolbar';
import { Tooltip } from './tooltip';

export interface Column<Row> {
  key: string;
  header: ReactNode;
  width?: string;
  align?: 'left' | 'right' | 'center';
  sortable?: boolean;
  wrap?: boolean;
  /**
   * Shown whole: the column grows to fit its widest cell and never cuts it
   * (`width` is then its least width). Amounts and counts are aligned right,
   * and a right-aligned column is whole unless it says otherwise.
   */
  whole?: boolean;
  /** The least width of the table's one flexible column, so its names stay readable. */
  minWidth?: string;
  render: (row: Row, index: number) => ReactNode;
}

export interface Sort {
  key: string;
  dir: 'asc' | 'desc';
}

export interface DataTableProps<Row> {
  columns: Column<Row>[];
  data: Row[];
  rowKey: (row: Row) => string;
  onRowClick?: (row: Row) => void;
  loading?: boolean;
  page?: number;
  total?: number;
  pageSize?: number;
  onPageChange?: (page: number) => void;
  emptyState?: ReactNode;
  footer?: ReactNode;
  search?: ReactNode;
  tools?: ReactNode;
  actions?: ReactNode;
  noun?: string;
  selectedKey?: string | null;
  sort?: Sort;
  onSort?: (key: string) => void;
  offline?: boolean;
  /**
   * The read the rows come from. With it the table shows the read's skeleton,
   * offline note or load error in its body, and `emptyState` only once an
   * answer came with no rows.
   */
  read?: ReadOptions & { query: ReadState<unknown> };
}

const Box = styled.div`
  background: #FAF9F6;
  border: 1px solid #DFDED8;
  border-radius: 0.75rem;
  overflow: hidden;
`;

const Scroller = styled.div`
  overflow-x: auto;
`;

/**
 * Cells keep 1.125rem at their sides; in a small window they keep 0.625rem,
 * and every fixed width gives up the same 1rem, so the room for the text is
 * unchanged and the naming column gains.
 */
const CELL_SIDE = '--cell-side';
const WIDTH_CUT = '--width-cut';

const Table = styled.table`
  width: 100%;
  border-collapse: collapse;
  font-size: 0.875rem;
  table-layout: auto;
  ${CELL_SIDE}: 1.125rem;
  ${WIDTH_CUT}: 0rem;
  @media (max-width: 1100px) {
    ${CELL_SIDE}: 0.625rem;
    ${WIDTH_CUT}: 1rem;
  }
`;

/**
 * The content of a cell that may be cut: it adds nothing to its column's
 * width (so a long name never widens the column) and ends in an ellipsis.
 */
const Cut = styled.div`
  width: 0;
  min-width: 100%;
  overflow: hidden;
  text-overflow: ellipsis;
  white-space: nowrap;
`;

/** Holds the flexible column open at its least width. */
const HeadRoom = styled.div<{ $min: string }>`
  min-width: ${(p) => p.$min};
`;

/** The least width of the naming column when the column does not say. */
const NAME_MIN_WIDTH = '8.5rem';

const widthOf = (width: string) => `calc(${width} - var(${WIDTH_CUT}))`;

const Th = styled.th<{ $align: string }>`
  text-align: ${(p) => p.$align};
  padding: 0.75rem var(${CELL_SIDE});
  font-size: 0.8125rem;
  font-weight: 450;
  color: #625849;
  border-bottom: 1px solid #DFDED8;
  white-space: nowrap;
`;

const SortButton = styled.button<{ $active: boolean; $right: boolean }>`
  display: inline-flex;
  align-items: center;
  gap: 0.25rem;
  margin: -0.5rem -0.25rem;
  padding: 0.5rem 0.25rem;
  font: inherit;
  color: ${(p) => (p.$active ? '#000' : 'inherit')};
  flex-direction: ${(p) => (p.$right ? 'row-reverse' : 'row')};
  &:hover { color: #000; }
  &:focus-visible { outline: 2px solid #1A56DB; outline-offset: 0; border-radius: 0.25rem; }
`;

const Td = styled.td<{ $align: string; $wrap?: boolean }>`
  height: max(44px, 2.5rem);
  padding: 0.25rem var(${CELL_SIDE});
  border-bottom: 1px solid #DFDED8;
  color: #000;
  vertical-align: middle;
  text-align: ${(p) => p.$align};
  ${(p) =>
    p.$wrap
      ? 'white-space: normal; overflow-wrap: anywhere;'
      : 'white-space: nowrap;'}
  font-variant-numeric: ${(p) => (p.$align === 'right' ? 'tabular-nums' : 'normal')};
`;

const Tr = styled.tr<{ $clickable: boolean; $selected: boolean }>`
  &:last-child > td { border-bottom: none; }
  ${(p) =>
    p.$clickable &&
    css`
      cursor: pointer;
      transition: background-color 120ms ${EASE};
      &:hover { background: #F4F2EB; }
      &:focus-visible { outline: 2px solid #1A56DB; outline-offset: -2px; }
    `}
  ${(p) =>
    p.$selected &&
    css`
      background: #F4F2EB;
      & > td:first-child { box-shadow: inset 2px 0 0 #000; }
    `}
`;

const EmptyText = styled.div`
  text-align: center;
  color: #625849;
  padding: 2.5rem;
`;

const Pager = styled.div`
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 1rem;
  margin-top: 0.75rem;
  font-size: 0.875rem;
  color: #625849;
  font-variant-numeric: tabular-nums;
`;

const PagerRight = styled.div`
  display: flex;
  align-items: center;
  gap: 0.5rem;
`;

const Dimmed = styled.div<{ $off: boolean }>`
  ${(p) => (p.$off ? 'opacity: 0.45;' : '')}
`;


/** The pager's texts: "21–40 of 1,250 sales" and the number of pages. */
export function pagerText(page: number, pageSize: number, total: number, noun?: string): { first: number; last: number; of: string; pages: number } {
  const pages = Math.max(1, Math.ceil(total / pageSize));
  const first = (page - 1) * pageSize + 1;
  const last = Math.min(page * pageSize, total);
  return { first, last, of: ` of ${groupCount(total)}${noun ? ` ${noun}` : ''}`, pages };
}

const alignOf = (c: { align?: string }) => c.align ?? 'left';
const isWhole = (c: { align?: string; whole?: boolean }) => c.whole ?? c.align === 'right';

interface DataRowProps<Row> {
  row: Row;
  index: number;
  columns: Column<Row>[];
  oneFlexible: boolean;
  selected: boolean;
  /** Whether the table says which row is selected at all. */
  marksSelection: boolean;
  onRowClick: ((row: Row) => void) | null;
}

function DataRowView<Row>({ row, index, columns, oneFlexible, selected, marksSelection, onRowClick }: DataRowProps<Row>) {
  const cutCell = (c: Column<Row>) => oneFlexible && !c.wrap && !isWhole(c);
  const onKeyDown = (e: KeyboardEvent<HTMLTableRowElement>) => {
    if (e.target !== e.currentTarget) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      onRowClick?.(row);
    }
  };
  return (
    <Tr
      $clickable={onRowClick !== null}
      $selected={selected}
      tabIndex={onRowClick ? 0 : undefined}
      aria-selected={marksSelection ? selected : undefined}
      onClick={onRowClick ? () => onRowClick(row) : undefined}
      onKeyDown={onRowClick ? onKeyDown : undefined}
    >
      {columns.map((c) => (
        <Td key={c.key} $align={alignOf(c)} $wrap={c.wrap}>
          {cutCell(c) ? <Cut>{c.render(row, index)}</Cut> : c.render(row, index)}
        </Td>
      ))}
    </Tr>
  );
}

/**
 * A row drawn again only when its own props change: choosing a row in a long
 * list redraws the two rows whose selection changed, not every row's cells
 * (a row's menu alone is a tree of its own). It holds only where the screen
 * keeps its columns from render to render.
 */
const DataRow = memo(DataRowView) as typeof DataRowView;

/** The controlled list table of every list screen, with its toolbar and pager. */
export function DataTable<Row>({
  columns,
  data,
  rowKey,
  onRowClick,
  loading,
  page = 1,
  total = 0,
  pageSize = 10,
  onPageChange,
  emptyState,
  footer,
  search,
  tools,
  actions,
  noun,
  selectedKey,
  sort,
  onSort,
  offline = false,
  read,
}: DataTableProps<Row>) {
  // With one flexible column the others keep their widths (amounts grow to
  // fit) and the flexible one takes the rest, never less than its least
  // width: when the box is narrower than that, the table scrolls sideways.
  // With several, the widths follow the content.
  const oneFlexible = columns.filter((c) => !c.width).length <= 1;
  const showPager = !footer && Boolean(onPageChange) && total > pageSize;
  const text = pagerText(page, pageSize, total, noun);
  // The rows get one handler for the life of the table, which calls the screen's latest.
  const latestRowClick = useRef(onRowClick);
  latestRowClick.current = onRowClick;
  const clickRow = useCallback((row: Row) => latestRowClick.current?.(row), []);

  const view = read ? readView(read.query, read) : null;
  const fullRow = (content: ReactNode) => (
    <Tr $clickable={false} $selected={false}>
      <Td $align="left" $wrap colSpan={columns.length} style={{ padding: '1rem' }}>
        {content}
      </Td>
    </Tr>
  );

  let body: ReactNode;
  if (read && view?.kind === 'offline') {
    body = fullRow(read.offline);
  } else if (read && view?.kind === 'error') {
    body = fullRow(<ReadError read={read.query} options={read} />);
  } else if (loading || view?.kind === 'loading') {
    body = Array.from({ length: Math.min(pageSize, 5) }, (_, i) => (
      <Tr key={`skeleton-${i}`} $clickable={false} $selected={false} aria-hidden="true">
        {columns.map((c) => (
          <Td key={c.key} $align={alignOf(c)}>
            <Skeleton $height="1.25rem" $radius="0.375rem" />
          </Td>
        ))}
      </Tr>
    ));
  } else if (data.length === 0) {
    body = fullRow(emptyState ?? <EmptyText>No records found.</EmptyText>);
  } else {
    body = data.map((row, index) => {
      const key = rowKey(row);
      return (
        <DataRow
          key={key}
          row={row}
          index={index}
          columns={columns}
          oneFlexible={oneFlexible}
          selected={selectedKey !== undefined && selectedKey !== null && key === selectedKey}
          marksSelection={selectedKey !== undefined}
          onRowClick={onRowClick ? clickRow : null}
        />
      );
    });
  }

  const offlineProps = offline ? { inert: true, 'aria-disabled': true } : {};

  return (
    <div>
      {search || tools || actions ? (
        <Dimmed $off={offline} {...offlineProps}>
          <ListToolbar search={search} tools={tools} actions={actions} />
        </Dimmed>
      ) : null}
      {read && view?.kind === 'data' && view.failed ? (
        <div style={{ margin: '0.75rem 0' }}>
          <StaleNotice read={read.query} options={read} />
        </div>
      ) : null}
      <Box>
        <Scroller>
          <Table>
            <thead>
              <tr>
                {columns.map((c) => {
                  const sortable = Boolean(c.sortable && onSort);
                  const active = sort?.key === c.key;
                  const ariaSort = sort && sortable ? (active ? (sort.dir === 'asc' ? 'ascending' : 'descending') : 'none') : undefined;
                  const arrow = active && sortable ? sort?.dir === 'asc' ? <ArrowUp size={16} /> : <ArrowDown size={16} /> : null;
                  const title = sortable ? (
                    <SortButton type="button" $active={active} $right={c.align === 'right'} onClick={() => onSort?.(c.key)}>
                      <span>{c.header}</span>
                      {arrow}
                    </SortButton>
                  ) : (
                    c.header
                  );
                  return (
                    <Th key={c.key} $align={alignOf(c)} style={c.width ? { width: widthOf(c.width) } : undefined} aria-sort={ariaSort}>
                      {oneFlexible && !c.width ? (
                        <HeadRoom $min={c.minWidth ?? NAME_MIN_WIDTH}>{title}</HeadRoom>
                      ) : oneFlexible && c.wrap && c.width ? (
                        // A wrapping column keeps its width: squeezed, it would stand one word a line.
                        <HeadRoom $min={`calc(${widthOf(c.width)} - 2 * var(${CELL_SIDE}))`}>{title}</HeadRoom>
                      ) : (
                        title
                      )}
                    </Th>
                  );
                })}
              </tr>
            </thead>
            <tbody>{body}</tbody>
          </Table>
        </Scroller>
        {footer}
      </Box>
      {showPager ? (
        <Dimmed $off={offline} {...offlineProps}>
          <Pager>
            <div>
              <span style={{ color: '#000', fontWeight: 400 }}>
                {text.first}–{text.last}
              </span>
              {text.of}
            </div>
            <PagerRight>
              <span>
                Page {page} of {text.pages}
              </span>
              <Tooltip label="Previous page">
                <ToolbarButton $icon aria-label="Previous page" disabled={page <= 1} onClick={() => onPageChange?.(page - 1)}>
                  <ChevronLeft size={16} />
                </ToolbarButton>
              </Tooltip>
              <Tooltip label="Next page">
                <ToolbarButton $icon aria-label="Next page" disabled={page >= text.pages} onClick={() => onPageChange?.(page + 1)}>
                  <ChevronRight size={16} />
                </ToolbarButton>
              </Tooltip>
            </PagerRight>
          </Pager>
        </Dimmed>
      ) : null}
    </div>
  );
}
