import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { emptyProductForm, formFromProduct, variantsFromProduct, type LoadedProduct } from './product-form-values';
import type { TaxConfig } from '../engine';
import { includedTaxKobo, marginLine, ProductForm, REMOVE_VARIANTS_WARNING, sectionSummary } from './ProductForm';
import { removeStore, renderPage } from './test-store';
import type { ProductVariants } from './variations';

afterEach(removeStore);

const NONE: ProductVariants = { variations: [], variant_combinations: [] };
const CATEGORIES = [{ id: 'c1', name: 'drinks' }];

function renderForm(props: Partial<Parameters<typeof ProductForm>[0]> = {}) {
  const onSubmit = vi.fn();
  renderPage(
    <ProductForm
      mode="create"
      initialForm={emptyProductForm()}
      initialVariants={NONE}
      categories={CATEGORIES}
      onAddCategory={async () => 'c2'}
      submitLabel="Add product"
      onSubmit={onSubmit}
      {...props}
    />,
  );
  return onSubmit;
}

const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('form helpers', () => {
  it.each([
    ['1000', '700', 'You make ₦300 on each (30%).'],
    ['1000', '1250.5', 'You lose ₦250.5 on each.'],
    ['1000', '', null],
    ['0', '10', null],
  ])('margin of %s and %s', (price, cost, line) => {
    expect(marginLine(price, cost)).toBe(line);
  });

  const vat = (inclusive: boolean): TaxConfig => ({
    taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, position: 1, active: true }],
    groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
    default_group_id: 'std',
    prices_include_tax: inclusive,
  });

  it.each<[string, TaxConfig | null, string]>([
    // ₦5,800 holds ₦404.65 of 7.5% VAT: the store keeps ₦5,395.35 of it.
    ['included in the price', vat(true), 'You make ₦195.35 on each (4%).'],
    ['added on top', vat(false), 'You make ₦600 on each (10%).'],
    ['not set up', null, 'You make ₦600 on each (10%).'],
  ])('leaves tax out of what you make when it is %s', (_, config, line) => {
    expect(marginLine('5800', '5200', includedTaxKobo(config, null, 580_000))).toBe(line);
  });

  it('summarises what is entered in a section', () => {
    const form = { ...emptyProductForm(), description: ' Cold   water ', image_url: 'x', cost_price: '1500', unit_of_measure: 'bottle', reorder_point: '5', reorder_quantity: '0' };
    expect(sectionSummary('about', form, NONE)).toBe('\u201CCold water\u201D · picture added');
    expect(sectionSummary('cost', form, NONE)).toBe('Costs ₦1,500 · sold by the bottle · reorder at 5');
    expect(sectionSummary('codes', form, NONE)).toBe('');
  });
});

describe('ProductForm', () => {
  it('shows one message at a time and opens the cost section for a cost problem', async () => {
    const onSubmit = renderForm();
    fireEvent.click(screen.getByRole('button', { name: 'Add product' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Enter the product name.');
    type('Name', 'Malt');
    type('Category', 'c1');
    type('Selling price (₦)', '300');
    const cost = screen.getByRole('button', { name: /Cost and reorder/ });
    expect(cost).toHaveAttribute('aria-expanded', 'false');
    type('Cost price (₦)', '-5');
    fireEvent.click(screen.getByRole('button', { name: 'Add product' }));
    expect(screen.getByRole('alert')).toHaveTextContent('The cost price must be a number, 0 or more.');
    expect(cost).toHaveAttribute('aria-expanded', 'true');
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it('refuses letters typed into "In stock now" instead of saving a stock of 0', () => {
    const onSubmit = renderForm();
    type('Name', 'Malt');
    type('Category', 'c1');
    type('Selling price (₦)', '300');
    // A number field holding letters reports an empty value; only its validity tells.
    const stock = screen.getByLabelText('In stock now');
    fireEvent.change(stock, { target: { value: '' } });
    Object.defineProperty(stock, 'validity', { value: { badInput: true }, configurable: true });
    fireEvent.click(screen.getByRole('button', { name: 'Add product' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Stock must be a whole number, 0 or more.');
    expect(onSubmit).not.toHaveBeenCalled();

    Object.defineProperty(stock, 'validity', { value: { badInput: false }, configurable: true });
    type('In stock now', '12');
    fireEvent.click(screen.getByRole('button', { name: 'Add product' }));
    expect(onSubmit).toHaveBeenCalledWith(expect.objectContaining({ quantity_in_stock: '12' }), NONE, { addAnother: false });
  });

  it('adds a variation from typed values and hands over its rows', async () => {
    const onSubmit = renderForm();
    type('Name', 'Tee');
    type('Category', 'c1');
    type('Selling price (₦)', '5000');
    type('In stock now', '4');
    fireEvent.click(screen.getByRole('button', { name: /Variations/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Add variation' }));
    const name = screen.getByPlaceholderText('e.g. Size');
    fireEvent.change(name, { target: { value: 'Size' } });
    const values = screen.getByPlaceholderText('e.g. Small, Medium, Large');
    // Enter in the name moves on to the values instead of submitting the product.
    expect(fireEvent.keyDown(name, { key: 'Enter' })).toBe(false);
    expect(values).toHaveFocus();
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.change(values, { target: { value: 's, m, S, ' } });
    expect(within(screen.getByRole('group', { name: 'Values to add' })).getAllByRole('button').map((b) => b.getAttribute('aria-label'))).toEqual([
      'Remove s',
      'Remove m',
    ]);
    fireEvent.change(values, { target: { value: 'L' } });
    fireEvent.click(screen.getAllByRole('button', { name: 'Add variation' }).at(-1) as HTMLElement);
    expect(screen.getByText('3 variants')).toBeInTheDocument();

    type('Price of m', '5500');
    fireEvent.change(screen.getByLabelText('Stock for all variants'), { target: { value: '9' } });
    fireEvent.click(screen.getByRole('button', { name: 'Set for all' }));
    expect(screen.getByLabelText('Stock of L')).toHaveValue('9');

    fireEvent.click(screen.getByRole('button', { name: 'Add product' }));
    const [, variants] = onSubmit.mock.calls[0] as [unknown, ProductVariants];
    expect(variants.variations).toEqual([{ name: 'Size', values: ['s', 'm', 'L'] }]);
    expect(variants.variant_combinations.map((r) => [r.combination.Size, r.price, r.quantity_in_stock, r.SKU])).toEqual([
      ['s', undefined, 9, 'SKU-S'],
      ['m', 5500, 9, 'SKU-M'],
      ['L', undefined, 9, 'SKU-L'],
    ]);
  });

  it('keeps a variant stock as typed, key by key, and stores it rounded down', () => {
    const onSubmit = renderForm();
    type('Name', 'Ankara wrap');
    type('Category', 'c1');
    type('Selling price (₦)', '5000');
    fireEvent.click(screen.getByRole('button', { name: /Variations/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Add variation' }));
    fireEvent.change(screen.getByPlaceholderText('e.g. Size'), { target: { value: 'Size' } });
    fireEvent.change(screen.getByPlaceholderText('e.g. Small, Medium, Large'), { target: { value: 's, m, L' } });
    fireEvent.click(screen.getAllByRole('button', { name: 'Add variation' }).at(-1) as HTMLElement);
    // Each key adds to what the field shows at that moment, as typing does.
    const typeKeys = (label: string, text: string) => {
      fireEvent.change(screen.getByLabelText(label), { target: { value: '' } });
      for (const key of text) {
        const field = screen.getByLabelText(label) as HTMLInputElement;
        fireEvent.change(field, { target: { value: field.value + key } });
      }
    };
    typeKeys('Stock of s', '4.7');
    typeKeys('Stock of m', '3.0');
    typeKeys('Stock of L', '12');
    expect(screen.getByLabelText('Stock of s')).toHaveValue('4.7');
    expect(screen.getByLabelText('Stock of m')).toHaveValue('3.0');
    fireEvent.click(screen.getByRole('button', { name: 'Add product' }));
    const [, variants] = onSubmit.mock.calls[0] as [unknown, ProductVariants];
    expect(variants.variant_combinations.map((r) => r.quantity_in_stock)).toEqual([4, 3, 12]);
  });

  it('asks again before an edit removes existing variants', async () => {
    const product: LoadedProduct = {
      id: 'p1',
      name: 'Tee',
      price: 5000,
      category_id: 'c1',
      quantity_in_stock: 7,
      variations: [{ name: 'Size', values: ['S', 'M'] }],
      variant_combinations: [
        { combination: { Size: 'S' }, sku: 'TEE-S', quantity_in_stock: 3 },
        { combination: { Size: 'M' }, sku: 'TEE-M', quantity_in_stock: 4 },
      ],
    };
    const onConfirming = vi.fn();
    const onSubmit = renderForm({
      mode: 'edit',
      product,
      initialForm: formFromProduct(product),
      initialVariants: variantsFromProduct(product),
      submitLabel: 'Save changes',
      onConfirmingChange: onConfirming,
    });
    expect(screen.getByLabelText('In stock now')).toHaveAttribute('readonly');
    expect(screen.getByLabelText('Stock of S')).toHaveAttribute('readonly');
    fireEvent.click(screen.getByRole('button', { name: /Variations/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Edit' }));
    fireEvent.click(screen.getByRole('button', { name: 'Remove M from Size' }));

    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(onSubmit).not.toHaveBeenCalled();
    expect(screen.getByText(REMOVE_VARIANTS_WARNING)).toBeInTheDocument();
    expect(onConfirming).toHaveBeenLastCalledWith(true);

    // A change to the variants in between asks again.
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    fireEvent.click(screen.getByRole('button', { name: 'Add another variation' }));
    fireEvent.change(screen.getByPlaceholderText('e.g. Size'), { target: { value: 'Colour' } });
    fireEvent.change(screen.getByPlaceholderText('e.g. Small, Medium, Large'), { target: { value: 'Red' } });
    // With a name and values in, Enter in the name adds the variation.
    fireEvent.keyDown(screen.getByPlaceholderText('e.g. Size'), { key: 'Enter' });
    expect(screen.getByText('Colour')).toBeInTheDocument();
    expect(screen.queryByText(REMOVE_VARIANTS_WARNING)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Yes, remove them and save' }));
    expect(onSubmit).toHaveBeenCalledTimes(1);
  });

  it('adds a category inline and chooses it; a failure shows its message', async () => {
    const onAddCategory = vi.fn().mockRejectedValueOnce(new Error('Enter a category name.')).mockResolvedValueOnce('c1');
    renderForm({ onAddCategory });
    fireEvent.click(screen.getByRole('button', { name: 'New category' }));
    type('New category name', ' Drinks ');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Add' })));
    expect(screen.getByRole('alert')).toHaveTextContent('Enter a category name.');
    await act(async () => fireEvent.keyDown(screen.getByLabelText('New category name'), { key: 'Enter' }));
    expect(onAddCategory).toHaveBeenLastCalledWith('Drinks');
    expect(screen.getByLabelText('Category')).toHaveValue('c1');
  });

  it('makes a barcode number that avoids the variant rows', () => {
    renderForm();
    fireEvent.click(screen.getByRole('button', { name: /Codes/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Make a barcode number' }));
    expect((screen.getByLabelText('Barcode') as HTMLInputElement).value).toMatch(/^200\d{10}$/);
  });
});
