import { describe, expect, it } from 'vitest';
import { productEditChanges, toCustomerView, toProductView } from './catalogue-views';
import { nairaFromKobo, pageLimits, timeField } from './convert';
import { toOfflineBusiness, toOfflineBusinessSummary, toOfflineUser } from './offline';
import { saleCreatePayload, salesReportPeriod, toSaleView, variantLabelledName } from './sale-views';
import type { NewSale } from './types';

describe('field conversions', () => {
  it.each([
    [150_050, 1500.5],
    [99.5, 1],
    [-250.5, -2.5],
    [Number.NaN, 0],
    [Infinity, 0],
    ['500', 0],
    [null, 0],
  ])('nairaFromKobo(%s) = %s', (kobo, naira) => {
    expect(nairaFromKobo(kobo)).toBe(naira);
  });

  it.each([
    ['2026-03-09 10:15', '2026-03-09T10:15Z'],
    ['2026-03-09T10:15:30.123', '2026-03-09T10:15:30.123Z'],
    ['2026-03-09T10:15:30+01:00', '2026-03-09T10:15:30+01:00'],
    ['2026-03-09', '2026-03-09'],
    [12345, null],
  ])('timeField(%s) = %s', (value, expected) => {
    expect(timeField(value)).toBe(expected);
  });

  it.each([
    [{}, { limit: 20, offset: 0 }],
    [{ page_size: 0 }, { limit: 1, offset: 0 }],
    [{ page_size: -5, page_number: 3 }, { limit: 1, offset: 2 }],
    [{ page_size: 10.7, page_number: 0 }, { limit: 10, offset: 0 }],
    [{ page_size: '5', page_number: '3' }, { limit: 5, offset: 10 }],
    [{ page_size: 'many' }, { limit: 20, offset: 0 }],
  ])('pageLimits(%o)', (query, expected) => {
    expect(pageLimits(query, 20)).toEqual(expected);
  });
});

describe('toProductView', () => {
  it('shows naira, the valuation to the kobo and the defaults of missing fields', () => {
    const view = toProductView({ id: 'p1', data: { name: 'Rice', price: 150_050, quantity_in_stock: 3, category_id: 'c1' } }, new Map([['c1', 'GRAINS']]));
    expect(view).toMatchObject({
      price: 1500.5,
      valuation: 4501.5,
      visible: true,
      weight: 0.5,
      category_name: 'Grains',
      pricing_currency: 'NGN',
      barcode: null,
      image_url: '',
      created_at: null,
      variant_combinations: [],
    });
  });

  it.each([
    ['a category name carried by the product', { category_id: 'gone', category_name: 'DRINKS' }, 'Drinks'],
    ['no name at all', { category_id: 'gone' }, ''],
  ])('category from %s', (_, data, name) => {
    expect(toProductView({ id: 'p', data }, new Map()).category_name).toBe(name);
  });

  it('keeps visible false and a list of pictures', () => {
    const view = toProductView({ id: 'p', data: { visible: false, image_url: ['a.png'] } }, new Map());
    expect(view.visible).toBe(false);
    expect(view.image_url).toEqual(['a.png']);
  });

  it("converts variant prices, and price adjustments only of the server's documents", () => {
    const variants = [{ sku: 'V1', price: 1000, cost_price: 500, price_adjustment: 200 }, 'odd'];
    expect(toProductView({ id: 'p', data: { variant_combinations: variants } }, new Map()).variant_combinations).toEqual([
      { sku: 'V1', price: 10, cost_price: 5, price_adjustment: 2 },
      'odd',
    ]);
    expect(toProductView({ id: 'p', data: { variant_combinations: variants, _local: true } }, new Map()).variant_combinations).toEqual([
      { sku: 'V1', price: 10, cost_price: 5, price_adjustment: 200 },
      'odd',
    ]);
  });
});

describe('toCustomerView', () => {
  it('reads the phone from either field and fills defaults', () => {
    expect(toCustomerView({ id: 'c', data: { name: 'Ada', phone: '0803', address: { city: 'Lagos' }, metadata: [] } })).toEqual({
      id: 'c',
      name: 'Ada',
      email: null,
      phone_no: '0803',
      address: { city: 'Lagos' },
      created_at: '',
      account_type: 'individual',
      company_name: null,
      billing_cycle: 'per_order',
      payment_terms_days: 0,
      metadata: {},
    });
  });
});

describe('productEditChanges', () => {
  const current = toProductView(
    { id: 'p', data: { name: 'Tee', price: 1000, quantity_in_stock: 5, variant_combinations: [{ sku: 'T-1', combination: { Size: 'M' } }] } },
    new Map(),
  );
  const base = { id: 'p', name: 'Tee', price: 10 };

  it('sends given fields, drops null ones, and leaves unchanged variants out', () => {
    const changes = productEditChanges({ ...base, description: null as unknown as string, variant_combinations: current.variant_combinations }, current);
    expect(changes).toEqual({ update: { item_id: 'p', name: 'Tee', price: 10 }, stockDelta: null, variantsChanged: false });
  });

  it('sends a null tax group, which removes the product’s own group', () => {
    expect(productEditChanges({ ...base, tax_group_id: null }, current).update).toHaveProperty('tax_group_id', null);
  });

  it('sends changed variants without product-level codes', () => {
    const changes = productEditChanges({ ...base, variant_combinations: [{ sku: 'T-1', SKU: 'X', barcode: 'B', combination: { Size: 'L' } }] }, current);
    expect(changes.variantsChanged).toBe(true);
    expect(changes.update?.variant_combinations).toEqual([{ sku: 'T-1', combination: { Size: 'L' } }]);
  });

  it('keeps the variants when the form carries no list at all', () => {
    expect(productEditChanges(base, current).update).not.toHaveProperty('variant_combinations');
  });

  it.each([
    [8, 3],
    [5, null],
    [undefined, null],
  ])('stock %s gives the delta %s', (stock, delta) => {
    expect(productEditChanges({ ...base, quantity_in_stock: stock }, current).stockDelta).toBe(delta);
  });
});

describe('toSaleView', () => {
  const taxed = (amount_kobo: number, onTop: boolean) => ({
    group_id: 'g',
    treatment: 'taxable',
    prices_include_tax: !onTop,
    lines: [{ tax_id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, amount_kobo }],
  });
  const doc = {
    items: [
      { item_id: 'i1', name: 'Shirt', sku: 'S-R', variant: { Colour: 'Red', Size: 'M' }, quantity: 2, price: 500, subtotal: 1000, tax: taxed(75, true) },
      { item_id: 'i1', name: 'Shirt (Red / M)', sku: 'S-R', variant: { Colour: 'Red', Size: 'M' }, quantity: 3, price: 500, subtotal: 1500, tax: taxed(112.5, true) },
    ],
    subtotal: 2500,
    total: 2687.5,
    payment: { method: 'transfer', amount: 2688 },
    status: 'refunded',
    returned_items: [{ item_id: 'i1', sku: 'S-R', quantity: 2 }],
    reference: 'R-100',
    local_ref: 'D3F9A-12',
    _local: true,
    created_at: '2026-03-09 10:00:00',
  };

  it('maps lines, taxes and the return figures', () => {
    const view = toSaleView({ id: 's1', data: doc }, { creator: 'Bola', sync: 'pending' });
    expect(view.items.map((l) => [l.name, l.total, l.returned_quantity])).toEqual([
      ['Shirt (Red / M)', 10.75, 2],
      ['Shirt (Red / M)', 16.13, 0],
    ]);
    expect(view.items[0].tax).toEqual(taxed(75, true));
    expect(view).toMatchObject({
      tax_lines: [{ tax_id: 'vat', label: 'VAT (7.5%)', amount: 1.88 }],
      tax_total: 1.88,
      tax_on_top: true,
      total: 26.88,
      creator: 'Bola',
      status: 'refunded',
      reference: 'D3F9A-12',
      return_state: 'partial',
      created_at: '2026-03-09T10:00:00Z',
      updated_at: '2026-03-09T10:00:00Z',
      payment: { method: 'transfer', amount: 26.88, reference: null },
      sync_state: 'pending',
    });
  });

  it("shows the server's reference once the server's version replaced the local one", () => {
    expect(toSaleView({ id: 's1', data: { ...doc, _local: undefined } }).reference).toBe('R-100');
    expect(toSaleView({ id: 's1', data: {} }).reference).toBe('s1');
  });

  it('counts a refund without details as returned in full', () => {
    const view = toSaleView({ id: 's', data: { total: 5000, status: 'refunded', items: [{ item_id: 'x', quantity: 1, subtotal: 5000 }] } });
    expect(view).toMatchObject({ return_state: 'full', returned_total: 50, net_total: 0, returned_items: null });
  });

  it.each([
    [{ localOnly: true }, {}, undefined],
    [{}, {}, 'synced'],
    [{ sync: 'pending' as const }, { sync_state: 'attention' }, 'attention'],
  ])('sync state with %o on %o', (options, extra, state) => {
    expect(toSaleView({ id: 's', data: { ...extra } }, options).sync_state).toBe(state);
  });

  it('leaves tax fields out of a sale without taxes', () => {
    const view = toSaleView({ id: 's', data: { items: [{ item_id: 'x', quantity: 1, subtotal: 100 }] } });
    expect(view).not.toHaveProperty('tax_lines');
    expect(view).not.toHaveProperty('tax_on_top');
  });

  it.each([
    ['Shirt', { Colour: 'Red', Size: 'M' }, 'Shirt (Red / M)'],
    ['Shirt (Red / M)', { Colour: 'Red', Size: 'M' }, 'Shirt (Red / M)'],
    ['Shirt', { Colour: '', Size: 3 }, 'Shirt'],
    ['Shirt', null, 'Shirt'],
  ])('variantLabelledName(%s, %o)', (name, variant, expected) => {
    expect(variantLabelledName(name, variant)).toBe(expected);
  });
});

describe('saleCreatePayload', () => {
  it('keeps only discounts above 0, rounded to whole kobo, and drops empty fields', () => {
    const sale: NewSale = {
      items: [
        { item_id: 'a', quantity: 1, discount: { type: 'percent', amount: 150.6, name: 'Loyal' } },
        { sku: 'B', quantity: 2, discount: { type: 'manual', amount: 0 } },
      ],
      payment: { method: 'cash', amount: 5000, reference: undefined },
      customer_data: { name: 'Ada', email: undefined },
      deposit_reference: '',
      location: 'Shop 1',
    };
    expect(saleCreatePayload(sale)).toEqual({
      items: [
        { item_id: 'a', quantity: 1, discount: { type: 'manual', amount: 151, name: 'Loyal' } },
        { sku: 'B', quantity: 2 },
      ],
      payment: { method: 'cash', amount: 5000 },
      customer_data: { name: 'Ada' },
      location: 'Shop 1',
    });
  });
});

describe('salesReportPeriod', () => {
  const day = (d: Date) => [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours()];
  it.each([
    ['daily', new Date(2026, 2, 11, 15), [2026, 3, 11, 0], [2026, 3, 12, 0]],
    ['weekly on a Sunday', new Date(2026, 2, 15, 23), [2026, 3, 9, 0], [2026, 3, 16, 0]],
    ['weekly on a Monday', new Date(2026, 2, 9, 0), [2026, 3, 9, 0], [2026, 3, 16, 0]],
    ['yearly', new Date(2026, 11, 31), [2026, 1, 1, 0], [2027, 1, 1, 0]],
    ['monthly', new Date(2026, 11, 31), [2026, 12, 1, 0], [2027, 1, 1, 0]],
    ['unknown', new Date(2026, 1, 3), [2026, 2, 1, 0], [2026, 3, 1, 0]],
  ])('%s', (period, now, from, to) => {
    const range = salesReportPeriod(period.split(' ')[0], now);
    expect([day(range.from), day(range.to)]).toEqual([from, to]);
  });
});

describe('offline records', () => {
  const profile = { name: 'Mama Put', address: '1 Road', phone: '0803', currency: 'NGN' as const };

  it('gives the cloud user shape with the role’s permissions', () => {
    const user = toOfflineUser({ id: 'u1', name: 'Ada', username: 'ada', role: 'cashier', createdAt: '2026-01-01T00:00:00Z' });
    expect(user).toMatchObject({ email: 'ada', is_active: true, has_business: true, status: 'active', role: { role_id: 'cashier' } });
    expect(user.role.permissions).toContain('sales:create');
    expect(user.role.permissions).not.toContain('inventory:delete');
  });

  it('adds the logo and tax id only when the profile has them', () => {
    expect(toOfflineBusiness('s1', profile, 'T')).toEqual({
      id: 's1',
      name: 'Mama Put',
      address: '1 Road',
      email: '',
      phone_no: '0803',
      default_currency: 'NGN',
      pricing_currency: 'NGN',
      supported_currencies: ['NGN'],
      collects_vat: false,
      has_storefront: false,
      created_at: 'T',
    });
    const full = toOfflineBusiness('s1', { ...profile, logo: 'data:x', taxId: 'TIN1' }, 'T');
    expect(full).toMatchObject({ profile_photo_url: 'data:x', tax_id: 'TIN1' });
    expect(toOfflineBusinessSummary('s1', { ...profile, logo: null })).toEqual({
      id: 's1',
      name: 'Mama Put',
      email: '',
      phone_no: '0803',
      address: '1 Road',
      default_currency: 'NGN',
    });
  });
});
