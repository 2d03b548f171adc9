// The server's own verdict on a pushed command, and what it writes.
import { mergeCreate, retargetIds } from './merge.mjs';
import { applyShiftCommand } from './shifts.mjs';
import { isObject, isText, kobo, num, without } from './util.mjs';

/** A sale dated further ahead than this is taken as made now: the till's clock was ahead. */
export const FUTURE_SLACK_MS = 5 * 60_000;
/** A sale older than this many days keeps today's date instead of its own. */
export const OLDEST_SALE_DAYS = 365;

/** The time the server books a sale at: its own, with a note, when the till's is in the future or too old. */
function bookedAt(command, adjustments, now) {
  const at = Date.parse(command.occurred_at);
  if (!Number.isFinite(at)) return new Date(now).toISOString();
  if (at > now + FUTURE_SLACK_MS) {
    adjustments.push({ type: 'occurred_at_in_future' });
    return new Date(now).toISOString();
  }
  if (at < now - OLDEST_SALE_DAYS * 86_400_000) {
    adjustments.push({ type: 'occurred_at_too_old' });
    return new Date(now).toISOString();
  }
  return command.occurred_at;
}

function deviceRef(deviceId) {
  return 'D' + deviceId.replace(/[^A-Za-z0-9]/g, '').slice(0, 4).toUpperCase();
}

function saleFromCommand(business, command, adjustments) {
  const payload = command.payload;
  const items = [];
  let subtotal = 0;
  let totalDiscount = 0;
  let total = 0;
  for (const line of Array.isArray(payload.items) ? payload.items : []) {
    const itemId = line.item_id;
    const product = isText(itemId) ? business.get('inventory_items', itemId) : null;
    const quantity = num(line.quantity);
    const price = num(line.unit_price);
    const discount = isObject(line.discount) ? num(line.discount.amount) : 0;
    const lineSubtotal = price * quantity - discount;
    const tax = isObject(line.tax) ? line.tax : null;
    const added = tax && tax.prices_include_tax === false && Array.isArray(tax.lines)
      ? tax.lines.reduce((sum, entry) => sum + num(entry?.amount_kobo), 0)
      : 0;
    subtotal += lineSubtotal;
    totalDiscount += discount;
    total += lineSubtotal + added;
    items.push({
      item_id: itemId,
      name: product?.name ?? '',
      sku: line.sku ?? product?.SKU ?? null,
      quantity,
      price,
      discount: line.discount ?? null,
      subtotal: lineSubtotal,
      ...(tax ? { tax } : {}),
    });
    // A plain line (no variant, no discount) sold at another price than the product's current one.
    if (product && typeof product.price === 'number' && !isText(line.sku) && discount === 0 && price !== product.price) {
      adjustments.push({ type: 'price_differs', item_id: itemId, charged: price, current: product.price });
    }
    if (product && typeof product.quantity_in_stock === 'number') {
      const left = product.quantity_in_stock - quantity;
      if (left < 0) adjustments.push({ type: 'oversold', short_by: -left });
      business.write('inventory_items', itemId, { ...product, quantity_in_stock: left });
    }
  }
  const payment = isObject(payload.payment) ? payload.payment : {};
  if (typeof payment.amount === 'number' && payment.amount < total) {
    adjustments.push({ type: 'underpaid', total, paid: payment.amount });
  }
  const createdAt = bookedAt(command, adjustments, Date.now());
  const reference = `${deviceRef(command.device_id)}-${command.device_seq}`;
  const sale = {
    id: payload.sale_id,
    items,
    subtotal,
    total_discount: totalDiscount,
    total,
    payment,
    change: payment.method === 'cash' ? Math.max(0, num(payment.amount) - total) : 0,
    status: 'completed',
    source: 'pos',
    reference,
    local_ref: reference,
    customer_info: payload.customer_data ?? null,
    created_at: createdAt,
    device_id: command.device_id,
  };
  if (command.operator) sale.operator = command.operator;
  if (isText(payload.shift_id)) sale.shift_id = payload.shift_id;
  // The bank transfer that paid the sale stays on its record, so no till offers it for another sale.
  if (isText(payload.deposit_reference)) sale.deposit_reference = payload.deposit_reference;
  return sale;
}

const digits = (value) => String(value ?? '').replace(/\D/g, '');
const lower = (value) => String(value ?? '').trim().toLowerCase();

/** The id of a customer already on file with the same e-mail and phone as a new one, else null. */
function duplicateCustomer(business, payload) {
  const email = lower(payload.email);
  const phone = digits(payload.phone_no);
  if (email === '' || phone === '' || !isText(payload.customer_id)) return null;
  for (const [id, doc] of business.collection('customers')) {
    if (id !== payload.customer_id && lower(doc.email) === email && digits(doc.phone_no) === phone) return id;
  }
  return null;
}

const ID_FIELDS = { customer: ['customers', 'customer_id'], category: ['categories', 'category_id'], inventory: ['inventory_items', 'item_id'] };

/**
 * The server's own verdict on one command, writing what it changes. Ids a
 * merge matched are read as the business's records; a create of a matched
 * record, under its merge link, merges into it.
 */
export function applyCommand(business, given, link = null) {
  const command = { ...given, payload: retargetIds(isObject(given.payload) ? given.payload : {}, business.idMoves) };
  const merged = mergeCreate(business, link, command);
  if (merged) return merged;
  const payload = command.payload;
  const [group, action] = String(command.type).split('.');
  const adjustments = [];
  const shiftVerdict = applyShiftCommand(business, command);
  if (shiftVerdict) return shiftVerdict;
  const duplicate = command.type === 'customer.create' ? duplicateCustomer(business, payload) : null;
  if (duplicate) {
    business.idMoves.set(payload.customer_id, duplicate);
    return { status: 'adjusted', adjustments: [{ type: 'duplicate_customer', client_customer_id: payload.customer_id, existing_customer_id: duplicate }] };
  }
  if (command.type === 'sale.create') {
    if (!isText(payload.sale_id)) return { status: 'rejected', error: 'sale_id is required.' };
    business.write('sales', payload.sale_id, saleFromCommand(business, { ...command, payload }, adjustments));
  } else if (ID_FIELDS[group] && ['create', 'update', 'delete', 'adjust_stock'].includes(action)) {
    const [collection, idField] = ID_FIELDS[group];
    const id = payload[idField];
    if (!isText(id)) return { status: 'rejected', error: `${idField} is required.` };
    const current = business.get(collection, id);
    if (action === 'delete') {
      if (current) business.remove(collection, id);
    } else if (action === 'adjust_stock') {
      if (!current) return { status: 'needs_attention', error: 'The product does not exist.' };
      business.write(collection, id, { ...current, quantity_in_stock: num(current.quantity_in_stock) + num(payload.quantity) });
    } else {
      const fields = without(payload, idField);
      if (group === 'inventory') {
        if ('price' in payload) fields.price = kobo(payload.price);
        if ('cost_price' in payload) fields.cost_price = kobo(payload.cost_price);
      }
      if (action === 'update' && !current) return { status: 'needs_attention', error: 'The record does not exist.' };
      const doc = { ...(current ?? { id }), ...fields };
      if (group === 'inventory' && action === 'create' && !isText(doc.SKU)) doc.SKU = `SKU-${id.slice(-6).toUpperCase()}`;
      business.write(collection, id, doc);
      if (group === 'inventory' && action === 'create') return { status: 'applied', result: { sku: doc.SKU, variants: [] } };
    }
  }
  return adjustments.length > 0 ? { status: 'adjusted', adjustments } : { status: 'applied' };
}
