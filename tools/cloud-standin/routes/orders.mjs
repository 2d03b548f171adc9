// Delivery orders for saved customers: the paged list with its counts by
// status, creating one, its detail with the history, status and due-date
// updates, deleting, its barcode and the CSV export.
import { csv, isInstant, pageOf } from '../paging.mjs';
import { barsPng } from '../png.mjs';
import { HttpError, findIn, isObject, isText, recordId, removeFrom, reply, toKobo, toNaira } from '../util.mjs';

export const ORDER_STATUSES = ['created', 'processing', 'in transit', 'delayed', 'delivered', 'cancelled'];
const TARGETS = ORDER_STATUSES.slice(1);
const FINAL = ['delivered', 'cancelled'];

const currentStatus = (order) => order.timeline.at(-1)?.status ?? 'created';

function historyEntry(entry) {
  if (!isObject(entry)) throw new HttpError(422, 'A history entry must be an object');
  if (!ORDER_STATUSES.includes(entry.status)) throw new HttpError(422, `status must be one of ${ORDER_STATUSES.join(', ')}`);
  if (!isInstant(entry.date)) throw new HttpError(422, 'date must be a date and time');
  for (const field of ['note', 'location']) {
    if (entry[field] !== undefined && entry[field] !== null && typeof entry[field] !== 'string') throw new HttpError(422, `${field} must be text`);
  }
  return { date: entry.date, status: entry.status, note: entry.note ?? null, location: entry.location ?? null };
}

function orderItems(business, items) {
  if (!Array.isArray(items) || items.length === 0) throw new HttpError(422, 'An order needs at least one item');
  return items.map((item) => {
    if (!isObject(item) || !isText(item.item_id)) throw new HttpError(422, 'Every item needs an item_id');
    if (!Number.isInteger(item.quantity) || item.quantity < 1) throw new HttpError(422, 'quantity must be a whole number from 1');
    const product = business.get('inventory_items', item.item_id);
    if (!product) throw new HttpError(404, `Item ${item.item_id} not found`);
    return { item_id: item.item_id, name: product.name ?? item.name ?? '', quantity: item.quantity, price: (Number(product.price) || 0) / 100 };
  });
}

const matches = (order, term) =>
  [order.reference, order.name, order.owner?.name, order.owner?.phone_no, order.owner?.email].some(
    (value) => typeof value === 'string' && value.toLowerCase().includes(term),
  );

export function orderRoutes(state) {
  const { scoped } = state;
  const find = (business, id) => findIn(business.online.orders, id, 'Order');
  return {
    'GET /orders/': ({ request, query }) => {
      const business = scoped(request);
      const { slice } = pageOf(query, { number: 'page_number', size: 'page_size', fallbackSize: 10 });
      const status = query.get('status');
      if (status !== null && !ORDER_STATUSES.includes(status)) throw new HttpError(422, `status must be one of ${ORDER_STATUSES.join(', ')}`);
      const term = (query.get('search_term') ?? '').trim().toLowerCase();
      const found = business.online.orders
        .filter((order) => (status === null || currentStatus(order) === status) && (term === '' || matches(order, term)))
        .sort((a, b) => (a.created_at < b.created_at ? 1 : -1));
      return { orders: slice(found), total_orders: found.length };
    },
    'GET /orders/aggregates': ({ request, query }) => {
      const { orders } = scoped(request).online;
      if (!['true', 'false', null].includes(query.get('logistics_only'))) throw new HttpError(422, 'logistics_only must be true or false');
      const aggregates = {};
      for (const order of orders) {
        const status = currentStatus(order);
        aggregates[status] = { count: (aggregates[status]?.count ?? 0) + 1 };
      }
      return { total_orders: orders.length, aggregates };
    },
    'POST /orders/export': ({ request, query }) => {
      if (query.get('format') !== 'csv') throw new HttpError(422, 'format must be csv');
      const rows = scoped(request).online.orders.map((order) => [
        order.reference,
        order.owner?.name ?? '',
        order.owner?.phone_no ?? '',
        toNaira(order.items.reduce((sum, item) => sum + toKobo(item.price) * item.quantity, 0)),
        currentStatus(order),
        order.eta ?? '',
        order.created_at,
      ]);
      return reply(200, csv([['Reference', 'Customer', 'Phone', 'Total', 'Status', 'Due', 'Created'], ...rows]), { type: 'text/csv; charset=utf-8' });
    },
    'GET /orders/:id': ({ request, params }) => find(scoped(request), params.id),
    'POST /orders/:customerId': ({ request, params, body }) => {
      const business = scoped(request);
      const customer = business.get('customers', params.customerId);
      if (!customer) throw new HttpError(404, 'Customer not found');
      if (!isInstant(body.eta)) throw new HttpError(422, 'eta must be a date and time');
      if (!isText(body.location?.trim?.())) throw new HttpError(422, 'location is required');
      if (!Array.isArray(body.timeline) || body.timeline.length === 0) throw new HttpError(422, 'timeline needs its first entry');
      const order = {
        id: recordId(),
        reference: `ORD-${String(business.online.orders.length + 1001)}`,
        items: orderItems(business, body.items),
        owner: { name: customer.name ?? '', phone_no: customer.phone_no ?? '', email: customer.email ?? '' },
        customer_id: params.customerId,
        eta: body.eta,
        location: body.location.trim(),
        timeline: body.timeline.map(historyEntry),
        created_at: new Date().toISOString(),
      };
      business.online.orders.push(order);
      return reply(201, order);
    },
    'PUT /orders/': ({ request, body }) => {
      const order = find(scoped(request), body.id);
      if (FINAL.includes(currentStatus(order))) throw new HttpError(409, `The order is ${currentStatus(order)} and can't change any more`);
      if ('status' in body) {
        const entry = historyEntry(body.status);
        if (!TARGETS.includes(entry.status)) throw new HttpError(422, `status must be one of ${TARGETS.join(', ')}`);
        if (entry.status === currentStatus(order)) throw new HttpError(409, `The order is ${entry.status} already`);
        order.timeline.push(entry);
      } else if ('eta' in body) {
        if (!isInstant(body.eta)) throw new HttpError(422, 'eta must be a date and time');
        order.eta = body.eta;
      } else {
        throw new HttpError(422, 'Send a status or an eta');
      }
      return order;
    },
    'DELETE /orders/:id': ({ request, params }) => {
      const business = scoped(request);
      removeFrom(business.online.orders, find(business, params.id));
      return { message: 'Order deleted' };
    },
    'POST /orders/:id/barcode': ({ request, params }) => {
      const order = find(scoped(request), params.id);
      return reply(200, barsPng(order.reference), { type: 'image/png' });
    },
  };
}
