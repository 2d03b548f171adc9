import { describe, expect, it } from 'vitest';
import {
  newestTimelineEntry,
  planAppointmentCancel,
  planAppointmentCreate,
  planAppointmentUpdate,
  planBookingAvailabilityUpdate,
  planBookingServiceCreate,
  planBookingServiceUpdate,
  planExpenseCreate,
  planInvoiceCreate,
  planInvoiceEdit,
  planOrderCreate,
  planOrderSetEta,
  planOrderUpdateStatus,
} from './backoffice-planners';
import type { Payload, Planner } from './plan-context';
import { PLANNERS } from './planners';
import { fakeContext, refusalOf, type Store } from './test-helpers';
import type { Doc } from './types';

const AT = '2026-03-09T10:00:00.000Z';

function shop(): Store {
  return {
    inventory_items: {
      rice: { name: 'Rice', price: 2_500, quantity_in_stock: 10 },
      shirt: {
        name: 'Shirt',
        SKU: 'SH',
        price: 5_000,
        variant_combinations: [{ sku: 'SH-RED', combination: { Colour: 'Red' }, price: 5_500, quantity_in_stock: 3 }],
      },
    },
    customers: { bola: { name: 'Bola', email: 'bola@example.com', phone: '0803', address: '2 Ring Rd' } },
    orders: {
      open: { name: 'D3F9A-2', owner: { name: 'Bola', email: '', phone_no: '0803', address: '' }, draft: false, items: [{ item_id: 'rice', name: 'Rice', quantity: 2, price: 2_500 }], timeline: [] },
      draft: { name: 'D3F9A-3', owner: {}, draft: true, items: [] },
    },
    invoices: {
      paid: { status: 'sent', amount_paid: 500 },
      part: { status: 'partially_paid', amount_paid: 0 },
      fresh: { status: 'sent', amount_paid: 0, memo: 'old' },
    },
    booking_services: {
      cut: { name: 'Haircut', duration_minutes: 45, price: 150_000, home_service_fee: 20_000, fulfillment_type: 'in_store', home_service_extra_minutes: 15 },
      gone: { name: 'Old', duration_minutes: 30, price: 1, is_active: false },
      gala: { name: 'Gala', service_type: 'event', event_start: '2026-04-01T18:00', event_end: '2026-04-01T22:00', price: 10_000, duration_minutes: 240 },
    },
    booking_appointments: {
      held: { service_id: 'cut', customer: { name: 'Ada', phone_no: '0801' }, start_time: '2026-03-10T09:00:00.000Z', status: 'PENDING_PAYMENT' },
      done: { status: 'COMPLETED' },
      off: { status: 'CANCELLED' },
    },
  };
}

describe('the planner table', () => {
  it('has all 31 command types, the fourteen back-office ones among them', () => {
    expect(Object.keys(PLANNERS)).toHaveLength(31);
    for (const type of ['order.create', 'invoice.edit', 'expense.create', 'booking_availability.update', 'appointment.cancel']) {
      expect(PLANNERS[type]).toBeTypeOf('function');
    }
  });
});

describe('back-office refusals', () => {
  const service = { name: 'Cut', duration_minutes: 30, price_kobo: 100 };
  it.each<[string, Planner, Payload, string, string]>([
    ['order without lines', planOrderCreate, { items: [] }, 'no_items', 'An order needs at least one item.'],
    ['order line of 1.5', planOrderCreate, { items: [{ item_id: 'rice', quantity: 1.5 }] }, 'bad_quantity', 'Item quantity must be a positive whole number.'],
    ['order line of a product with variants', planOrderCreate, { items: [{ item_id: 'shirt', quantity: 1 }] }, 'variant_required', 'Choose a variant for this item.'],
    ['status without an order id', planOrderUpdateStatus, { status: 'shipped' }, 'missing_id', 'order_id is required.'],
    ['status without a status', planOrderUpdateStatus, { order_id: 'open' }, 'missing_status', 'status is required.'],
    ['status of a missing order', planOrderUpdateStatus, { order_id: 'nope', status: 'x' }, 'order_not_found', 'That order is not on this phone.'],
    ['eta that is no date', planOrderSetEta, { order_id: 'open', eta: 'next week' }, 'bad_eta', 'eta must be a date or date and time.'],
    ['eta checked before the order', planOrderSetEta, { order_id: 'nope', eta: 5 }, 'bad_eta', 'eta must be a date or date and time.'],
    ['invoice of a draft order', planInvoiceCreate, { order_id: 'draft' }, 'order_is_draft', 'A draft order has no invoice yet.'],
    ['invoice of a missing order', planInvoiceCreate, { order_id: 'nope' }, 'order_not_found', 'That order is not on this phone.'],
    ['invoice without a customer name', planInvoiceCreate, { customer: { name: '  ' }, items: [{ item_id: 'rice', quantity: 1 }] }, 'no_customer', "An invoice needs the customer's name."],
    ['invoice without lines', planInvoiceCreate, { customer: { name: 'Bola' } }, 'no_items', 'An invoice needs at least one item.'],
    ['invoice line without item', planInvoiceCreate, { customer: { name: 'Bola' }, items: [{ quantity: 1 }] }, 'bad_item', 'Each invoice line needs an item.'],
    ['invoice line of 0', planInvoiceCreate, { customer: { name: 'Bola' }, items: [{ item_id: 'rice', quantity: 0 }] }, 'bad_quantity', 'Quantity must be a positive whole number.'],
    ['invoice line of an unknown product', planInvoiceCreate, { customer: { name: 'Bola' }, items: [{ item_id: 'x', name: 'Beans', quantity: 1 }] }, 'item_not_found', 'Item not found: Beans'],
    ['edit of a missing invoice', planInvoiceEdit, { invoice_id: 'nope' }, 'invoice_not_found', 'That invoice is not on this phone.'],
    ['edit once paid in part', planInvoiceEdit, { invoice_id: 'paid', memo: 'x' }, 'invoice_locked', 'Invoice cannot be edited once payments have commenced.'],
    ['edit of a partly paid invoice', planInvoiceEdit, { invoice_id: 'part' }, 'invoice_locked', 'Invoice cannot be edited once payments have commenced.'],
    ['expense in naira, even beside kobo', planExpenseCreate, { amount: 5_000, amount_kobo: 500_000, description: 'Fuel' }, 'bad_amount', 'Send amount_kobo (whole minor units), not amount.'],
    ['expense of nothing', planExpenseCreate, { amount_kobo: 0, description: 'Fuel' }, 'bad_amount', 'The amount must be more than zero.'],
    ['expense without description', planExpenseCreate, { amount_kobo: 100, description: ' ' }, 'no_description', 'Describe the expense.'],
    ['service priced in naira', planBookingServiceCreate, { ...service, home_service_fee: 2 }, 'bad_amount', 'Send price_kobo / home_service_fee_kobo (whole minor units), not price / home_service_fee.'],
    ['service update with only a price', planBookingServiceUpdate, { service_id: 'cut', price_kobo: 200_000 }, 'no_name', 'Give the service a name.'],
    ['service of 1.5 minutes', planBookingServiceCreate, { ...service, duration_minutes: 1.5 }, 'bad_duration', 'Duration must be a whole number of minutes.'],
    ['service of a fractional price', planBookingServiceCreate, { ...service, price_kobo: 10.5 }, 'bad_amount', 'Price must be whole minor units (price_kobo).'],
    ['service with a fee in text', planBookingServiceCreate, { ...service, home_service_fee_kobo: '5' }, 'bad_amount', 'home_service_fee_kobo must be whole minor units.'],
    ['update of a missing service', planBookingServiceUpdate, { service_id: 'nope', ...service }, 'service_not_found', 'That service is not on this phone.'],
    ['hours never set up', planBookingAvailabilityUpdate, { timezone: 'Africa/Lagos' }, 'availability_missing', 'Open Bookings once while online to set up your hours first.'],
    ['appointment without a service', planAppointmentCreate, { customer: { name: 'Ada' } }, 'no_service', 'Choose a service.'],
    ['appointment of an inactive service', planAppointmentCreate, { service_id: 'gone', customer: { name: 'Ada' } }, 'service_not_found', 'That service is not available.'],
    ['appointment without a name', planAppointmentCreate, { service_id: 'cut', customer: {} }, 'no_customer', "Add the customer's name."],
    ['appointment at no time', planAppointmentCreate, { service_id: 'cut', customer: { name: 'Ada' }, start_time: 'soon' }, 'bad_date', 'Not a date: soon'],
    ['change of a missing booking', planAppointmentUpdate, { booking_id: 'nope' }, 'booking_not_found', 'That booking is not on this phone.'],
    ['change of a completed booking', planAppointmentUpdate, { booking_id: 'done' }, 'booking_closed', 'A cancelled or completed booking cannot be changed.'],
    ['cancel without an id', planAppointmentCancel, {}, 'missing_id', 'booking_id is required.'],
    // Figures no store can hold, blank texts and days that do not exist.
    ['order line of 1e20', planOrderCreate, { items: [{ item_id: 'rice', quantity: 1e20 }] }, 'bad_quantity', 'Item quantity can be at most 100,000.'],
    ['order line of 100,001', planOrderCreate, { items: [{ item_id: 'rice', quantity: 100_001 }] }, 'bad_quantity', 'Item quantity can be at most 100,000.'],
    ['a blank status', planOrderUpdateStatus, { order_id: 'open', status: '' }, 'missing_status', 'status is required.'],
    ['a status of spaces', planOrderUpdateStatus, { order_id: 'open', status: '   ' }, 'missing_status', 'status is required.'],
    ['eta of 30 February', planOrderSetEta, { order_id: 'open', eta: '2026-02-30' }, 'bad_eta', 'eta must be a date or date and time.'],
    ['eta of 31 April at noon', planOrderSetEta, { order_id: 'open', eta: '2026-04-31T12:00' }, 'bad_eta', 'eta must be a date or date and time.'],
    ['invoice line of 1e20', planInvoiceCreate, { customer: { name: 'Bola' }, items: [{ item_id: 'rice', quantity: 1e20 }] }, 'bad_quantity', 'Item quantity can be at most 100,000.'],
    ['invoice line priced 1e300', planInvoiceCreate, { customer: { name: 'Bola' }, items: [{ item_id: 'rice', quantity: 1, price: 1e300 }] }, 'bad_amount', 'An amount can be at most ₦10,000,000,000.'],
    ['expense of 1e300 kobo', planExpenseCreate, { amount_kobo: 1e300, description: 'Fuel' }, 'bad_amount', 'An amount can be at most ₦10,000,000,000.'],
    ['service priced past the limit', planBookingServiceCreate, { ...service, price_kobo: 1e15 }, 'bad_amount', 'An amount can be at most ₦10,000,000,000.'],
    ['service with a fee of -5', planBookingServiceCreate, { ...service, home_service_fee_kobo: -5 }, 'bad_amount', 'home_service_fee_kobo must be whole minor units.'],
    ['appointment for 1e20 people', planAppointmentCreate, { service_id: 'cut', customer: { name: 'Ada' }, start_time: AT, quantity: 1e20 }, 'bad_quantity', 'Item quantity can be at most 100,000.'],
    ['appointment on 30 February', planAppointmentCreate, { service_id: 'cut', customer: { name: 'Ada' }, start_time: '2026-02-30T09:00' }, 'bad_date', 'Not a date: 2026-02-30T09:00'],
    ['change to 1e20 people', planAppointmentUpdate, { booking_id: 'held', quantity: 1e20 }, 'bad_quantity', 'Quantity must be a positive whole number, at most 100,000.'],
  ])('%s', async (_, planner, payload, code, message) => {
    expect(await refusalOf(planner(payload, fakeContext(shop())))).toEqual([code, message]);
  });
});

describe('orders', () => {
  it('a draft takes no stock, gets no invoice and starts with an empty timeline', async () => {
    const plan = await planOrderCreate(
      { draft: true, customer_id: 'bola', items: [{ item_id: 'rice', quantity: 2 }, { variant_sku: 'SH-RED', quantity: 1 }] },
      fakeContext(shop()),
    );
    expect(plan.effects.map((e) => `${e.op} ${e.collection}`)).toEqual(['create orders']);
    expect(plan.effects[0]).toMatchObject({ data: { draft: true, timeline: [], customer_id: 'bola' } });
  });

  it("for a known customer: the stock, then an invoice under the order's id, then the order named by its local reference", async () => {
    const plan = await planOrderCreate(
      { customer_id: 'bola', eta: '2026-03-12', items: [{ item_id: 'rice', quantity: 2 }, { variant_sku: 'SH-RED', barcode: 'x', quantity: 1 }] },
      fakeContext(shop()),
    );
    const orderId = 'id0000000000000000000001';
    expect(plan.effects).toEqual([
      { op: 'inc', collection: 'inventory_items', id: 'rice', field: 'quantity_in_stock', by: -2 },
      { op: 'inc', collection: 'inventory_items', id: 'shirt', field: 'quantity_in_stock', by: -1, variant_sku: 'SH-RED' },
      {
        op: 'create',
        collection: 'invoices',
        id: orderId,
        data: {
          customer: { name: 'Bola', email: 'bola@example.com', phone_no: '0803', address: '2 Ring Rd' },
          items: [
            { item_id: 'rice', name: 'Rice', quantity: 2, price: 2_500 },
            { item_id: 'shirt', name: 'Shirt', quantity: 1, price: 5_500 },
          ],
          status: 'sent',
          number: null,
          amount_paid: 0,
          payment_url: '',
          due_date: null,
          memo: null,
          delivery_option_code: null,
          extra: null,
          order_id: orderId,
          business: null,
          prepared_by: 'Ada',
          created_at: AT,
          _local: true,
        },
      },
      {
        op: 'create',
        collection: 'orders',
        id: orderId,
        data: {
          name: 'D3F9A-7',
          items: [
            { item_id: 'rice', name: 'Rice', quantity: 2, price: 2_500 },
            { item_id: 'shirt', name: 'Shirt', quantity: 1, price: 5_500, sku: 'SH-RED', variant_sku: 'SH-RED' },
          ],
          customer_id: 'bola',
          owner: { name: 'Bola', email: 'bola@example.com', phone_no: '0803', address: '2 Ring Rd' },
          draft: false,
          created_at: AT,
          timeline: [{ date: AT, status: 'processing', note: '', location: '' }],
          eta: '2026-03-12',
          _local: true,
        },
      },
    ]);
    expect(plan.payload.items).toEqual([
      { item_id: 'rice', quantity: 2 },
      { item_id: 'shirt', quantity: 1, sku: 'SH-RED', variant_sku: 'SH-RED' },
    ]);
    expect(plan.payload.order_id).toBe(orderId);
  });

  it('an unknown customer gets no invoice and an empty owner', async () => {
    const plan = await planOrderCreate({ customer_id: 'nobody', items: [{ item_id: 'rice', quantity: 1 }] }, fakeContext(shop()));
    expect(plan.effects.map((e) => e.collection)).toEqual(['inventory_items', 'orders']);
    expect(plan.effects[1]).toMatchObject({ data: { owner: {}, customer_id: 'nobody' } });
  });

  const withTimeline = (timeline: Doc[]): Store => ({ orders: { o: { timeline } } });
  it.each<[string, Doc[], Payload, Doc[] | null]>([
    ['same status, no note: nothing', [{ date: '2026-03-01', status: 'shipped', note: 'a' }], { status: 'shipped' }, null],
    [
      'same status with a note: only that note',
      [{ date: '2026-03-01', status: 'shipped', note: 'a', location: 'Ikeja' }],
      { status: 'shipped', note: 'b', location: 'Yaba' },
      [{ date: '2026-03-01', status: 'shipped', note: 'b', location: 'Ikeja' }],
    ],
    [
      'the newest by date, not by place in the list',
      [
        { date: '2026-03-05', status: 'shipped' },
        { date: '2026-03-01', status: 'processing' },
      ],
      { status: 'shipped' },
      null,
    ],
    [
      'an unreadable date counts as earliest',
      [
        { date: '2026-03-01', status: 'processing' },
        { date: 'soon', status: 'shipped' },
      ],
      { status: 'shipped', location: 'Yaba' },
      [
        { date: '2026-03-01', status: 'processing' },
        { date: 'soon', status: 'shipped' },
        { date: AT, status: 'shipped', note: '', location: 'Yaba' },
      ],
    ],
  ])('status change: %s', async (_, timeline, change, expected) => {
    const plan = await planOrderUpdateStatus({ order_id: 'o', ...change }, fakeContext(withTimeline(timeline)));
    if (expected === null) expect(plan.effects).toEqual([]);
    else expect(plan.effects).toEqual([{ op: 'merge', collection: 'orders', id: 'o', fields: { timeline: expected } }]);
  });

  it('on equal dates the later entry is the newest', () => {
    expect(newestTimelineEntry([{ date: '2026-03-01', status: 'a' }, { date: '2026-03-01T00:00:00Z', status: 'b' }])).toBe(1);
    expect(newestTimelineEntry([])).toBe(-1);
  });
});

describe('invoices', () => {
  it('from an order: the order id, its owner and lines; an existing invoice is stored with no effect', async () => {
    const plan = await planInvoiceCreate({ order_id: 'open', number: 'INV-9', status: 'draft', due_date: '2026-04-01' }, fakeContext(shop()));
    expect(plan.payload).toEqual({ status: 'draft', due_date: '2026-04-01', invoice_id: 'open', order_id: 'open' });
    expect(plan.effects[0]).toMatchObject({
      op: 'create',
      collection: 'invoices',
      id: 'open',
      data: { status: 'draft', due_date: '2026-04-01T00:00:00.000Z', order_id: 'open', items: [{ item_id: 'rice', name: 'Rice', quantity: 2, price: 2_500 }] },
    });
    const again = await planInvoiceCreate({ invoice_id: 'fresh', customer: {} }, fakeContext(shop()));
    expect(again).toEqual({ payload: { invoice_id: 'fresh', customer: {} }, effects: [] });
  });

  it('lines take a given price rounded to kobo, else the product price', async () => {
    const plan = await planInvoiceCreate(
      { order_id: '', customer: { name: 'Bola', phone: '0803' }, items: [{ item_id: 'rice', quantity: 1, price: 99.6 }, { item_id: 'rice', quantity: 2, price: -1 }] },
      fakeContext(shop()),
    );
    expect(plan.payload).not.toHaveProperty('order_id');
    expect(plan.effects[0]).toMatchObject({
      data: {
        status: 'sent',
        order_id: null,
        customer: { name: 'Bola', email: '', phone_no: '0803', address: '' },
        items: [
          { item_id: 'rice', name: 'Rice', quantity: 1, price: 100 },
          { item_id: 'rice', name: 'Rice', quantity: 2, price: 2_500 },
        ],
      },
    });
  });

  it('an edit merges only what is given, and nothing at all when nothing is', async () => {
    const plan = await planInvoiceEdit({ invoice_id: 'fresh', memo: '  ', due_date: null, number: 'x' }, fakeContext(shop()));
    expect(plan.effects).toEqual([{ op: 'merge', collection: 'invoices', id: 'fresh', fields: { due_date: null, memo: null } }]);
    expect(plan.payload).toEqual({ invoice_id: 'fresh', memo: '  ', due_date: null });
    expect((await planInvoiceEdit({ invoice_id: 'fresh' }, fakeContext(shop()))).effects).toEqual([]);
  });
});

describe('expenses, services and hours', () => {
  it('an expense only goes to the server, typed manual unless verified', async () => {
    const plan = await planExpenseCreate({ amount_kobo: 50_000, description: 'Fuel', expense_type: 'other' }, fakeContext());
    expect(plan).toEqual({
      payload: { amount_kobo: 50_000, description: 'Fuel', expense_type: 'manual', expense_id: 'id0000000000000000000001' },
      effects: [],
    });
  });

  it('a service is created with defaults and only the optional fields given; an existing one gets no effect', async () => {
    const plan = await planBookingServiceCreate(
      { service_id: 'new', name: 'Braids', duration_minutes: 120, price_kobo: 0, venue_name: 'Shop' },
      fakeContext(shop()),
    );
    expect(plan.effects[0]).toEqual({
      op: 'create',
      collection: 'booking_services',
      id: 'new',
      data: {
        name: 'Braids',
        description: '',
        duration_minutes: 120,
        price: 0,
        currency: 'NGN',
        service_type: 'slot',
        fulfillment_type: 'in_store',
        home_service_fee: null,
        venue_name: 'Shop',
        is_active: true,
        created_at: AT,
        _local: true,
      },
    });
    expect((await planBookingServiceCreate({ service_id: 'cut' }, fakeContext(shop()))).effects).toEqual([]);
  });

  it('hours merge into the first availability document', async () => {
    const store: Store = { booking_availability: { b: { timezone: 'UTC' }, a: { timezone: 'UTC' } } };
    const plan = await planBookingAvailabilityUpdate({ buffer_minutes: 10, colour: 'red' }, fakeContext(store));
    expect(plan.effects).toEqual([{ op: 'merge', collection: 'booking_availability', id: 'a', fields: { updated_at: AT, buffer_minutes: 10 } }]);
  });
});

describe('appointments', () => {
  it('paid for 2 units at home: price times units plus the fee, in naira, confirmed', async () => {
    const plan = await planAppointmentCreate(
      {
        service_id: 'cut',
        customer: { name: 'Ada' },
        start_time: '2026-03-10T09:00',
        payment_status: 'PAID',
        quantity: 2,
        fulfillment_type: 'at_home',
        customer_address: '1 Ring Rd',
      },
      fakeContext(shop()),
    );
    expect(plan.payload.booking_id).toBe('id0000000000000000000001');
    expect(plan.effects[0]).toMatchObject({
      op: 'create',
      collection: 'booking_appointments',
      data: {
        customer: { name: 'Ada', email: '', phone_no: '' },
        start_time: '2026-03-10T09:00:00.000Z',
        end_time: '2026-03-10T09:45:00.000Z',
        quantity: 2,
        status: 'CONFIRMED',
        payment_status: 'PAID',
        reference: 'D3F9A-7',
        amount_paid: 3_200,
        currency: 'NGN',
        fulfillment_type: 'at_home',
        customer_address: '1 Ring Rd',
        home_service_extra_minutes_snapshot: 15,
        location_id: null,
        needs_review: false,
      },
    });
  });

  it('an event takes its times from the service; unpaid is pending', async () => {
    const plan = await planAppointmentCreate({ service_id: 'gala', customer: { name: 'Ada' }, start_time: '2026-03-10' }, fakeContext(shop()));
    expect(plan.effects[0]).toMatchObject({
      data: { start_time: '2026-04-01T18:00:00.000Z', end_time: '2026-04-01T22:00:00.000Z', status: 'PENDING_PAYMENT', payment_status: 'UNPAID', amount_paid: 0 },
    });
  });

  it('an update lays the customer over the old one, moves the end with the start, and confirms on payment', async () => {
    const plan = await planAppointmentUpdate(
      { booking_id: 'held', customer: { email: 'ada@example.com' }, start_time: '2026-03-11T10:00', payment_status: 'PAID', quantity: 3 },
      fakeContext(shop()),
    );
    expect(plan.effects).toEqual([
      {
        op: 'merge',
        collection: 'booking_appointments',
        id: 'held',
        fields: {
          updated_at: AT,
          customer: { name: 'Ada', phone_no: '0801', email: 'ada@example.com' },
          start_time: '2026-03-11T10:00:00.000Z',
          end_time: '2026-03-11T10:45:00.000Z',
          quantity: 3,
          payment_status: 'PAID',
          status: 'CONFIRMED',
        },
      },
    ]);
  });

  it.each([
    ['off', []],
    ['done', [{ op: 'merge', collection: 'booking_appointments', id: 'done', fields: { status: 'CANCELLED', updated_at: AT } }]],
  ])('cancelling %s', async (id, effects) => {
    expect((await planAppointmentCancel({ booking_id: id }, fakeContext(shop()))).effects).toEqual(effects);
  });
});
