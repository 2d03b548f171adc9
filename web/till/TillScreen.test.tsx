import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameHarness } from '../frame/contracts/FrameHarness';
import { openSalesKey } from './open-sales';
import { tillSettingsRecord, keyboardSettingsRecord } from './settings';
import { TillExtrasProvider } from './extras';

const api = vi.hoisted(() => ({
  list: vi.fn(),
  get: vi.fn(),
  create: vi.fn(),
  toast: vi.fn(),
  deposits: vi.fn(async () => ({ data: [] as unknown[] })),
  usedDepositReferences: vi.fn(async (_refs: string[]) => [] as string[]),
}));

vi.mock('../cloud/endpoints', () => ({
  inventoryApi: { list: api.list, get: api.get },
  salesApi: { create: api.create, byCardReference: vi.fn(async () => []), usedDepositReferences: api.usedDepositReferences },
  customersApi: { list: vi.fn(async () => ({ customers: [] })), create: vi.fn() },
  businessApi: { paystackVirtualAccount: vi.fn(async () => ({})) },
  walletApi: { deposits: api.deposits },
}));

vi.mock('../ui/toast', async (original) => ({ ...(await original<typeof import('../ui/toast')>()), showToast: api.toast }));

import { TillScreen } from './TillScreen';

const SOAP = { id: 'soap', name: 'Soap', SKU: 'SOAP-1', price: 1500, quantity_in_stock: 10, barcode_ref: '4006381333931' };
const RICE = { id: 'rice', name: 'Rice', SKU: 'RICE', price: 800, quantity_in_stock: 4 };
const catalogue: Record<string, Record<string, unknown>> = { soap: SOAP, rice: RICE };

function saleView(body: { payment: { method: string; amount: number } }) {
  return { id: 'sale-1', reference: 'R-1', items: [], total: 1500, payment: body.payment, customer_info: null };
}

function renderTill(extras = {}, mode: 'offline' | 'linked' = 'offline') {
  return render(
    <FrameHarness
      values={{
        entries: ['/pos'],
        session: { ready: true, online: true, storeId: 'st', mode },
        operator: { operator: { id: 'u1', name: 'Ada', role: 'owner' }, can: () => true },
        business: { get: async () => ({ name: 'Kavra Shop' }) },
      }}
    >
      <TillExtrasProvider extras={extras}>
        <TillScreen />
      </TillExtrasProvider>
    </FrameHarness>,
  );
}

const toasts = () => api.toast.mock.calls.map(([text, type]) => `${type}: ${text}`);
const lines = () => within(screen.getByRole('list', { name: 'Items in this sale' })).getAllByRole('listitem');

beforeEach(() => {
  localStorage.clear();
  tillSettingsRecord.reset();
  keyboardSettingsRecord.reset();
  api.list.mockReset();
  api.get.mockReset();
  api.create.mockReset();
  api.toast.mockReset();
  api.list.mockImplementation(async ({ search_term }: { search_term: string }) => {
    const term = search_term.toLowerCase();
    const inventory = Object.values(catalogue).filter((p) =>
      [p.name, p.SKU, p.barcode_ref].some((f) => typeof f === 'string' && f.toLowerCase().includes(term)),
    );
    return { total_items: inventory.length, inventory };
  });
  api.get.mockImplementation(async (id: string) => {
    if (!catalogue[id]) throw new Error('Product not found on this computer.');
    return catalogue[id];
  });
  api.create.mockImplementation(async (body) => saleView(body));
  api.deposits.mockReset();
  api.deposits.mockImplementation(async () => ({ data: [] }));
  api.usedDepositReferences.mockReset();
  api.usedDepositReferences.mockImplementation(async () => []);
});

describe('the till', () => {
  it('searches, adds, takes cash with change and completes the sale', async () => {
    const user = userEvent.setup();
    const makeReceipt = vi.fn((source) => source);
    renderTill({ makeReceipt });
    const box = screen.getByRole('combobox', { name: 'Scan a barcode, or search products by name or code' });
    await waitFor(() => expect(box).toHaveFocus());
    await user.type(box, 'soa');
    const found = await screen.findByRole('listbox', { name: 'Products found' });
    await user.click(await within(found).findByText('Soap'));
    expect(lines()).toHaveLength(1);
    expect(box).toHaveValue('');

    await user.click(screen.getByRole('button', { name: '2,000' }));
    expect(screen.getByText('Change to give').parentElement).toHaveTextContent('₦500');
    await user.click(screen.getByRole('button', { name: /Complete sale/ }));

    await waitFor(() => expect(api.create).toHaveBeenCalledTimes(1));
    // The open sale's own id goes with it, in the store's id form, so a sale sent twice is kept once.
    expect(api.create.mock.calls[0][0]).toEqual({
      sale_id: expect.stringMatching(/^[0-9a-f]{24}$/),
      customer_data: null,
      items: [{ item_id: 'soap', name: 'Soap', sku: 'SOAP-1', quantity: 1 }],
      payment: { method: 'cash', amount: 200000 },
    });
    const status = await screen.findByText('Change');
    expect(status.parentElement).toHaveTextContent('₦500');
    expect(makeReceipt).toHaveBeenCalledWith(expect.objectContaining({ servedBy: 'Ada', tendered: 2000, change: 500 }));
    expect(screen.getByText('Scan the next item to start a new sale')).toBeInTheDocument();
    expect(localStorage.getItem(openSalesKey('st', 'u1'))).toBeNull();
  });

  it('keeps the results open when the search field is left and taken again at once', async () => {
    const user = userEvent.setup();
    renderTill();
    const box = screen.getByRole('combobox', { name: /Scan a barcode/ });
    await waitFor(() => expect(box).toHaveFocus());
    act(() => box.blur());
    act(() => box.focus());
    await user.type(box, 'soa');
    await new Promise((done) => setTimeout(done, 200));
    expect(await screen.findByRole('listbox', { name: 'Products found' })).toBeInTheDocument();
    expect(box).toHaveAttribute('aria-expanded', 'true');
  });

  it('looks a scanner burst up as a code and starts the payment on a lone Enter', async () => {
    renderTill();
    const box = screen.getByRole('combobox', { name: /Scan a barcode/ });
    await waitFor(() => expect(box).toHaveFocus());
    act(() => box.blur());
    for (const key of '4006381333931') fireEvent.keyDown(window, { key });
    fireEvent.keyDown(window, { key: 'Enter' });
    await waitFor(() => expect(toasts()).toContain('success: Soap added to sale'));
    expect(lines()).toHaveLength(1);

    act(() => (document.activeElement as HTMLElement | null)?.blur());
    fireEvent.keyDown(window, { key: '7' });
    fireEvent.keyDown(window, { key: 'Enter' });
    await waitFor(() => expect(document.getElementById('tendered')).toHaveFocus());
    expect(api.list).toHaveBeenCalledTimes(1);
  });

  it('says when a typed code matches several products, and when none has it', async () => {
    const user = userEvent.setup();
    catalogue.soap2 = { id: 'soap2', name: 'Soap bar', SKU: 'SB', price: 100, quantity_in_stock: 1 };
    try {
      renderTill();
      const box = screen.getByRole('combobox', { name: /Scan a barcode/ });
      await user.type(box, 'soap{Enter}');
      await waitFor(() => expect(toasts()).toContain('info: 2 products match "soap". Tap the one you want.'));
      await user.clear(box);
      await user.type(box, 'zzz{Enter}');
      await waitFor(() =>
        expect(toasts()).toContain('error: No product has the code zzz. Check it, or add it to a product in Inventory.'),
      );
      expect(screen.queryByRole('list', { name: 'Items in this sale' })).toBeNull();
    } finally {
      delete catalogue.soap2;
    }
  });

  it('sends nothing when the re-check changed the sale, and keeps the items', async () => {
    const user = userEvent.setup();
    renderTill();
    const box = screen.getByRole('combobox', { name: /Scan a barcode/ });
    await user.type(box, 'RICE{Enter}');
    await waitFor(() => expect(lines()).toHaveLength(1));
    api.get.mockImplementation(async () => ({ ...RICE, price: 900 }));
    await user.click(screen.getByRole('button', { name: /Complete sale/ }));
    await waitFor(() =>
      expect(toasts()).toContain(
        'error: Stock or a price changed while you were selling, so the sale was updated. Check it, then press Complete sale again. Nothing was charged.',
      ),
    );
    expect(toasts()).toContain('info: The price of Rice is now ₦900.');
    expect(api.create).not.toHaveBeenCalled();
    expect(lines()[0]).toHaveTextContent('₦900');
  });

  it('keeps the sale and says why when the store refuses it', async () => {
    const user = userEvent.setup();
    api.create.mockRejectedValue(Object.assign(new Error('Your role does not allow this. Ask the owner.'), { code: 'forbidden' }));
    renderTill();
    await user.type(screen.getByRole('combobox', { name: /Scan a barcode/ }), 'RICE{Enter}');
    await waitFor(() => expect(lines()).toHaveLength(1));
    await user.click(screen.getByRole('button', { name: /Complete sale/ }));
    await waitFor(() =>
      expect(toasts()).toContain(
        'error: This sale was not saved and nothing was charged. Your items are still here, so you can try again. (Your role does not allow this. Ask the owner.)',
      ),
    );
    expect(lines()).toHaveLength(1);
  });

  it('asks to confirm a sale brought back from storage before Ctrl+Enter completes it', async () => {
    localStorage.setItem(
      openSalesKey('st', 'u1'),
      JSON.stringify({
        sales: [{ id: 's1', draft: { lines: [{ item: RICE, quantity: 2 }], customer: null, discount: null }, pay: { method: 'cash', tendered: null } }],
        currentId: 's1',
      }),
    );
    renderTill();
    await waitFor(() => expect(lines()).toHaveLength(1));
    await waitFor(() => expect(api.get).toHaveBeenCalled());
    fireEvent.keyDown(window, { key: 'Enter', code: 'Enter', ctrlKey: true });
    const dialog = await screen.findByRole('dialog', { name: 'Confirm sale' });
    expect(dialog).toHaveTextContent('2 items');
    expect(dialog).toHaveTextContent('₦1,600');
    expect(api.create).not.toHaveBeenCalled();
    await userEvent.setup().click(within(dialog).getByRole('button', { name: 'Confirm and finish' }));
    await waitFor(() => expect(api.create).toHaveBeenCalledTimes(1));
  });

  it('removes a line and puts it back with Ctrl+Z, and holds the sale into a tab with Ctrl+H', async () => {
    const user = userEvent.setup();
    renderTill();
    const box = screen.getByRole('combobox', { name: /Scan a barcode/ });
    await user.type(box, 'RICE{Enter}');
    await waitFor(() => expect(lines()).toHaveLength(1));
    await user.type(box, 'SOAP-1{Enter}');
    await waitFor(() => expect(lines()).toHaveLength(2));
    await user.click(screen.getByRole('button', { name: 'Remove Rice' }));
    expect(lines()).toHaveLength(1);
    expect(toasts()).toContain('info: Removed Rice. Ctrl + Z puts it back.');
    fireEvent.keyDown(window, { key: 'z', code: 'KeyZ', ctrlKey: true });
    await waitFor(() => expect(lines().map((l) => l.getAttribute('data-line'))).toEqual(['rice|', 'soap|']));

    fireEvent.keyDown(window, { key: 'h', code: 'KeyH', ctrlKey: true });
    // A list of the open sales; each sale's button is named by what it shows, first.
    const tabs = await screen.findByRole('list', { name: 'Open sales' });
    expect(within(tabs).getAllByRole('listitem')).toHaveLength(2);
    const [held] = within(tabs).getAllByRole('button').filter((b) => b.getAttribute('aria-current') !== 'true' && !/^Close /.test(b.getAttribute('aria-label') ?? ''));
    expect(held).toHaveAccessibleName('₦2,300 just now, 1 Rice, 1 Soap, On hold');
    expect(held.textContent).toBe('1₦2,300 just now 1 Rice, 1 Soap');
    expect(screen.getByText('Scan the first item')).toBeInTheDocument();
  });

  it('opens the line keypad from the quantity button and caps it at the stock', async () => {
    const user = userEvent.setup();
    renderTill();
    await user.type(screen.getByRole('combobox', { name: /Scan a barcode/ }), 'RICE{Enter}');
    const qty = await screen.findByRole('button', { name: 'Quantity of Rice: 1. Change it' });
    await waitFor(() => expect(qty).toHaveFocus());
    fireEvent.keyDown(qty, { key: '9' });
    const pad = await screen.findByRole('dialog', { name: 'Rice' });
    expect(pad).toHaveTextContent('Only 4 in stock');
    expect(within(pad).getByRole('button', { name: 'OK' })).toBeDisabled();
    fireEvent.keyDown(window, { key: 'Backspace' });
    fireEvent.keyDown(window, { key: '3' });
    fireEvent.keyDown(window, { key: 'Enter' });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Quantity of Rice: 3. Change it' })).toBeInTheDocument());
    expect(screen.queryByRole('dialog', { name: 'Rice' })).toBeNull();
  });
});

describe('the till while the cashier types on', () => {
  it('keeps the search for the next item typed before the added line takes the focus', async () => {
    // Frames run when the test says so: the next item is typed between the add and the frame after it.
    const frames: FrameRequestCallback[] = [];
    const raf = vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));
    const runFrames = () => act(() => frames.splice(0).forEach((callback) => callback(0)));
    try {
      renderTill();
      const search = screen.getByRole('combobox', { name: /Scan a barcode/ });
      await userEvent.setup().type(search, 'RICE{Enter}');
      await screen.findByRole('button', { name: 'Quantity of Rice: 1. Change it' });
      act(() => search.focus());
      fireEvent.change(search, { target: { value: 'soa' } });
      runFrames();
      runFrames();
      expect(search).toHaveFocus();
      expect(await screen.findByRole('option', { name: /Soap/ })).toBeInTheDocument();
      // With nothing typed, the new line's quantity takes the keys as before.
      fireEvent.change(search, { target: { value: '' } });
      await userEvent.setup().type(search, 'SOAP{Enter}');
      await waitFor(() => expect(lines()).toHaveLength(2));
      runFrames();
      expect(screen.getByRole('button', { name: 'Quantity of Soap: 1. Change it' })).toHaveFocus();
    } finally {
      raf.mockRestore();
    }
  });
});

describe('the till while a sale is finishing', () => {
  const scanInto = async (box: HTMLElement, code: string) => userEvent.setup().type(box, `${code}{Enter}`);

  it('refuses an item scanned while the sale is being saved, and takes it on the next sale', async () => {
    let finishSaving: (view: unknown) => void = () => undefined;
    api.create.mockImplementation((body) => new Promise((done) => (finishSaving = () => done(saleView(body)))));
    renderTill();
    const box = screen.getByRole('combobox', { name: /Scan a barcode/ });
    await scanInto(box, 'RICE');
    await waitFor(() => expect(lines()).toHaveLength(1));
    await userEvent.setup().click(screen.getByRole('button', { name: /Complete sale/ }));
    await waitFor(() => expect(api.create).toHaveBeenCalledTimes(1));

    await scanInto(box, 'SOAP-1');
    await waitFor(() =>
      expect(toasts()).toContain(
        'error: This sale is still being saved, so nothing was added. Scan the item again in a moment for the next sale.',
      ),
    );
    expect(toasts()).not.toContain('success: Soap added to sale');
    await act(async () => finishSaving(undefined));
    await screen.findByText('Scan the next item to start a new sale');
    expect(api.create.mock.calls[0][0].items).toEqual([expect.objectContaining({ item_id: 'rice' })]);

    await scanInto(box, 'SOAP-1');
    await waitFor(() => expect(lines().map((l) => l.getAttribute('data-line'))).toEqual(['soap|']));
  });

  it('finishes a sale that was stored but could not be read back, so it is never stored twice', async () => {
    api.create.mockRejectedValue(
      Object.assign(new Error('The sale was saved but could not be read back.'), { code: 'sale_saved_unread' }),
    );
    renderTill();
    await scanInto(screen.getByRole('combobox', { name: /Scan a barcode/ }), 'RICE');
    await waitFor(() => expect(lines()).toHaveLength(1));
    await userEvent.setup().click(screen.getByRole('button', { name: /Complete sale/ }));
    await waitFor(() =>
      expect(toasts()).toContain(
        'success: The sale was saved, but its receipt could not be shown. Find the sale in your sales list to print it.',
      ),
    );
    expect(toasts().some((text) => text.includes('not saved'))).toBe(false);
    expect(await screen.findByText('Scan the first item')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Complete sale/ })).toBeDisabled();
    expect(api.create).toHaveBeenCalledTimes(1);
  });

  it('does not join the keys on either side of typing in a field into one code', async () => {
    renderTill();
    const box = screen.getByRole('combobox', { name: /Scan a barcode/ });
    await waitFor(() => expect(box).toHaveFocus());
    act(() => box.blur());
    for (const key of '4006') fireEvent.keyDown(window, { key });
    // The cashier clicks into the search box and out again mid-burst.
    act(() => box.focus());
    act(() => box.blur());
    for (const key of '381333931') fireEvent.keyDown(window, { key });
    fireEvent.keyDown(window, { key: 'Enter' });
    await waitFor(() => expect(api.list).toHaveBeenCalledTimes(1));
    expect(api.list).toHaveBeenCalledWith({ page_size: 50, search_term: '381333931' });
  });
});

describe('bank transfers at the till', () => {
  const DEPOSIT = { _id: 'd1', reference: 'DEP-1', amount: 800, created_at: new Date().toISOString(), sender_name: 'Bola' };

  it.each([
    ['a deposit no sale has used is matched to the sale', [], 'DEP-1'],
    ['a deposit a completed sale used is neither offered nor matched', ['DEP-1'], null],
  ])('%s', async (_, used, matched) => {
    tillSettingsRecord.save({ matchTransfers: true });
    api.deposits.mockImplementation(async () => ({ data: [DEPOSIT] }));
    api.usedDepositReferences.mockImplementation(async () => used);
    const user = userEvent.setup();
    renderTill({}, 'linked');
    await user.type(screen.getByRole('combobox', { name: /Scan a barcode/ }), 'RICE{Enter}');
    await waitFor(() => expect(lines()).toHaveLength(1));
    await user.click(screen.getByRole('button', { name: /^Transfer/ }));
    await waitFor(() => expect(api.usedDepositReferences).toHaveBeenCalledWith(['DEP-1']));
    const field = document.getElementById('deposit') as HTMLSelectElement;
    if (matched) {
      await waitFor(() => expect(field.value).toBe('d1'));
    } else {
      await waitFor(() => expect(within(field).getAllByRole('option')).toHaveLength(1));
      expect(field.value).toBe('');
      expect(within(field).getByRole('option')).toHaveTextContent('None yet');
    }
  });
});
