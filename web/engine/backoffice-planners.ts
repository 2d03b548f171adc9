// Planners of the back office: delivery orders, invoices, expenses, bookable
// services, opening hours and appointments. No screen of this application
// issues them (those screens talk to the cloud), but a command of these types
// must plan, store and sync like any other. Their refusals speak of "this
// phone" because the same texts are shown by the phone app.
import { MAX_AMOUNT_KOBO, MAX_LINE_UNITS, nonBlankText, wholeWithin, parsePlanDate, resolveLineItem, stockIncEffect, TOO_MANY_UNITS, TOO_MUCH_MONEY, type CommandLine } from './checks';
import type { CreateEffect, Effect } from './effects';
import { localRef } from './ids';
import type { Payload, PlanContext, PlanResult, Planner } from './plan-context';
import { PlanError } from './plan-error';
import { isRecord, roundHalfUpNumber, type Doc } from './types';

// Shared helpers.

const given = (payload: Payload, field: string): boolean => payload[field] !== undefined;
const hasField = (payload: Payload, field: string): boolean => Object.prototype.hasOwnProperty.call(payload, field);
const textOrEmpty = (value: unknown): string => (typeof value === 'string' ? value : '');
const nonBlankOrNull = (value: unknown): string | null => nonBlankText(value) ?? null;
const recordOrNull = (value: unknown): Doc | null => (isRecord(value) ? value : null);
const isWhole = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value);

function requireText(payload: Payload, field: string): string {
  const value = payload[field];
  if (typeof value !== 'string' || value === '') throw new PlanError('missing_id', `${field} is required.`);
  return value;
}

/** The id of a new document: the payload's own when it gives one, else a new one. */
function idFor(payload: Payload, field: string, context: PlanContext): string {
  return nonBlankText(payload[field]) ?? context.newId();
}

function without(payload: Payload, ...fields: string[]): Payload {
  const copy: Payload = { ...payload };
  for (const field of fields) delete copy[field];
  return copy;
}

async function existing(context: PlanContext, collection: string, id: string, refusal: PlanError): Promise<Doc> {
  const doc = await context.getDoc(collection, id);
  if (!doc) throw refusal;
  return doc;
}

const at = (context: PlanContext): string => context.occurredAt.toISOString();

// Orders.

const ORDER_NOT_FOUND = (): PlanError => new PlanError('order_not_found', 'That order is not on this phone.');

function unitPrice(product: Doc, variant: Doc | null): number {
  const price = typeof variant?.price === 'number' ? variant.price : product.price;
  return typeof price === 'number' && Number.isFinite(price) ? price : 0;
}

/** The order's owner: who the customer document says it is, or an empty record. */
function ownerOf(customer: Doc | null): Doc {
  if (!customer) return {};
  return {
    name: textOrEmpty(customer.name),
    email: textOrEmpty(customer.email),
    phone_no: textOrEmpty(customer.phone_no) || textOrEmpty(customer.phone),
    address: textOrEmpty(customer.address),
  };
}

export async function planOrderCreate(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const lines: CommandLine[] = Array.isArray(payload.items) ? payload.items.map((line) => (isRecord(line) ? line : {})) : [];
  if (lines.length === 0) throw new PlanError('no_items', 'An order needs at least one item.');
  const orderId = idFor(payload, 'order_id', context);
  const draft = payload.draft === true;
  const createdAt = typeof payload.created_at === 'string' ? payload.created_at : at(context);

  const effects: Effect[] = [];
  const orderItems: Doc[] = [];
  const storedItems: Doc[] = [];
  for (const line of lines) {
    // A line may name its variant only by variant_sku.
    const lookup = line.sku === undefined || line.sku === null ? { ...line, sku: line.variant_sku } : line;
    const item = await resolveLineItem(context, lookup);
    const quantity = line.quantity as number;
    if (!draft) effects.push(stockIncEffect(item.id, item.variant, -quantity));
    const orderLine: Doc = {
      item_id: item.id,
      name: typeof item.data.name === 'string' ? item.data.name : textOrEmpty(line.name),
      quantity,
      price: unitPrice(item.data, item.variant),
    };
    const stored: Doc = without(line, 'sku', 'variant_sku', 'barcode');
    stored.item_id = item.id;
    if (item.variant) {
      orderLine.sku = item.variant.sku;
      orderLine.variant_sku = item.variant.sku;
      stored.sku = item.variant.sku;
      stored.variant_sku = item.variant.sku;
    }
    orderItems.push(orderLine);
    storedItems.push(stored);
  }

  const customerId = nonBlankText(payload.customer_id);
  const customer = customerId !== undefined ? await context.getDoc('customers', customerId) : null;
  const owner = ownerOf(customer);
  if (!draft && customer) effects.push(invoiceFromOrder(orderId, owner, orderItems, createdAt, context));

  let timeline: unknown[];
  if (Array.isArray(payload.timeline)) timeline = payload.timeline;
  else if (draft) timeline = [];
  else timeline = [{ date: at(context), status: 'processing', note: '', location: '' }];

  const order: Doc = { name: localRef(context.deviceRef, context.seq), items: orderItems };
  if (customerId !== undefined) order.customer_id = customerId;
  order.owner = owner;
  order.draft = draft;
  order.created_at = createdAt;
  order.timeline = timeline;
  if (given(payload, 'eta')) order.eta = payload.eta;
  if (given(payload, 'channel')) order.channel = payload.channel;
  order._local = true;
  effects.push({ op: 'create', collection: 'orders', id: orderId, data: order });
  return { payload: { ...payload, order_id: orderId, items: storedItems }, effects };
}

function invoiceFromOrder(orderId: string, owner: Doc, items: Doc[], createdAt: string, context: PlanContext): CreateEffect {
  const data = invoiceDoc(context, {
    customer: { name: textOrEmpty(owner.name), email: textOrEmpty(owner.email), phone_no: textOrEmpty(owner.phone_no), address: textOrEmpty(owner.address) },
    items: items.map((line) => ({ item_id: line.item_id, name: line.name, quantity: line.quantity, price: line.price })),
    status: 'sent',
    orderId,
    createdAt,
  });
  return { op: 'create', collection: 'invoices', id: orderId, data };
}

interface TimelineEntry extends Doc {
  date?: unknown;
  status?: unknown;
}

/** The entry with the latest readable date; unreadable dates count as earliest, and on a tie the later entry wins. */
export function newestTimelineEntry(timeline: unknown[]): number {
  let newest = -1;
  let newestTime = Number.NEGATIVE_INFINITY;
  timeline.forEach((entry, index) => {
    const parsed = isRecord(entry) && typeof entry.date === 'string' ? Date.parse(entry.date) : Number.NaN;
    const time = Number.isNaN(parsed) ? Number.NEGATIVE_INFINITY : parsed;
    if (newest < 0 || time >= newestTime) {
      newest = index;
      newestTime = time;
    }
  });
  return newest;
}

export async function planOrderUpdateStatus(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const orderId = requireText(payload, 'order_id');
  // A blank status would put an empty step on the order's timeline.
  if (nonBlankText(payload.status) === undefined) throw new PlanError('missing_status', 'status is required.');
  const order = await existing(context, 'orders', orderId, ORDER_NOT_FOUND());
  const timeline: unknown[] = Array.isArray(order.timeline)
    ? order.timeline.map((entry) => (isRecord(entry) ? { ...entry } : entry))
    : [];
  const index = newestTimelineEntry(timeline);
  const newest = index >= 0 && isRecord(timeline[index]) ? (timeline[index] as TimelineEntry) : null;
  if (newest && newest.status === payload.status) {
    if (typeof payload.note !== 'string') return { payload, effects: [] };
    newest.note = payload.note;
  } else {
    timeline.push({
      date: at(context),
      status: payload.status,
      note: textOrEmpty(payload.note),
      location: textOrEmpty(payload.location),
    });
  }
  return { payload, effects: [{ op: 'merge', collection: 'orders', id: orderId, fields: { timeline } }] };
}

export async function planOrderDelete(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const orderId = requireText(payload, 'order_id');
  await existing(context, 'orders', orderId, ORDER_NOT_FOUND());
  return { payload, effects: [{ op: 'delete', collection: 'orders', id: orderId }] };
}

function readsAsDate(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  try {
    parsePlanDate(value);
    return true;
  } catch {
    return false;
  }
}

export async function planOrderSetEta(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const orderId = requireText(payload, 'order_id');
  if (!readsAsDate(payload.eta)) throw new PlanError('bad_eta', 'eta must be a date or date and time.');
  await existing(context, 'orders', orderId, ORDER_NOT_FOUND());
  return { payload, effects: [{ op: 'merge', collection: 'orders', id: orderId, fields: { eta: payload.eta } }] };
}

// Invoices.

/** The invoice's customer: a record with a name, in the four fields an invoice keeps. */
export function invoiceCustomer(value: unknown): Doc {
  if (!isRecord(value) || nonBlankText(value.name) === undefined) {
    throw new PlanError('no_customer', "An invoice needs the customer's name.");
  }
  return {
    name: value.name,
    email: textOrEmpty(value.email),
    phone_no: textOrEmpty(value.phone_no) || textOrEmpty(value.phone),
    address: textOrEmpty(value.address),
  };
}

/** The invoice's lines, each checked against a product of this store. */
export async function invoiceLines(payload: Payload, context: PlanContext): Promise<Doc[]> {
  const items = Array.isArray(payload.items) ? payload.items : [];
  if (items.length === 0) throw new PlanError('no_items', 'An invoice needs at least one item.');
  const lines: Doc[] = [];
  for (const line of items) {
    const itemId = isRecord(line) ? nonBlankText(line.item_id) : undefined;
    if (!isRecord(line) || itemId === undefined) throw new PlanError('bad_item', 'Each invoice line needs an item.');
    if (!isWhole(line.quantity) || line.quantity <= 0) {
      throw new PlanError('bad_quantity', 'Quantity must be a positive whole number.');
    }
    if (line.quantity > MAX_LINE_UNITS) throw new PlanError('bad_quantity', TOO_MANY_UNITS);
    if (typeof line.price === 'number' && line.price > MAX_AMOUNT_KOBO) throw new PlanError('bad_amount', TOO_MUCH_MONEY);
    const product = await context.getDoc('inventory_items', itemId);
    if (!product) throw new PlanError('item_not_found', `Item not found: ${nonBlankText(line.name) ?? itemId}`);
    const price =
      typeof line.price === 'number' && Number.isFinite(line.price) && line.price >= 0
        ? roundHalfUpNumber(line.price)
        : typeof product.price === 'number' && Number.isFinite(product.price)
          ? product.price
          : 0;
    lines.push({
      item_id: itemId,
      name: nonBlankText(line.name) ?? textOrEmpty(product.name),
      quantity: line.quantity,
      price,
    });
  }
  return lines;
}

interface InvoiceParts {
  customer: Doc;
  items: Doc[];
  status: string;
  orderId: string | null;
  createdAt: string;
  dueDate?: string | null;
  memo?: string | null;
  deliveryOptionCode?: string | null;
  extra?: Doc | null;
  business?: Doc | null;
}

function invoiceDoc(context: PlanContext, parts: InvoiceParts): Doc {
  return {
    customer: parts.customer,
    items: parts.items,
    status: parts.status,
    number: null,
    amount_paid: 0,
    payment_url: '',
    due_date: parts.dueDate ?? null,
    memo: parts.memo ?? null,
    delivery_option_code: parts.deliveryOptionCode ?? null,
    extra: parts.extra ?? null,
    order_id: parts.orderId,
    business: parts.business ?? null,
    prepared_by: textOrEmpty(context.operator?.name),
    created_at: parts.createdAt,
    _local: true,
  };
}

const dueDateOf = (value: unknown): string | null => (typeof value === 'string' ? parsePlanDate(value) : null);

export async function planInvoiceCreate(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const orderId = nonBlankText(payload.order_id);
  const invoiceId = orderId ?? idFor(payload, 'invoice_id', context);
  const stored = without(payload, 'number', 'order_id');
  stored.invoice_id = invoiceId;
  if (orderId !== undefined) stored.order_id = orderId;
  if (await context.getDoc('invoices', invoiceId)) return { payload: stored, effects: [] };

  const status = payload.status === 'draft' ? 'draft' : 'sent';
  let customer: Doc;
  let items: Doc[];
  if (orderId !== undefined) {
    const order = await existing(context, 'orders', orderId, ORDER_NOT_FOUND());
    if (order.draft === true) throw new PlanError('order_is_draft', 'A draft order has no invoice yet.');
    customer = invoiceCustomer(order.owner);
    items = (Array.isArray(order.items) ? order.items : []).map((line) => {
      const entry: Doc = isRecord(line) ? line : {};
      return {
        item_id: textOrEmpty(entry.item_id),
        name: textOrEmpty(entry.name),
        quantity: typeof entry.quantity === 'number' ? entry.quantity : 0,
        price: typeof entry.price === 'number' ? entry.price : 0,
      };
    });
  } else {
    customer = invoiceCustomer(payload.customer);
    items = await invoiceLines(payload, context);
  }
  const data = invoiceDoc(context, {
    customer,
    items,
    status,
    orderId: orderId ?? null,
    createdAt: at(context),
    dueDate: dueDateOf(payload.due_date),
    memo: nonBlankOrNull(payload.memo),
    deliveryOptionCode: nonBlankOrNull(payload.delivery_option_code),
    extra: recordOrNull(payload.extra),
    business: recordOrNull(payload.business),
  });
  return { payload: stored, effects: [{ op: 'create', collection: 'invoices', id: invoiceId, data }] };
}

export async function planInvoiceEdit(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const invoiceId = requireText(payload, 'invoice_id');
  const invoice = await existing(
    context,
    'invoices',
    invoiceId,
    new PlanError('invoice_not_found', 'That invoice is not on this phone.'),
  );
  const paid = typeof invoice.amount_paid === 'number' && invoice.amount_paid > 0;
  if (paid || invoice.status === 'paid' || invoice.status === 'partially_paid') {
    throw new PlanError('invoice_locked', 'Invoice cannot be edited once payments have commenced.');
  }
  const fields: Doc = {};
  if (given(payload, 'customer')) fields.customer = invoiceCustomer(payload.customer);
  if (given(payload, 'items')) fields.items = await invoiceLines(payload, context);
  if (given(payload, 'due_date')) fields.due_date = dueDateOf(payload.due_date);
  if (given(payload, 'memo')) fields.memo = nonBlankOrNull(payload.memo);
  if (given(payload, 'extra')) fields.extra = recordOrNull(payload.extra);
  if (given(payload, 'delivery_option_code')) fields.delivery_option_code = nonBlankOrNull(payload.delivery_option_code);
  const effects: Effect[] = Object.keys(fields).length > 0 ? [{ op: 'merge', collection: 'invoices', id: invoiceId, fields }] : [];
  return { payload: without(payload, 'number'), effects };
}

// Expenses: nothing local, the command only goes to the server.

export async function planExpenseCreate(payload: Payload, context: PlanContext): Promise<PlanResult> {
  if (hasField(payload, 'amount')) {
    throw new PlanError('bad_amount', 'Send amount_kobo (whole minor units), not amount.');
  }
  if (!isWhole(payload.amount_kobo) || payload.amount_kobo <= 0) {
    throw new PlanError('bad_amount', 'The amount must be more than zero.');
  }
  if (payload.amount_kobo > MAX_AMOUNT_KOBO) throw new PlanError('bad_amount', TOO_MUCH_MONEY);
  if (nonBlankText(payload.description) === undefined) throw new PlanError('no_description', 'Describe the expense.');
  const stored: Payload = { ...payload, expense_id: idFor(payload, 'expense_id', context) };
  stored.expense_type = payload.expense_type === 'verified' ? 'verified' : 'manual';
  return { payload: stored, effects: [] };
}

// Bookable services and opening hours.

const OPTIONAL_SERVICE_FIELDS = [
  'capacity',
  'event_start',
  'event_end',
  'venue_name',
  'venue_address',
  'maps_url',
  'home_service_extra_minutes',
  'online_meeting_url',
  'online_meeting_instructions',
  'location_id',
  'image_url',
] as const;

/** A service's fields, checked whole: an update must carry all of them again. Amounts are kobo. */
export function serviceFields(payload: Payload): Doc {
  if (hasField(payload, 'price') || hasField(payload, 'home_service_fee')) {
    throw new PlanError(
      'bad_amount',
      'Send price_kobo / home_service_fee_kobo (whole minor units), not price / home_service_fee.',
    );
  }
  const name = nonBlankText(payload.name);
  if (name === undefined) throw new PlanError('no_name', 'Give the service a name.');
  if (!isWhole(payload.duration_minutes) || payload.duration_minutes <= 0) {
    throw new PlanError('bad_duration', 'Duration must be a whole number of minutes.');
  }
  if (!isWhole(payload.price_kobo) || payload.price_kobo < 0) {
    throw new PlanError('bad_amount', 'Price must be whole minor units (price_kobo).');
  }
  const fee = payload.home_service_fee_kobo;
  // A fee below zero would take money off every home booking.
  if (fee !== undefined && fee !== null && (!isWhole(fee) || fee < 0)) {
    throw new PlanError('bad_amount', 'home_service_fee_kobo must be whole minor units.');
  }
  if (payload.price_kobo > MAX_AMOUNT_KOBO || (typeof fee === 'number' && fee > MAX_AMOUNT_KOBO)) {
    throw new PlanError('bad_amount', TOO_MUCH_MONEY);
  }
  const fields: Doc = {
    name,
    description: textOrEmpty(payload.description),
    duration_minutes: payload.duration_minutes,
    price: payload.price_kobo,
    currency: nonBlankText(payload.currency) ?? 'NGN',
    service_type: nonBlankText(payload.service_type) ?? 'slot',
    fulfillment_type: nonBlankText(payload.fulfillment_type) ?? 'in_store',
    home_service_fee: fee ?? null,
  };
  for (const field of OPTIONAL_SERVICE_FIELDS) if (given(payload, field)) fields[field] = payload[field];
  return fields;
}

const SERVICE_MISSING = (): PlanError => new PlanError('service_not_found', 'That service is not on this phone.');

export async function planBookingServiceCreate(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const serviceId = idFor(payload, 'service_id', context);
  const stored = { ...payload, service_id: serviceId };
  if (await context.getDoc('booking_services', serviceId)) return { payload: stored, effects: [] };
  const data: Doc = { ...serviceFields(payload), is_active: true, created_at: at(context), _local: true };
  return { payload: stored, effects: [{ op: 'create', collection: 'booking_services', id: serviceId, data }] };
}

export async function planBookingServiceUpdate(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const serviceId = requireText(payload, 'service_id');
  await existing(context, 'booking_services', serviceId, SERVICE_MISSING());
  const fields: Doc = { ...serviceFields(payload), updated_at: at(context) };
  return { payload, effects: [{ op: 'merge', collection: 'booking_services', id: serviceId, fields }] };
}

export async function planBookingServiceDelete(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const serviceId = requireText(payload, 'service_id');
  await existing(context, 'booking_services', serviceId, SERVICE_MISSING());
  return { payload, effects: [{ op: 'merge', collection: 'booking_services', id: serviceId, fields: { is_active: false } }] };
}

const AVAILABILITY_FIELDS = ['timezone', 'weekly_hours', 'blocked_dates', 'buffer_minutes', 'hold_minutes'] as const;

export async function planBookingAvailabilityUpdate(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const [first] = await context.findDocs('booking_availability', () => true);
  if (!first) {
    throw new PlanError('availability_missing', 'Open Bookings once while online to set up your hours first.');
  }
  const fields: Doc = { updated_at: at(context) };
  for (const field of AVAILABILITY_FIELDS) if (given(payload, field)) fields[field] = payload[field];
  return { payload, effects: [{ op: 'merge', collection: 'booking_availability', id: first.id, fields }] };
}

// Appointments.

const BOOKING_MISSING = (): PlanError => new PlanError('booking_not_found', 'That booking is not on this phone.');

function planDateOf(value: unknown): string {
  return parsePlanDate(typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value));
}

function plusMinutes(iso: string, minutes: number): string {
  return new Date(Date.parse(iso) + minutes * 60_000).toISOString();
}

export async function planAppointmentCreate(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const bookingId = idFor(payload, 'booking_id', context);
  const stored = { ...payload, booking_id: bookingId };
  if (await context.getDoc('booking_appointments', bookingId)) return { payload: stored, effects: [] };

  const serviceId = nonBlankText(payload.service_id);
  if (serviceId === undefined) throw new PlanError('no_service', 'Choose a service.');
  const service = await context.getDoc('booking_services', serviceId);
  if (!service || service.is_active === false) {
    throw new PlanError('service_not_found', 'That service is not available.');
  }
  const customer = payload.customer;
  if (!isRecord(customer) || nonBlankText(customer.name) === undefined) {
    throw new PlanError('no_customer', "Add the customer's name.");
  }
  const requestedStart = planDateOf(payload.start_time);

  const paid = payload.payment_status === 'PAID';
  if (isWhole(payload.quantity) && payload.quantity > MAX_LINE_UNITS) throw new PlanError('bad_quantity', TOO_MANY_UNITS);
  const quantity = isWhole(payload.quantity) && payload.quantity > 0 ? payload.quantity : 1;
  const fulfillment = nonBlankText(payload.fulfillment_type) ?? nonBlankText(service.fulfillment_type) ?? 'in_store';
  const duration = typeof service.duration_minutes === 'number' ? service.duration_minutes : 0;
  const atHome = fulfillment === 'at_home';
  const fee = atHome && typeof service.home_service_fee === 'number' ? service.home_service_fee : 0;
  const event = service.service_type === 'event' && typeof service.event_start === 'string';
  const price = typeof service.price === 'number' ? service.price : 0;

  const startTime = event ? parsePlanDate(service.event_start as string) : requestedStart;
  const endTime =
    event && typeof service.event_end === 'string' ? parsePlanDate(service.event_end) : plusMinutes(requestedStart, duration);
  const data: Doc = {
    service_id: serviceId,
    location_id: nonBlankOrNull(payload.location_id),
    customer: { name: customer.name, email: textOrEmpty(customer.email), phone_no: textOrEmpty(customer.phone_no) },
    start_time: startTime,
    end_time: endTime,
    quantity,
    status: paid ? 'CONFIRMED' : 'PENDING_PAYMENT',
    payment_status: paid ? 'PAID' : 'UNPAID',
    payment_method: nonBlankOrNull(payload.payment_method),
    reference: localRef(context.deviceRef, context.seq),
    // Naira, as the booking service keeps it.
    amount_paid: paid ? (price * quantity + fee) / 100 : 0,
    currency: nonBlankText(service.currency) ?? 'NGN',
    fulfillment_type: fulfillment,
    customer_address: payload.customer_address ?? null,
    home_service_extra_minutes_snapshot: atHome ? (service.home_service_extra_minutes ?? null) : null,
    online_meeting_url: nonBlankOrNull(payload.online_meeting_url),
    online_meeting_instructions: nonBlankOrNull(payload.online_meeting_instructions),
    needs_review: false,
    created_at: at(context),
    updated_at: at(context),
    _local: true,
  };
  return { payload: stored, effects: [{ op: 'create', collection: 'booking_appointments', id: bookingId, data }] };
}

const COPIED_APPOINTMENT_FIELDS = [
  'quantity',
  'payment_method',
  'fulfillment_type',
  'customer_address',
  'location_id',
  'online_meeting_url',
  'online_meeting_instructions',
  'deposit_reference',
] as const;

export async function planAppointmentUpdate(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const bookingId = requireText(payload, 'booking_id');
  const appointment = await existing(context, 'booking_appointments', bookingId, BOOKING_MISSING());
  if (appointment.status === 'CANCELLED' || appointment.status === 'COMPLETED') {
    throw new PlanError('booking_closed', 'A cancelled or completed booking cannot be changed.');
  }
  if (given(payload, 'quantity') && wholeWithin(payload.quantity, 1, MAX_LINE_UNITS) === undefined) {
    throw new PlanError('bad_quantity', `Quantity must be a positive whole number, at most ${MAX_LINE_UNITS.toLocaleString('en-NG')}.`);
  }
  const fields: Doc = { updated_at: at(context) };
  const serviceId = nonBlankText(payload.service_id) ?? nonBlankText(appointment.service_id);
  const service = serviceId !== undefined ? await context.getDoc('booking_services', serviceId) : null;
  if (isRecord(payload.customer)) {
    fields.customer = { ...(isRecord(appointment.customer) ? appointment.customer : {}), ...payload.customer };
  }
  if (given(payload, 'service_id')) fields.service_id = payload.service_id;
  if (given(payload, 'start_time') || given(payload, 'service_id')) {
    const start = given(payload, 'start_time') ? planDateOf(payload.start_time) : appointment.start_time;
    fields.start_time = start;
    if (typeof start === 'string' && typeof service?.duration_minutes === 'number' && !Number.isNaN(Date.parse(start))) {
      fields.end_time = plusMinutes(start, service.duration_minutes);
    }
  }
  for (const field of COPIED_APPOINTMENT_FIELDS) if (given(payload, field)) fields[field] = payload[field];
  if (payload.payment_status === 'PAID') {
    fields.payment_status = 'PAID';
    fields.status = 'CONFIRMED';
  }
  return { payload, effects: [{ op: 'merge', collection: 'booking_appointments', id: bookingId, fields }] };
}

export async function planAppointmentCancel(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const bookingId = requireText(payload, 'booking_id');
  const appointment = await existing(context, 'booking_appointments', bookingId, BOOKING_MISSING());
  if (appointment.status === 'CANCELLED') return { payload, effects: [] };
  const fields: Doc = { status: 'CANCELLED', updated_at: at(context) };
  return { payload, effects: [{ op: 'merge', collection: 'booking_appointments', id: bookingId, fields }] };
}

export const BACK_OFFICE_PLANNERS: Record<string, Planner> = {
  'order.create': planOrderCreate,
  'order.update_status': planOrderUpdateStatus,
  'order.delete': planOrderDelete,
  'order.set_eta': planOrderSetEta,
  'invoice.create': planInvoiceCreate,
  'invoice.edit': planInvoiceEdit,
  'expense.create': planExpenseCreate,
  'booking_service.create': planBookingServiceCreate,
  'booking_service.update': planBookingServiceUpdate,
  'booking_service.delete': planBookingServiceDelete,
  'booking_availability.update': planBookingAvailabilityUpdate,
  'appointment.create': planAppointmentCreate,
  'appointment.update': planAppointmentUpdate,
  'appointment.cancel': planAppointmentCancel,
};
