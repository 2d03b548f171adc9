// Delivery orders as the cloud keeps them, and the pure rules the order
// screens share: statuses, names, totals, places, counts, lateness, the due
// line, the tracking link and the barcode and QR pictures.

import { guardCsvFormula } from '../products/csv';
import { formatCount, formatDate } from '../ui/format';
import { BARCODE_IMAGE_BASE, orderTrackingBase } from './config';
import { code128Svg } from './code128';

export type Place = string | Record<string, unknown> | null | undefined;

export interface OrderItem {
  item_id?: string;
  name?: string;
  quantity?: number;
  price?: number;
}

export interface TimelineEntry {
  date?: string;
  status?: string;
  note?: string | null;
  location?: Place;
}

export interface CloudOrder {
  id: string;
  name?: string;
  reference?: string;
  items?: OrderItem[];
  owner?: { name?: string; phone_no?: string; email?: string } | null;
  eta?: string | null;
  created_at?: string;
  location?: Place;
  timeline?: TimelineEntry[];
}

export const ORDER_STATUSES = ['created', 'processing', 'in transit', 'delayed', 'delivered', 'cancelled'] as const;
export type OrderStatus = (typeof ORDER_STATUSES)[number];

export const ORDER_STATUS_LABELS: Readonly<Record<OrderStatus, string>> = {
  created: 'Created',
  processing: 'Processing',
  'in transit': 'In transit',
  delayed: 'Delayed',
  delivered: 'Delivered',
  cancelled: 'Cancelled',
};

export const ORDER_PROGRESS_STEPS: readonly OrderStatus[] = ['created', 'processing', 'in transit', 'delivered'];
export const ORDER_TARGET_STATUSES: readonly OrderStatus[] = ['processing', 'in transit', 'delayed', 'delivered', 'cancelled'];
export const ORDERS_PAGE_SIZE = 10;

export type OrderCounts = Record<'all' | OrderStatus, number>;

/** The statuses the list can filter by; delayed only while some order is delayed. */
export function orderFilterStatuses(delayedCount: number): OrderStatus[] {
  const list: OrderStatus[] = ['processing', 'in transit', 'delivered', 'cancelled'];
  return delayedCount > 0 ? [...list.slice(0, 2), 'delayed', ...list.slice(2)] : list;
}

export function isOrderStatus(value: unknown): value is OrderStatus {
  return typeof value === 'string' && (ORDER_STATUSES as readonly string[]).includes(value);
}

export function normaliseOrderStatus(value: unknown): OrderStatus {
  const text = typeof value === 'string' ? value.toLowerCase().replace(/[_-]+/g, ' ').trim() : '';
  return isOrderStatus(text) ? text : 'created';
}

/** The status of the last history entry as the server lists it, whatever its date. */
export function orderStatus(order: Pick<CloudOrder, 'timeline'>): OrderStatus {
  const timeline = order.timeline ?? [];
  return timeline.length === 0 ? 'created' : normaliseOrderStatus(timeline[timeline.length - 1]?.status);
}

export function isFinalOrderStatus(status: OrderStatus): boolean {
  return status === 'delivered' || status === 'cancelled';
}

export function nextOrderStatus(status: OrderStatus): OrderStatus {
  if (status === 'created') return 'processing';
  if (status === 'processing') return 'in transit';
  if (status === 'in transit' || status === 'delayed') return 'delivered';
  return status;
}

export function orderName(order: Pick<CloudOrder, 'id' | 'name' | 'reference'>): string {
  if (order.name) return order.name;
  if (order.reference) return order.reference;
  return `ORD-${String(order.id ?? '').slice(-5).toUpperCase()}`;
}

const num = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** The order's total in naira; items without a price add nothing. */
export function orderTotal(order: Pick<CloudOrder, 'items'>): number {
  // Summed in kobo so many lines of 0.1 do not drift.
  const kobo = (order.items ?? []).reduce((sum, item) => sum + Math.round(num(item.price) * 100) * num(item.quantity), 0);
  return kobo / 100;
}

export function orderItemCount(order: Pick<CloudOrder, 'items'>): number {
  return (order.items ?? []).reduce((sum, item) => sum + num(item.quantity), 0);
}

const text = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));

export function orderAddress(place: Place): string {
  if (typeof place === 'string') return place;
  if (!place || typeof place !== 'object') return '';
  if ('address' in place) return text(place.address) || text(place.name);
  return ['street', 'city', 'state', 'country']
    .map((key) => text(place[key]))
    .filter(Boolean)
    .join(', ');
}

export function orderStatusCounts(reply: unknown): OrderCounts {
  const counts: OrderCounts = { all: 0, created: 0, processing: 0, 'in transit': 0, delayed: 0, delivered: 0, cancelled: 0 };
  if (!reply || typeof reply !== 'object') return counts;
  const r = reply as { total_orders?: unknown; aggregates?: unknown };
  counts.all = num(r.total_orders);
  if (r.aggregates && typeof r.aggregates === 'object') {
    for (const [key, value] of Object.entries(r.aggregates as Record<string, unknown>)) {
      const count = value && typeof value === 'object' ? num((value as { count?: unknown }).count) : 0;
      counts[normaliseOrderStatus(key)] += count;
    }
  }
  return counts;
}

function startOfDay(at: number): number {
  const d = new Date(at);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

function etaInstant(order: CloudOrder): number | null {
  if (!order.eta) return null;
  const at = new Date(order.eta).getTime();
  return Number.isNaN(at) ? null : at;
}

export function isOrderLate(order: CloudOrder, now = Date.now()): boolean {
  const eta = etaInstant(order);
  return eta !== null && !isFinalOrderStatus(orderStatus(order)) && eta < startOfDay(now);
}

export function pluralCount(count: number, noun: string): string {
  return `${formatCount(count)} ${noun}${count === 1 ? '' : 's'}`;
}

export interface DueLine {
  text: string;
  late: boolean;
}

/** The due line of the order detail, and whether it reads in the danger colour. */
export function orderDueLine(order: CloudOrder, now = Date.now()): DueLine {
  const eta = etaInstant(order);
  if (eta === null) return { text: 'No due date', late: false };
  const date = formatDate(eta);
  if (isFinalOrderStatus(orderStatus(order))) return { text: `Was due ${date}`, late: false };
  // Local calendar days; rounding absorbs an hour gained or lost to daylight saving.
  const days = Math.floor(Math.round((startOfDay(now) - startOfDay(eta)) / 3_600_000) / 24);
  if (days > 0) return { text: `Due ${date} · ${pluralCount(days, 'day')} late`, late: true };
  if (days === 0) return { text: 'Due today', late: false };
  return { text: `Due ${date} · in ${pluralCount(-days, 'day')}`, late: false };
}

export function orderDueText(order: CloudOrder, now = Date.now()): string {
  return orderDueLine(order, now).text;
}

export function trackingUrl(orderId: string, base: string = orderTrackingBase()): string {
  return `${base.replace(/\/+$/, '')}/tracking/${encodeURIComponent(orderId)}`;
}

// ------------------------------------------------------------ pictures

const isImageAddress = (value: string): boolean => /^(data:image\/|https?:\/\/)/.test(value);
const isPngBase64 = (value: string): boolean => value.startsWith('iVBOR') || (value.length > 80 && /^[A-Za-z0-9+/=]+$/.test(value));
const pngData = (value: string): string => `data:image/png;base64,${value}`;

/** An image source for a barcode value: an address, PNG data, or a drawing of the code (by the barcode service when one is set up). */
export function barcodeImageSrc(code: unknown, serviceBase: string = BARCODE_IMAGE_BASE): string {
  const value = text(code);
  if (!value) return '';
  if (isImageAddress(value)) return value;
  if (isPngBase64(value)) return pngData(value);
  // Only these characters reach the service, so a value cannot add to its query.
  const reduced = value.replace(/[^A-Za-z0-9_-]/g, '') || '12345678';
  // Without a barcode image service the code is drawn on this computer.
  if (!serviceBase) return code128Svg(reduced);
  return `${serviceBase}?bcid=code128&text=${encodeURIComponent(reduced)}`;
}

const ANSWER_FIELDS = ['barcode', 'qrcode', 'image_url', 'url', 'data', 'barcode_ref', 'qrcode_ref'];

/** An image source from the barcode endpoint's answer, else a drawing of the fallback code. */
export function barcodeAnswerSrc(reply: unknown, fallback: string, serviceBase: string = BARCODE_IMAGE_BASE): string {
  if (typeof reply === 'string') {
    if (isImageAddress(reply)) return reply;
    if (isPngBase64(reply)) return pngData(reply);
  } else if (reply && typeof reply === 'object') {
    const record = reply as Record<string, unknown>;
    const field = ANSWER_FIELDS.map((key) => text(record[key])).find(Boolean);
    if (field) {
      if (isImageAddress(field)) return field;
      if (isPngBase64(field)) return pngData(field);
      return barcodeImageSrc(field, serviceBase);
    }
  }
  return barcodeImageSrc(fallback, serviceBase);
}

/** A rendered QR picture as a square PNG with a white border. */
export function svgToPng(svg: SVGSVGElement, size = 600): Promise<string> {
  const markup = new XMLSerializer().serializeToString(svg);
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => {
      const canvas = document.createElement('canvas');
      canvas.width = size;
      canvas.height = size;
      const context = canvas.getContext('2d');
      if (!context) {
        reject(new Error('Could not draw the QR code.'));
        return;
      }
      context.fillStyle = '#fff';
      context.fillRect(0, 0, size, size);
      context.drawImage(image, 24, 24, size - 48, size - 48);
      resolve(canvas.toDataURL('image/png'));
    };
    image.onerror = () => reject(new Error('Could not draw the QR code.'));
    image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(markup)}`;
  });
}

// ------------------------------------------------------------ CSV export

export function ordersExportFileName(now = new Date()): string {
  return `Orders_${now.toISOString().slice(0, 10)}.csv`;
}

const quoted = (value: string): string => `"${value.replace(/"/g, '""')}"`;

/** The orders file built from pages of the list: every cell quoted, amounts as plain numbers. */
export function ordersCsv(orders: readonly CloudOrder[]): string {
  const header = 'Order,Customer,Phone,Items,Total (NGN),Status,Due,Created';
  const lines = orders.map((order) =>
    [
      orderName(order),
      order.owner?.name ?? '',
      order.owner?.phone_no ?? '',
      String((order.items ?? []).length),
      String(orderTotal(order)),
      ORDER_STATUS_LABELS[orderStatus(order)],
      order.eta ? formatDate(order.eta) : '',
      formatDate(order.created_at),
    ]
      .map((cell) => quoted(guardCsvFormula(cell)))
      .join(','),
  );
  return [header, ...lines].join('\n');
}
