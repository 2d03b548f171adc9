import { describe, expect, it } from 'vitest';
import { checkReturnRequest, refundBase, refundForUnits, returnBreakdown, type BreakdownInput } from './refunds';
import type { RefundLine } from './types';

const addedTax = (...amounts: number[]) => ({
  group_id: 'g',
  treatment: 'taxable',
  prices_include_tax: false,
  lines: amounts.map((amount_kobo, i) => ({ tax_id: `t${i}`, name: 'VAT', kind: 'percent', rate_bp: 750, amount_kobo })),
});

describe('refundBase', () => {
  it.each([
    ['no tax', 1000, null, { subtotalKobo: 1000 }],
    ['tax inside the price adds nothing', 1000, { ...addedTax(70), prices_include_tax: true }, { subtotalKobo: 1000 }],
    ['tax on top, rounded per line', 1000, addedTax(75, 12.5), { subtotalKobo: 1088, parts: [1000, 75, 13] }],
    ['an added tax without lines', 1000, addedTax(), { subtotalKobo: 1000 }],
  ])('%s', (_, subtotal, tax, expected) => {
    expect(refundBase(subtotal, tax)).toEqual(expected);
  });
});

describe('refundForUnits', () => {
  it.each([
    ['1 of 3 with tax on top: each part rounded on its own', { quantity: 3, subtotalKobo: 1075, parts: [1000, 75] }, 1, 358],
    ['2 of 3 with tax on top', { quantity: 3, subtotalKobo: 1075, parts: [1000, 75] }, 2, 717],
    ['each part rounds on its own, not their sum', { quantity: 2, subtotalKobo: 202, parts: [101, 101] }, 1, 102],
    ['a half kobo rounds up', { quantity: 2, subtotalKobo: 101 }, 1, 51],
    ['more than sold is held to what was sold', { quantity: 2, subtotalKobo: 500 }, 5, 500],
    ['nothing asked', { quantity: 2, subtotalKobo: 500 }, 0, 0],
    ['a line of no units', { quantity: 0, subtotalKobo: 500 }, 1, 0],
  ])('%s', (_, line, k, expected) => {
    expect(refundForUnits(line, k)).toBe(expected);
  });
});

const line = (item_id: string, quantity: number, subtotalKobo: number, extra: Partial<RefundLine> = {}): RefundLine => ({
  item_id,
  name: item_id.toUpperCase(),
  sku: '',
  quantity,
  subtotalKobo,
  ...extra,
});

describe('returnBreakdown', () => {
  const sale = (over: Partial<BreakdownInput>): BreakdownInput => ({
    status: 'completed',
    totalKobo: 3000,
    items: [line('a', 2, 1000), line('b', 1, 2000)],
    ...over,
  });

  it('is "none" while the sale is not refunded, whatever returned_items says', () => {
    const breakdown = returnBreakdown(sale({ returned_items: [{ item_id: 'a', sku: '', quantity: 2 }] }));
    expect(breakdown).toMatchObject({ state: 'none', returnedKobo: 0, netKobo: 3000 });
    expect(breakdown.lines.map((l) => l.remaining)).toEqual([2, 1]);
  });

  it('counts a refund without item details as a full return', () => {
    expect(returnBreakdown(sale({ status: 'refunded' }))).toMatchObject({ state: 'full', returnedKobo: 3000, netKobo: 0 });
    // Negative counts are no details either.
    const negative = returnBreakdown(sale({ status: 'refunded', returned_items: [{ item_id: 'a', sku: '', quantity: -1 }] }));
    expect(negative.state).toBe('full');
  });

  it('takes a partial return per item and sku', () => {
    const breakdown = returnBreakdown(sale({ status: 'refunded', returned_items: [{ item_id: 'a', quantity: 1 }] }));
    expect(breakdown.state).toBe('partial');
    expect(breakdown.lines.map((l) => [l.returned, l.remaining, l.returnedKobo])).toEqual([
      [1, 1, 500],
      [0, 1, 0],
    ]);
    expect(breakdown).toMatchObject({ returnedKobo: 500, netKobo: 2500 });
  });

  it('merges lines of the same item and sku, dropping their parts', () => {
    const breakdown = returnBreakdown(
      sale({
        status: 'refunded',
        totalKobo: 5000,
        items: [line('a', 2, 2000, { parts: [1900, 100] }), line('a', 3, 3000)],
        returned_items: [{ item_id: 'a', sku: '', quantity: 2 }],
      }),
    );
    expect(breakdown.lines).toHaveLength(1);
    expect(breakdown.lines[0]).toMatchObject({ quantity: 5, subtotalKobo: 5000, returned: 2, remaining: 3, returnedKobo: 2000 });
    expect(breakdown.lines[0].parts).toBeUndefined();
  });

  it('never returns more than the sale total, and a full return is exactly the total', () => {
    const over = returnBreakdown(sale({ status: 'refunded', totalKobo: 2500, returned_items: [{ item_id: 'b', quantity: 1 }] }));
    expect(over).toMatchObject({ state: 'partial', returnedKobo: 2000, netKobo: 500 });
    const all = returnBreakdown(
      sale({ status: 'refunded', totalKobo: 2999, returned_items: [{ item_id: 'a', quantity: 9 }, { item_id: 'b', quantity: 1 }] }),
    );
    expect(all).toMatchObject({ state: 'full', returnedKobo: 2999, netKobo: 0 });
  });
});

describe('checkReturnRequest', () => {
  const breakdown = returnBreakdown({
    status: 'refunded',
    totalKobo: 4075,
    items: [line('a', 3, 1075, { parts: [1000, 75] }), line('b', 2, 3000, { sku: 'B-RED' })],
    returned_items: [{ item_id: 'b', sku: 'B-RED', quantity: 1 }],
  });

  it.each<[string, Parameters<typeof checkReturnRequest>[1], string]>([
    ['an item not on the sale', [{ item_id: 'zz', quantity: 1 }], 'That item is not on this sale.'],
    ['the right item with another sku', [{ item_id: 'b', sku: 'B-BLUE', quantity: 1 }], 'That item is not on this sale.'],
    ['more than is left after a return', [{ item_id: 'b', quantity: 2 }], 'Only 1 of B can still be taken back (1 already returned).'],
    ['more than was sold', [{ item_id: 'a', quantity: 4 }], 'Only 3 of A were sold.'],
    ['a fraction', [{ item_id: 'a', quantity: 1.5 }], 'Enter whole numbers only.'],
    ['a negative number', [{ item_id: 'a', quantity: -1 }], 'Enter whole numbers only.'],
    ['not a number', [{ item_id: 'a', quantity: '1' }], 'Enter whole numbers only.'],
    ['nothing at all', [{ item_id: 'a', quantity: 0 }], 'Choose at least one item to take back.'],
    ['an empty list', [], 'Choose at least one item to take back.'],
  ])('refuses %s', (_, items, problem) => {
    expect(checkReturnRequest(breakdown, items)).toEqual({ lines: [], refundKobo: 0, problem });
  });

  it('adds up requests for the same line and refunds each part rounded', () => {
    const check = checkReturnRequest(breakdown, [
      { item_id: 'a', quantity: 1 },
      { item_id: 'a', quantity: 1 },
    ]);
    expect(check).toEqual({ lines: [{ item_id: 'a', sku: '', quantity: 2 }], refundKobo: 667 + 50, problem: null });
  });

  it('takes back everything that is left when no items are named', () => {
    expect(checkReturnRequest(breakdown)).toEqual({
      lines: [
        { item_id: 'a', sku: '', quantity: 3 },
        { item_id: 'b', sku: 'B-RED', quantity: 1 },
      ],
      refundKobo: 1075 + 1500,
      problem: null,
    });
  });
});
