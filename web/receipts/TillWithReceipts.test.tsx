import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode, useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameHarness, type HarnessValues } from '../frame/contracts/FrameHarness';
import { openSalesKey } from '../till/open-sales';
import { keyboardSettingsRecord, tillSettingsRecord } from '../till/settings';
import type { CustomerDisplayState } from './display-state';

const fake = vi.hoisted(() => ({
  list: vi.fn(),
  get: vi.fn(),
  create: vi.fn(),
  toast: vi.fn(),
  print: vi.fn(),
  publish: vi.fn(),
  hello: [] as Array<() => void>,
  sync: vi.fn(),
  /** Renders of a receipt drawn on screen (the printed copy carries a ref). */
  onScreenReceipts: 0,
}));

vi.mock('../cloud/endpoints', () => ({
  inventoryApi: { list: fake.list, get: fake.get },
  salesApi: { create: fake.create, byCardReference: vi.fn(async () => []) },
  customersApi: { list: vi.fn(async () => ({ customers: [] })), create: vi.fn() },
  businessApi: { paystackVirtualAccount: vi.fn(async () => ({})) },
  walletApi: { deposits: vi.fn(async () => ({ data: [] })) },
}));
vi.mock('../ui/toast', async (original) => ({ ...(await original<typeof import('../ui/toast')>()), showToast: fake.toast }));
vi.mock('./print', async (original) => ({ ...(await original<typeof import('./print')>()), printReceipt: fake.print }));
vi.mock('./display-channel', async (original) => ({
  ...(await original<typeof import('./display-channel')>()),
  publishCustomerDisplay: fake.publish,
  onCustomerDisplayHello: (callback: () => void) => {
    fake.hello.push(callback);
    return () => {
      fake.hello = fake.hello.filter((c) => c !== callback);
    };
  },
}));
vi.mock('./Receipt', async (original) => {
  const real = await original<typeof import('./Receipt')>();
  return {
    ...real,
    Receipt: (props: Parameters<typeof real.Receipt>[0]) => {
      if (!props.ref) fake.onScreenReceipts += 1;
      return real.Receipt(props);
    },
  };
});
vi.mock('./display-window', async (original) => ({
  ...(await original<typeof import('./display-window')>()),
  syncCustomerDisplayWindow: fake.sync,
}));

const { TillWithReceipts } = await import('./TillWithReceipts');
const { forgetReceiptSettings, saveReceiptSettings } = await import('./settings');

const SOAP = { id: 'soap', name: 'Soap', SKU: 'SOAP-1', price: 1500, quantity_in_stock: 10 };

function storedSale(body: { payment: { method: string; amount: number } }) {
  return {
    id: 'sale-1',
    reference: '20260001234',
    created_at: '2026-12-14T10:05:00Z',
    items: [{ name: 'Soap', quantity: 1, price: 1500, subtotal: 1500 }],
    subtotal: 1500,
    total: 1500,
    total_discount: 0,
    payment: { method: body.payment.method, amount: body.payment.amount / 100 },
    change: 0,
    customer_info: null,
  };
}

const harness: HarnessValues = {
  entries: ['/pos'],
  session: { ready: true, online: true, storeId: 'st', mode: 'offline' },
  operator: { operator: { id: 'u1', name: 'Ada Obi', role: 'owner' }, can: () => true },
  business: { get: async () => ({ name: 'Kavra Shop', address: { street: '12 Allen Ave', city: 'Ikeja' } }) },
};

function renderTill() {
  return render(
    <FrameHarness values={harness}>
      <TillWithReceipts />
    </FrameHarness>,
  );
}

/** A sale left open on this till, brought back when the till opens. */
function restoreSale(quantity: number) {
  const draft = { lines: [{ item: SOAP, quantity }], customer: null, discount: null };
  const sales = [{ id: 's1', draft, pay: { method: 'cash', tendered: null } }];
  localStorage.setItem(openSalesKey('st', 'u1'), JSON.stringify({ sales, currentId: 's1' }));
}

const published = (): CustomerDisplayState[] => fake.publish.mock.calls.map(([state]) => state as CustomerDisplayState);
const lastPublished = () => published().at(-1);

async function sellSoapForCash(user: ReturnType<typeof userEvent.setup>) {
  const box = screen.getByRole('combobox', { name: /Scan a barcode/ });
  await user.type(box, 'SOAP-1{Enter}');
  await screen.findByRole('button', { name: 'Quantity of Soap: 1. Change it' });
  await user.click(screen.getByRole('button', { name: '2,000' }));
  await user.click(screen.getByRole('button', { name: /Complete sale/ }));
  await waitFor(() => expect(fake.create).toHaveBeenCalledTimes(1));
}

beforeEach(() => {
  localStorage.clear();
  forgetReceiptSettings();
  tillSettingsRecord.reset();
  keyboardSettingsRecord.reset();
  for (const f of [fake.list, fake.get, fake.create, fake.toast, fake.print, fake.publish, fake.sync]) f.mockReset();
  fake.hello = [];
  fake.onScreenReceipts = 0;
  fake.list.mockImplementation(async ({ search_term }: { search_term: string }) => {
    const hit = SOAP.SKU.toLowerCase().includes(search_term.toLowerCase());
    return { total_items: hit ? 1 : 0, inventory: hit ? [SOAP] : [] };
  });
  fake.get.mockImplementation(async () => SOAP);
  fake.create.mockImplementation(async (body) => storedSale(body));
  fake.print.mockResolvedValue(true);
});

describe('the till with receipts and the customer display', () => {
  it('completes a cash sale: the receipt with the change, one print, and the display from cart to thank-you', async () => {
    const user = userEvent.setup();
    renderTill();
    await waitFor(() => expect(lastPublished()?.store.name).toBe('Kavra Shop'));
    expect(lastPublished()?.stage).toBe('idle');
    expect(lastPublished()?.store).toMatchObject({
      name: 'Kavra Shop',
      address: '12 Allen Ave, Ikeja',
      foot: 'Thank you for shopping with us',
    });

    await sellSoapForCash(user);

    // While selling, the display had the cart, then the cash and the change.
    const selling = published().filter((s) => s.stage === 'items');
    expect(selling.at(-1)).toMatchObject({
      lines: [{ key: 'soap|', name: 'Soap', qty: 1, price: 1500, amount: 1500 }],
      total: 1500,
      servedBy: 'Ada',
    });
    expect(published().find((s) => s.stage === 'cash')).toMatchObject({ cashGiven: 2000, change: 500 });

    const receipt = await waitFor(() => {
      const found = document.querySelector<HTMLElement>('[data-receipt]:not(#printable-receipt [data-receipt])');
      expect(found).not.toBeNull();
      return found as HTMLElement;
    });
    expect(receipt).toHaveTextContent('Kavra Shop');
    expect(receipt).toHaveTextContent('Receipt#001234');
    expect(receipt).toHaveTextContent('CashierAda Obi');
    expect(receipt).toHaveTextContent('Cash₦2,000');
    expect(receipt).toHaveTextContent('Change₦500');

    await waitFor(() => expect(fake.print).toHaveBeenCalledTimes(1));
    const [printed, title] = fake.print.mock.calls[0];
    expect(title).toBe('Receipt 20260001234');
    // The off-screen copy is what goes to the printer, not the block that hides it.
    expect((printed as HTMLElement).parentElement?.id).toBe('printable-receipt');
    expect(printed).toHaveAttribute('data-receipt');
    expect(screen.getByRole('button', { name: /Print again/ })).toBeInTheDocument();

    await waitFor(() => expect(lastPublished()?.stage).toBe('done'));
    expect(lastPublished()).toMatchObject({ paidWith: 'cash', cashGiven: 2000, change: 500, total: 1500, servedBy: 'Ada Obi' });
    expect(fake.toast.mock.calls.filter(([, type]) => type === 'error')).toEqual([]);
  });

  it.each([
    ['for 8 s, then the idle view', false],
    ['until the next sale starts, when that comes first', true],
  ])('keeps the thank-you on the display %s', async (_case, nextSale) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
      renderTill();
      await sellSoapForCash(user);
      await waitFor(() => expect(lastPublished()?.stage).toBe('done'));
      act(() => void vi.advanceTimersByTime(7000));
      expect(lastPublished()?.stage).toBe('done');
      if (nextSale) {
        await user.type(screen.getByRole('combobox', { name: /Scan a barcode/ }), 'SOAP-1{Enter}');
        await waitFor(() => expect(lastPublished()).toMatchObject({ stage: 'items', total: 1500 }));
      } else {
        act(() => void vi.advanceTimersByTime(1000));
        await waitFor(() => expect(lastPublished()?.stage).toBe('idle'));
      }
    } finally {
      vi.useRealTimers();
    }
  });

  it('paints the receipt before the display hears of the finished sale, and draws the printed copy after it', async () => {
    const atDone: { onScreen: boolean }[] = [];
    fake.publish.mockImplementation((state: CustomerDisplayState) => {
      if (state.stage !== 'done') return;
      atDone.push({ onScreen: document.querySelector('[data-receipt]:not(#printable-receipt [data-receipt])') !== null });
    });
    saveReceiptSettings({ autoPrint: false });
    const user = userEvent.setup();
    renderTill();
    await sellSoapForCash(user);
    await waitFor(() => expect(atDone).toHaveLength(1));
    expect(atDone[0].onScreen).toBe(true);
    await waitFor(() => expect(document.getElementById('printable-receipt')).not.toBeNull());
  });

  it('draws the receipt on screen once, however often the till redraws around it after the sale', async () => {
    const user = userEvent.setup();
    renderTill();
    await sellSoapForCash(user);
    await waitFor(() => expect(fake.print).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(lastPublished()?.stage).toBe('done'));
    await waitFor(() => expect(screen.getByRole('combobox', { name: /Scan a barcode/ })).toHaveFocus());
    expect(fake.onScreenReceipts).toBe(1);
  });

  it('prints nothing by itself with automatic printing off, and prints when asked', async () => {
    saveReceiptSettings({ autoPrint: false });
    const user = userEvent.setup();
    renderTill();
    await sellSoapForCash(user);
    const button = await screen.findByRole('button', { name: /Print receipt/ });
    await new Promise((resolve) => requestAnimationFrame(resolve));
    expect(fake.print).not.toHaveBeenCalled();

    await user.click(button);
    await waitFor(() => expect(fake.print).toHaveBeenCalledTimes(1));
    expect(fake.print.mock.calls[0][0]).toHaveAttribute('data-receipt');
  });

  it('tells the cashier to save instead when the printer cannot be opened', async () => {
    fake.print.mockResolvedValue(false);
    const user = userEvent.setup();
    renderTill();
    await sellSoapForCash(user);
    await waitFor(() =>
      expect(fake.toast).toHaveBeenCalledWith('This computer could not open the printer. Use Save as a file instead.', 'error'),
    );
  });

  it('sends the sale again when the display says hello, and the idle view when the till closes', async () => {
    restoreSale(2);
    const view = renderTill();
    await waitFor(() => expect(lastPublished()).toMatchObject({ stage: 'items', total: 3000, store: { name: 'Kavra Shop' } }));
    const sent = fake.publish.mock.calls.length;

    expect(fake.hello).toHaveLength(1);
    fake.hello[0]();
    expect(fake.publish).toHaveBeenCalledTimes(sent + 1);
    expect(lastPublished()).toMatchObject({ stage: 'items', total: 3000 });

    view.unmount();
    expect(lastPublished()).toMatchObject({ stage: 'idle', lines: [], store: { name: 'Kavra Shop' } });
    expect(fake.hello).toHaveLength(0);
  });

  it('keeps the sale on the display when the page around the till renders again', async () => {
    restoreSale(1);
    let rerender: () => void = () => {};
    function Page() {
      const [, setCount] = useState(0);
      rerender = () => setCount((n) => n + 1);
      return <TillWithReceipts />;
    }
    render(
      <StrictMode>
        <FrameHarness values={harness}>
          <Page />
        </FrameHarness>
      </StrictMode>,
    );
    await waitFor(() => expect(lastPublished()).toMatchObject({ stage: 'items', total: 1500 }));
    act(() => rerender());
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(lastPublished()).toMatchObject({ stage: 'items', total: 1500 });
  });

  it('brings the display up to date when the receipt message changes during a sale', async () => {
    const user = userEvent.setup();
    renderTill();
    await user.type(screen.getByRole('combobox', { name: /Scan a barcode/ }), 'SOAP-1{Enter}');
    await waitFor(() => expect(lastPublished()?.stage).toBe('items'));
    act(() => void saveReceiptSettings({ message: 'Open on Sundays', font: 'mono' }));
    expect(lastPublished()).toMatchObject({ stage: 'items', store: { foot: 'Open on Sundays', mono: true } });
  });
});
