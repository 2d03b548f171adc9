// Custom orders: requests for something made for a customer, their comments
// and status, and the invoice e-mailed to the customer with a payment link.
import { pageOf } from '../paging.mjs';
import { HttpError, findIn, isObject, isText, recordId, reply, toKobo, toNaira } from '../util.mjs';

export const CUSTOM_ORDER_STATUSES = ['pending', 'reviewing', 'settled', 'archived'];
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

const trimmed = (value) => (typeof value === 'string' ? value.trim() : '');

function requestFields(business, body) {
  const fields = { name: trimmed(body.name), phone_no: trimmed(body.phone_no), description: typeof body.description === 'string' ? body.description : '' };
  if (fields.name === '') throw new HttpError(422, 'name is required');
  if (fields.phone_no === '') throw new HttpError(422, 'phone_no is required');
  if (fields.description.trim() === '') throw new HttpError(422, 'description is required');
  if (body.email !== undefined && body.email !== null) {
    if (!EMAIL.test(trimmed(body.email))) throw new HttpError(422, 'Enter a valid email address');
    fields.email = trimmed(body.email);
  }
  if (body.address !== undefined) {
    if (typeof body.address !== 'string' && !isObject(body.address)) throw new HttpError(422, 'address must be text or an object');
    fields.address = body.address;
  }
  if (body.item_id !== undefined) {
    const product = isText(body.item_id) ? business.get('inventory_items', body.item_id) : null;
    if (!product) throw new HttpError(404, 'Item not found');
    Object.assign(fields, { item_id: body.item_id, item_name: product.name ?? '' });
  }
  return fields;
}

export function customOrderRoutes(state) {
  const { scoped } = state;
  const find = (business, id) => findIn(business.online.customOrders, id, 'Custom order');
  return {
    'GET /custom-orders/': ({ request, query }) => {
      const { slice } = pageOf(query, { number: 'page_number', size: 'page_size', fallbackSize: 20 });
      const list = [...scoped(request).online.customOrders].sort((a, b) => (a.created_at < b.created_at ? 1 : -1));
      return { data: slice(list), total: list.length };
    },
    'POST /custom-orders/': ({ request, body }) => {
      const business = scoped(request);
      const list = business.online.customOrders;
      const created = {
        id: recordId(),
        reference: `CO-${String(list.length + 101)}`,
        ...requestFields(business, body),
        status: 'pending',
        comments: [],
        invoices: [],
        created_at: new Date().toISOString(),
      };
      list.push(created);
      return reply(201, created);
    },
    'PATCH /custom-orders/:id/comments': ({ request, params, body }) => {
      const found = find(scoped(request), params.id);
      if (trimmed(body.comment) === '') throw new HttpError(422, 'comment is required');
      found.comments.push({ comment: body.comment.trim(), created_at: new Date().toISOString() });
      return found;
    },
    'PATCH /custom-orders/:id/status': ({ request, params, body }) => {
      const found = find(scoped(request), params.id);
      if (!CUSTOM_ORDER_STATUSES.includes(body.status)) throw new HttpError(422, `status must be one of ${CUSTOM_ORDER_STATUSES.join(', ')}`);
      found.status = body.status;
      return found;
    },
    'POST /custom-orders/:id/invoice': ({ request, params, body }) => {
      const business = scoped(request);
      const found = find(business, params.id);
      const customer = isObject(body.customer) ? body.customer : null;
      if (!customer || !isText(customer.name)) throw new HttpError(422, 'customer.name is required');
      if (!isText(customer.email) || !EMAIL.test(customer.email)) throw new HttpError(422, 'The customer needs an email address to get the invoice');
      if (!Array.isArray(body.items) || body.items.length === 0) throw new HttpError(422, 'An invoice needs at least one item');
      if (body.memo !== null && body.memo !== undefined && typeof body.memo !== 'string') throw new HttpError(422, 'memo must be text');
      const items = body.items.map((item) => {
        if (!isObject(item) || !Number.isInteger(item.quantity) || item.quantity < 1) throw new HttpError(422, 'quantity must be a whole number from 1');
        if ('price' in item) throw new HttpError(422, 'Items carry no price; the invoice prices them');
        const product = isText(item.item_id) ? business.get('inventory_items', item.item_id) : null;
        if (!product) throw new HttpError(404, `Item ${item.item_id} not found`);
        return { item_id: item.item_id, name: product.name ?? item.name, quantity: item.quantity, price: (Number(product.price) || 0) / 100 };
      });
      const invoice = {
        id: recordId(),
        number: `INV-${String(found.invoices.length + 1).padStart(4, '0')}`,
        items,
        total: toNaira(items.reduce((sum, item) => sum + toKobo(item.price) * item.quantity, 0)),
        memo: body.memo ?? null,
        payment_link: `https://pay.kavra.example/${recordId()}`,
        created_at: new Date().toISOString(),
      };
      found.invoices.push(invoice);
      state.mail.sent.push({ to: customer.email, purpose: 'invoice', invoice: invoice.number, at: invoice.created_at });
      return reply(201, invoice);
    },
  };
}
