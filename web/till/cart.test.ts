import { describe, expect, it } from 'vitest';
import type { TaxConfig } from '../engine/tax';
import {
  addToCart,
  cartCountText,
  cartTotals,
  cashChange,
  changeLineVariant,
  checkDiscount,
  lineKey,
  liveLineState,
  parseCart,
  pickCartItem,
  priceFrom,
  quickCashAmounts,
  recheckCart,
  setLineQuantity,
  splitVariantName,
  spreadDiscount,
  stockLimit,
  taxPreviewText,
  variantLineItem,
  variantOption,
  type CartLine,
  type TillProduct,
} from './cart';

const product = (over: Partial<TillProduct> = {}): TillProduct => ({ id: 'p1', name: 'Soap', price: 500, quantity_in_stock: 3, ...over });
const line = (over: Partial<TillProduct> = {}, quantity = 1): CartLine => ({ item: pickCartItem(product(over)), quantity });

const VAT = (inclusive: boolean, extra: Partial<TaxConfig> = {}): TaxConfig => ({
  taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, active: true, position: 1 }],
  groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
  default_group_id: 'std',
  prices_include_tax: inclusive,
  ...extra,
});

describe('the whole-sale discount', () => {
  it.each([
    [100550, { mode: 'percent', value: 10 }, 10055, null],
    [100555, { mode: 'percent', value: 10 }, 10056, null],
    [100000, { mode: 'percent', value: 100 }, 0, 'A discount must be less than 100%.'],
    [100000, { mode: 'amount', value: 1000 }, 0, 'A discount must be less than the whole sale.'],
    [100000, { mode: 'amount', value: 999.99 }, 99999, null],
    [0, { mode: 'percent', value: 100 }, 0, null],
    [5000, { mode: 'percent', value: Number.NaN }, 0, null],
  ] as const)('on %s kobo, %j gives %s kobo', (subtotal, discount, kobo, problem) => {
    expect(checkDiscount(subtotal, discount)).toEqual({ kobo, problem });
  });

  it.each([
    [[100, 200, 300], 100, [17, 33, 50]],
    [[100, 100, 100], 100, [34, 33, 33]],
    [[1, 1000], 1001, [1, 1000]],
    [[1, 1000], 5000, [1, 1000]], // capped at the sum
    [[0, 0], 10, [0, 0]],
    [[3, 3, 3], 0, [0, 0, 0]],
  ])('spreads over %j a discount of %s as %j', (totals, d, shares) => {
    expect(spreadDiscount(totals, d)).toEqual(shares);
  });

  it('never gives a line more than its total and adds up to the discount', () => {
    const totals = [1, 2, 3, 999, 7, 13];
    for (let d = 0; d <= 1025; d += 7) {
      const shares = spreadDiscount(totals, d);
      expect(shares.reduce((a, b) => a + b, 0)).toBe(Math.min(d, 1025));
      shares.forEach((share, i) => expect(share).toBeLessThanOrEqual(totals[i]));
    }
  });
});

describe('cart totals', () => {
  const lines = [
    { price: 1000, quantity: 1 },
    { price: 75.5, quantity: 2 },
  ];

  it('without a tax configuration counts as inclusive and adds nothing', () => {
    const totals = cartTotals(null, lines, null);
    expect(totals).toMatchObject({ subtotalKobo: 115100, discountKobo: 0, totalKobo: 115100, payableKobo: 115100, problem: null });
    expect(totals.tax).toEqual({ lines: [null, null], totalKobo: 0, summary: [], inclusive: true, addedKobo: 0 });
  });

  it('adds tax on top of the discounted lines', () => {
    const totals = cartTotals(VAT(false), [{ price: 1000, quantity: 1 }], { mode: 'percent', value: 10 });
    expect(totals.discountKobo).toBe(10000);
    expect(totals.tax.totalKobo).toBe(6750); // 7.5% of ₦900
    expect(totals.payableKobo).toBe(90000 + 6750);
  });

  it('shows included tax without adding it', () => {
    const totals = cartTotals(VAT(true), [{ price: 1075, quantity: 1 }], null);
    expect(totals.tax.totalKobo).toBe(7500);
    expect(totals.tax.addedKobo).toBe(0);
    expect(totals.payableKobo).toBe(107500);
  });

  it('sums each tax across lines and orders the summary by position', () => {
    const config: TaxConfig = {
      taxes: [
        { id: 'levy', name: 'Levy', kind: 'flat', amount_kobo: 50, active: true, position: 2 },
        { id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, active: true, position: 1 },
      ],
      groups: [
        { id: 'a', name: 'A', treatment: 'taxable', tax_ids: ['levy', 'vat'] },
        { id: 'b', name: 'B', treatment: 'taxable', tax_ids: ['vat'] },
      ],
      default_group_id: 'b',
      prices_include_tax: false,
    };
    const totals = cartTotals(config, [
      { price: 100, quantity: 2, taxGroupId: 'a' },
      { price: 200, quantity: 1 },
    ], null);
    expect(totals.tax.summary.map((t) => [t.tax_id, t.amount_kobo])).toEqual([
      ['vat', 1500 + 1500],
      ['levy', 100],
    ]);
    expect(totals.payableKobo).toBe(40000 + 3100);
  });
});

describe('basket count', () => {
  it.each([
    [[1], '1 item'],
    [[3], '3 items · 1 line'],
    [[1, 1], '2 items'],
    [[2, 1], '3 items · 2 lines'],
  ])('lines of %j read %s', (quantities, text) => {
    const lines = quantities.map((quantity, i) => line({ id: `p${i}` }, quantity));
    expect(cartCountText({ lines })).toBe(text);
  });
});

describe('cash', () => {
  it.each([
    [1200, [1500, 2000, 5000, 10000]],
    [5000, [10000, 20000]],
    [750, [1000, 5000, 10000, 20000]],
    [20000, []],
    [0, []],
    [0.5, [500, 1000, 5000, 10000]],
  ])('quick amounts for %s', (payable, amounts) => {
    expect(quickCashAmounts(payable)).toEqual(amounts);
  });

  it.each([
    [1500, null, { tendered: 1500, change: 0, shortBy: 0, ok: true }],
    [1500, '2,000', { tendered: 2000, change: 500, shortBy: 0, ok: true }],
    [1500, '100', { tendered: 100, change: 0, shortBy: 1400, ok: false }],
    [1500, '', { tendered: 0, change: 0, shortBy: 1500, ok: false }],
    [10.1, '10.2', { tendered: 10.2, change: 0.1, shortBy: 0, ok: true }],
    [0, null, { tendered: 0, change: 0, shortBy: 0, ok: false }],
  ])('payable %s, handed %j', (payable, text, result) => {
    expect(cashChange(payable, text)).toEqual(result);
  });
});

describe('stock cap', () => {
  it.each([
    [{ quantity_in_stock: 2.7 }, 2],
    [{ quantity_in_stock: -4 }, 0],
    [{ quantity_in_stock: '12' }, 12],
    [{ quantity_in_stock: 'lots' }, 0],
    [{ is_service: true, quantity_in_stock: 0 }, null],
    [{ is_digital: true, quantity_in_stock: 0 }, null],
    [{ track_stock: false, quantity_in_stock: 0 }, null],
    [{ track_inventory: false, quantity_in_stock: 0 }, null],
  ])('%j has the limit %s', (fields, limit) => {
    expect(stockLimit(fields as TillProduct)).toBe(limit);
  });

  it('adds what fits and says why the rest did not', () => {
    expect(addToCart([], product(), 5)).toMatchObject({ quantity: 3, added: 3, message: 'Only 3 left in stock' });
    const full = [line({}, 3)];
    const again = addToCart(full, product({ quantity_in_stock: 3, price: 600 }));
    expect(again).toMatchObject({ added: 0, quantity: 3, message: 'All 3 left in stock are already in this sale' });
    expect(again.lines[0].item.price).toBe(500); // only the stock figure is refreshed
    expect(addToCart([], product({ quantity_in_stock: 0 }))).toMatchObject({ lines: [], message: 'Out of stock' });
  });

  it('refreshes the item of an existing line and never caps untracked items', () => {
    const result = addToCart([line({}, 1)], product({ price: 650 }));
    expect(result.lines).toEqual([{ item: pickCartItem(product({ price: 650 })), quantity: 2 }]);
    const digital = addToCart([], product({ is_digital: true, quantity_in_stock: 0 }), 40);
    expect(digital).toMatchObject({ added: 40, message: null });
  });

  it.each([
    [0, 1, null],
    [0.4, 1, null],
    [2.9, 2, null],
    [9, 3, 'Only 3 left in stock'],
  ])('setLineQuantity(%s) gives %s', (units, quantity, message) => {
    const result = setLineQuantity([line({}, 2)], 'p1|', units);
    expect(result.lines[0].quantity).toBe(quantity);
    expect(result.message).toBe(message);
  });

  it('removes a line whose stored stock is zero and ignores unknown keys', () => {
    expect(setLineQuantity([line({ quantity_in_stock: 0 }, 1)], 'p1|', 2)).toMatchObject({ lines: [], message: 'Out of stock' });
    const lines = [line()];
    expect(setLineQuantity(lines, 'nope|', 2)).toMatchObject({ lines, quantity: 0, added: 0, message: null });
  });
});

describe('variants', () => {
  const shirt = product({
    id: 'shirt',
    name: 'Shirt',
    price: 5000,
    variant_combinations: [
      { sku: 'S-RED', combination: { size: 'S', colour: 'Red' }, price: 5500, quantity_in_stock: 2 },
      { sku: 'M-RED', combination: { size: 'M', colour: 'Red' }, quantity_in_stock: 5 },
      { sku: 'OLD', combination: {}, active: false },
      { combination: { size: 'L' } },
    ],
  });
  const [small, medium] = [
    { sku: 'S-RED', combination: { size: 'S', colour: 'Red' }, price: 5500, quantity_in_stock: 2 },
    { sku: 'M-RED', combination: { size: 'M', colour: 'Red' }, quantity_in_stock: 5 },
  ];

  it('makes variant lines distinct from the plain product and from each other', () => {
    const a = variantLineItem(shirt, small);
    expect(a).toMatchObject({ name: 'Shirt (S / Red)', SKU: 'S-RED', variant_sku: 'S-RED', price: 5500, quantity_in_stock: 2 });
    expect(lineKey(a)).toBe('shirt|S-RED');
    expect(lineKey(variantLineItem(shirt, medium))).toBe('shirt|M-RED');
    expect(lineKey(shirt)).toBe('shirt|');
    expect(splitVariantName(a)).toEqual({ name: 'Shirt', variant: 'S / Red' });
    expect(splitVariantName({ name: '(x)', variant_sku: 'X' })).toEqual({ name: '(x)', variant: null });
  });

  it('prices from the lowest active variant and describes each option', () => {
    expect(priceFrom(shirt)).toEqual({ price: 5000, varies: true });
    expect(variantOption(shirt, small, 2)).toMatchObject({ diffKobo: 50000, left: 0, stockText: 'All in this sale', disabled: true });
    expect(variantOption(shirt, medium)).toMatchObject({ diffKobo: 0, stockText: '5 left', disabled: false });
  });

  it('moves a line to another variant under its cap, merging with an existing line', () => {
    const lines: CartLine[] = [
      { item: pickCartItem(variantLineItem(shirt, medium)), quantity: 4 },
      { item: pickCartItem(product({ id: 'soap' })), quantity: 1 },
      { item: pickCartItem(variantLineItem(shirt, small)), quantity: 1 },
    ];
    const moved = changeLineVariant(lines, 'shirt|M-RED', variantLineItem(shirt, small));
    expect(moved.message).toBe('Only 2 left in stock');
    expect(moved.lines.map((l) => [lineKey(l.item), l.quantity])).toEqual([
      ['soap|', 1],
      ['shirt|S-RED', 2],
    ]);
    const inPlace = changeLineVariant([lines[2], lines[1]], 'shirt|S-RED', variantLineItem(shirt, medium));
    expect(inPlace.lines.map((l) => [lineKey(l.item), l.quantity])).toEqual([
      ['shirt|M-RED', 1],
      ['soap|', 1],
    ]);
  });

  it('keeps the line when nothing of it could carry over', () => {
    const lines: CartLine[] = [{ item: pickCartItem(variantLineItem(shirt, medium)), quantity: 1 }];
    const soldOut = { ...small, quantity_in_stock: 0 };
    expect(changeLineVariant(lines, 'shirt|M-RED', variantLineItem(shirt, soldOut)).lines).toEqual(lines);
  });
});

describe('re-check against fresh records', () => {
  it('drops, lowers and reprices lines with one note each, and leaves undecided lines alone', () => {
    const lines: CartLine[] = [
      line({ id: 'gone', name: 'Gone' }),
      line({ id: 'low', name: 'Rice', quantity_in_stock: 10 }, 5),
      line({ id: 'out', name: 'Salt' }, 2),
      line({ id: 'dear', name: 'Oil', price: 100 }),
      line({ id: 'unsure', name: 'Milk' }),
    ];
    const fresh: Record<string, TillProduct | null | undefined> = {
      gone: null,
      low: product({ id: 'low', name: 'Rice', quantity_in_stock: 3, price: 500 }),
      out: product({ id: 'out', name: 'Salt', quantity_in_stock: 0 }),
      dear: product({ id: 'dear', name: 'Oil', price: 1250.5, is_service: true }),
      unsure: undefined,
    };
    const result = recheckCart(lines, (item) => {
      const record = fresh[item.id];
      return record === undefined ? undefined : record === null ? null : liveLineState(item, record);
    });
    expect(result.notes).toEqual([
      'Gone is no longer sold and was taken off the sale.',
      'Only 3 of Rice are left, so the amount was lowered to 3.',
      'Salt is out of stock now and was taken off the sale.',
      'The price of Oil is now ₦1,250.50.',
    ]);
    expect(result.lines.map((l) => [l.item.id, l.quantity])).toEqual([
      ['low', 3],
      ['dear', 1],
      ['unsure', 1],
    ]);
    expect(result.lines[0].item.quantity_in_stock).toBe(3);
    expect(result.lines[1].item).toMatchObject({ price: 1250.5, track_stock: false });
    expect(result.lines[2]).toBe(lines[4]);
  });

  it('treats a plain line of a product that now has variants, or a vanished variant, as gone', () => {
    const withVariants = product({ variant_combinations: [{ sku: 'A' }] });
    expect(liveLineState(pickCartItem(product()), withVariants)).toBeNull();
    expect(liveLineState({ ...pickCartItem(product()), variant_sku: 'B' }, withVariants)).toBeNull();
  });
});

describe('taxPreviewText', () => {
  it.each([
    [true, 107500, 'Includes ₦75 VAT'],
    [false, 107500, 'Customer pays ₦1,155.63 with VAT'],
    [true, 0, null],
  ])('inclusive %s at %s kobo', (inclusive, price, text) => {
    expect(taxPreviewText(VAT(inclusive), null, price)).toBe(text);
  });

  it('names several taxes with "and" and breaks down an included sum', () => {
    const config = VAT(true, {
      taxes: [
        { id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, active: true, position: 1 },
        { id: 'levy', name: 'Levy', kind: 'flat', amount_kobo: 100, active: true, position: 2 },
      ],
      groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat', 'levy'] }],
    });
    expect(taxPreviewText(config, 'std', 10850)).toBe('Includes ₦8.50 tax (VAT ₦7.50, Levy ₦1)');
    expect(taxPreviewText({ ...config, prices_include_tax: false }, 'std', 10000)).toBe('Customer pays ₦108.50 with VAT and Levy');
    expect(taxPreviewText(config, 'missing', 10000)).toBeNull();
  });
});

describe('parseCart', () => {
  it('keeps what is readable and drops the rest silently', () => {
    const cart = parseCart({
      lines: [
        { item: { id: 'a', name: 'A', price: 10 }, quantity: 2 },
        { item: { id: '', name: 'B', price: 10 }, quantity: 1 },
        { item: { id: 'c', name: 'C', price: Number.POSITIVE_INFINITY }, quantity: 1 },
        { item: { id: 'd', name: 'D', price: 1 }, quantity: 1.5 },
        'junk',
      ],
      customer: { name: ' Ada ', phone_no: 5, email: 'a@x' },
      discount: { mode: 'percent', value: 0 },
    });
    expect(cart).toEqual({
      lines: [{ item: { id: 'a', name: 'A', price: 10 }, quantity: 2 }],
      customer: { id: '', name: ' Ada ', email: 'a@x' },
      discount: null,
    });
  });

  it.each([[null], [[]], ['cart'], [7]])('refuses %j', (value) => {
    expect(parseCart(value)).toBeNull();
  });

  it('reads a blank customer as walk-in', () => {
    expect(parseCart({ lines: [], customer: { name: '  ' }, discount: { mode: 'amount', value: 5 } })).toEqual({
      lines: [],
      customer: null,
      discount: { mode: 'amount', value: 5 },
    });
  });
});
