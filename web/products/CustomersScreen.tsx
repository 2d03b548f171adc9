// The customer list, adding, editing and deleting customers, the export, and
// a side panel with one customer's details and what they have bought.

import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useCallback, useMemo, useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router-dom';
import { customersApi } from '../cloud/endpoints';
import { useDesktop } from '../frame/contracts/desktop';
import { useCan } from '../frame/contracts/operator';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { customersExportCsv, exportFileName } from './csv';
import { exportDataCsv } from '../store/screens/export-data';
import { ActionButton, Button } from '../ui/buttons';
import { DataTable, type Column } from '../ui/DataTable';
import { DefinitionList, ItemsTable, SummaryBand, SummaryCell, SummaryFigure, SummaryLabel, SummarySub } from '../ui/detail';
import { cleanName, NAME_LIMITS, nameTooLong } from '../engine/names';
import { Field, FieldError, Input, Label, SearchInput } from '../ui/fields';
import { downloadCsv } from '../ui/files';
import { formatDate, formatDateTime, formatMoney, formatPhone } from '../ui/format';
import { ChevronDown, ChevronUp, MoreHorizontal } from '../ui/icons';
import { Menu, MenuIconButton, MenuItem } from '../ui/menu';
import { Modal } from '../ui/Modal';
import { Notice, Skeleton } from '../ui/page';
import { PanelButton, SidePanel } from '../ui/SidePanel';
import { EmptyState, LoadError, StatusBadge } from '../ui/status';
import { useToast } from '../ui/toast';
import { Tooltip } from '../ui/tooltip';
import { useDebouncedValue } from '../ui/utils';
import {
  addressLine,
  customerFormFrom,
  customerPayload,
  customerPurchaseStats,
  customerSaleStatus,
  emptyCustomerForm,
  type CustomerFormValues,
  type CustomerRecord,
  type CustomerSale,
} from './customers';
import { failureText, plural, useLocalEngine, useRefresh } from './screen-kit';

const PAGE_SIZE = 20;

/** The customer's name is over the bound once cleaned as the store keeps it. */
const nameOverBound = (form: CustomerFormValues | null | undefined) => !!form && nameTooLong(cleanName(form.name));
const nairaOfKobo = (kobo: number) => formatMoney(kobo / 100);

export function CustomerForm({ value, onChange, idPrefix }: { value: CustomerFormValues; onChange: (v: CustomerFormValues) => void; idPrefix: string }) {
  const set = (field: keyof CustomerFormValues, text: string) => onChange({ ...value, [field]: text });
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: '0.875rem' }}>
      <Field>
        <Label>Name</Label>
        <Input
          required
          autoFocus
          value={value.name}
          aria-invalid={nameOverBound(value) || undefined}
          onChange={(e) => set('name', e.target.value)}
        />
        {nameOverBound(value) ? <FieldError>{NAME_LIMITS.customer}</FieldError> : null}
      </Field>
      <Field>
        <Label>Phone (optional)</Label>
        <Input type="tel" inputMode="tel" placeholder="0803 123 4567" value={value.phone_no} onChange={(e) => set('phone_no', e.target.value)} />
      </Field>
      <Field>
        <Label>Email (optional)</Label>
        <Input type="email" value={value.email} onChange={(e) => set('email', e.target.value)} />
      </Field>
      <Field>
        <Label>Address (optional)</Label>
        <Input placeholder="Street, area, city" value={value.address} onChange={(e) => set('address', e.target.value)} />
      </Field>
      <div role="radiogroup" aria-labelledby={`${idPrefix}-type`}>
        <div id={`${idPrefix}-type`} style={{ fontSize: '0.8125rem', fontWeight: 500, marginBottom: '0.375rem' }}>
          They buy as
        </div>
        <div style={{ display: 'flex', gap: '0.5rem' }}>
          {(['individual', 'business'] as const).map((type) => (
            <Button
              key={type}
              type="button"
              role="radio"
              aria-checked={value.account_type === type}
              $variant={value.account_type === type ? 'primary' : 'secondary'}
              style={{ minHeight: 44 }}
              onClick={() => set('account_type', type)}
            >
              {type === 'individual' ? 'A person' : 'A business'}
            </Button>
          ))}
        </div>
      </div>
      {value.account_type === 'business' ? (
        <Field>
          <Label>Business name (optional)</Label>
          <Input value={value.company_name} onChange={(e) => set('company_name', e.target.value)} />
        </Field>
      ) : null}
    </div>
  );
}

/** What a customer bought, from the sales kept on this computer. */
export function CustomerDetailPanel({ customer }: { customer: CustomerRecord }) {
  const engine = useLocalEngine();
  const navigate = useNavigate();
  const [all, setAll] = useState(false);
  // Only this customer's sales are read; the key holds what they are matched on.
  const sales = useQuery({
    queryKey: ['sales', 'for-customer', customer.id, customer.name ?? null, customer.phone_no ?? null, customer.email ?? null],
    queryFn: (): Promise<CustomerSale[]> => engine!.customerSales(customer),
    enabled: engine !== null,
    staleTime: 60_000,
  });
  const stats = sales.data ? customerPurchaseStats(sales.data, customer) : null;
  const address = addressLine(customer.address);
  const shown: CustomerSale[] = stats ? (all ? stats.sales : stats.sales.slice(0, 5)) : [];

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: '1.25rem' }}>
      {engine ? (
        <SummaryBand aria-label="What they've bought" style={{ marginBottom: 0, gridTemplateColumns: '1fr' }}>
          <SummaryCell>
            <SummaryLabel>Spent with you</SummaryLabel>
            <SummaryFigure>{sales.isError ? 'Not available' : stats ? nairaOfKobo(stats.spent) : <Skeleton $width="6rem" $height="2rem" />}</SummaryFigure>
            <SummarySub>
              {sales.isError
                ? 'Their sales could not be read.'
                : stats
                  ? stats.count === 0 && stats.lastAtMs === null
                    ? 'No sales to them yet'
                    : `${stats.count} ${plural(stats.count, 'sale')} · last on ${formatDate(stats.lastAtMs)}`
                  : null}
            </SummarySub>
          </SummaryCell>
        </SummaryBand>
      ) : null}
      {stats && stats.unconfirmed.count > 0 ? (
        <Notice $tone="warn">
          {stats.unconfirmed.count === 1 ? 'A transfer' : `${stats.unconfirmed.count} transfers`} from them ({nairaOfKobo(stats.unconfirmed.total)}) not checked yet.
          Open the sale to mark it as received.
        </Notice>
      ) : null}
      <section>
        <h3 style={{ fontWeight: 500, marginBottom: '0.5rem' }}>Details</h3>
        <DefinitionList $labelWidth="10rem">
          <dt>Phone</dt>
          <dd>{customer.phone_no ? formatPhone(customer.phone_no) : 'Not given'}</dd>
          <dt>Email</dt>
          <dd>{customer.email || 'Not given'}</dd>
          <dt>Address</dt>
          <dd>{address || 'Not given'}</dd>
          {customer.account_type === 'business' ? (
            <>
              <dt>Business</dt>
              <dd>{customer.company_name || 'Name not given'}</dd>
            </>
          ) : null}
          {customer.created_at ? (
            <>
              <dt>Customer since</dt>
              <dd>{formatDate(customer.created_at)}</dd>
            </>
          ) : null}
        </DefinitionList>
      </section>
      {stats && stats.sales.length > 0 ? (
        <section>
          <h3 style={{ fontWeight: 500, marginBottom: '0.5rem' }}>Sales</h3>
          <ItemsTable>
            <thead>
              <tr>
                <th>Time</th>
                <th>Status</th>
                <th style={{ textAlign: 'right' }}>Total</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((sale) => {
                const open = () => navigate(`/sales/${encodeURIComponent(sale.id)}`);
                const row = (
                  <tr
                    key={sale.id}
                    tabIndex={0}
                    style={{ cursor: 'pointer' }}
                    onClick={open}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') open();
                    }}
                  >
                    <td>{formatDateTime(sale.atMs)}</td>
                    <td>
                      <StatusBadge status={customerSaleStatus(sale)} />
                    </td>
                    <td style={{ textAlign: 'right' }}>{nairaOfKobo(sale.total - sale.returnedTotal)}</td>
                  </tr>
                );
                return sale.reference ? (
                  <Tooltip key={sale.id} label={`Receipt ${sale.reference}`} lazy>
                    {row}
                  </Tooltip>
                ) : (
                  row
                );
              })}
            </tbody>
          </ItemsTable>
          {stats.sales.length > 5 ? (
            <Button type="button" $variant="ghost" $size="s" onClick={() => setAll((a) => !a)}>
              {all ? 'Show the last 5' : `Show all ${stats.sales.length}`}
            </Button>
          ) : null}
        </section>
      ) : null}
    </div>
  );
}

type Editing = { customer: CustomerRecord; form: CustomerFormValues; opened: CustomerFormValues };

export function CustomersScreen() {
  const { native } = useDesktop();
  const can = useCan();
  const engine = useLocalEngine();
  const toast = useToast();
  const refresh = useRefresh('customers');
  const [params, setParams] = useSearchParams();
  const selectedId = params.get('customer');
  const lastSelected = useRef<string | null>(selectedId);
  if (selectedId) lastSelected.current = selectedId;

  const [search, setSearch] = useState('');
  const term = useDebouncedValue(search.trim(), 300);
  // A new search starts at page 1 in the same render, so no request goes out for the old page.
  const [paging, setPaging] = useState({ term: '', page: 1 });
  const page = paging.term === term ? paging.page : 1;
  const setPage = (next: number) => setPaging({ term, page: next });
  const [newForm, setNewForm] = useState<CustomerFormValues | null>(null);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [deleting, setDeleting] = useState<CustomerRecord | null>(null);
  const [busy, setBusy] = useState(false);
  const [exporting, setExporting] = useState(false);

  const list = useQuery({
    queryKey: ['customers', 'list', term, page],
    queryFn: () => customersApi.list({ page_size: PAGE_SIZE, page_number: page, ...(term ? { search_term: term } : {}) }),
    placeholderData: keepPreviousData,
  });
  const rows = (list.data?.customers ?? []) as CustomerRecord[];
  const panelId = selectedId ?? lastSelected.current;
  const fromList = rows.find((c) => c.id === panelId);
  const one = useQuery({
    queryKey: ['customers', 'one', panelId],
    queryFn: () => customersApi.get(panelId as string) as Promise<CustomerRecord>,
    enabled: Boolean(panelId),
    placeholderData: fromList,
  });
  const selected = one.data ?? fromList ?? null;

  const select = (id: string | null) =>
    setParams(
      (current) => {
        const next = new URLSearchParams(current);
        if (id) next.set('customer', id);
        else next.delete('customer');
        return next;
      },
      { replace: true },
    );

  const index = selectedId ? rows.findIndex((c) => c.id === selectedId) : -1;
  const step = (by: number) => {
    const target = index >= 0 ? rows[index + by] : undefined;
    if (target) select(target.id);
  };

  const mayChange = can('customer:update') || can('customer:delete');

  const add = async () => {
    if (!newForm) return;
    setBusy(true);
    try {
      await customersApi.create(customerPayload(newForm));
      await refresh();
      toast.success(`${newForm.name.trim() || 'Customer'} added`);
      setNewForm(null);
    } catch (error) {
      toast.error(failureText(error, 'Could not add the customer. Try again.'));
    } finally {
      setBusy(false);
    }
  };
  const saveEdit = async () => {
    if (!editing) return;
    setBusy(true);
    try {
      await customersApi.update(editing.customer.id, customerPayload(editing.form, editing.opened));
      await refresh();
      toast.success('Changes saved');
      setEditing(null);
    } catch (error) {
      toast.error(failureText(error, 'Could not save the changes. Try again.'));
    } finally {
      setBusy(false);
    }
  };
  const remove = async () => {
    if (!deleting) return;
    setBusy(true);
    try {
      await customersApi.remove(deleting.id);
      await refresh();
      toast.success(`${deleting.name || 'Customer'} deleted`);
      if (selectedId === deleting.id) select(null);
      setDeleting(null);
    } catch (error) {
      toast.error(failureText(error, 'Could not delete the customer. Try again.'));
    } finally {
      setBusy(false);
    }
  };

  const runExport = async () => {
    setExporting(true);
    try {
      if (engine && native) {
        const { path, count } = await exportDataCsv(engine, native, 'customers');
        if (path) toast.success(`Saved all ${count} ${plural(count, 'customer')} to ${path}`);
      } else {
        const all: CustomerRecord[] = [];
        for (let n = 1; ; n += 1) {
          const answer = await customersApi.list({ page_size: 200, page_number: n });
          const got = (answer?.customers ?? []) as CustomerRecord[];
          all.push(...got);
          if (got.length < 200) break;
        }
        downloadCsv(customersExportCsv(all), exportFileName('customers'));
        toast.success(`All ${all.length} ${plural(all.length, 'customer')} exported. Look in your Downloads folder.`);
      }
    } catch {
      toast.error('Could not export the customers. Nothing was saved. Try again.');
    } finally {
      setExporting(false);
    }
  };

  const openEdit = useCallback((customer: CustomerRecord) => {
    const form = customerFormFrom(customer);
    setEditing({ customer, form, opened: form });
  }, []);

  // Kept from render to render, so choosing a customer redraws only the rows whose selection changed.
  const columns = useMemo(() => {
    const shown: Column<CustomerRecord>[] = [
      {
        key: 'name',
        header: 'Name',
        render: (c) => (
          <>
            {c.name || 'No name'}
            {c.account_type === 'business' && c.company_name ? <span style={{ color: '#625849' }}>{` · ${c.company_name}`}</span> : null}
          </>
        ),
      },
      { key: 'phone', header: 'Phone', width: '11rem', render: (c) => (c.phone_no ? formatPhone(c.phone_no) : '—') },
      { key: 'email', header: 'Email', render: (c) => c.email || '—' },
      { key: 'added', header: 'Added', width: '8.5rem', render: (c) => formatDate(c.created_at) },
    ];
    if (!mayChange) return shown;
    shown.push({
      key: 'more',
      header: '',
      width: '3.5rem',
      render: (c) => (
        <span onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
          <Menu
            trigger={
              <MenuIconButton aria-label={`More for ${c.name || 'No name'}`}>
                <MoreHorizontal size={18} />
              </MenuIconButton>
            }
          >
            {can('customer:update') ? <MenuItem onSelect={() => openEdit(c)}>Edit details</MenuItem> : null}
            {can('customer:delete') ? (
              <MenuItem style={{ color: '#B42020' }} onSelect={() => setDeleting(c)}>
                Delete customer
              </MenuItem>
            ) : null}
          </Menu>
        </span>
      ),
    });
    return shown;
  }, [mayChange, can, openEdit]);

  const empty = list.isError ? (
    <LoadError what="your customers" retry={() => list.refetch()} />
  ) : term ? (
    <EmptyState title="No customers match that search" description="Try part of the name, the phone number or the email." />
  ) : (
    <EmptyState title="No customers yet" description="People you add as customers show up here, with how to reach them." />
  );

  const editUnchanged = editing ? JSON.stringify(editing.form) === JSON.stringify(editing.opened) : true;

  return (
    <PageLayout
      title="Customers"
      actions={
        <>
          <ActionButton outline disabled={exporting} onClick={() => void runExport()}>
            {exporting ? 'Saving...' : 'Export'}
          </ActionButton>
          {can('customer:create') ? <ActionButton onClick={() => setNewForm(emptyCustomerForm())}>New customer</ActionButton> : null}
        </>
      }
    >
      <DataTable
        columns={columns}
        data={rows}
        rowKey={(c) => c.id}
        onRowClick={(c) => select(c.id)}
        selectedKey={selectedId}
        loading={list.isLoading}
        page={page}
        pageSize={PAGE_SIZE}
        total={list.data?.total_customers ?? rows.length}
        onPageChange={setPage}
        noun="customers"
        emptyState={empty}
        search={<SearchInput aria-label="Search customers" placeholder="Search name, phone or email" value={search} onChange={(e) => setSearch(e.target.value)} />}
      />

      <SidePanel
        open={Boolean(selectedId) && selected !== null}
        onClose={() => select(null)}
        title={selected?.name || 'Customer'}
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown') {
            e.preventDefault();
            step(1);
          } else if (e.key === 'ArrowUp') {
            e.preventDefault();
            step(-1);
          }
        }}
        tools={
          <>
            <Tooltip label="Customer above (↑)">
              <PanelButton aria-label="Customer above" disabled={index <= 0} onClick={() => step(-1)}>
                <ChevronUp size={18} />
              </PanelButton>
            </Tooltip>
            <Tooltip label="Customer below (↓)">
              <PanelButton aria-label="Customer below" disabled={index < 0 || index >= rows.length - 1} onClick={() => step(1)}>
                <ChevronDown size={18} />
              </PanelButton>
            </Tooltip>
          </>
        }
        footer={
          selected && mayChange ? (
            <>
              {can('customer:delete') ? (
                <Button type="button" $variant="secondary" $tone="destructive" onClick={() => setDeleting(selected)}>
                  Delete customer
                </Button>
              ) : null}
              {can('customer:update') ? (
                <Button type="button" onClick={() => openEdit(selected)}>
                  Edit details
                </Button>
              ) : null}
            </>
          ) : undefined
        }
      >
        {selected ? <CustomerDetailPanel customer={selected} /> : null}
      </SidePanel>

      <Modal
        open={newForm !== null}
        onClose={() => setNewForm(null)}
        title="New customer"
        width={480}
        footer={
          <Button type="button" disabled={busy || !newForm || newForm.name.trim() === '' || nameOverBound(newForm)} onClick={() => void add()}>
            {busy ? 'Adding...' : 'Add customer'}
          </Button>
        }
      >
        {newForm ? <CustomerForm idPrefix="new-customer" value={newForm} onChange={setNewForm} /> : null}
      </Modal>

      <Modal
        open={editing !== null}
        onClose={() => setEditing(null)}
        title="Edit details"
        width={480}
        footer={
          <Button type="button" disabled={busy || !editing || editing.form.name.trim() === '' || nameOverBound(editing.form) || editUnchanged} onClick={() => void saveEdit()}>
            {busy ? 'Saving...' : 'Save changes'}
          </Button>
        }
      >
        {editing ? <CustomerForm idPrefix="edit-customer" value={editing.form} onChange={(form) => setEditing({ ...editing, form })} /> : null}
      </Modal>

      <Modal
        open={deleting !== null}
        onClose={() => {
          if (!busy) setDeleting(null);
        }}
        title={`Delete ${deleting?.name || 'this customer'}?`}
        width={420}
        footer={
          <>
            <Button type="button" $variant="secondary" autoFocus disabled={busy} onClick={() => setDeleting(null)}>
              Keep
            </Button>
            <Button type="button" $tone="destructive" disabled={busy} onClick={() => void remove()}>
              {busy ? 'Deleting...' : 'Delete'}
            </Button>
          </>
        }
      >
        <p>They come off your customer list for good. Sales you already made to them keep their name.</p>
      </Modal>
    </PageLayout>
  );
}
