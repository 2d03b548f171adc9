// The payment side of the till: customer, method, cash received, the
// transfer that pays the sale, the card slip, the sums and Complete.

import type { UseQueryResult } from '@tanstack/react-query';
import { useRef, type Dispatch, type RefObject, type SetStateAction } from 'react';
import styled from 'styled-components';
import { taxLineLabel } from '../engine/tax';
import { KeyCap } from '../ui/heldKeys';
import { RefreshCw } from '../ui/icons';
import { Field, Input, Label, Select } from '../ui/fields';
import { LabelledSwitch } from '../ui/Switch';
import { useToastClearance } from '../ui/toast';
import { Tooltip } from '../ui/tooltip';
import { quickCashAmounts, type Cart, type CartTotals, type CashChange } from './cart';
import { discountLabel, formatNaira, formatNairaAmount, groupNaira } from './money';
import type { BankDeposit, PayMethod } from './open-sales';
import { cardLast4Digits, isValidCardRef } from './payment';
import { Big, Box, Hint, Panel, SumRow, TILL, ToneButton } from './parts';
import type { OpenSalesHook } from './useOpenSales';

/** The customer's name takes what room is left and is cut with an ellipsis; the button keeps its size. */
const CustomerBlock = styled.span`
  flex: 1;
  min-width: 0;
`;

const CustomerName = styled.span`
  display: block;
  overflow: hidden;
  text-overflow: ellipsis;
  white-space: nowrap;
`;

const CustomerButton = styled(ToneButton)`
  flex: none;
  white-space: nowrap;
`;

export type KeypadTarget = { for: string; anchor: HTMLElement; first?: string } | null;

function depositTime(iso: string | undefined): string {
  const date = iso ? new Date(iso) : null;
  if (!date || Number.isNaN(date.getTime())) return '';
  return date.toLocaleString('en-GB', { day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit' });
}

function depositOption(deposit: BankDeposit): string {
  const parts = [formatNairaAmount(deposit.amount)];
  if (deposit.sender_name) parts.push(deposit.sender_name);
  parts.push(depositTime(deposit.created_at));
  return parts.filter(Boolean).join(', ');
}

export interface PaymentPanelProps {
  open: OpenSalesHook;
  draft: Cart;
  pay: OpenSalesHook['pay'];
  totals: CartTotals;
  dueNaira: number;
  cash: CashChange;
  matching: boolean;
  online: boolean;
  requireCardRef: boolean;
  keypad: KeypadTarget;
  setKeypad: Dispatch<SetStateAction<KeypadTarget>>;
  setReviewing: (on: boolean) => void;
  chooseMethod: (method: PayMethod) => void;
  completeSale: (fromShortcut: boolean) => void;
  openCustomer: () => void;
  deposits: UseQueryResult<unknown>;
  depositList: BankDeposit[];
  offeredDeposits: BankDeposit[];
  depositNote: string | null;
  normalisedRef: string;
  refUsed: boolean;
  autoPrint: boolean;
  saveAutoPrint: (on: boolean) => void;
  statusMessage: string | null;
  canComplete: boolean;
  saving: boolean;
  cashRef: RefObject<HTMLButtonElement | null>;
  completeRef: RefObject<HTMLButtonElement | null>;
}

export function PaymentPanel(props: PaymentPanelProps) {
  const { open, draft, pay, totals, dueNaira, cash, matching, keypad, setKeypad, setReviewing, chooseMethod, completeSale } = props;
  const { deposits, depositList, offeredDeposits, depositNote, normalisedRef, refUsed, statusMessage, canComplete, saving } = props;
  const { cashRef, completeRef } = props;
  const online = props.online;
  // Notices start below the customer row, so they never cover its "Add".
  const customerRow = useRef<HTMLDivElement>(null);
  useToastClearance(customerRow);
  return (
    <Panel aria-label="Payment">
      <SumRow ref={customerRow}>
        <CustomerBlock>
          <Hint>Customer</Hint>
          <CustomerName title={draft.customer?.name}>{draft.customer?.name ?? 'Walk-in customer'}</CustomerName>
        </CustomerBlock>
        <CustomerButton type="button" $tone="plain" onClick={props.openCustomer}>
          {draft.customer ? 'Change' : 'Add'}
          <KeyCap>U</KeyCap>
        </CustomerButton>
      </SumRow>
      <div role="group" aria-label="Payment method" style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: '0.5rem' }}>
        {(['cash', 'transfer', 'card'] as const).map((method) => (
          <Tooltip key={method} label={method === 'transfer' && matching && !online ? 'Matching a transfer needs internet' : undefined}>
            <ToneButton
              type="button"
              $tone={pay.method === method ? 'discount' : 'plain'}
              aria-pressed={pay.method === method}
              onClick={() => chooseMethod(method)}
            >
              {method === 'cash' ? 'Cash' : method === 'transfer' ? 'Transfer' : 'Card'}
              <KeyCap mod="alt">{method === 'cash' ? 'C' : method === 'transfer' ? 'T' : 'K'}</KeyCap>
            </ToneButton>
          </Tooltip>
        ))}
      </div>
      {matching && !online ? <Hint $warn>No internet: cash and card still work. Matching a transfer needs internet.</Hint> : null}

      {pay.method === 'cash' ? (
        <>
          <Field>
            <Label htmlFor="tendered">Cash received</Label>
            <button
              ref={cashRef}
              id="tendered"
              type="button"
              style={{ height: 52, fontSize: '1.375rem', textAlign: 'left', padding: '0 1rem', borderRadius: 12, border: `1px solid ${TILL.line}`, background: '#fff' }}
              onClick={() => {
                if (draft.lines.length > 0) setReviewing(true);
                setKeypad((k) => (k?.for === 'cash' ? null : cashRef.current ? { for: 'cash', anchor: cashRef.current } : null));
              }}
              onFocus={() => {
                if (draft.lines.length > 0) setReviewing(true);
              }}
              onKeyDown={(e) => {
                if (keypad || e.ctrlKey || e.metaKey || e.altKey) return;
                if (/^[0-9]$/.test(e.key)) {
                  e.preventDefault();
                  e.stopPropagation();
                  setKeypad({ for: 'cash', anchor: e.currentTarget, first: e.key });
                } else if (e.key === 'Enter' && !e.repeat) {
                  e.preventDefault();
                  e.stopPropagation();
                  completeSale(false);
                }
              }}
            >
              {formatNairaAmount(cash.tendered)}
            </button>
          </Field>
          <div style={{ display: 'flex', flexWrap: 'wrap', gap: '0.375rem' }}>
            <ToneButton
              type="button"
              $tone="plain"
              onClick={() => {
                open.setPay((p) => ({ ...p, tendered: null }));
                if (draft.lines.length > 0) setReviewing(true);
              }}
            >
              Exact
            </ToneButton>
            {quickCashAmounts(dueNaira).map((amount) => (
              <ToneButton key={amount} type="button" $tone="plain" onClick={() => open.setPay((p) => ({ ...p, tendered: String(amount) }))}>
                {groupNaira(amount)}
              </ToneButton>
            ))}
          </div>
          {draft.lines.length > 0 && cash.shortBy > 0 ? (
            <Box $tone="bad">
              <span>Short by</span>
              <b>{formatNairaAmount(cash.shortBy)}</b>
            </Box>
          ) : draft.lines.length > 0 && cash.change > 0 ? (
            <Box $tone="good">
              <span>Change to give</span>
              <b>{formatNairaAmount(cash.change)}</b>
            </Box>
          ) : null}
        </>
      ) : null}

      {pay.method === 'transfer' && matching && online ? (
        <Field>
          <Label htmlFor="deposit">Transfer received</Label>
          <div style={{ display: 'flex', gap: '0.5rem' }}>
            <Select
              id="deposit"
              disabled={deposits.isLoading}
              value={pay.deposit?._id ?? ''}
              onChange={(e) => {
                const chosen = depositList.find((d) => d._id === e.target.value) ?? null;
                open.setPay((p) => ({ ...p, deposit: chosen }));
              }}
            >
              <option value="">
                {deposits.isLoading
                  ? 'Getting the payments...'
                  : deposits.isError
                    ? 'Could not get the payments'
                    : offeredDeposits.length === 0
                      ? 'None yet'
                      : 'Choose the payment'}
              </option>
              {offeredDeposits.map((d) => (
                <option key={d._id} value={d._id}>
                  {depositOption(d)}
                </option>
              ))}
            </Select>
            <Tooltip label="Look again">
              <ToneButton
                type="button"
                $tone="plain"
                aria-label="Look again for new payments"
                disabled={deposits.isFetching}
                onClick={() => void deposits.refetch()}
              >
                <RefreshCw size={16} />
              </ToneButton>
            </Tooltip>
          </div>
          {depositNote ? (
            <Hint $warn>{depositNote}</Hint>
          ) : !pay.deposit ? (
            <Hint>The transfer that matches this sale. Not in the list yet? Transfers can take a few minutes.</Hint>
          ) : null}
        </Field>
      ) : null}

      {pay.method === 'card' ? (
        <>
          <Field>
            <Label htmlFor="card-ref">Reference number (RRN)</Label>
            <Input
              id="card-ref"
              placeholder="e.g. 123456789012"
              $error={normalisedRef !== '' && !isValidCardRef(normalisedRef)}
              value={pay.cardRef}
              onChange={(e) => {
                const value = e.target.value;
                open.setPay((p) => ({ ...p, cardRef: value }));
              }}
            />
            {refUsed ? (
              <Hint $warn>This reference was already used on another sale. Check the slip before you go on.</Hint>
            ) : (
              <Hint>
                {props.requireCardRef
                  ? "From the card terminal's slip."
                  : "Optional. From the card terminal's slip, so the payment can be matched to your bank statement."}
              </Hint>
            )}
          </Field>
          <Field>
            <Label htmlFor="card-last4">Last 4 digits of the card</Label>
            <Input
              id="card-last4"
              inputMode="numeric"
              maxLength={4}
              placeholder="e.g. 4081"
              value={pay.cardLast4}
              onChange={(e) => {
                const value = cardLast4Digits(e.target.value);
                open.setPay((p) => ({ ...p, cardLast4: value }));
              }}
            />
          </Field>
        </>
      ) : null}

      <div style={{ display: 'grid', gap: '0.375rem', marginTop: 'auto' }}>
        <SumRow>
          <span>Subtotal</span>
          <span>{formatNaira(totals.subtotalKobo)}</span>
        </SumRow>
        {draft.discount && totals.discountKobo > 0 ? (
          <SumRow>
            <span>Discount ({discountLabel(draft.discount)})</span>
            <span>−{formatNaira(totals.discountKobo)}</span>
          </SumRow>
        ) : null}
        {!totals.tax.inclusive && totals.tax.summary.length > 0 ? (
          <div data-testid="pos-taxes-added" role="group" aria-label="Tax added to the total">
            {totals.tax.summary.map((tax) => (
              <SumRow key={tax.tax_id}>
                <span>{taxLineLabel(tax)}</span>
                <span>{formatNaira(tax.amount_kobo)}</span>
              </SumRow>
            ))}
          </div>
        ) : null}
        <SumRow $strong>
          <span>Total</span>
          <span>{formatNaira(totals.payableKobo)}</span>
        </SumRow>
        {totals.tax.inclusive && totals.tax.summary.length > 0 ? (
          <div data-testid="pos-taxes" role="group" aria-label="Tax included in the total">
            {totals.tax.summary.map((tax) => (
              <SumRow key={tax.tax_id}>
                <Hint>Includes {taxLineLabel(tax)}</Hint>
                <Hint>{formatNaira(tax.amount_kobo)}</Hint>
              </SumRow>
            ))}
          </div>
        ) : null}
      </div>
      <LabelledSwitch id="pos-autoprint" label="Print the receipt" checked={props.autoPrint} onChange={(on) => props.saveAutoPrint(on)} />
      <div role="status" style={{ color: TILL.red, minHeight: '1.25rem' }}>
        {statusMessage}
      </div>
      <Big
        ref={completeRef}
        type="button"
        $ready={canComplete && !saving}
        disabled={!canComplete || saving}
        onClick={() => completeSale(false)}
      >
        {saving ? 'Saving...' : 'Complete sale'}
        {canComplete && !saving ? <KeyCap>↵</KeyCap> : null}
      </Big>
    </Panel>
  );
}
