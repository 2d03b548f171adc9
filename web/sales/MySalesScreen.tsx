// My sales: the cashier's own sales of this shift (or of today when shifts are
// not in use) beside the till, with the chosen sale's receipt to reprint or
// save, and goods taken back without leaving the till area.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import styled from 'styled-components';
import { salesApi } from '../cloud/endpoints';
import { useDesktop } from '../frame/contracts/desktop';
import { useOperator } from '../frame/contracts/operator';
import { useShift, type OpenShift } from '../frame/contracts/shift';
import { isOfflineUnavailable } from '../frame/errors';
import { Receipt, toReceiptData } from '../receipts';
import type { SaleView } from '../store-api/types';
import { formatNairaAmount } from '../till/money';
import { TillHeader } from '../till/TillHeader';
import { Button } from '../ui/buttons';
import { DataTable, type Column } from '../ui/DataTable';
import { KeyCap } from '../ui/heldKeys';
import { ChevronDown, ReceiptText } from '../ui/icons';
import { Menu, MenuItem } from '../ui/menu';
import { modalStack } from '../ui/modalStack';
import { LoadError, StatusBadge } from '../ui/status';
import { useToast } from '../ui/toast';
import { Tooltip } from '../ui/tooltip';
import { printWithNotice, useReceiptTools } from './receipt-tools';
import { ReturnDialog } from './ReturnDialog';
import { SyncProblem, useReceiptBusiness } from './SaleDetail';
import { saleCustomerName, saleDisplayStatus, saleReceiptRef, saleReturnState, saleUnits } from './rules';

export const MY_SALES_LIMIT = 200;
export const MY_SALES_FALLBACK_PAGE = 100;

const PAID_BY: Readonly<Record<string, string>> = { cash: 'Cash', transfer: 'Transfer', card: 'Card' };
const TIME = new Intl.DateTimeFormat('en-GB', { hour: 'numeric', minute: '2-digit' });

function localMidnight(now = new Date()): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

/** In the list as a sale of this person: no name on the sale, or no name of our own, counts as ours. */
export function soldBy(sale: SaleView, name: string | null | undefined): boolean {
  const mine = (name ?? '').trim().toLowerCase();
  const theirs = (sale.operator?.name ?? '').trim().toLowerCase();
  return mine === '' || theirs === '' || theirs === mine;
}

/**
 * The person's sales since the start. Where the local sales cannot be read
 * here, the newest page of sales is filtered instead.
 */
export async function loadMySales(start: Date, name: string | null | undefined): Promise<SaleView[]> {
  try {
    const query = name ? { from: start.toISOString(), operator: name } : { from: start.toISOString() };
    return (await salesApi.find(query, { limit: MY_SALES_LIMIT, offset: 0 })).sales;
  } catch (error) {
    if (!isOfflineUnavailable(error)) throw error;
    const page = await salesApi.list({ page_size: MY_SALES_FALLBACK_PAGE });
    const since = start.getTime();
    return (page.sales ?? []).filter((sale) => Date.parse(sale.created_at) >= since && soldBy(sale, name));
  }
}

const Page = styled.div`
  display: flex;
  flex-direction: column;
  height: 100%;
  background: #f7f6f0;
`;
const Scroll = styled.div`
  flex: 1;
  overflow-y: auto;
  mask-image: linear-gradient(to bottom, transparent, #000 0.75rem, #000 calc(100% - 0.75rem), transparent);
`;
const Grid = styled.div`
  display: grid;
  grid-template-columns: minmax(0, 1fr) 21.25rem;
  gap: 1.5rem;
  padding: 1rem 1.5rem 1.5rem;
  align-items: start;
`;
const Side = styled.aside`
  position: sticky;
  top: 1rem;
  margin-top: 3rem;
  display: grid;
  gap: 0.75rem;
`;
const Figures = styled.p`
  margin: 0 0 0.75rem;
  min-height: 1.5rem;
  font-size: 0.9375rem;
  color: #625849;
  & b { color: #000; font-weight: 500; }
`;
const Muted = styled.span`
  color: #625849;
`;
const Paper = styled.div`
  background: #fff;
  border: 1px solid #dfded8;
  border-radius: 0.25rem;
  box-shadow: 0 2px 8px rgba(75, 56, 13, 0.08);
  padding: 1.125rem 1.125rem 1.25rem;
  font-size: 0.8125rem;
`;
const Buttons = styled.div`
  display: grid;
  grid-template-columns: 1fr 1fr;
  gap: 0.5rem;
`;
const NoneChosen = styled.div`
  display: grid;
  justify-items: center;
  gap: 0.5rem;
  text-align: center;
  padding: 2.5rem 1rem;
  color: #625849;
  & .round { display: grid; place-items: center; width: 3rem; height: 3rem; border-radius: 50%; background: #efede6; }
  & b { color: #000; font-weight: 500; }
`;
const Blocked = styled.div`
  width: 26rem;
  max-width: 100%;
  margin: 4rem auto;
  text-align: center;
  display: grid;
  gap: 0.75rem;
  justify-items: center;
  & h2 { font-size: 1.25rem; font-weight: 500; }
  & p { color: #625849; }
`;

export function MySalesScreen() {
  const { operator } = useOperator();
  const shifts = useShift();
  const me = shifts.user?.id ?? operator?.id ?? null;
  const own: OpenShift | null = shifts.shift && me && shifts.shift.openedBy?.id === me ? shifts.shift : null;
  const blocked = shifts.active && !own;

  return (
    <Page>
      <TillHeader />
      {blocked ? (
        <Blocked>
          <h2>Start a shift to see your sales</h2>
          <p>My sales lists the sales you make in your shift. Start one, and each sale you complete shows here.</p>
          {shifts.shift ? null : (
            <Button type="button" onClick={() => shifts.requestStart()}>
              Start shift
            </Button>
          )}
        </Blocked>
      ) : (
        <MySalesList name={operator?.name ?? null} start={own ? new Date(own.openedAt) : localMidnight()} inShift={own !== null} />
      )}
    </Page>
  );
}

function MySalesList({ name, start, inShift }: { name: string | null; start: Date; inShift: boolean }) {
  const startText = start.toISOString();
  const query = useQuery({
    queryKey: ['sales', 'mine', name, startText],
    queryFn: () => loadMySales(new Date(startText), name),
    retry: false,
  });
  const business = useReceiptBusiness();
  const linked = useDesktop().mode !== 'offline';
  const toast = useToast();
  const tools = useReceiptTools();
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [returning, setReturning] = useState<SaleView | null>(null);
  const receiptRef = useRef<HTMLDivElement>(null);

  const sales = query.data ?? [];
  const chosen = sales.find((sale) => sale.id === chosenId) ?? null;
  const anyReturn = sales.some((sale) => saleReturnState(sale) !== 'none');
  const receipt = chosen ? toReceiptData(chosen, business) : null;

  const print = () => {
    if (chosen) void printWithNotice(tools, receiptRef.current, saleReceiptRef(chosen), toast);
  };
  const printRef = useRef(print);
  printRef.current = print;
  const chosenRef = useRef(chosen);
  chosenRef.current = chosen;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!event.ctrlKey || event.metaKey || event.altKey || event.shiftKey || event.code !== 'KeyP') return;
      // A dialog (the return, a keypad) keeps its own keys.
      if (modalStack.size > 0 || document.querySelector('[role="dialog"]')) return;
      event.preventDefault();
      if (chosenRef.current) printRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const columns: Column<SaleView>[] = [
    { key: 'time', header: 'Time', width: '5.5rem', render: (sale) => <Muted>{TIME.format(new Date(sale.created_at))}</Muted> },
    { key: 'customer', header: 'Customer', render: (sale) => saleCustomerName(sale) || 'Walk-in customer' },
    { key: 'items', header: 'Items', width: '5rem', align: 'right', render: (sale) => saleUnits(sale) },
    { key: 'paid', header: 'Paid by', width: '7rem', whole: true, render: (sale) => PAID_BY[sale.payment?.method ?? 'cash'] ?? 'Paid' },
    ...(anyReturn
      ? [
          {
            key: 'status',
            header: 'Status',
            width: '10rem',
            whole: true,
            render: (sale: SaleView) => (saleReturnState(sale) === 'none' ? null : <StatusBadge status={saleDisplayStatus(sale)} />),
          },
        ]
      : []),
    { key: 'amount', header: 'Amount', width: '8rem', align: 'right', render: (sale) => formatNairaAmount(sale.total) },
  ];

  if (query.isError) {
    return (
      <Scroll>
        <LoadError what="your sales" retry={() => query.refetch()} />
      </Scroll>
    );
  }

  const total = sales.reduce((sum, sale) => sum + (Number.isFinite(sale.total) ? sale.total : 0), 0);
  const state = chosen ? saleReturnState(chosen) : 'none';
  return (
    <Scroll>
      <Grid style={sales.length > 0 ? undefined : { gridTemplateColumns: 'minmax(0, 1fr)' }}>
        <div>
          <Figures aria-live="polite">
            {query.isPending ? null : (
              <>
                {`${sales.length} ${sales.length === 1 ? 'sale' : 'sales'} · `}
                <b>{formatNairaAmount(total)}</b>
              </>
            )}
          </Figures>
          <DataTable
            columns={columns}
            data={sales}
            rowKey={(sale) => sale.id}
            onRowClick={(sale) => setChosenId(sale.id)}
            selectedKey={chosenId}
            loading={query.isPending}
            emptyState={
              <p style={{ textAlign: 'center', color: '#625849', padding: '2.5rem' }}>
                {inShift
                  ? 'No sales in this shift yet. Each sale you complete shows here.'
                  : 'No sales yet today. Each sale you complete shows here.'}
              </p>
            }
          />
        </div>
        {sales.length > 0 ? (
          <Side aria-label="Receipt">
            {chosen && receipt ? (
              <>
                {linked && chosen.sync_state === 'attention' ? <SyncProblem /> : null}
                <Paper>
                  <Receipt data={receipt} ref={receiptRef} />
                </Paper>
                <Buttons>
                  <Menu
                    trigger={
                      <Button type="button" $variant="secondary" $fullWidth>
                        More
                        <ChevronDown size={16} />
                      </Button>
                    }
                  >
                    {state !== 'full' ? (
                      <MenuItem onSelect={() => setReturning(chosen)}>{state === 'partial' ? 'Take the rest back' : 'Take goods back'}</MenuItem>
                    ) : null}
                    <MenuItem onSelect={() => void tools.save(receipt, toast)}>Save receipt as a file</MenuItem>
                  </Menu>
                  <Tooltip label="Print this receipt" shortcut="Ctrl + P">
                    <Button type="button" $fullWidth onClick={print}>
                      Print receipt
                      <KeyCap>P</KeyCap>
                    </Button>
                  </Tooltip>
                </Buttons>
              </>
            ) : (
              <NoneChosen>
                <span className="round">
                  <ReceiptText size={20} />
                </span>
                <b>No sale picked</b>
                <span>Pick a sale in the list to see its receipt.</span>
              </NoneChosen>
            )}
          </Side>
        ) : null}
      </Grid>
      <ReturnDialog sale={returning} onClose={() => setReturning(null)} onDone={() => setReturning(null)} />
    </Scroll>
  );
}
