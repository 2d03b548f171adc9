// One sale: what was paid or kept after returns, its items, its details, the
// alerts about an unchecked payment or a sale Kavra would not accept, and the
// actions. The host (the list's side panel or the sale page) places the title,
// the actions and the body it is handed.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useRef, useState, type ReactNode } from 'react';
import styled from 'styled-components';
import { salesApi } from '../cloud/endpoints';
import { useBusinessRecord } from '../frame/contracts/business';
import { Card, CardHeader } from '../frame/page-frame/Card';
import { messageOf, useDesktop } from '../frame/contracts/desktop';
import { useCan } from '../frame/contracts/operator';
import { Receipt, toReceiptData, type ReceiptBusiness, type ReceiptData } from '../receipts';
import type { SaleView } from '../store-api/types';
import { formatNairaAmount } from '../till/money';
import { ActionButton, Button } from '../ui/buttons';
import { DefinitionList, ItemsTable } from '../ui/detail';
import { formatDateTime, formatPhone } from '../ui/format';
import { ChevronDown, Printer } from '../ui/icons';
import { Menu, MenuItem } from '../ui/menu';
import { Modal } from '../ui/Modal';
import { Notice } from '../ui/page';
import { LoadError, Spinner, StatusDot, statusTone } from '../ui/status';
import { useToast } from '../ui/toast';
import { TipText } from '../ui/tips';
import { printWithNotice, useReceiptTools } from './receipt-tools';
import { ReturnDialog } from './ReturnDialog';
import {
  saleCustomerName,
  saleDisplayStatus,
  saleNetTotal,
  salePaymentInfo,
  saleReceiptRef,
  saleReturnedTotal,
  saleReturnState,
  saleSeller,
  saleUnits,
} from './rules';
import { SyncStatePill } from './SyncStatePill';

export const SALE_NOT_FOUND = 'This sale could not be found.';
export const CONFIRM_FAILED = 'The payment could not be marked as received.';
export const SYNC_PROBLEM = 'Kavra could not accept this sale. It is kept here with its stock already taken off.';

export interface SaleDetailParts {
  title: string;
  actions: ReactNode;
  body: ReactNode;
  ready: boolean;
}

export interface SaleDetailProps {
  id: string | null | undefined;
  /** Shown while the sale loads (the list's row). */
  initial?: SaleView | null;
  compact?: boolean;
  children: (parts: SaleDetailParts) => ReactNode;
}

const money = formatNairaAmount;
const capital = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);
const itemsWord = (n: number) => `${n} ${n === 1 ? 'item' : 'items'}`;

/** A read that failed because the sale is not there, rather than because reading failed. */
function isMissing(error: unknown): boolean {
  const status = (error as { response?: { status?: number } } | null)?.response?.status;
  return status === 404 || /not found on this computer\.$/.test(messageOf(error));
}

/** The status word of the overview: a payment still to check shows until anything comes back. */
export function overviewStatus(sale: SaleView): string {
  if (saleReturnState(sale) === 'none' && salePaymentInfo(sale).unconfirmed) return 'payment pending';
  return saleDisplayStatus(sale);
}

/** The business profile for receipts; null while unknown. */
export function useReceiptBusiness(): ReceiptBusiness | null {
  return useBusinessRecord() as ReceiptBusiness | null;
}

const Stack = styled.div<{ $compact: boolean }>`
  display: grid;
  gap: ${(p) => (p.$compact ? '1.25rem' : '1.75rem')};
`;
const Columns = styled.div`
  display: grid;
  grid-template-columns: minmax(0, 2fr) minmax(0, 1fr);
  gap: 1.75rem;
  align-items: start;
  @media (max-width: 1100px) { grid-template-columns: minmax(0, 1fr); }
`;
const AlertRow = styled(Notice)`
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 1rem;
`;
const Overview = styled(Card)`
  padding: 1.125rem;
`;
const Amount = styled.div`
  display: flex;
  align-items: center;
  gap: 1rem;
  font-size: 1.75rem;
  font-weight: 500;
  & > span { display: inline-flex; align-items: center; gap: 0.375rem; font-size: 0.875rem; }
`;
const Muted = styled.span`
  color: #625849;
`;
const Under = styled.div`
  margin-top: 0.375rem;
  font-size: 0.875rem;
  color: #625849;
`;
const ReturnedNote = styled.span`
  margin-left: 0.5rem;
  color: #c42020;
  font-size: 0.8125rem;
`;
const Busy = styled.div`
  display: flex;
  justify-content: center;
  padding: 3rem;
`;

export function SaleDetail({ id, initial = null, compact = false, children }: SaleDetailProps) {
  const query = useQuery({
    queryKey: ['sales', 'one', id],
    queryFn: () => salesApi.get(id as string),
    enabled: Boolean(id),
    placeholderData: initial && initial.id === id ? initial : undefined,
    retry: false,
  });
  const business = useReceiptBusiness();

  if (query.data) return <LoadedSale sale={query.data} business={business} compact={compact} render={children} />;
  if (query.isError) {
    const body = isMissing(query.error) ? <p>{SALE_NOT_FOUND}</p> : <LoadError what="this sale" retry={() => query.refetch()} />;
    return <>{children({ title: 'Sale', actions: null, body, ready: false })}</>;
  }
  return (
    <>
      {children({
        title: 'Sale',
        actions: null,
        body: (
          <Busy aria-busy="true">
            <Spinner />
          </Busy>
        ),
        ready: false,
      })}
    </>
  );
}

/** A loaded sale; a component of its own so its dialogs keep their state while the host re-renders. */
function LoadedSale({
  sale,
  business,
  compact,
  render,
}: {
  sale: SaleView;
  business: ReceiptBusiness | null;
  compact: boolean;
  render: SaleDetailProps['children'];
}) {
  return <>{render(useSaleParts(sale, business, compact))}</>;
}

function useSaleParts(sale: SaleView, business: ReceiptBusiness | null, compact: boolean): SaleDetailParts {
  const can = useCan();
  const toast = useToast();
  const tools = useReceiptTools();
  const receiptRef = useRef<HTMLDivElement>(null);
  const [returning, setReturning] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const receipt = toReceiptData(sale, business);
  const reference = saleReceiptRef(sale);
  const state = saleReturnState(sale);

  const actions = (
    <>
      <Menu
        trigger={
          <ActionButton outline>
            More
            <ChevronDown size={16} />
          </ActionButton>
        }
      >
        {state !== 'full' ? (
          <MenuItem onSelect={() => setReturning(true)}>{state === 'partial' ? 'Take the rest back' : 'Take goods back'}</MenuItem>
        ) : null}
        <MenuItem onSelect={() => void tools.save(receipt, toast)}>Save receipt as a file</MenuItem>
      </Menu>
      <ActionButton onClick={() => void printWithNotice(tools, receiptRef.current, reference, toast)}>
        <Printer size={16} />
        Print receipt
      </ActionButton>
    </>
  );

  const body = (
    <>
      <SaleBody sale={sale} receipt={receipt} compact={compact} mayConfirm={can('sales:update')} onConfirm={() => setConfirming(true)} />
      <div style={{ display: 'none' }}>
        <Receipt data={receipt} ref={receiptRef} />
      </div>
      <ReturnDialog sale={returning ? sale : null} onClose={() => setReturning(false)} onDone={() => setReturning(false)} />
      <MarkReceivedDialog sale={sale} open={confirming} onClose={() => setConfirming(false)} />
    </>
  );
  return { title: `Sale #${reference}`, actions, body, ready: true };
}

function SaleAlerts({ sale, linked, mayConfirm, onConfirm }: { sale: SaleView; linked: boolean; mayConfirm: boolean; onConfirm: () => void }) {
  const unconfirmed = salePaymentInfo(sale).unconfirmed;
  const trouble = linked && sale.sync_state === 'attention';
  if (!unconfirmed && !trouble) return null;
  return (
    <>
      {unconfirmed ? (
        <AlertRow $tone="warning">
          <span>{`This ${sale.payment.method} was taken without a way to check it. Look at your bank, then mark it as received.`}</span>
          {mayConfirm ? (
            <Button type="button" $size="s" onClick={onConfirm}>
              Mark as received
            </Button>
          ) : (
            <span>Ask a manager or the owner to mark it as received.</span>
          )}
        </AlertRow>
      ) : null}
      {trouble ? <SyncProblem /> : null}
    </>
  );
}

export function SyncProblem() {
  return (
    <Notice $tone="error" role="alert">
      {SYNC_PROBLEM}{' '}
      <a href="#/sync" style={{ textDecoration: 'underline', fontWeight: 500, color: 'inherit' }}>
        Open Sending to Kavra to see what to do
      </a>
    </Notice>
  );
}

function SaleBody({
  sale,
  receipt,
  compact,
  mayConfirm,
  onConfirm,
}: {
  sale: SaleView;
  receipt: ReceiptData;
  compact: boolean;
  mayConfirm: boolean;
  onConfirm: () => void;
}) {
  const linked = useDesktop().mode !== 'offline';
  const state = saleReturnState(sale);
  const word = overviewStatus(sale);
  const units = saleUnits(sale);
  const items = <ItemsCard sale={sale} compact={compact} />;
  const details = <DetailsCard sale={sale} receipt={receipt} compact={compact} linked={linked} />;
  return (
    <Stack $compact={compact}>
      <SaleAlerts sale={sale} linked={linked} mayConfirm={mayConfirm} onConfirm={onConfirm} />
      <Overview as="section" aria-label="Overview">
        <Muted>{state === 'none' ? 'Paid' : 'Kept after returns'}</Muted>
        <Amount>
          {money(state === 'none' ? sale.total : saleNetTotal(sale))}
          <span>
            <StatusDot $tone={statusTone(word)} />
            {capital(word)}
          </span>
        </Amount>
        <Under>{`${salePaymentInfo(sale).method} · ${itemsWord(units)} · ${formatDateTime(sale.created_at)}`}</Under>
      </Overview>
      {compact ? (
        <>
          {items}
          {details}
        </>
      ) : (
        <Columns>
          {items}
          {details}
        </Columns>
      )}
    </Stack>
  );
}

/** Units of a line that came back: all of a sale refunded before returns were itemised. */
function unitsBack(sale: SaleView, line: SaleView['items'][number]): number {
  if (sale.status === 'refunded' && !sale.return_state) return line.quantity;
  return line.returned_quantity ?? 0;
}

function ItemsCard({ sale, compact }: { sale: SaleView; compact: boolean }) {
  const span = compact ? 2 : 3;
  const anyBack = sale.items.some((line) => unitsBack(sale, line) > 0) || saleReturnState(sale) === 'full';
  const taxOnTop = sale.tax_on_top === true;
  return (
    <Card as="section" aria-label="Items">
      <CardHeader title="Items" />
      <ItemsTable>
        <colgroup>
          <col />
          <col style={{ width: compact ? '3.5rem' : '5rem' }} />
          {compact ? null : <col style={{ width: '9rem' }} />}
          <col style={{ width: compact ? '7.5rem' : '9rem' }} />
        </colgroup>
        <thead>
          <tr>
            <th>Product</th>
            <th className="num">Qty</th>
            {compact ? null : <th className="num">Price</th>}
            <th className="num">Amount</th>
          </tr>
        </thead>
        <tbody>
          {sale.items.map((line, i) => {
            const back = unitsBack(sale, line);
            return (
              <tr key={`${line.item_id}|${line.sku}|${i}`}>
                <td>
                  <TipText text={line.name}>
                    <span>{line.name}</span>
                  </TipText>
                  {back > 0 ? <ReturnedNote>{back >= line.quantity ? 'returned' : `${back} returned`}</ReturnedNote> : null}
                </td>
                <td className="num">{line.quantity}</td>
                {compact ? null : <td className="num muted">{money(line.price)}</td>}
                <td className="num">{money(line.subtotal)}</td>
              </tr>
            );
          })}
        </tbody>
        <tfoot>
          {sale.total_discount > 0 ? <FootRow span={span} label="Discount" value={`−${money(sale.total_discount)}`} /> : null}
          {taxOnTop ? <FootRow span={span} label="Subtotal" value={money(sale.subtotal)} /> : null}
          {taxOnTop ? (sale.tax_lines ?? []).map((tax) => <FootRow key={tax.tax_id} span={span} label={tax.label} value={money(tax.amount)} />) : null}
          <FootRow span={span} label="Total" value={money(sale.total)} />
          {anyBack ? <FootRow span={span} label="Handed back" value={`−${money(saleReturnedTotal(sale))}`} /> : null}
        </tfoot>
      </ItemsTable>
    </Card>
  );
}

function FootRow({ span, label, value }: { span: number; label: string; value: string }) {
  return (
    <tr>
      <td colSpan={span}>{label}</td>
      <td className="num">{value}</td>
    </tr>
  );
}

function DetailsCard({ sale, receipt, compact, linked }: { sale: SaleView; receipt: ReceiptData; compact: boolean; linked: boolean }) {
  const seller = saleSeller(sale);
  const customer = saleCustomerName(sale);
  const phone = typeof sale.customer_info?.phone_no === 'string' ? sale.customer_info.phone_no : '';
  const method = (sale.payment?.method ?? 'cash').toLowerCase();
  const rows: Array<[string, ReactNode, boolean?]> = [];
  rows.push(['Sold by', seller || 'Not recorded', !seller]);
  rows.push(['Customer', customer || 'Walk-in', !customer]);
  if (phone) rows.push(['Phone', formatPhone(phone)]);
  if (sale.payment?.reference) rows.push([method === 'card' ? 'Card reference' : 'Transfer reference', sale.payment.reference]);
  if (method === 'card' && sale.payment?.last4) rows.push(['Card', `•••• ${sale.payment.last4}`]);
  if (method === 'cash' && sale.change > 0) rows.push(['Change given', money(sale.change)]);
  if (receipt.tillRef) rows.push(['Till number', receipt.tillRef]);
  if (sale.payment_confirmed_at) {
    const by = sale.payment_confirmed_by?.name;
    rows.push(['Payment confirmed', `${by ? `${by}, ` : ''}${formatDateTime(sale.payment_confirmed_at)}`]);
  }
  if (linked && sale.sync_state === 'pending') rows.push(['Sent to Kavra', <SyncStatePill key="pill" state="pending" />]);
  return (
    <Card as="section" aria-label="Details">
      <CardHeader title="Details" />
      <DefinitionList $labelWidth={compact ? '10rem' : undefined}>
        {rows.map(([label, value, none]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd className={none ? 'none' : undefined}>{value}</dd>
          </div>
        ))}
      </DefinitionList>
    </Card>
  );
}

function MarkReceivedDialog({ sale, open, onClose }: { sale: SaleView; open: boolean; onClose: () => void }) {
  const [saving, setSaving] = useState(false);
  const toast = useToast();
  const queries = useQueryClient();
  const total = money(sale.total);
  const customer = saleCustomerName(sale);
  const reference = sale.payment?.reference;

  const confirm = async () => {
    setSaving(true);
    try {
      await salesApi.confirmPayment(sale.id);
      onClose();
      void queries.invalidateQueries({ queryKey: ['sales'] });
      toast.success(`Marked as received: ${total} from ${customer || 'the customer'}.`);
    } catch (failure) {
      onClose();
      toast.error(messageOf(failure).trim() || CONFIRM_FAILED);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      open={open}
      onClose={saving ? () => undefined : onClose}
      title="Mark as received"
      width={440}
      footer={
        <>
          <Button type="button" $variant="secondary" disabled={saving} onClick={onClose}>
            Not yet
          </Button>
          <Button type="button" autoFocus disabled={saving} onClick={() => void confirm()}>
            {saving ? 'Saving...' : 'Yes, it arrived'}
          </Button>
        </>
      }
    >
      <p>
        Did <b>{total}</b> from <b>{customer || 'the customer'}</b> reach your account?
        {reference ? ` The reference typed was ${reference}.` : ''} Only say yes after you have looked at your bank.
      </p>
    </Modal>
  );
}
