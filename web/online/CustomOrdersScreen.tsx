// Custom orders: requests for something made for the customer, followed
// through four statuses, with comments and an invoice to pay online.

import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import styled from 'styled-components';
import { errorStatus } from '../cloud/errors';
import { customOrdersApi, inventoryApi } from '../cloud/endpoints';
import { PageLayout } from '../frame/page-frame';
import { Keypad } from '../till/Keypad';
import { ActionButton, Button, IconButton } from '../ui/buttons';
import { DataTable, type Column } from '../ui/DataTable';
import { DefinitionList } from '../ui/detail';
import { Input, SearchInput, Textarea } from '../ui/fields';
import { formatDate, formatDateTime, formatMoney, formatPhone, humanize } from '../ui/format';
import { Plus, X } from '../ui/icons';
import { Modal } from '../ui/Modal';
import { ChoiceButton, Notice } from '../ui/page';
import { EmptyState, OfflineStamp, StatusBadge, statusTone } from '../ui/status';
import { useToast } from '../ui/toast';
import { useDebouncedValue } from '../ui/utils';
import {
  addInvoiceLine,
  canAddRequest,
  CUSTOM_ORDER_STATUSES,
  CUSTOM_ORDERS_PAGE_SIZE,
  customOrderAddress,
  EMPTY_REQUEST_FORM,
  firstName,
  invoiceLineKobo,
  invoiceTotalKobo,
  isRequestFormDirty,
  looksLikeEmail,
  newRequestBody,
  type CloudCustomOrder,
  type InvoiceLine,
  type RequestForm,
} from './custom-orders-model';
import { cloudList, failureText, FormRow, FormStack, Hint, Muted, useCloudReach, useCloudRead } from './shared';

const SAMPLE_EMAIL = 'ada@example.com';

const COLUMNS: Column<CloudCustomOrder>[] = [
  { key: 'ref', header: 'Request', width: '8rem', render: (r) => r.reference ?? '' },
  { key: 'customer', header: 'Customer', render: (r) => r.name || <Hint>—</Hint> },
  { key: 'phone', header: 'Phone', width: '11rem', render: (r) => formatPhone(r.phone_no) || '—' },
  { key: 'for', header: 'For', render: (r) => r.item_name || <Hint>Something new</Hint> },
  { key: 'status', header: 'Status', width: '9rem', render: (r) => <StatusBadge status={r.status ?? 'pending'} tone={statusTone(r.status)} /> },
  { key: 'received', header: 'Received', width: '8.5rem', align: 'right', render: (r) => formatDate(r.created_at) },
];

type Sub = 'comment' | 'status' | 'invoice' | 'copy' | null;

export function CustomOrdersScreen() {
  const { online, asks } = useCloudReach();
  const client = useQueryClient();
  const [page, setPage] = useState(1);
  const [adding, setAdding] = useState(false);
  const [open, setOpen] = useState<CloudCustomOrder | null>(null);
  const [sub, setSub] = useState<Sub>(null);
  const list = useQuery({
    queryKey: ['custom-orders', 'list', page],
    queryFn: () => customOrdersApi.list({ page_number: page, page_size: CUSTOM_ORDERS_PAGE_SIZE }) as Promise<{ data?: CloudCustomOrder[]; total?: number }>,
    ...cloudList(asks),
  });
  const read = useCloudRead(list, 'the custom orders', 'Custom orders need the internet');
  const refresh = () => void client.invalidateQueries({ queryKey: ['custom-orders'] });
  const replace = (reply: unknown) => {
    if (reply && typeof reply === 'object' && 'id' in reply && (reply as { id?: unknown }).id) setOpen(reply as CloudCustomOrder);
  };

  return (
    <PageLayout
      title="Custom orders"
      actions={
        <>
          {!online && list.data ? <OfflineStamp at={list.dataUpdatedAt} /> : null}
          <ActionButton disabled={!online} onClick={() => setAdding(true)}>
            <Plus size={16} /> New request
          </ActionButton>
        </>
      }
    >
      <DataTable
        columns={COLUMNS}
        data={list.data?.data ?? []}
        rowKey={(r) => r.id}
        onRowClick={(r) => setOpen(r)}
        read={read}
        page={page}
        total={list.data?.total ?? 0}
        pageSize={CUSTOM_ORDERS_PAGE_SIZE}
        onPageChange={setPage}
        noun="requests"
        offline={!online}
        emptyState={
          <EmptyState
            icon="☰"
            title="No custom orders yet"
            description="When a customer asks for something made for them, add it here so you can follow it through."
          />
        }
      />
      <NewRequestDialog open={adding} onClose={() => setAdding(false)} onAdded={refresh} />
      {open ? (
        <>
          <Modal
            open={sub === null}
            onClose={() => setOpen(null)}
            title={`Request ${open.reference ?? ''}`}
            description={`Received ${formatDateTime(open.created_at)}`}
            width={540}
            footer={
              <>
                <Button type="button" $variant="secondary" disabled={!online} onClick={() => setSub('comment')}>
                  Add comment
                </Button>
                <Button type="button" $variant="secondary" disabled={!online} onClick={() => setSub(open.email ? 'invoice' : 'copy')}>
                  Send invoice
                </Button>
                <Button type="button" disabled={!online} onClick={() => setSub('status')}>
                  Update status
                </Button>
              </>
            }
          >
            <StatusBadge status={open.status ?? 'pending'} tone={statusTone(open.status)} />
            <DefinitionList style={{ marginTop: '1rem' }}>
              <dt>Customer</dt>
              <dd>{open.name || 'No name'}</dd>
              <dt>Phone</dt>
              <dd>{formatPhone(open.phone_no) || 'Not given'}</dd>
              <dt>Email</dt>
              <dd>{open.email || 'Not given'}</dd>
              {open.item_name ? (
                <>
                  <dt>For</dt>
                  <dd>{open.item_name}</dd>
                </>
              ) : null}
              {customOrderAddress(open.address) ? (
                <>
                  <dt>Address</dt>
                  <dd>{customOrderAddress(open.address)}</dd>
                </>
              ) : null}
            </DefinitionList>
            <h3 style={{ fontSize: '0.9375rem', fontWeight: 500, marginTop: '1rem' }}>What they want</h3>
            <p style={{ whiteSpace: 'pre-wrap' }}>{open.description}</p>
          </Modal>
          {sub === 'comment' ? <CommentDialog request={open} onClose={() => setSub(null)} onSaved={(r) => { replace(r); refresh(); }} /> : null}
          {sub === 'status' ? <StatusDialog request={open} onClose={() => setSub(null)} onSaved={(r) => { replace(r); refresh(); }} /> : null}
          {sub === 'invoice' ? <SendInvoiceDialog request={open} onClose={() => setSub(null)} onSent={refresh} /> : null}
          {sub === 'copy' ? (
            <CopyWithEmailDialog
              request={open}
              onClose={() => setSub(null)}
              onCopied={(copy) => {
                refresh();
                setOpen(copy);
                setSub('invoice');
              }}
            />
          ) : null}
        </>
      ) : null}
    </PageLayout>
  );
}

function NewRequestDialog({ open, onClose, onAdded }: { open: boolean; onClose: () => void; onAdded: () => void }) {
  const toast = useToast();
  const [form, setForm] = useState<RequestForm>(EMPTY_REQUEST_FORM);
  const add = useMutation({
    mutationFn: () => customOrdersApi.create(newRequestBody(form)),
    onSuccess: () => {
      onAdded();
      onClose();
      setForm(EMPTY_REQUEST_FORM);
      toast.success('Request added');
    },
    onError: (error) =>
      toast.error(
        errorStatus(error) === 404
          ? "The business, item or customer wasn't found."
          : failureText(error, "Couldn't save the request. Check your connection and try again."),
      ),
  });
  const field = (key: keyof RequestForm) => ({
    value: form[key],
    onChange: (e: { target: { value: string } }) => setForm({ ...form, [key]: e.target.value }),
  });
  return (
    <Modal
      open={open}
      onClose={add.isPending ? () => undefined : onClose}
      title="New request"
      description="What the customer wants made, and how to reach them about it."
      width={520}
      dirty={isRequestFormDirty(form)}
      footer={
        <Button type="button" disabled={add.isPending || !canAddRequest(form)} onClick={() => add.mutate()}>
          {add.isPending ? 'Adding...' : 'Add request'}
        </Button>
      }
    >
      <FormStack>
        <FormRow label="Name"><Input required {...field('name')} /></FormRow>
        <FormRow label="Phone"><Input required placeholder="0803 123 4567" {...field('phone_no')} /></FormRow>
        <FormRow label="Email (optional)"><Input type="email" {...field('email')} /></FormRow>
        <FormRow label="What they want">
          <Textarea
            required
            rows={4}
            placeholder="A birthday cake for twenty, chocolate flavour, with 'Happy 40th, Tunde' written on top"
            {...field('description')}
          />
        </FormRow>
        <FormRow label="Address (optional)"><Input placeholder="Street, area, city" {...field('address')} /></FormRow>
        <FormRow label="How many"><Input type="number" min={1} step={1} {...field('quantity')} /></FormRow>
      </FormStack>
    </Modal>
  );
}

function CommentDialog({ request, onClose, onSaved }: { request: CloudCustomOrder; onClose: () => void; onSaved: (reply: unknown) => void }) {
  const toast = useToast();
  const [comment, setComment] = useState('');
  const save = useMutation({
    mutationFn: () => customOrdersApi.addComment(request.id, comment),
    onSuccess: (reply) => {
      onSaved(reply);
      onClose();
      toast.success('Comment saved');
    },
    onError: (error) => toast.error(failureText(error, "Couldn't save the comment. Check your connection and try again.")),
  });
  return (
    <Modal
      open
      onClose={save.isPending ? () => undefined : onClose}
      title="Add comment"
      description={`On request ${request.reference ?? ''}.`}
      width={440}
      dirty={comment !== ''}
      footer={
        <Button type="button" disabled={!comment.trim() || save.isPending} onClick={() => save.mutate()}>
          {save.isPending ? 'Saving...' : 'Save comment'}
        </Button>
      }
    >
      <FormRow label="Comment" hint="It's kept with the request. Comments don't show in the app yet.">
        <Textarea rows={4} placeholder="e.g. Called her, she wants it by Friday" value={comment} onChange={(e) => setComment(e.target.value)} />
      </FormRow>
    </Modal>
  );
}

function StatusDialog({ request, onClose, onSaved }: { request: CloudCustomOrder; onClose: () => void; onSaved: (reply: unknown) => void }) {
  const toast = useToast();
  const current = request.status ?? 'pending';
  const [choice, setChoice] = useState('');
  const label = humanize(choice).toLowerCase();
  const save = useMutation({
    mutationFn: () => customOrdersApi.updateStatus(request.id, choice),
    onSuccess: (reply) => {
      onSaved(reply);
      onClose();
      toast.success(`Marked ${label}`);
    },
    onError: (error) => toast.error(failureText(error, "Couldn't change the status. Check your connection and try again.")),
  });
  return (
    <Modal
      open
      onClose={save.isPending ? () => undefined : onClose}
      title="Update status"
      description={`Currently ${humanize(current).toLowerCase()}.`}
      width={440}
      footer={
        <Button type="button" disabled={!choice || save.isPending} onClick={() => save.mutate()}>
          {save.isPending ? 'Saving...' : choice ? `Mark ${label}` : 'Update status'}
        </Button>
      }
    >
      <div role="radiogroup" aria-label="New status" style={{ display: 'flex', flexDirection: 'column', gap: '0.5rem' }}>
        {CUSTOM_ORDER_STATUSES.filter((s) => s !== current).map((s) => (
          <ChoiceButton key={s} role="radio" aria-checked={choice === s} onClick={() => setChoice(s)}>
            <StatusBadge status={s} tone={statusTone(s)} />
          </ChoiceButton>
        ))}
      </div>
    </Modal>
  );
}

const LineRow = styled.li`
  display: grid;
  grid-template-columns: minmax(0, 1fr) auto auto auto;
  align-items: center;
  gap: 0.75rem;
  padding: 0.5rem 0;
  border-bottom: 1px solid #dfded8;
`;

/** The keypad of one line's quantity: a whole number of 1 or more with at most 4 digits. */
function QuantityKeypad({ line, anchor, onDone }: { line: InvoiceLine; anchor: HTMLElement; onDone: (quantity: number | null) => void }) {
  return (
    <Keypad
      anchor={anchor}
      title={`${line.name}: how many`}
      start={line.quantity}
      maxLength={4}
      check={(value) => (value >= 1 ? { ok: true } : { ok: false, warn: 'At least 1' })}
      onOk={(value) => onDone(value)}
      onCancel={() => onDone(null)}
    />
  );
}

function SendInvoiceDialog({ request, onClose, onSent }: { request: CloudCustomOrder; onClose: () => void; onSent: () => void }) {
  const toast = useToast();
  const [lines, setLines] = useState<InvoiceLine[]>([]);
  const [seeded, setSeeded] = useState(false);
  const [search, setSearch] = useState('');
  const [note, setNote] = useState('');
  const [editing, setEditing] = useState<{ line: InvoiceLine; anchor: HTMLElement } | null>(null);
  const term = useDebouncedValue(search.trim(), 250);
  const item = useQuery({
    queryKey: ['inventory', 'item', request.item_id],
    queryFn: () => inventoryApi.get(String(request.item_id)),
    enabled: Boolean(request.item_id),
    staleTime: 60_000,
    retry: false,
  });
  if (item.data && !seeded) {
    setSeeded(true);
    if (lines.length === 0) setLines([{ id: item.data.id, name: item.data.name, price: Number(item.data.price) || 0, quantity: 1 }]);
  }
  const found = useQuery({
    queryKey: ['inventory', 'invoice-search', term],
    queryFn: () => inventoryApi.list({ search_term: term, page_size: 6, page_number: 1 }),
    enabled: term !== '',
    staleTime: 30_000,
  });
  const results = found.data?.inventory ?? [];
  const send = useMutation({
    mutationFn: () =>
      customOrdersApi.createInvoice(request.id, {
        customer: {
          name: request.name ?? '',
          email: request.email || null,
          phone_no: request.phone_no || null,
          address: customOrderAddress(request.address) || null,
        },
        items: lines.map((l) => ({ item_id: l.id, name: l.name, quantity: l.quantity })),
        memo: note.trim() || null,
      }),
    onSuccess: () => {
      onSent();
      toast.success(`Invoice sent to ${request.email ?? ''}`);
      onClose();
    },
  });
  return (
    <>
      <Modal
        open
        onClose={send.isPending ? () => undefined : onClose}
        title="Send invoice"
        description={`To ${request.name ?? ''}, ${request.email ?? ''}, with a link to pay online.`}
        width={540}
        dirty={lines.length > 0 || note !== ''}
        footer={
          <>
            <Button type="button" $variant="secondary" disabled={send.isPending} onClick={onClose}>
              Back
            </Button>
            <Button type="button" disabled={lines.length === 0 || send.isPending} onClick={() => send.mutate()}>
              {send.isPending ? 'Sending...' : 'Send invoice'}
            </Button>
          </>
        }
      >
        <FormStack>
          <SearchInput
            aria-label="Find a product"
            placeholder={lines.length === 0 ? 'Find a product...' : 'Add another product...'}
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          {term ? (
            <ul style={{ listStyle: 'none' }} aria-label="Products found">
              {results.length === 0 ? (
                <li>{found.isFetching ? 'Looking...' : <>No product called &quot;{term}&quot;.</>}</li>
              ) : (
                results.map((p) => (
                  <li key={p.id}>
                    <ChoiceButton
                      onClick={() => {
                        setLines((current) => addInvoiceLine(current, { id: p.id, name: p.name, price: Number(p.price) || 0 }));
                        setSearch('');
                      }}
                    >
                      {p.name} <Muted>{formatMoney(p.price)}</Muted>
                    </ChoiceButton>
                  </li>
                ))
              )}
            </ul>
          ) : lines.length === 0 ? (
            <Muted>Products from your inventory, at their price.</Muted>
          ) : null}
          {lines.length > 0 ? (
            <ul style={{ listStyle: 'none' }} aria-label="Invoice lines">
              {lines.map((l) => (
                <LineRow key={l.id}>
                  <span>
                    {l.name}
                    <br />
                    <Muted>{formatMoney(l.price)} each</Muted>
                  </span>
                  <Button type="button" $variant="secondary" $size="s" aria-label={`How many ${l.name}: ${l.quantity}. Change it`} onClick={(e) => setEditing(editing?.line.id === l.id ? null : { line: l, anchor: e.currentTarget })}>
                    {l.quantity}
                  </Button>
                  <span>{formatMoney(invoiceLineKobo(l) / 100)}</span>
                  <IconButton type="button" aria-label={`Remove ${l.name}`} onClick={() => setLines((c) => c.filter((x) => x.id !== l.id))}>
                    <X size={16} />
                  </IconButton>
                </LineRow>
              ))}
              <LineRow as="li" style={{ borderBottom: 'none', fontWeight: 500 }}>
                <span>Total</span>
                <span />
                <span>{formatMoney(invoiceTotalKobo(lines) / 100)}</span>
                <span />
              </LineRow>
            </ul>
          ) : null}
          <FormRow label="Note (optional)">
            <Textarea rows={3} placeholder="e.g. Ready on Friday. Pay before collection." value={note} onChange={(e) => setNote(e.target.value)} />
          </FormRow>
          {send.isError ? (
            <Notice $tone="error" role="alert">
              {failureText(send.error, "The invoice wasn't sent. Check your connection and try again.")}
            </Notice>
          ) : null}
        </FormStack>
        {editing ? (
          <QuantityKeypad
            line={editing.line}
            anchor={editing.anchor}
            onDone={(quantity) => {
              if (quantity !== null) setLines((c) => c.map((l) => (l.id === editing.line.id ? { ...l, quantity } : l)));
              setEditing(null);
            }}
          />
        ) : null}
      </Modal>
    </>
  );
}

function CopyWithEmailDialog({
  request,
  onClose,
  onCopied,
}: {
  request: CloudCustomOrder;
  onClose: () => void;
  onCopied: (copy: CloudCustomOrder) => void;
}) {
  const [email, setEmail] = useState('');
  const [tried, setTried] = useState(false);
  const who = firstName(request.name);
  const copy = useMutation({
    mutationFn: () => {
      const address = customOrderAddress(request.address);
      return customOrdersApi.create({
        name: request.name ?? '',
        phone_no: request.phone_no ?? '',
        description: request.description ?? '',
        email: email.trim(),
        ...(request.item_id ? { item_id: request.item_id } : {}),
        ...(address ? { address } : {}),
      }) as Promise<{ id?: string; reference?: string }>;
    },
    onSuccess: (reply) =>
      onCopied({ ...request, id: String(reply?.id ?? ''), reference: reply?.reference, status: 'pending', email: email.trim() }),
  });
  const submit = () => {
    setTried(true);
    if (looksLikeEmail(email)) copy.mutate();
  };
  return (
    <Modal
      open
      onClose={copy.isPending ? () => undefined : onClose}
      title="This request has no email"
      description={`Kavra sends the invoice and its payment link by email. A request's email can't be added yet, so make a copy of this request with ${who}'s email and send the invoice from the copy.`}
      width={440}
      footer={
        <Button type="button" disabled={copy.isPending} onClick={submit}>
          {copy.isPending ? 'Copying...' : 'Make a copy with this email'}
        </Button>
      }
    >
      <FormStack>
        <FormRow label={`${who}'s email`} error={tried && !looksLikeEmail(email) ? `Enter an email like ${SAMPLE_EMAIL}.` : undefined}>
          <Input type="email" placeholder={SAMPLE_EMAIL} value={email} onChange={(e) => setEmail(e.target.value)} />
        </FormRow>
        {copy.isError ? (
          <Notice $tone="error" role="alert">
            {failureText(copy.error, "The copy wasn't made. Check your connection and try again.")}
          </Notice>
        ) : null}
      </FormStack>
    </Modal>
  );
}
