// The till's dialogs for who the sale is for, the whole-sale discount and the
// carts held the older way.

import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState, type FormEvent } from 'react';
import styled from 'styled-components';
import { customersApi } from '../cloud/endpoints';
import { cleanName, NAME_LIMITS, nameTooLong } from '../engine/names';
import { normalizePhone } from '../engine/phone';
import type { TaxConfig } from '../engine/tax';
import type { CustomerView } from '../store-api/types';
import { Button } from '../ui/buttons';
import { Field, FieldError, Input, Label } from '../ui/fields';
import { Modal } from '../ui/Modal';
import { cartTotals, cartUnits, checkDiscount, type CartCustomer, type SaleDiscount } from './cart';
import { formatNaira, formatNairaAmount, parseNairaInput, plainAmount, toKobo, toNaira } from './money';
import type { HeldCart } from './open-sales';

const Notice = styled.p<{ $tone?: 'error' | 'info' | 'warn' }>`
  padding: 0.625rem 0.875rem;
  border-radius: 0.75rem;
  background: ${(p) => (p.$tone === 'error' ? '#FDECEC' : p.$tone === 'warn' ? '#FBEFD2' : '#EEF1FD')};
  color: ${(p) => (p.$tone === 'error' ? '#B42318' : p.$tone === 'warn' ? '#8A5A00' : '#3550C8')};
`;

const Rows = styled.ul`
  list-style: none;
  display: flex;
  flex-direction: column;
  gap: 0.25rem;
  max-height: 340px;
  overflow-y: auto;
`;

const RowButton = styled.button`
  display: flex;
  align-items: center;
  gap: 0.75rem;
  width: 100%;
  min-height: 44px;
  padding: 0.5rem;
  border: 0;
  border-radius: 0.75rem;
  background: transparent;
  text-align: left;
  &:hover { background: #f4f2eb; }
`;

const Badge = styled.span`
  flex: none;
  width: 2.25rem;
  height: 2.25rem;
  border-radius: 50%;
  display: inline-flex;
  align-items: center;
  justify-content: center;
  background: #edebe4;
  font-size: 0.8125rem;
`;

const Sub = styled.span`
  display: block;
  font-size: 0.8125rem;
  color: #625849;
`;

// ---------------------------------------------------------------- customers

export function toCartCustomer(record: CustomerView): CartCustomer {
  return {
    id: record.id,
    name: record.name,
    phone_no: record.phone_no ?? null,
    email: record.email ?? null,
    address: typeof record.address === 'string' ? record.address : null,
  };
}


export interface CustomerPickerProps {
  open: boolean;
  onClose: () => void;
  onSelect: (customer: CartCustomer | null) => void;
  canSave: boolean;
  title?: string;
  allowNone?: boolean;
}

export function CustomerPicker(props: CustomerPickerProps) {
  if (!props.open) return null;
  return <OpenCustomerPicker {...props} />;
}

function OpenCustomerPicker({ onClose, onSelect, canSave, title = 'Who is this sale for?', allowNone = true }: CustomerPickerProps) {
  const queryClient = useQueryClient();
  const [view, setView] = useState<'list' | 'form'>('list');
  const [search, setSearch] = useState('');
  const [name, setName] = useState('');
  const [phone, setPhone] = useState('');
  const [email, setEmail] = useState('');
  const [saveToList, setSaveToList] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [duplicate, setDuplicate] = useState<CustomerView | null>(null);
  const [saving, setSaving] = useState(false);

  const list = useQuery({
    queryKey: ['customers', 'pos-search', search],
    queryFn: () => customersApi.list({ page_size: 20, search_term: search || undefined }),
    enabled: view === 'list',
  });

  const select = (customer: CartCustomer | null) => {
    onSelect(customer);
    onClose();
  };

  const submit = async (skipDuplicateCheck = false) => {
    const trimmed = String(cleanName(name));
    if (!trimmed) {
      setError("Type the customer's name.");
      return;
    }
    if (nameTooLong(trimmed)) {
      setError(NAME_LIMITS.customer);
      return;
    }
    const customer: CartCustomer = { id: '', name: trimmed, phone_no: phone.trim() || null, email: email.trim() || null };
    if (!canSave || !saveToList) {
      select(customer);
      return;
    }
    setSaving(true);
    setError(null);
    try {
      if (customer.phone_no && !skipDuplicateCheck) {
        const found = await customersApi.list({ page_size: 5, search_term: customer.phone_no });
        const phone = normalizePhone(customer.phone_no);
        const match = phone === '' ? undefined : (found.customers ?? []).find((c) => normalizePhone(c.phone_no) === phone);
        if (match) {
          setDuplicate(match);
          return;
        }
      }
      const created = await customersApi.create({
        name: trimmed,
        ...(customer.phone_no ? { phone_no: customer.phone_no } : {}),
        ...(customer.email ? { email: customer.email } : {}),
      });
      await queryClient.invalidateQueries({ queryKey: ['customers'] });
      select(toCartCustomer(created));
    } catch (failure) {
      setError((failure instanceof Error && failure.message) || 'Could not add the customer. Nothing was saved.');
    } finally {
      setSaving(false);
    }
  };

  if (view === 'form') {
    const onSubmit = (e: FormEvent) => {
      e.preventDefault();
      void submit(false);
    };
    return (
      <Modal
        open
        onClose={onClose}
        title="New customer"
        footer={
          <>
            <Button type="button" $variant="secondary" onClick={() => setView('list')}>
              Back
            </Button>
            <Button type="submit" form="till-new-customer" disabled={saving || !name.trim()}>
              {saving ? 'Saving...' : 'Use this customer'}
            </Button>
          </>
        }
      >
        <form id="till-new-customer" onSubmit={onSubmit} style={{ display: 'flex', flexDirection: 'column', gap: '1rem' }}>
          <Field>
            <Label>Name</Label>
            <Input autoFocus value={name} onChange={(e) => { setName(e.target.value); setDuplicate(null); }} />
          </Field>
          <Field>
            <Label>Phone number (optional)</Label>
            <Input type="tel" inputMode="tel" value={phone} onChange={(e) => { setPhone(e.target.value); setDuplicate(null); }} />
          </Field>
          <Field>
            <Label>Email (optional)</Label>
            <Input type="email" value={email} onChange={(e) => setEmail(e.target.value)} />
          </Field>
          {canSave ? (
            <label style={{ display: 'flex', gap: '0.5rem', alignItems: 'center' }}>
              <input type="checkbox" checked={saveToList} onChange={(e) => setSaveToList(e.target.checked)} />
              Save to my customers list
            </label>
          ) : (
            <Notice $tone="info">Your role cannot add customers to the list, so this name goes on this receipt only.</Notice>
          )}
          {duplicate ? (
            <Notice $tone="warn" role="alert">
              {duplicate.name} already has this phone number.{' '}
              <Button type="button" $size="s" $variant="secondary" onClick={() => select(toCartCustomer(duplicate))}>
                {`Use ${duplicate.name}`}
              </Button>{' '}
              <Button type="button" $size="s" $variant="secondary" onClick={() => void submit(true)}>
                Add as a new customer
              </Button>
            </Notice>
          ) : null}
          {error ? <FieldError>{error}</FieldError> : null}
        </form>
      </Modal>
    );
  }

  const customers = list.data?.customers ?? [];
  return (
    <Modal
      open
      onClose={onClose}
      title={title}
      pinned={
        <Input
          autoFocus
          type="search"
          aria-label="Search customers"
          placeholder="Search by name, phone or email..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      }
      footerStart={
        allowNone ? (
          <Button type="button" $variant="secondary" onClick={() => select(null)}>
            No customer
          </Button>
        ) : undefined
      }
      footer={
        <Button
          type="button"
          onClick={() => {
            setName(search.trim());
            setPhone('');
            setEmail('');
            setError(null);
            setDuplicate(null);
            setView('form');
          }}
        >
          + New customer
        </Button>
      }
    >
      {list.isLoading ? null : list.isError ? (
        <p>
          Could not load your customers.{' '}
          <Button type="button" $variant="link" onClick={() => void list.refetch()}>
            Try again
          </Button>
        </p>
      ) : customers.length === 0 ? (
        <p>{search ? 'No one with that name or number.' : 'No customers yet.'}</p>
      ) : (
        <Rows aria-label="Customers">
          {customers.map((c) => {
            const contact = [c.phone_no, c.email].filter(Boolean).join(' · ') || 'No contact details';
            return (
              <li key={c.id}>
                <RowButton type="button" onClick={() => select(toCartCustomer(c))}>
                  <Badge aria-hidden="true">{c.name.slice(0, 2).toUpperCase()}</Badge>
                  <span>
                    {c.name}
                    <Sub>{contact}</Sub>
                  </span>
                </RowButton>
              </li>
            );
          })}
        </Rows>
      )}
    </Modal>
  );
}

// ---------------------------------------------------------------- discount

export interface DiscountDialogProps {
  open: boolean;
  onClose: () => void;
  /** Naira. */
  subtotal: number;
  current: SaleDiscount | null;
  onApply: (discount: SaleDiscount | null) => void;
}

const PRESETS = [5, 10, 15, 20];

export function DiscountDialog(props: DiscountDialogProps) {
  if (!props.open) return null;
  return <OpenDiscountDialog {...props} />;
}

function OpenDiscountDialog({ onClose, subtotal, current, onApply }: DiscountDialogProps) {
  const [mode, setMode] = useState<SaleDiscount['mode']>(current?.mode ?? 'percent');
  const [text, setText] = useState(current ? plainAmount(current.value) : '');
  const value = parseNairaInput(text);
  const discount = value !== null && value > 0 ? { mode, value } : null;
  const subtotalKobo = toKobo(subtotal);
  const checked = checkDiscount(subtotalKobo, discount);
  const valid = discount !== null && !checked.problem && checked.kobo > 0;
  const apply = (next: SaleDiscount | null) => {
    onApply(next);
    onClose();
  };
  return (
    <Modal
      open
      onClose={onClose}
      title="Give a discount"
      width={480}
      footerStart={
        current ? (
          <Button type="button" $variant="secondary" $tone="destructive" onClick={() => apply(null)}>
            Remove discount
          </Button>
        ) : undefined
      }
      footer={
        <Button type="button" disabled={!valid} onClick={() => discount && apply(discount)}>
          Apply discount
        </Button>
      }
    >
      <p>The sale comes to {formatNairaAmount(subtotal)} before the discount.</p>
      <div role="group" aria-label="Kind of discount" style={{ display: 'flex', gap: '0.5rem' }}>
        {(['percent', 'amount'] as const).map((m) => (
          <Button key={m} type="button" $variant={mode === m ? 'primary' : 'secondary'} aria-pressed={mode === m} onClick={() => setMode(m)}>
            {m === 'percent' ? 'Percent (%)' : 'Naira amount (₦)'}
          </Button>
        ))}
      </div>
      <Field>
        <Label>{mode === 'percent' ? 'Percent off' : 'Naira off'}</Label>
        <Input
          autoFocus
          inputMode="decimal"
          placeholder={mode === 'percent' ? '10' : '500'}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      </Field>
      {mode === 'percent' ? (
        <div style={{ display: 'flex', gap: '0.5rem' }}>
          {PRESETS.map((p) => (
            <Button key={p} type="button" $variant="secondary" $size="s" onClick={() => setText(String(p))}>
              {p}%
            </Button>
          ))}
        </div>
      ) : null}
      {checked.problem ? <Notice $tone="error" role="alert">{checked.problem}</Notice> : null}
      {valid ? (
        <p role="status">
          Takes {formatNaira(checked.kobo)} off. The customer pays {formatNaira(subtotalKobo - checked.kobo)}.
        </p>
      ) : null}
    </Modal>
  );
}

// ---------------------------------------------------------------- held carts

/** A held cart's amount in naira: the plain sum when prices include tax, else the amount due. */
export function heldSaleTotal(entry: HeldCart, taxConfig: TaxConfig | null): number {
  const lines = entry.draft.lines.map((l) => ({ price: l.item.price, quantity: l.quantity, taxGroupId: l.item.tax_group_id ?? null }));
  if (taxConfig?.prices_include_tax !== false) {
    return toNaira(lines.reduce((sum, l) => sum + toKobo(l.price) * l.quantity, 0));
  }
  return toNaira(cartTotals(taxConfig, lines, entry.draft.discount).payableKobo);
}

export interface HeldSalesDialogProps {
  open: boolean;
  onClose: () => void;
  held: HeldCart[];
  onRecall: (id: string) => void;
  onDelete: (id: string) => void;
  cartHasItems: boolean;
  taxConfig: TaxConfig | null;
}

function heldTime(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit' });
}

export function HeldSalesDialog({ open, onClose, held, onRecall, onDelete, cartHasItems, taxConfig }: HeldSalesDialogProps) {
  const [confirming, setConfirming] = useState<string | null>(null);
  useEffect(() => {
    if (!open) setConfirming(null);
  }, [open]);
  return (
    <Modal open={open} onClose={onClose} title="Sales on hold" width={480}>
      {held.length === 0 ? (
        <p>Nothing is on hold. Use "Hold" to set a sale aside while you serve someone else.</p>
      ) : (
        <>
          {cartHasItems ? <Notice $tone="info">The sale on your screen will be put on hold when you bring one back.</Notice> : null}
          <Rows aria-label="Held sales">
            {held.map((entry) => {
              const units = cartUnits(entry.draft);
              const names = entry.draft.lines.slice(0, 2).map((l) => l.item.name).join(', ');
              const more = entry.draft.lines.length - 2;
              const who = entry.draft.customer ? `${entry.draft.customer.name} · ` : '';
              return (
                <li key={entry.id} style={{ padding: '0.5rem 0', borderBottom: '1px solid #DFDED8' }}>
                  <div>
                    {units} {units === 1 ? 'item' : 'items'} · {formatNairaAmount(heldSaleTotal(entry, taxConfig))}
                  </div>
                  <Sub>
                    {who}
                    {names}
                    {more > 0 ? ` and ${more} more` : ''}
                  </Sub>
                  <Sub>
                    Held at {heldTime(entry.heldAt)}
                    {entry.heldBy ? ` by ${entry.heldBy}` : ''}
                  </Sub>
                  <div style={{ display: 'flex', gap: '0.5rem', marginTop: '0.5rem' }}>
                    {confirming === entry.id ? (
                      <>
                        <Button type="button" $size="s" $tone="destructive" onClick={() => onDelete(entry.id)}>
                          Delete it
                        </Button>
                        <Button type="button" $size="s" $variant="secondary" onClick={() => setConfirming(null)}>
                          Keep
                        </Button>
                      </>
                    ) : (
                      <>
                        <Button type="button" $size="s" onClick={() => onRecall(entry.id)}>
                          Bring back
                        </Button>
                        <Button type="button" $size="s" $variant="secondary" aria-label="Delete this held sale" onClick={() => setConfirming(entry.id)}>
                          Delete
                        </Button>
                      </>
                    )}
                  </div>
                </li>
              );
            })}
          </Rows>
        </>
      )}
    </Modal>
  );
}
