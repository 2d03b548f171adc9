import { describe, expect, it } from 'vitest';
import {
  amountOf,
  COST_DIGITS_TEXT,
  countOf,
  createProductPayload,
  ean13CheckDigit,
  emptyProductForm,
  formFromProduct,
  makeStoreBarcode,
  PRICE_DIGITS_TEXT,
  removesVariants,
  updateProductPayload,
  validateProductForm,
  variantsFromProduct,
  type LoadedProduct,
  type NumberField,
  type ProductFormValues,
} from './product-form-values';
import type { ProductVariants } from './variations';

const filled = (extra: Partial<ProductFormValues> = {}): ProductFormValues => ({
  ...emptyProductForm(),
  name: 'Rice',
  category_id: 'c1',
  price: '100',
  ...extra,
});

const NO_VARIANTS: ProductVariants = { variations: [], variant_combinations: [] };

const loaded: LoadedProduct = {
  id: 'p1',
  name: 'Tee',
  price: 5000,
  cost_price: 3000,
  quantity_in_stock: 7,
  reorder_point: 2,
  reorder_quantity: 0,
  tax_group_id: 'std',
  SKU: 'TEE',
  barcode_ref: '123',
  image_url: ['a.png', 'b.png'],
  variations: [{ name: 'Size', values: ['S', 'M'] }],
  variant_combinations: [
    { combination: { Size: 'S' }, sku: 'TEE-S', price: 5000, quantity_in_stock: 3, barcode_ref: '900' },
    { combination: { Size: 'M' }, sku: 'TEE-M', quantity_in_stock: 4 },
    { combination: { Size: 'L' } },
  ],
};

describe('validateProductForm', () => {
  it.each<[Partial<ProductFormValues>, 'create' | 'edit', string | null]>([
    [{}, 'create', null],
    [{ price: '0' }, 'create', null],
    [{ name: '  ' }, 'create', 'Enter the product name.'],
    [{ category_id: '' }, 'create', 'Choose a category (or add a new one).'],
    [{ price: '' }, 'create', 'Enter the selling price (0 or more).'],
    [{ price: '-1' }, 'create', 'Enter the selling price (0 or more).'],
    [{ price: '12abc' }, 'create', 'Enter the selling price (0 or more).'],
    [{ cost_price: '-2' }, 'create', 'The cost price must be a number, 0 or more.'],
    [{ cost_price: 'x' }, 'create', 'The cost price must be a number, 0 or more.'],
    [{ quantity_in_stock: '' }, 'create', null],
    [{ quantity_in_stock: '1.5' }, 'create', 'Stock must be a whole number, 0 or more.'],
    [{ price: '100000000' }, 'create', null],
    [{ price: '99999999999999999999' }, 'edit', 'The selling price can be at most ₦100,000,000.'],
    [{ cost_price: '100000000.01' }, 'create', 'The cost price can be at most ₦100,000,000.'],
    [{ quantity_in_stock: '10000000000000000' }, 'create', 'Stock can be at most 100,000.'],
    [{ quantity_in_stock: '1.5' }, 'edit', null],
    [{ reorder_point: '2.5' }, 'create', 'Reorder point must be a whole number, 0 or more.'],
    [{ reorder_point: '' }, 'create', null],
    [{ reorder_quantity: '-1' }, 'edit', 'Reorder quantity must be a whole number, 0 or more.'],
    [{ name: '', price: '' }, 'create', 'Enter the product name.'],
  ])('%j in %s', (extra, mode, message) => {
    expect(validateProductForm(filled(extra), mode)).toBe(message);
  });

  // What the form takes is what the payload sends: the payload reads the digits at the start.
  it.each<[Partial<ProductFormValues>, string | null]>([
    [{ price: '1e3' }, PRICE_DIGITS_TEXT],
    [{ price: '0x10' }, PRICE_DIGITS_TEXT],
    [{ price: '0.005' }, 'The selling price can have at most two decimals.'],
    [{ price: '1500.50' }, null],
    [{ price: '.5' }, null],
    [{ cost_price: '2e2' }, COST_DIGITS_TEXT],
    [{ cost_price: '10.999' }, 'The cost price can have at most two decimals.'],
    [{ quantity_in_stock: '1e3' }, 'Stock must be a whole number, 0 or more.'],
    [{ reorder_quantity: '5e1' }, 'Reorder quantity must be a whole number, 0 or more.'],
  ])('%j is taken only as the payload reads it', (extra, message) => {
    expect(validateProductForm(filled(extra), 'create')).toBe(message);
    if (message === null) expect(createProductPayload(filled(extra), NO_VARIANTS).price).toBe(Number(extra.price ?? '100'));
  });

  it.each<[NumberField, Partial<ProductFormValues>, string]>([
    ['quantity_in_stock', { quantity_in_stock: '' }, 'Stock must be a whole number, 0 or more.'],
    ['cost_price', { cost_price: '' }, 'The cost price must be a number, 0 or more.'],
    ['reorder_point', { reorder_point: '' }, 'Reorder point must be a whole number, 0 or more.'],
  ])('a %s field that could not read its typing is refused, not taken as blank', (field, extra, message) => {
    expect(validateProductForm(filled(extra), 'create')).toBeNull();
    expect(validateProductForm(filled(extra), 'create', { unreadable: new Set([field]) })).toBe(message);
  });

  it('holds the variant rows to the store limits too', () => {
    const variants = { variations: [{ name: 'Size', values: ['S'] }], variant_combinations: [{ combination: { Size: 'S' }, price: 0.005, quantity_in_stock: 1 }] };
    expect(validateProductForm(filled({}), 'create', { variants })).toBe("A variant's price can have at most two decimals.");
  });
});

describe('numbers in payloads', () => {
  it.each([
    ['12.5kg', 12.5, 12],
    ['', 0, 0],
    ['abc', 0, 0],
    [' 7 ', 7, 7],
  ])('%j', (textValue, amount, count) => {
    expect(amountOf(textValue)).toBe(amount);
    expect(countOf(textValue)).toBe(count);
  });
});

describe('createProductPayload', () => {
  it('sends only what was given, and a blank reorder point as 0', () => {
    expect(createProductPayload(filled({ reorder_point: '', unit_of_measure: '', barcode: '  555 ' }), NO_VARIANTS)).toEqual({
      name: 'Rice',
      price: 100,
      quantity_in_stock: 0,
      reorder_point: 0,
      reorder_quantity: 0,
      category_id: 'c1',
      barcode_ref: '555',
    });
  });

  it('keeps the proposals of new variant rows', () => {
    const variants: ProductVariants = {
      variations: [{ name: 'Size', values: ['S'] }],
      variant_combinations: [{ combination: { Size: 'S' }, SKU: 'SKU-S', barcode: '200123456789', quantity_in_stock: 2 }],
    };
    const payload = createProductPayload(filled({ cost_price: '50', tax_group_id: 'g' }), variants);
    expect(payload).toMatchObject({ cost_price: 50, tax_group_id: 'g', variant_combinations: variants.variant_combinations });
  });
});

describe('editing a loaded product', () => {
  it('fills the form from the record', () => {
    expect(formFromProduct(loaded)).toMatchObject({ price: '5000', cost_price: '3000', barcode: '123', image_url: 'a.png', unit_of_measure: '' });
    expect(formFromProduct({ id: 'x', cost_price: 0 })).toMatchObject({ cost_price: '', price: '', reorder_point: '0' });
  });

  it('takes only variants with a sku', () => {
    const variants = variantsFromProduct(loaded);
    expect(variants.variant_combinations.map((v) => v.sku)).toEqual(['TEE-S', 'TEE-M']);
    expect(variants.variant_combinations[0]).toMatchObject({ SKU: 'TEE-S', barcode: '900', price: 5000, quantity_in_stock: 3 });
  });

  it('leaves stock, blank codes and unchanged variants out', () => {
    const form = { ...formFromProduct(loaded), SKU: '', barcode: ' ', cost_price: '', quantity_in_stock: '99' };
    const payload = updateProductPayload('p1', form, variantsFromProduct(loaded), loaded);
    expect(payload).not.toHaveProperty('SKU');
    expect(payload).not.toHaveProperty('barcode_ref');
    expect(payload).not.toHaveProperty('quantity_in_stock');
    expect(payload).not.toHaveProperty('variations');
    expect(payload).not.toHaveProperty('variant_combinations');
    expect(payload).not.toHaveProperty('tax_group_id');
    expect(payload.cost_price).toBe(0);
  });

  it.each([
    ['', null],
    ['other', 'other'],
  ])('a tax group changed to %j sends %j', (group, sent) => {
    const payload = updateProductPayload('p1', { ...formFromProduct(loaded), tax_group_id: group }, variantsFromProduct(loaded), loaded);
    expect(payload.tax_group_id).toBe(sent);
  });

  it('sends changed variants: existing rows without stock, new rows without codes', () => {
    const variants = variantsFromProduct(loaded);
    variants.variations = [{ name: 'Size', values: ['S', 'M', 'XL'] }];
    variants.variant_combinations.push({ combination: { Size: 'XL' }, SKU: 'SKU-XL', barcode: '200999999999', quantity_in_stock: 5 });
    const payload = updateProductPayload('p1', formFromProduct(loaded), variants, loaded);
    expect(payload.variant_combinations).toEqual([
      { combination: { Size: 'S' }, sku: 'TEE-S', price: 5000, cost_price: undefined, barcode_ref: '900' },
      { combination: { Size: 'M' }, sku: 'TEE-M', price: undefined, cost_price: undefined },
      { combination: { Size: 'XL' }, price: undefined, cost_price: undefined, quantity_in_stock: 5 },
    ]);
  });

  it('knows when an edit drops variants that exist', () => {
    const variants = variantsFromProduct(loaded);
    expect(removesVariants(variants, loaded)).toBe(false);
    expect(removesVariants({ ...variants, variant_combinations: variants.variant_combinations.slice(1) }, loaded)).toBe(true);
  });
});

describe('store barcodes', () => {
  it.each([
    ['400638133393', 1],
    ['590123412345', 7],
    ['200000000000', 8],
  ])('check digit of %s is %i', (digits, check) => {
    expect(ean13CheckDigit(digits)).toBe(check);
  });

  it('makes a valid 13-digit code beginning 200', () => {
    for (let i = 0; i < 50; i += 1) {
      const code = makeStoreBarcode();
      expect(code).toMatch(/^200\d{10}$/);
      expect(Number(code[12])).toBe(ean13CheckDigit(code.slice(0, 12)));
    }
  });

  it('tries again on a collision and gives up after 20 tries', () => {
    let calls = 0;
    const zeros = () => {
      calls += 1;
      return 0;
    };
    expect(makeStoreBarcode(zeros, new Set(['2000000000008']))).toBe('');
    expect(calls).toBe(20 * 9);
    const sequence = [...Array(9).fill(0), ...Array(9).fill(0.15)];
    expect(makeStoreBarcode(() => sequence.shift() ?? 0, new Set(['2000000000008']))).toBe(`200111111111${ean13CheckDigit('200111111111')}`);
  });
});

describe('the product name bound', () => {
  it.each([
    ['120 characters', 'x'.repeat(120), null],
    ['121 characters', 'x'.repeat(121), 'Keep the product name to 120 characters or fewer.'],
    ['120 once its line break and override are dropped', `\u202e${'x'.repeat(60)}\r\n${'y'.repeat(59)}`, null],
  ])('%s', (_, name, message) => {
    expect(validateProductForm(filled({ name }), 'create')).toBe(message);
  });
});
