// One delivery order: where it stands, its items and history, the customer,
// sharing the tracking link, and changing its status or due date.

import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { QRCodeSVG } from 'qrcode.react';
import { useRef, useState } from 'react';
import { useNavigate, useParams } from 'react-router-dom';
import styled from 'styled-components';
import { ordersApi } from '../cloud/endpoints';
import { errorStatus } from '../cloud/errors';
import { Card, CardHeader, PageLayout } from '../frame/page-frame';
import { ActionButton, Button } from '../ui/buttons';
import { copyText } from '../ui/copy';
import { DateField } from '../ui/dates';
import { DetailColumns, DetailStack, ItemsTable, SummaryBand, SummaryCell, SummaryFigure, SummaryLabel, SummarySub } from '../ui/detail';
import { Input, Select, Textarea } from '../ui/fields';
import { downloadImage } from '../ui/files';
import { formatCount, formatDateTime, formatMoney } from '../ui/format';
import { Barcode, Copy, MoreHorizontal, QrCode } from '../ui/icons';
import { Menu, MenuIconButton, MenuItem, MenuSeparator } from '../ui/menu';
import { Modal } from '../ui/Modal';
import { Skeleton } from '../ui/page';
import { ReadError } from '../ui/read-view';
import { StatusDot, statusTone } from '../ui/status';
import { useToast } from '../ui/toast';
import { Tooltip } from '../ui/tooltip';
import {
  barcodeAnswerSrc,
  isFinalOrderStatus,
  nextOrderStatus,
  normaliseOrderStatus,
  ORDER_PROGRESS_STEPS,
  ORDER_STATUS_LABELS,
  ORDER_TARGET_STATUSES,
  orderAddress,
  orderDueLine,
  orderItemCount,
  orderName,
  orderStatus,
  orderTotal,
  pluralCount,
  svgToPng,
  trackingUrl,
  type CloudOrder,
  type OrderStatus,
} from './orders-model';
import { CustomerContact, failureText, FormRow, FormStack, Muted, useCloudRead } from './shared';

interface HistoryRow {
  status: OrderStatus;
  date: string;
  note: string;
  place: string;
}

/** The history, newest first, with a created entry when the server kept none. */
export function orderHistory(order: CloudOrder): HistoryRow[] {
  const rows = (order.timeline ?? []).map((entry) => ({
    status: normaliseOrderStatus(entry.status),
    date: entry.date ?? '',
    note: entry.note ?? '',
    place: orderAddress(entry.location),
  }));
  if (!rows.some((row) => row.status === 'created')) {
    rows.unshift({ status: 'created', date: order.created_at ?? '', note: '', place: '' });
  }
  return rows.reverse();
}

/** The furthest progress step the history reached; -1 when none. */
export function furthestStep(order: CloudOrder): number {
  return (order.timeline ?? []).reduce(
    (best, entry) => Math.max(best, ORDER_PROGRESS_STEPS.indexOf(normaliseOrderStatus(entry.status))),
    -1,
  );
}

function currentPlace(order: CloudOrder): string {
  const last = order.timeline?.[order.timeline.length - 1];
  return orderAddress(last?.location) || orderAddress(order.location);
}

const Steps = styled.ol`
  display: grid;
  grid-template-columns: repeat(4, minmax(0, 1fr));
  gap: 0.375rem;
  margin-top: 1rem;
  list-style: none;
`;

const Step = styled.li<{ $on: boolean }>`
  font-size: 0.8125rem;
  color: ${(p) => (p.$on ? '#000' : '#8C8174')};
  &::before {
    content: '';
    display: block;
    height: 0.375rem;
    border-radius: 999px;
    margin-bottom: 0.375rem;
    background: ${(p) => (p.$on ? '#37D275' : '#DFDED8')};
  }
`;

const Row = styled.li`
  display: flex;
  gap: 0.75rem;
  padding: 0.75rem 1.125rem;
  border-bottom: 1px solid #dfded8;
  &:last-child { border-bottom: none; }
`;

const LinkBox = styled.div`
  margin: 0.75rem 0;
  padding: 0.625rem 0.75rem;
  border: 1px solid #dfded8;
  border-radius: 0.5rem;
  background: #fff;
  white-space: nowrap;
  overflow: hidden;
  text-overflow: ellipsis;
  font-size: 0.875rem;
`;

const QrFrame = styled.div`
  display: flex;
  justify-content: center;
  padding: 1rem;
  background: #fff;
  border: 1px solid #dfded8;
  border-radius: 0.75rem;
`;

function Progress({ order }: { order: CloudOrder }) {
  const furthest = furthestStep(order);
  return (
    <Steps aria-label="Progress">
      {ORDER_PROGRESS_STEPS.map((step, i) => (
        <Step key={step} $on={i <= furthest} aria-current={i === furthest ? 'step' : undefined}>
          {ORDER_STATUS_LABELS[step]}
        </Step>
      ))}
    </Steps>
  );
}

type Dialog = 'qr' | 'status' | 'due' | 'delete' | null;

export function OrderScreen() {
  const { id = '' } = useParams();
  const order = useQuery({ queryKey: ['order', id], queryFn: () => ordersApi.get(id) as Promise<CloudOrder | null> });
  const read = useCloudRead(order, 'this order');
  // Only the cloud saying it has no such order means "not found"; any other failure is a failed read.
  if (order.isError && order.data === undefined && errorStatus(order.error) !== 404) {
    return (
      <PageLayout title="Order" showBack>
        <ReadError read={order} options={read} />
      </PageLayout>
    );
  }
  if (order.isPending) {
    return (
      <PageLayout title="Order" showBack>
        <div aria-label="Loading the order" role="status">
          <Skeleton $height="8rem" $radius="0.625rem" />
          <Skeleton $height="14rem" $radius="0.625rem" style={{ marginTop: '1.75rem' }} />
        </div>
      </PageLayout>
    );
  }
  if (!order.data || typeof order.data !== 'object' || !order.data.id) {
    return (
      <PageLayout title="Order" showBack>
        <Muted>This order could not be found. It may have been deleted.</Muted>
      </PageLayout>
    );
  }
  return <OrderDetail order={order.data} />;
}

function OrderDetail({ order }: { order: CloudOrder }) {
  const client = useQueryClient();
  const toast = useToast();
  const navigate = useNavigate();
  const [dialog, setDialog] = useState<Dialog>(null);
  const [barcodeBusy, setBarcodeBusy] = useState(false);
  const status = orderStatus(order);
  const final = isFinalOrderStatus(status);
  const name = orderName(order);
  const link = trackingUrl(order.id);
  const lines = order.items ?? [];
  const due = orderDueLine(order);
  const place = currentPlace(order);
  const qr = useRef<HTMLDivElement>(null);

  const refresh = () => {
    void client.invalidateQueries({ queryKey: ['order', order.id] });
    void client.invalidateQueries({ queryKey: ['orders'] });
  };

  const onCopy = async () => {
    if (await copyText(link)) toast.success('Tracking link copied.');
    else toast.error('Could not copy the tracking link.');
  };
  const onSaveQr = async () => {
    const svg = qr.current?.querySelector('svg');
    if (!svg) return;
    try {
      downloadImage(await svgToPng(svg, 600), `${name}-qr-code`);
      toast.success('QR code saved to your Downloads folder.');
    } catch {
      toast.error('Could not save the QR code.');
    }
  };
  const onBarcode = async () => {
    setBarcodeBusy(true);
    const reply = await ordersApi.barcode(order.id).catch(() => null);
    setBarcodeBusy(false);
    const src = barcodeAnswerSrc(reply, order.reference || order.id);
    if (src && downloadImage(src, `${name}-barcode`)) toast.success('Barcode saved to your Downloads folder.');
    else toast.error('Could not make the barcode.');
  };

  const productsNote = lines.length > 1 ? ` · ${pluralCount(lines.length, 'product')}` : '';
  const itemsCard = (
    <Card>
      <CardHeader title="Items" note={pluralCount(lines.length, 'product')} />
      <ItemsTable>
        <thead>
          <tr>
            <th>Product</th>
            <th>Qty</th>
            <th>Price</th>
            <th>Amount</th>
          </tr>
        </thead>
        <tbody>
          {lines.map((line, i) => (
            <tr key={`${line.item_id ?? ''}-${i}`}>
              <td>{line.name || 'Item'}</td>
              <td>{formatCount(line.quantity ?? 0)}</td>
              <td>
                <Muted>{formatMoney(line.price ?? 0)}</Muted>
              </td>
              <td>{formatMoney(orderTotal({ items: [line] }))}</td>
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr>
            <td colSpan={3}>Total</td>
            <td>{formatMoney(orderTotal(order))}</td>
          </tr>
        </tfoot>
      </ItemsTable>
    </Card>
  );
  const history = orderHistory(order);
  const historyCard = (
    <Card>
      <CardHeader title="History" note="Newest first" />
      <ul style={{ listStyle: 'none' }}>
        {history.map((row, i) => (
          <Row key={`${row.status}-${i}`}>
            <StatusDot $tone={i === 0 ? statusTone(row.status) : 'grey'} />
            <div>
              <div style={{ fontWeight: 500 }}>{ORDER_STATUS_LABELS[row.status]}</div>
              <Muted>{[row.date ? formatDateTime(row.date) : 'No date', row.place].filter(Boolean).join(' · ')}</Muted>
              {row.note ? <div>{row.note}</div> : null}
            </div>
          </Row>
        ))}
      </ul>
    </Card>
  );
  const customerCard = (
    <Card>
      <CardHeader title="Customer" />
      <CustomerContact
        name={order.owner?.name || 'No name'}
        phone={order.owner?.phone_no}
        email={order.owner?.email}
        style={{ padding: '0.75rem 1.125rem' }}
      />
    </Card>
  );
  const shareCard = (
    <Card style={{ padding: '1rem 1.125rem' }}>
      <h2 style={{ fontSize: '1rem', fontWeight: 500 }}>Share with the customer</h2>
      <Muted>The link and the QR code open the same tracking page.</Muted>
      <Tooltip label={link} whenCut>
        <LinkBox>{link}</LinkBox>
      </Tooltip>
      <div style={{ display: 'flex', gap: '0.5rem', flexWrap: 'wrap' }}>
        <Button type="button" $variant="secondary" $size="s" onClick={() => void onCopy()}>
          <Copy size={16} /> Copy link
        </Button>
        <Button type="button" $variant="secondary" $size="s" onClick={() => setDialog('qr')}>
          <QrCode size={16} /> QR code
        </Button>
        <Button type="button" $variant="secondary" $size="s" disabled={barcodeBusy} onClick={() => void onBarcode()}>
          <Barcode size={16} /> Barcode
        </Button>
      </div>
    </Card>
  );

  return (
    <PageLayout
      title={name}
      showBack
      actions={
        <>
          <Menu trigger={<MenuIconButton aria-label="More"><MoreHorizontal size={18} /></MenuIconButton>}>
            {!final ? (
              <>
                <MenuItem onSelect={() => setDialog('due')}>Change due date</MenuItem>
                <MenuSeparator />
              </>
            ) : null}
            <MenuItem $tone="destructive" onSelect={() => setDialog('delete')}>
              Delete order
            </MenuItem>
          </Menu>
          {!final ? <ActionButton onClick={() => setDialog('status')}>Update status</ActionButton> : null}
        </>
      }
    >
      <SummaryBand>
        <SummaryCell>
          <SummaryLabel>Where it stands</SummaryLabel>
          <SummaryFigure>
            <StatusDot $tone={statusTone(status)} />
            {ORDER_STATUS_LABELS[status]}
          </SummaryFigure>
          <SummarySub>
            <span className={due.late ? 'late' : undefined}>{due.text}</span>
            {place ? ` · ${place}` : ''}
          </SummarySub>
          {status !== 'cancelled' ? <Progress order={order} /> : null}
        </SummaryCell>
        <SummaryCell>
          <SummaryLabel>Order total</SummaryLabel>
          <SummaryFigure>{formatMoney(orderTotal(order))}</SummaryFigure>
          <SummarySub>
            {pluralCount(orderItemCount(order), 'item')}
            {productsNote}
          </SummarySub>
        </SummaryCell>
      </SummaryBand>
      <DetailColumns>
        <DetailStack>
          {itemsCard}
          {historyCard}
        </DetailStack>
        <DetailStack>
          {customerCard}
          {shareCard}
        </DetailStack>
      </DetailColumns>

      <Modal
        open={dialog === 'qr'}
        onClose={() => setDialog(null)}
        title={`QR code for ${name}`}
        width={400}
        footer={
          <>
            <Button type="button" $variant="secondary" onClick={() => setDialog(null)}>
              Close
            </Button>
            <Button type="button" onClick={() => void onSaveQr()}>
              <QrCode size={16} /> Save QR code
            </Button>
          </>
        }
      >
        <QrFrame ref={qr}>
          <QRCodeSVG value={link} size={220} bgColor="#ffffff" fgColor="#000000" />
        </QrFrame>
        <Muted>The customer scans this to follow the order.</Muted>
      </Modal>
      {dialog === 'status' ? (
        <StatusDialog order={order} onClose={() => setDialog(null)} onDone={refresh} />
      ) : null}
      {dialog === 'due' ? <DueDialog order={order} onClose={() => setDialog(null)} onDone={refresh} /> : null}
      <DeleteDialog
        open={dialog === 'delete'}
        name={name}
        onClose={() => setDialog(null)}
        remove={async () => {
          await ordersApi.remove(order.id);
          void client.invalidateQueries({ queryKey: ['orders'] });
          toast.success('Order deleted.');
          setDialog(null);
          navigate('/orders');
        }}
      />
    </PageLayout>
  );
}

function StatusDialog({ order, onClose, onDone }: { order: CloudOrder; onClose: () => void; onDone: () => void }) {
  const toast = useToast();
  const current = orderStatus(order);
  const [choice, setChoice] = useState<OrderStatus>(nextOrderStatus(current));
  const [place, setPlace] = useState('');
  const [note, setNote] = useState('');
  const cancelling = choice === 'cancelled';
  const label = ORDER_STATUS_LABELS[choice].toLowerCase();
  const save = useMutation({
    mutationFn: () =>
      ordersApi.update({
        id: order.id,
        status: {
          status: choice,
          ...(note.trim() ? { note: note.trim() } : {}),
          ...(place.trim() && !cancelling ? { location: place.trim() } : {}),
          date: new Date().toISOString(),
        },
      }),
    onSuccess: () => {
      onDone();
      toast.success(`Order marked ${label}.`);
      onClose();
    },
    onError: (error) => toast.error(failureText(error, 'Could not update the status. Nothing changed.')),
  });
  return (
    <Modal
      open
      onClose={onClose}
      width={440}
      title={cancelling ? `Cancel ${orderName(order)}?` : 'Update status'}
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={onClose}>
            {cancelling ? 'Keep the order' : 'Cancel'}
          </Button>
          <Button
            type="button"
            $tone={cancelling ? 'destructive' : 'neutral'}
            disabled={save.isPending || choice === current}
            onClick={() => save.mutate()}
          >
            {save.isPending ? 'Saving...' : cancelling ? 'Cancel order' : `Mark ${label}`}
          </Button>
        </>
      }
    >
      <FormStack>
        <FormRow label="New status">
          <Select value={choice} onChange={(e) => setChoice(e.target.value as OrderStatus)}>
            {ORDER_TARGET_STATUSES.filter((s) => s !== current).map((s) => (
              <option key={s} value={s}>
                {ORDER_STATUS_LABELS[s]}
              </option>
            ))}
          </Select>
        </FormRow>
        {!cancelling ? (
          <FormRow label="Where is it now? (optional)">
            <Input value={place} placeholder={currentPlace(order) || 'e.g. Ikeja, Lagos'} onChange={(e) => setPlace(e.target.value)} />
          </FormRow>
        ) : null}
        <FormRow
          label="Note for the customer (optional)"
          hint={isFinalOrderStatus(choice) ? "This is the last step: after it, the order can't be changed." : undefined}
        >
          <Textarea
            rows={3}
            value={note}
            placeholder={cancelling ? "e.g. Cancelled at the customer's request" : 'e.g. Handed to the rider'}
            onChange={(e) => setNote(e.target.value)}
          />
        </FormRow>
      </FormStack>
    </Modal>
  );
}

function DueDialog({ order, onClose, onDone }: { order: CloudOrder; onClose: () => void; onDone: () => void }) {
  const toast = useToast();
  const [day, setDay] = useState((order.eta ?? '').slice(0, 10));
  const save = useMutation({
    mutationFn: () => ordersApi.update({ id: order.id, eta: `${day}T00:00:00.000Z` }),
    onSuccess: () => {
      onDone();
      toast.success('Due date changed.');
      onClose();
    },
    onError: (error) => toast.error(failureText(error, 'Could not change the due date. Nothing changed.')),
  });
  return (
    <Modal
      open
      onClose={onClose}
      width={400}
      title="Change due date"
      footer={
        <Button type="button" disabled={!day || save.isPending} onClick={() => save.mutate()}>
          {save.isPending ? 'Saving...' : 'Save due date'}
        </Button>
      }
    >
      <FormRow label="Due date">
        <DateField value={day} onChange={setDay} aria-label="Due date" />
      </FormRow>
    </Modal>
  );
}

function DeleteDialog({ open, name, onClose, remove }: { open: boolean; name: string; onClose: () => void; remove: () => Promise<void> }) {
  const toast = useToast();
  const run = useMutation({
    mutationFn: remove,
    onError: (error) => toast.error(failureText(error, 'Could not delete the order.')),
  });
  return (
    <Modal
      open={open}
      onClose={run.isPending ? () => undefined : onClose}
      width={400}
      title={`Delete ${name}?`}
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={onClose} disabled={run.isPending}>
            Keep the order
          </Button>
          <Button type="button" $tone="destructive" disabled={run.isPending} onClick={() => run.mutate()}>
            {run.isPending ? 'Deleting...' : 'Delete for good'}
          </Button>
        </>
      }
    >
      The order and its tracking page go away. The customer&apos;s link stops working. This can&apos;t be undone.
    </Modal>
  );
}
