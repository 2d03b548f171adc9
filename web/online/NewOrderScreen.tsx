// A new delivery order for a saved customer: products with quantities, a due
// date, where the order is now and a note for the tracking page.

import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState, type ComponentType, type KeyboardEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import styled from 'styled-components';
import { inventoryApi, ordersApi } from '../cloud/endpoints';
import { useCan } from '../frame/contracts/operator';
import { Card, CardHeader, PageLayout } from '../frame/page-frame';
import type { CartCustomer } from '../till/cart';
import { CustomerPicker as TillCustomerPicker, type CustomerPickerProps } from '../till/dialogs';
import { Button, IconButton } from '../ui/buttons';
import { DateField } from '../ui/dates';
import { DetailColumns, DetailStack, ItemsTable } from '../ui/detail';
import { Input, SearchInput, Textarea } from '../ui/fields';
import { formatCount, formatMoney } from '../ui/format';
import { X } from '../ui/icons';
import { useToast } from '../ui/toast';
import { Tooltip } from '../ui/tooltip';
import { useDebouncedValue } from '../ui/utils';
import {
  addOrderLine,
  canCreateOrder,
  cleanQuantity,
  lineQuantity,
  newOrderBody,
  orderDefaultDueDay,
  orderLinesCount,
  orderLinesKobo,
  type OrderLine,
  type OrderProduct,
} from './new-order-model';
import { pluralCount } from './orders-model';
import { CustomerContact, failureText, FormRow, FormStack, Muted } from './shared';

export const NEEDS_SAVED_CUSTOMER = 'An order needs a customer from your list. Ask a manager to add them.';

const Results = styled.ul`
  list-style: none;
  margin-top: 0.5rem;
  border: 1px solid #dfded8;
  border-radius: 0.5rem;
  background: #fff;
`;

const ResultButton = styled.button`
  display: flex;
  justify-content: space-between;
  gap: 1rem;
  width: 100%;
  min-height: 44px;
  padding: 0.5rem 0.75rem;
  text-align: left;
  &:hover, &:focus-visible { background: #edebe4; }
`;

const CardBody = styled.div`
  padding: 1rem 1.125rem;
`;

const Warn = styled.div`
  font-size: 0.8125rem;
  color: #b26b00;
`;

function stockText(product: OrderProduct): string {
  const stock = Number(product.quantity_in_stock ?? 0);
  return stock > 0 ? `${formatCount(stock)} left` : 'Out of stock';
}

/** The till's customer picker chooses who the order is for; tests may pass a stand-in. */
export function NewOrderScreen({ CustomerPicker = TillCustomerPicker }: { CustomerPicker?: ComponentType<CustomerPickerProps> }) {
  const navigate = useNavigate();
  const client = useQueryClient();
  const toast = useToast();
  const can = useCan();
  const [customer, setCustomer] = useState<CartCustomer | null>(null);
  const [picking, setPicking] = useState(false);
  const [dueDay, setDueDay] = useState(() => orderDefaultDueDay());
  const [place, setPlace] = useState('');
  const [note, setNote] = useState('');
  const [lines, setLines] = useState<OrderLine[]>([]);
  const [search, setSearch] = useState('');
  const [focusId, setFocusId] = useState<string | null>(null);
  const term = useDebouncedValue(search.trim(), 250);

  const found = useQuery({
    queryKey: ['inventory', 'order-search', term],
    queryFn: () => inventoryApi.list({ search_term: term, page_size: 8 }),
    enabled: term !== '',
  });
  const results: OrderProduct[] = (found.data?.inventory ?? []).map((p) => ({
    id: p.id,
    name: p.name,
    price: Number(p.price) || 0,
    quantity_in_stock: Number(p.quantity_in_stock) || 0,
  }));

  useEffect(() => {
    if (!focusId) return;
    const field = document.getElementById(`qty-${focusId}`) as HTMLInputElement | null;
    field?.focus();
    field?.select();
    setFocusId(null);
  }, [focusId, lines]);

  const add = (product: OrderProduct) => {
    setLines((current) => addOrderLine(current, product));
    setSearch('');
    setFocusId(product.id);
  };

  const onSearchKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      setSearch('');
    } else if (e.key === 'Enter' && term && results[0]) {
      e.preventDefault();
      add(results[0]);
    }
  };

  const form = { customerId: customer?.id ?? null, dueDay, place, note, lines };
  const create = useMutation({
    mutationFn: () => ordersApi.create(String(customer?.id), newOrderBody(form)),
    onSuccess: () => {
      void client.invalidateQueries({ queryKey: ['orders'] });
      toast.success(`Order for ${customer?.name ?? ''} created.`);
      navigate('/orders');
    },
    onError: (error) => toast.error(failureText(error, 'Could not create the order. Nothing was saved.')),
  });

  const count = orderLinesCount(lines);
  const totalKobo = orderLinesKobo(lines);
  const itemsNote = `${pluralCount(count, 'item')}${lines.length > 1 ? ` · ${pluralCount(lines.length, 'product')}` : ''}`;
  const setQuantity = (id: string, typed: string) =>
    setLines((current) => current.map((l) => (l.product.id === id ? { ...l, quantity: cleanQuantity(typed) } : l)));

  const itemsCard = (
    <Card>
      <CardHeader title="Items" note={itemsNote} />
      <CardBody>
        <SearchInput
          placeholder="Search products by name or code"
          aria-label="Search products"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          onKeyDown={onSearchKey}
        />
        {term ? (
          <Results aria-label="Products found">
            {found.isFetching && results.length === 0 ? (
              <li style={{ padding: '0.5rem 0.75rem' }}>Searching...</li>
            ) : results.length === 0 ? (
              <li style={{ padding: '0.5rem 0.75rem' }}>No product called &quot;{term}&quot;.</li>
            ) : (
              results.map((p) => (
                <li key={p.id}>
                  <ResultButton type="button" onClick={() => add(p)}>
                    <span>{p.name}</span>
                    <Muted>
                      {formatMoney(p.price)} · {stockText(p)}
                    </Muted>
                  </ResultButton>
                </li>
              ))
            )}
          </Results>
        ) : null}
        {lines.length === 0 ? (
          <Muted as="p" style={{ marginTop: '1rem' }}>
            Search for a product to add it, then type how many.
          </Muted>
        ) : (
          <ItemsTable style={{ marginTop: '1rem' }}>
            <thead>
              <tr>
                <th>Product</th>
                <th>Qty</th>
                <th>Price</th>
                <th>Amount</th>
                <th aria-label="Remove" />
              </tr>
            </thead>
            <tbody>
              {lines.map((l) => {
                const qty = lineQuantity(l.quantity);
                const stock = Number(l.product.quantity_in_stock ?? 0);
                return (
                  <tr key={l.product.id}>
                    <td>
                      {l.product.name}
                      {qty > stock ? <Warn>Only {formatCount(stock)} in stock</Warn> : null}
                    </td>
                    <td>
                      <Input
                        id={`qty-${l.product.id}`}
                        aria-label={`How many ${l.product.name}`}
                        inputMode="numeric"
                        $size="compact"
                        style={{ width: '5rem' }}
                        value={l.quantity}
                        onChange={(e) => setQuantity(l.product.id, e.target.value)}
                      />
                    </td>
                    <td>
                      <Muted>{formatMoney(l.product.price)}</Muted>
                    </td>
                    <td>{formatMoney((Math.round(l.product.price * 100) * qty) / 100)}</td>
                    <td>
                      <Tooltip label="Remove">
                        <IconButton
                          type="button"
                          aria-label={`Remove ${l.product.name}`}
                          onClick={() => setLines((current) => current.filter((x) => x.product.id !== l.product.id))}
                        >
                          <X size={16} />
                        </IconButton>
                      </Tooltip>
                    </td>
                  </tr>
                );
              })}
            </tbody>
            <tfoot>
              <tr>
                <td colSpan={3}>Total</td>
                <td>{formatMoney(totalKobo / 100)}</td>
                <td />
              </tr>
            </tfoot>
          </ItemsTable>
        )}
      </CardBody>
    </Card>
  );

  const customerCard = (
    <Card>
      <CardHeader title="Customer" />
      <CardBody>
        {customer ? (
          <>
            <CustomerContact name={customer.name} phone={customer.phone_no} email={customer.email} />
            <Button type="button" $variant="secondary" $size="s" onClick={() => setPicking(true)}>
              Change
            </Button>
          </>
        ) : (
          <>
            <Muted as="p">They get the tracking link for this order.</Muted>
            <Button type="button" $variant="secondary" $size="s" style={{ marginTop: '0.75rem' }} onClick={() => setPicking(true)}>
              Choose a customer
            </Button>
          </>
        )}
      </CardBody>
    </Card>
  );

  const deliveryCard = (
    <Card>
      <CardHeader title="Delivery" />
      <CardBody>
        <FormStack>
          <FormRow label="Due date">
            <DateField value={dueDay} onChange={setDueDay} aria-label="Due date" />
          </FormRow>
          <FormRow label="Where is the order now?">
            <Input value={place} placeholder="e.g. Ikeja, Lagos" onChange={(e) => setPlace(e.target.value)} />
          </FormRow>
          <FormRow label="Note (optional)">
            <Textarea rows={3} value={note} placeholder="Shown on the tracking page" onChange={(e) => setNote(e.target.value)} />
          </FormRow>
        </FormStack>
      </CardBody>
    </Card>
  );

  const label = create.isPending
    ? 'Creating...'
    : lines.length > 0
      ? `Create order · ${formatMoney(totalKobo / 100)}`
      : 'Create order';

  return (
    <PageLayout
      title="New order"
      showBack
      actions={
        <Button type="button" disabled={!canCreateOrder(form) || create.isPending} onClick={() => create.mutate()}>
          {label}
        </Button>
      }
    >
      <DetailColumns>
        <DetailStack>{itemsCard}</DetailStack>
        <DetailStack>
          {customerCard}
          {deliveryCard}
        </DetailStack>
      </DetailColumns>
      <CustomerPicker
        open={picking}
        onClose={() => setPicking(false)}
        title="Who is this order for?"
        allowNone={false}
        canSave={can('customer:create')}
        onSelect={(chosen) => {
          if (!chosen) return;
          if (!chosen.id) {
            toast.error(NEEDS_SAVED_CUSTOMER);
            return;
          }
          setCustomer(chosen);
        }}
      />
    </PageLayout>
  );
}
