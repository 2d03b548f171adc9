import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { routerProbe } from '../frame/contracts/FrameHarness';
import { InventoryScreen, nextSort } from './InventoryScreen';
import { CASHIER, fakeStore, MANAGER, productView, removeStore, renderPage } from './test-store';

afterEach(removeStore);

const READY = { ready: true, engine: {} };

const lastQuery = (list: { mock: { calls: unknown[][] } }) => list.mock.calls.at(-1)?.[0] as Record<string, unknown>;

describe('nextSort', () => {
  it.each([
    [{ key: 'name', dir: 'asc' }, 'price', { key: 'price', dir: 'desc' }],
    [{ key: 'price', dir: 'desc' }, 'price', { key: 'price', dir: 'asc' }],
    [{ key: 'price', dir: 'asc' }, 'stock', { key: 'stock', dir: 'asc' }],
    [{ key: 'name', dir: 'asc' }, 'name', { key: 'name', dir: 'desc' }],
  ] as const)('%j then %s', (current, key, next) => {
    expect(nextSort(current, key)).toEqual(next);
  });
});

describe('InventoryScreen', () => {
  it('shows the products and sends one search 300 ms after the last key, from page 1', async () => {
    const { inventory } = fakeStore();
    inventory.list.mockResolvedValue({
      total_items: 45,
      inventory: [productView(), productView({ id: 'p2', name: 'Beans', cost_price: 0, quantity_in_stock: 0, SKU: '' })],
    });
    renderPage(<InventoryScreen />, { operator: { can: MANAGER } });
    expect(await screen.findByText('Rice')).toBeInTheDocument();
    expect(screen.getByText('10 bags')).toBeInTheDocument();
    expect(screen.getByText('₦9,000')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Next page' }));
    await waitFor(() => expect(lastQuery(inventory.list)).toMatchObject({ page_number: 2 }));
    const before = inventory.list.mock.calls.length;
    const search = screen.getByRole('searchbox', { name: 'Search products' });
    for (const text of ['r', 'ri', 'ric', ' rice ']) fireEvent.change(search, { target: { value: text } });
    await waitFor(() => expect(lastQuery(inventory.list)).toMatchObject({ search_term: 'rice', page_number: 1 }));
    const searches = inventory.list.mock.calls.slice(before).map(([q]) => (q as { search_term?: string }).search_term);
    expect(searches.filter((t) => t !== undefined)).toEqual(['rice']);

    // Clearing the search starts at page 1, not on the page left before it.
    fireEvent.change(search, { target: { value: '' } });
    await waitFor(() => expect(lastQuery(inventory.list)).not.toHaveProperty('search_term'));
    expect(lastQuery(inventory.list)).toMatchObject({ page_number: 1 });
  });

  it('offers no sorting without a local engine, and sorts by price dearest first with one', async () => {
    const { inventory } = fakeStore();
    const { unmount } = renderPage(<InventoryScreen />, { operator: { can: MANAGER } });
    await waitFor(() => expect(inventory.list).toHaveBeenCalled());
    expect(lastQuery(inventory.list)).not.toHaveProperty('sort');
    expect(screen.queryByRole('button', { name: 'Price' })).toBeNull();
    unmount();

    renderPage(<InventoryScreen />, { operator: { can: MANAGER }, session: READY });
    await waitFor(() => expect(lastQuery(inventory.list)).toMatchObject({ sort: 'name', dir: 'asc' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Price' }));
    await waitFor(() => expect(lastQuery(inventory.list)).toMatchObject({ sort: 'price', dir: 'desc' }));
    fireEvent.click(screen.getByRole('button', { name: 'Price' }));
    await waitFor(() => expect(lastQuery(inventory.list)).toMatchObject({ sort: 'price', dir: 'asc' }));
  });

  it('filters by a category id, but not by a category known only by name; names read as in the table', async () => {
    const { inventory } = fakeStore();
    inventory.categories.mockResolvedValue({
      total_categories: 2,
      categories: [
        { _id: '65f0c0ffee0000000000abcd', id: '65f0c0ffee0000000000abcd', name: 'drinks', description: '' },
        { _id: '', id: '', name: 'snacks', description: '' },
      ],
    });
    renderPage(<InventoryScreen />, { operator: { can: MANAGER } });
    const select = screen.getByRole('combobox', { name: 'Category' });
    // The store keeps names in lower case; the list shows them as the table does.
    await within(select).findByRole('option', { name: 'Snacks' });
    expect(within(select).getByRole('option', { name: 'Drinks' })).toBeInTheDocument();
    fireEvent.change(select, { target: { value: 'snacks' } });
    await waitFor(() => expect(inventory.list.mock.calls.length).toBeGreaterThan(1));
    expect(lastQuery(inventory.list)).not.toHaveProperty('category_id');
    fireEvent.change(select, { target: { value: '65f0c0ffee0000000000abcd' } });
    await waitFor(() => expect(lastQuery(inventory.list)).toMatchObject({ category_id: '65f0c0ffee0000000000abcd' }));
  });

  it('opens with the running-low filter from the address and clears it without a history entry', async () => {
    const { inventory } = fakeStore();
    renderPage(<InventoryScreen />, { operator: { can: MANAGER }, entries: ['/inventory?stock=low'] });
    expect(await screen.findByText('Nothing is running low')).toBeInTheDocument();
    expect(lastQuery(inventory.list)).toMatchObject({ is_low_stock: true });
    fireEvent.click(screen.getByRole('button', { name: 'Show all products' }));
    await waitFor(() => expect(routerProbe.path).toBe('/inventory'));
    expect(await screen.findByText('No products yet')).toBeInTheDocument();
    expect(lastQuery(inventory.list)).not.toHaveProperty('is_low_stock');
  });

  it.each([
    ['offline', false],
    ['linked', true],
  ] as const)('a cashier in %s mode sees no product actions; Export shown: %s', async (mode, exportShown) => {
    fakeStore();
    renderPage(<InventoryScreen />, { operator: { can: CASHIER }, desktop: { mode } });
    expect(await screen.findByText('No products yet')).toBeInTheDocument();
    for (const name of ['Import', 'New product', 'Categories']) expect(screen.queryByRole('button', { name })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Export' }) !== null).toBe(exportShown);
  });

  /** As a manager with one category, opens "New product" and fills in its name and category. */
  async function openNewProduct(inventory: ReturnType<typeof fakeStore>['inventory'], name = 'Malt') {
    inventory.categories.mockResolvedValue({ total_categories: 1, categories: [{ _id: 'c1', id: 'c1', name: 'drinks', description: '' }] });
    renderPage(<InventoryScreen />, { operator: { can: MANAGER } });
    fireEvent.click(screen.getByRole('button', { name: 'New product' }));
    const dialog = await screen.findByRole('dialog', { name: 'New product' });
    await within(dialog).findByRole('option', { name: 'Drinks' });
    fireEvent.change(within(dialog).getByLabelText('Name'), { target: { value: name } });
    fireEvent.change(within(dialog).getByLabelText('Category'), { target: { value: 'c1' } });
    return dialog;
  }

  it('adds a product and starts a fresh form after "Save and add another"', async () => {
    const { inventory } = fakeStore();
    const dialog = await openNewProduct(inventory, ' Malt ');
    fireEvent.change(within(dialog).getByLabelText('Selling price (₦)'), { target: { value: '300' } });
    fireEvent.change(within(dialog).getByLabelText('In stock now'), { target: { value: '12' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Save and add another' })));

    await waitFor(() => expect(inventory.create).toHaveBeenCalledTimes(1));
    expect(inventory.create.mock.calls[0][0]).toEqual({
      name: 'Malt',
      price: 300,
      quantity_in_stock: 12,
      reorder_point: 0,
      reorder_quantity: 0,
      unit_of_measure: 'pcs',
      category_id: 'c1',
    });
    expect(await screen.findByText('Product added. Add the next one.')).toBeInTheDocument();
    const again = screen.getByRole('dialog', { name: 'New product' });
    expect(within(again).getByLabelText('Name')).toHaveValue('');
  });

  it('brings a refusal into view with the focus on it, without sending anything', async () => {
    const { inventory } = fakeStore();
    const scrolled = vi.spyOn(HTMLElement.prototype, 'scrollIntoView');
    const dialog = await openNewProduct(inventory);
    // The button is in the dialog's footer, far from the message under the form.
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add product' }));

    const message = await within(dialog).findByText('Enter the selling price (0 or more).');
    await waitFor(() => expect(message).toHaveFocus());
    expect(scrolled.mock.contexts).toContain(message);
    expect(inventory.create).not.toHaveBeenCalled();
    scrolled.mockRestore();
  });

  it('shows the save failure and keeps the dialog open', async () => {
    const { inventory } = fakeStore();
    inventory.create.mockRejectedValue(new Error('Choose a category for the product.'));
    const dialog = await openNewProduct(inventory);
    fireEvent.change(within(dialog).getByLabelText('Selling price (₦)'), { target: { value: '300' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Add product' })));
    expect(await screen.findByText('Choose a category for the product.')).toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: 'New product' })).toBeInTheDocument();
  });
});
