// The server's own verdict on a pushed command, and what it writes.
import { mergeCreate, retargetIds } from './merge.mjs';
import { isObject, isText, kobo, num, without } from './util.mjs';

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
    if (product && typeof product.quantity_in_stock === 'number') {
      const left = product.quantity_in_stock - quantity;
      if (left < 0) adjustments.push({ type: 'oversold', short_by: -left });
      business.write('inventory_items', itemId, { ...product, quantity_in_stock: left });
    }
  }
  const payment = isObject(payload.payment) ? payload.payment : {};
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
    created_at: command.occurred_at,
    device_id: command.device_id,
  };
  if (command.operator) sale.operator = command.operator;
  if (isText(payload.shift_id)) sale.shift_id = payload.shift_id;
  // The bank transfer that paid the sale stays on its record, so no till offers it for another sale.
  if (isText(payload.deposit_reference)) sale.deposit_reference = payload.deposit_reference;
  return sale;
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
