import { describe, expect, it } from 'vitest';
import { normaliseCardReference } from './sales-queries';
import { cleanAmount, cleanText, parseReportCursor, reportLine, saleReturnsInfo, toSaleReportRow, variantText } from './sales-report';
import { likePattern } from './sql-exprs';

describe('likePattern', () => {
  it.each([
    ['  rice ', '%rice%'],
    ['50%', '%50\\%%'],
    ['a_b', '%a\\_b%'],
    ['back\\slash', '%back\\\\slash%'],
  ])('%j gives %j', (text, pattern) => {
    expect(likePattern(text)).toBe(pattern);
  });
});

describe('variantText', () => {
  it.each<[unknown, string | null]>([
    [undefined, null],
    ['', null],
    [{ Colour: 'Red', Size: 'M' }, 'Colour: Red, Size: M'],
    [{ Colour: 'Red', Size: '', Fit: null }, 'Colour: Red'],
    [{ Size: '' }, null],
    ['{"Colour":"Blue"}', 'Colour: Blue'],
    ['"Large"', 'Large'],
    ['[1,2]', null],
    ['42', null],
    ['Red / M', 'Red / M'],
    [7, null],
  ])('%j reads %j', (stored, text) => {
    expect(variantText(stored)).toBe(text);
  });
});

describe('value cleaning', () => {
  it.each<[unknown, number]>([
    [12.5, 13],
    [-2.5, -2],
    ['7', 0],
    [Number.NaN, 0],
    [undefined, 0],
  ])('amount %j is %j', (value, amount) => {
    expect(cleanAmount(value)).toBe(amount);
  });

  it.each<[unknown, string | null]>([
    ['x', 'x'],
    ['', null],
    [1234, '1234'],
    [null, null],
  ])('text %j is %j', (value, text) => {
    expect(cleanText(value)).toBe(text);
  });
});

describe('report lines', () => {
  it('works out a missing subtotal and adds tax only when prices exclude it', () => {
    expect(reportLine({ item_id: 'p', price: 1_500, quantity: 2, discount: { type: 'manual', amount: 500 } })).toEqual({
      itemId: 'p',
      sku: null,
      name: '',
      variant: null,
      quantity: 2,
      price: 1_500,
      discount: 500,
      subtotal: 2_500,
      taxAdded: 0,
      taxIncluded: 0,
      cost: null,
    });
    const taxed = { name: 'Soap', price: 100, quantity: 1, subtotal: 100, cost_price: 60.4, tax: { prices_include_tax: false, lines: [{ amount_kobo: 8 }, { amount_kobo: 2 }] } };
    expect(reportLine(taxed)).toMatchObject({ subtotal: 100, taxAdded: 10, taxIncluded: 0, cost: 60 });
    expect(reportLine({ ...taxed, tax: { ...taxed.tax, prices_include_tax: true } })).toMatchObject({ taxAdded: 0, taxIncluded: 10 });
    expect(reportLine({ price: 10, quantity: 1, discount: { amount: 50 } }).subtotal).toBe(0);
  });
});

describe('returns of a report row', () => {
  it('caps the returned total at the total and sorts the returns by time', () => {
    const info = saleReturnsInfo({
      status: 'refunded',
      total: 1_000,
      returned_total: 1_200,
      returned_items: [{ item_id: 'p', quantity: 2 }],
      returns: [
        { at: '2026-03-02T00:00:00Z', by: { id: 'u1', name: 'Ada' }, total: 600, items: [{ item_id: 'p', sku: 'S', quantity: 1 }] },
        { at: 'later', total: 400, items: [] },
        { at: '2026-03-01T00:00:00Z', total: 200 },
      ],
    });
    expect(info.returnedTotal).toBe(1_000);
    expect(info.returnedItems).toEqual([{ itemId: 'p', sku: '', quantity: 2 }]);
    expect(info.returns.map((entry) => [entry.atMs, entry.total])).toEqual([
      [null, 400],
      [Date.parse('2026-03-01T00:00:00Z'), 200],
      [Date.parse('2026-03-02T00:00:00Z'), 600],
    ]);
    expect(info.returns[2]).toMatchObject({ byId: 'u1', byName: 'Ada', items: [{ itemId: 'p', sku: 'S', quantity: 1 }] });
  });

  it.each([
    [{ status: 'refunded', total: 900 }, 900],
    [{ status: 'completed', total: 900, returned_total: 300 }, 0],
  ])('%j has returned %j', (sale, returned) => {
    expect(saleReturnsInfo(sale)).toEqual({ returnedTotal: returned, returnedItems: null, returns: [] });
  });
});

describe('a report row', () => {
  it('takes the customer id, phone and reference from their fallbacks', () => {
    const row = toSaleReportRow('s1', 1_700_000_000, {
      created_at: '2023-11-14T22:13:20.000Z',
      total: 500,
      subtotal: 500,
      payment: { method: 'card' },
      payment_unverified: true,
      customer_info: { customer_id: 'c9', phone: '0803', name: 'Bola' },
      reference: 'SRV-1',
      operator: { id: 'u1', name: 'Ada' },
    });
    expect(row).toMatchObject({
      id: 's1',
      atMs: 1_700_000_000_000,
      status: 'completed',
      discount: null,
      method: 'card',
      unverified: true,
      customerId: 'c9',
      customerPhone: '0803',
      customerEmail: null,
      reference: 'SRV-1',
      operatorName: 'Ada',
    });
  });
});

describe('report cursors', () => {
  it.each(['1700000000', 'abc|x', '|x', ' |x'])('%j is refused', (cursor) => {
    expect(() => parseReportCursor(cursor)).toThrow('Invalid `after` cursor.');
  });
  it('reads the time and an id that may hold a bar itself', () => {
    expect(parseReportCursor('1700000000|a|b')).toEqual({ time: 1_700_000_000, id: 'a|b' });
    expect(parseReportCursor('null|a')).toEqual({ time: null, id: 'a' });
  });
});

describe('card references', () => {
  it('drops every blank and writes letters in capitals', () => {
    expect(normaliseCardReference(' ab 12\tcd\n')).toBe('AB12CD');
  });
});
