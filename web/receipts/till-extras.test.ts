import { describe, expect, it } from 'vitest';
import type { SaleView } from '../store-api/types';
import type { TillReceiptSource } from '../till/extras';
import { tillReceiptData } from './till-extras';

const sale = (over: Record<string, unknown> = {}) =>
  ({
    id: 's1',
    reference: 'R-1',
    created_at: '2026-12-14T10:05:00Z',
    items: [{ name: 'Soap', quantity: 1, price: 1500, subtotal: 1500 }],
    total: 1500,
    payment: { method: 'cash', amount: 2000 },
    change: 500,
    customer_info: null,
    ...over,
  }) as unknown as SaleView;

const source = (over: Partial<TillReceiptSource> = {}): TillReceiptSource => ({
  sale: sale(),
  business: { name: 'Kavra Shop' },
  servedBy: 'Ada Obi',
  ...over,
});

describe('the receipt of a sale completed at the till', () => {
  it.each([
    ['the name on the record', source({ sale: sale({ operator: { id: 'u2', name: 'Bola' } }) }), 'Bola'],
    ['the person at the till when the record has none', source(), 'Ada Obi'],
    ['nobody when neither is known', source({ servedBy: '  ' }), undefined],
  ])('names %s as the cashier', (_, given, expected) => {
    expect(tillReceiptData(given).servedBy).toBe(expected);
  });

  it.each([
    ['cash handed over', { tendered: 2000, change: 500 }, { tendered: 2000, change: 500 }],
    // Exact cash still shows what was given and no change.
    ['exact cash', { tendered: 1500, change: 0 }, { tendered: 1500, change: 0 }],
  ])('takes the cash from the till: %s', (_, cash, expected) => {
    const exact = sale({ payment: { method: 'cash', amount: 1500 }, change: 0 });
    expect(tillReceiptData(source({ sale: exact, ...cash }))).toMatchObject(expected);
  });

  it('keeps cash figures off a card receipt', () => {
    const data = tillReceiptData(source({ sale: sale({ payment: { method: 'card', amount: 1500, last4: '4242' } }) }));
    expect(data).toMatchObject({ method: 'card', cardLast4: '4242' });
    expect(data.tendered).toBeUndefined();
    expect(data.change).toBeUndefined();
  });
});
