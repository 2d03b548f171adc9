import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import { Route, Routes } from 'react-router-dom';
import { routerProbe } from '../frame/contracts/FrameHarness';
import { countLine, deleteQuestion, ProductScreen } from './ProductScreen';
import { CASHIER, fakeStore, MANAGER, productView, removeStore, renderPage } from './test-store';

afterEach(removeStore);

const page = () => (
  <Routes>
    <Route path="/inventory/:id" element={<ProductScreen />} />
    <Route path="/inventory" element={<div>list</div>} />
  </Routes>
);

describe('product page texts', () => {
  it.each([
    [null, '3', null],
    [5, '', 'Kavra shows 5 now.'],
    [5, '2.5', 'Kavra shows 5 now.'],
    [5, '5', 'Kavra already shows 5. Nothing to change.'],
    [1200, '1500', 'Kavra shows 1,200. After this: 1,500 (+300).'],
    [5, '2', 'Kavra shows 5. After this: 2 (\u22123).'],
  ])('count line for %j and %j', (recorded, counted, line) => {
    expect(countLine(recorded, counted)).toBe(line);
  });

  it.each([
    [12, 3, 'It comes off your product list for good, with the 12 in stock across 3 variants. Sales you already made keep it on their receipts.'],
    [12, 0, 'It comes off your product list for good, with the 12 in stock. Sales you already made keep it on their receipts.'],
    [0, 3, 'It comes off your product list for good. Sales you already made keep it on their receipts.'],
  ])('delete question for %i in stock and %i variants', (stock, variants, text) => {
    expect(deleteQuestion(stock, variants)).toBe(text);
  });
});

describe('ProductScreen', () => {
  it.each([
    ['a manager', MANAGER, true],
    ['a cashier', CASHIER, false],
  ])('?restock=1 opens Add stock for %s only, and leaves the address', async (_, can, opens) => {
    fakeStore();
    renderPage(page(), { operator: { can }, entries: ['/inventory/p1?restock=1'] });
    expect(await screen.findByRole('heading', { name: 'Rice' })).toBeInTheDocument();
    await waitFor(() => expect(routerProbe.path).toBe('/inventory/p1'));
    expect(screen.queryByRole('dialog', { name: 'Add stock' }) !== null).toBe(opens);
  });

  it('shows a drawn Code 128 barcode when the cloud has no image for the product', async () => {
    fakeStore();
    renderPage(page(), { operator: { can: MANAGER }, entries: ['/inventory/p1'] });
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: 'More' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Show barcode' }));
    const image = await within(await screen.findByRole('dialog', { name: 'Barcode' })).findByRole('img', { name: 'Barcode for Rice' });
    expect(image.getAttribute('src')).toMatch(/^data:image\/svg\+xml;charset=utf-8,/);
  });

  it('needs a variant before restocking a product with variants', async () => {
    const { inventory } = fakeStore();
    inventory.get.mockResolvedValue(
      productView({
        variant_combinations: [
          { combination: { Size: 'S' }, sku: 'R-S', quantity_in_stock: 2 },
          { combination: { Size: 'M' }, sku: 'R-M', quantity_in_stock: 8 },
        ],
      }),
    );
    renderPage(page(), { operator: { can: MANAGER }, entries: ['/inventory/p1?restock=1'] });
    const dialog = await screen.findByRole('dialog', { name: 'Add stock' });
    const add = within(dialog).getByRole('button', { name: 'Add stock' });
    expect(add).toBeDisabled();
    fireEvent.change(within(dialog).getByLabelText('Which variant came in?'), { target: { value: 'R-M' } });
    fireEvent.change(within(dialog).getByLabelText('How many came in?'), { target: { value: '4' } });
    await act(async () => fireEvent.click(add));
    expect(inventory.restock).toHaveBeenCalledWith('p1', 4, 'R-M');
    expect(await screen.findByText('Stock added')).toBeInTheDocument();
  });

  it.each(['-3', '2.5', 'ten', ''])('says what Add stock needs for "%s" and adds nothing', async (typed) => {
    const { inventory } = fakeStore();
    inventory.get.mockResolvedValue(productView({}));
    renderPage(page(), { operator: { can: MANAGER }, entries: ['/inventory/p1?restock=1'] });
    const dialog = await screen.findByRole('dialog', { name: 'Add stock' });
    fireEvent.change(within(dialog).getByLabelText('How many came in?'), { target: { value: typed } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Add stock' })));
    expect(within(dialog).getByRole('alert')).toHaveTextContent('Enter a whole number greater than zero.');
    expect(inventory.restock).not.toHaveBeenCalled();
  });

  it('shows a missing product plainly, and worth at the selling price without a cost', async () => {
    const { inventory } = fakeStore();
    inventory.get.mockRejectedValueOnce(new Error('Product not found on this computer.'));
    const { unmount } = renderPage(page(), { operator: { can: MANAGER }, entries: ['/inventory/gone'] });
    expect(await screen.findByText("This product isn't here")).toBeInTheDocument();
    unmount();
    inventory.get.mockResolvedValue(productView({ cost_price: 0 }));
    renderPage(page(), { operator: { can: MANAGER }, entries: ['/inventory/p1'], desktop: { mode: 'offline' } });
    expect(await screen.findByText("At selling price, as there's no cost price")).toBeInTheDocument();
    expect(screen.queryByText('Cost price')).toBeNull();
    expect(screen.queryByText('On your storefront')).toBeNull();
  });
});
