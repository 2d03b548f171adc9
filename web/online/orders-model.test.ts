import { describe, expect, it } from 'vitest';
import { resetApiBaseUrl } from '../cloud/config';
import { code128Svg } from './code128';
import {
  barcodeAnswerSrc,
  barcodeImageSrc,
  isOrderLate,
  nextOrderStatus,
  normaliseOrderStatus,
  orderAddress,
  orderDueLine,
  orderFilterStatuses,
  orderItemCount,
  orderName,
  ordersCsv,
  orderStatus,
  orderStatusCounts,
  orderTotal,
  trackingUrl,
  type CloudOrder,
} from './orders-model';

const SERVICE = 'https://barcodes.example.test/draw';
const at = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h).getTime();
const order = (over: Partial<CloudOrder> = {}): CloudOrder => ({ id: 'abc12c91e2', created_at: '2025-01-01T10:00:00Z', ...over });

describe('order status', () => {
  it.each([
    ['In_Transit', 'in transit'],
    ['in--transit', 'in transit'],
    ['  DELIVERED ', 'delivered'],
    ['shipped', 'created'],
    [undefined, 'created'],
  ])('%s reads as %s', (raw, status) => {
    expect(normaliseOrderStatus(raw)).toBe(status);
  });

  it('takes the last entry in list order, whatever its date', () => {
    const timeline = [
      { date: '2025-03-05T00:00:00Z', status: 'delivered' },
      { date: '2025-03-01T00:00:00Z', status: 'processing' },
    ];
    expect(orderStatus({ timeline })).toBe('processing');
    expect(orderStatus({ timeline: [] })).toBe('created');
  });

  it('suggests the next step, and leaves final and unknown steps alone', () => {
    expect(['created', 'processing', 'in transit', 'delayed', 'delivered', 'cancelled'].map((s) => nextOrderStatus(s as never))).toEqual([
      'processing',
      'in transit',
      'delivered',
      'delivered',
      'delivered',
      'cancelled',
    ]);
  });

  it('offers delayed as a filter only while some order is delayed', () => {
    expect(orderFilterStatuses(0)).toEqual(['processing', 'in transit', 'delivered', 'cancelled']);
    expect(orderFilterStatuses(2)).toEqual(['processing', 'in transit', 'delayed', 'delivered', 'cancelled']);
  });

  it('counts aggregates by normalised key, unknown keys under created, all only from the total', () => {
    const counts = orderStatusCounts({ total_orders: 9, aggregates: { in_transit: { count: 3 }, lost: { count: 2 }, Delivered: {} } });
    expect(counts).toEqual({ all: 9, created: 2, processing: 0, 'in transit': 3, delayed: 0, delivered: 0, cancelled: 0 });
    expect(orderStatusCounts(null).all).toBe(0);
  });
});

describe('order name, totals and places', () => {
  it.each([
    [{ name: 'Cake for Bisi', reference: 'R1' }, 'Cake for Bisi'],
    [{ name: '', reference: 'R1' }, 'R1'],
    [{ name: '', reference: '' }, 'ORD-C91E2'],
  ])('%o is called %s', (over, name) => {
    expect(orderName(order(over))).toBe(name);
  });

  it('adds missing prices and quantities as 0, and sums tenths without drift', () => {
    const items = [{ name: 'A', quantity: 2, price: 1500.5 }, { name: 'B', quantity: 3 }, { name: 'C', price: 99 }];
    expect(orderTotal({ items })).toBe(3001);
    expect(orderItemCount({ items })).toBe(5);
    expect(orderTotal({ items: Array.from({ length: 10 }, () => ({ quantity: 1, price: 0.1 })) })).toBe(1);
  });

  it.each([
    ['Ikeja, Lagos', 'Ikeja, Lagos'],
    [{ address: '12 Balogun St', name: 'Shop' }, '12 Balogun St'],
    [{ address: '', name: 'Shop' }, 'Shop'],
    [{ street: '5 Allen Ave', city: 'Ikeja', state: '', country: 'NG' }, '5 Allen Ave, Ikeja, NG'],
    [null, ''],
  ])('place %o reads %s', (place, text) => {
    expect(orderAddress(place)).toBe(text);
  });
});

describe('due dates', () => {
  const now = at(2025, 3, 10, 9);
  const processing = [{ status: 'processing' }];

  it.each([
    [{}, 'No due date', false],
    [{ eta: new Date(at(2025, 3, 7)).toISOString(), timeline: processing }, 'Due Mar 7, 2025 · 3 days late', true],
    [{ eta: new Date(at(2025, 3, 9)).toISOString(), timeline: processing }, 'Due Mar 9, 2025 · 1 day late', true],
    [{ eta: new Date(at(2025, 3, 10, 20)).toISOString(), timeline: processing }, 'Due today', false],
    [{ eta: new Date(at(2025, 3, 12)).toISOString(), timeline: processing }, 'Due Mar 12, 2025 · in 2 days', false],
    [{ eta: new Date(at(2025, 3, 1)).toISOString(), timeline: [{ status: 'delivered' }] }, 'Was due Mar 1, 2025', false],
  ])('%o reads %s', (over, text, late) => {
    expect(orderDueLine(order(over), now)).toEqual({ text, late });
  });

  it('is late only before today and only while not final', () => {
    const yesterday = new Date(at(2025, 3, 9)).toISOString();
    expect(isOrderLate(order({ eta: yesterday }), now)).toBe(true);
    expect(isOrderLate(order({ eta: yesterday, timeline: [{ status: 'delivered' }] }), now)).toBe(false);
    expect(isOrderLate(order({ eta: new Date(at(2025, 3, 10, 0)).toISOString() }), now)).toBe(false);
    expect(isOrderLate(order(), now)).toBe(false);
  });
});

describe('links and pictures', () => {
  it('builds the tracking link under a base without its trailing slashes', () => {
    expect(trackingUrl('o1', 'https://shop.example.test//')).toBe('https://shop.example.test/tracking/o1');
  });

  it('without a tracking base of its own, links under the cloud server, never relative', () => {
    resetApiBaseUrl('https://api.example.test/api/v1');
    try {
      expect(trackingUrl('o 1')).toBe('https://api.example.test/tracking/o%201');
    } finally {
      resetApiBaseUrl();
    }
  });

  it.each([
    ['', ''],
    ['https://img.example.test/b.png', 'https://img.example.test/b.png'],
    ['data:image/png;base64,AAA', 'data:image/png;base64,AAA'],
    ['iVBORw0KGgoAAA', 'data:image/png;base64,iVBORw0KGgoAAA'],
    ['A'.repeat(81), `data:image/png;base64,${'A'.repeat(81)}`],
    ['AB 12/3-x_y', `${SERVICE}?bcid=code128&text=AB123-x_y`],
    ['   ', `${SERVICE}?bcid=code128&text=12345678`],
    ['a&text=evil', `${SERVICE}?bcid=code128&text=atextevil`],
  ])('code %s draws as %s', (code, src) => {
    expect(barcodeImageSrc(code, SERVICE)).toBe(src);
  });

  it('draws the code on this computer while no service is configured', () => {
    expect(barcodeImageSrc('AB 12', '')).toBe(code128Svg('AB12'));
    expect(barcodeAnswerSrc(null, 'REF1', '')).toBe(code128Svg('REF1'));
    expect(barcodeImageSrc('AB 12', '')).toMatch(/^data:image\/svg\+xml;charset=utf-8,/);
  });

  it.each<[unknown, string]>([
    ['https://img.example.test/x.png', 'https://img.example.test/x.png'],
    ['iVBORxyz', 'data:image/png;base64,iVBORxyz'],
    ['not an image', `${SERVICE}?bcid=code128&text=REF1`],
    [{ barcode: '', qrcode: 'http://q.example.test/1' }, 'http://q.example.test/1'],
    [{ barcode_ref: 'B-77' }, `${SERVICE}?bcid=code128&text=B-77`],
    [{ other: 'x' }, `${SERVICE}?bcid=code128&text=REF1`],
    [null, `${SERVICE}?bcid=code128&text=REF1`],
  ])('endpoint answer %o gives %s', (reply, src) => {
    expect(barcodeAnswerSrc(reply, 'REF1', SERVICE)).toBe(src);
  });
});

describe('orders CSV', () => {
  it('quotes every cell, writes plain totals and counts item lines', () => {
    const csv = ordersCsv([
      order({
        name: 'Big "red" cake',
        owner: { name: 'Bisi', phone_no: '+2348031234567' },
        items: [{ quantity: 3, price: 1000.5 }, { quantity: 1, price: 0.5 }],
        eta: '2025-03-12T00:00:00Z',
        created_at: '2025-03-01T12:00:00Z',
        timeline: [{ status: 'in_transit' }],
      }),
      order({ owner: { name: '=HYPERLINK("x")' } }),
    ]);
    const lines = csv.split('\n');
    expect(lines[0]).toBe('Order,Customer,Phone,Items,Total (NGN),Status,Due,Created');
    expect(lines[1]).toBe('"Big ""red"" cake","Bisi","+2348031234567","2","3002","In transit","Mar 12, 2025","Mar 1, 2025"');
    expect(lines[2]).toBe(`"ORD-C91E2","'=HYPERLINK(""x"")","","0","0","Created","","Jan 1, 2025"`);
    expect(csv.startsWith('\uFEFF')).toBe(false);
  });
});
