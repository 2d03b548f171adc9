import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dismissToasts, toasts } from '../access/screens/test-kit';
import type { HarnessValues } from '../frame/contracts/FrameHarness';
import { PRINT_FAILED_TEXT } from '../receipts';
import type { SaleView } from '../store-api/types';
import { ReceiptToolsContext, type ReceiptTools } from './receipt-tools';
import { SaleDetail } from './SaleDetail';
import { SyncStatePill } from './SyncStatePill';
import { installFakeStore, line, removeFakeStore, renderWith, sale } from './test-kit';

afterEach(() => {
  removeFakeStore();
  dismissToasts();
});

const MAY_UPDATE: HarnessValues = { operator: { operator: { id: 'm1', name: 'Musa', role: 'manager' }, can: () => true } };
const CASHIER: HarnessValues = {
  operator: { operator: { id: 'c1', name: 'Chidi', role: 'cashier' }, can: (p: string) => p !== 'sales:update' },
};

function show(record: SaleView, values: HarnessValues = MAY_UPDATE, tools?: ReceiptTools) {
  const store = installFakeStore();
  store.get.mockResolvedValue(record);
  const detail = (
    <SaleDetail id={record.id}>
      {(parts) => (
        <div>
          <h1>{parts.title}</h1>
          <div data-testid="actions">{parts.actions}</div>
          <main>{parts.body}</main>
        </div>
      )}
    </SaleDetail>
  );
  renderWith(tools ? <ReceiptToolsContext.Provider value={tools}>{detail}</ReceiptToolsContext.Provider> : detail, values);
  return store;
}

const transfer = (patch: Partial<SaleView> = {}) =>
  sale({ payment: { ...sale().payment, method: 'transfer', reference: 'TRF-77' }, payment_unverified: true, ...patch });
const overview = () => screen.getByRole('region', { name: 'Overview' });
const details = () => screen.getByRole('region', { name: 'Details' });

describe('SyncStatePill', () => {
  it.each([
    ['pending', 'Not sent yet', 'rgba(255, 200, 97, 0.25)', 'rgba(112, 72, 0, 1)'],
    ['synced', 'Sent', 'rgba(218, 239, 195, 0.6)', 'rgba(24, 100, 52, 1)'],
    ['attention', 'Problem sending', 'rgba(255, 97, 97, 0.14)', 'rgba(160, 30, 30, 1)'],
  ] as const)('%s reads %s', (state, text, background, color) => {
    render(<SyncStatePill state={state} />);
    expect(screen.getByText(text)).toHaveStyle({ background, color });
  });

  it('shows nothing without a state', () => {
    const { container } = render(<SyncStatePill state={undefined} />);
    expect(container).toBeEmptyDOMElement();
  });
});

describe('SaleDetail', () => {
  it('shows a cash sale with its title, overview, items and details', async () => {
    show(sale({ payment_unverified: true, change: 3, customer_info: { name: 'Bola', phone_no: '08031234567' } }));
    expect(await screen.findByRole('heading', { name: 'Sale #R-0001' })).toBeInTheDocument();
    expect(overview()).toHaveTextContent('Paid₦12Completed');
    expect(overview()).toHaveTextContent(/Cash · 3 items · /);
    // Whatever the flag says, cash needs no checking.
    expect(screen.queryByText(/was taken without a way to check it/)).not.toBeInTheDocument();
    const items = screen.getByRole('region', { name: 'Items' });
    expect(within(items).getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['Product', 'Qty', 'Price', 'Amount']);
    expect(within(items).getByText('Total').closest('tr')).toHaveTextContent('Total₦12');
    expect(within(details()).getByText('Sold by').nextSibling).toHaveTextContent('Ada');
    expect(within(details()).getByText('Change given').nextSibling).toHaveTextContent('₦3');
    expect(within(details()).getByText('Till number').nextSibling).toHaveTextContent('D3F-1');
    expect(within(details()).getByText('Phone')).toBeInTheDocument();
  });

  it.each([
    ['an unchecked transfer', transfer(), 'Payment pending'],
    ['an unchecked transfer partly returned', transfer({ status: 'refunded', return_state: 'partial', net_total: 8, returned_total: 4 }), 'Partly returned'],
  ])('gives %s the status word %s', async (_name, record, word) => {
    show(record);
    await screen.findByRole('heading', { name: 'Sale #R-0001' });
    expect(overview()).toHaveTextContent(word);
  });

  it('asks someone who may update sales to mark an unchecked transfer as received', async () => {
    const store = show(transfer());
    store.confirmPayment.mockResolvedValue(transfer({ payment_unverified: false }));
    const user = userEvent.setup();
    expect(await screen.findByText(/This transfer was taken without a way to check it/)).toHaveTextContent(
      'This transfer was taken without a way to check it. Look at your bank, then mark it as received.',
    );
    expect(within(details()).getByText('Transfer reference').nextSibling).toHaveTextContent('TRF-77');
    await user.click(screen.getByRole('button', { name: 'Mark as received' }));
    const dialog = screen.getByRole('dialog', { name: 'Mark as received' });
    expect(dialog).toHaveTextContent(
      'Did ₦12 from Bola reach your account? The reference typed was TRF-77. Only say yes after you have looked at your bank.',
    );
    await user.click(within(dialog).getByRole('button', { name: 'Yes, it arrived' }));
    await waitFor(() => expect(toasts()).toContain('Marked as received: ₦12 from Bola.'));
    expect(store.confirmPayment).toHaveBeenCalledWith('sale-1');
    expect(screen.queryByRole('dialog', { name: 'Mark as received' })).not.toBeInTheDocument();
  });

  it('reports a refused confirmation and closes the question', async () => {
    const store = show(transfer({ customer_info: null }));
    store.confirmPayment.mockRejectedValue(new Error('This payment is already confirmed.'));
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: 'Mark as received' }));
    expect(screen.getByRole('dialog')).toHaveTextContent('Did ₦12 from the customer reach your account?');
    await user.click(screen.getByRole('button', { name: 'Yes, it arrived' }));
    await waitFor(() => expect(toasts()).toContain('This payment is already confirmed.'));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('tells someone who may not update sales to ask', async () => {
    show(transfer(), CASHIER);
    expect(await screen.findByText('Ask a manager or the owner to mark it as received.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Mark as received' })).not.toBeInTheDocument();
  });

  it('shows a full return without stored figures as nothing kept, handed back in full', async () => {
    show(sale({ status: 'refunded', return_state: undefined as unknown as 'full', net_total: undefined as unknown as number, returned_total: undefined as unknown as number }));
    const user = userEvent.setup();
    await screen.findByRole('heading', { name: 'Sale #R-0001' });
    expect(overview()).toHaveTextContent('Kept after returns₦0Returned');
    const items = screen.getByRole('region', { name: 'Items' });
    expect(within(items).getByText('returned')).toBeInTheDocument();
    expect(within(items).getByText('Handed back').closest('tr')).toHaveTextContent('Handed back−₦12');
    await user.click(screen.getByRole('button', { name: 'More' }));
    expect(screen.queryByRole('menuitem', { name: /Take/ })).not.toBeInTheDocument();
    expect(screen.getByRole('menuitem', { name: 'Save receipt as a file' })).toBeInTheDocument();
  });

  it('offers the rest of a partly returned sale back, and lists taxes and discount in the footer', async () => {
    show(
      sale({
        status: 'refunded',
        return_state: 'partial',
        items: [line({ quantity: 3, subtotal: 12, total: 12.9, returned_quantity: 1 })],
        returned_items: [{ item_id: 'soap', sku: 'SOAP', quantity: 1 }],
        total_discount: 1,
        subtotal: 12,
        tax_on_top: true,
        tax_lines: [{ tax_id: 'vat', label: 'VAT (7.5%)', amount: 0.9 }],
        total: 12.9,
        net_total: 8.6,
        returned_total: 4.3,
      }),
    );
    const user = userEvent.setup();
    await screen.findByRole('heading', { name: 'Sale #R-0001' });
    const items = screen.getByRole('region', { name: 'Items' });
    expect(within(items).getByText('1 returned')).toBeInTheDocument();
    expect([...items.querySelectorAll('tfoot tr')].map((r) => r.textContent)).toEqual([
      'Discount−₦1',
      'Subtotal₦12',
      'VAT (7.5%)₦0.90',
      'Total₦12.90',
      'Handed back−₦4.30',
    ]);
    expect(overview()).toHaveTextContent('Kept after returns₦8.60Partly returned');
    await user.click(screen.getByRole('button', { name: 'More' }));
    await user.click(screen.getByRole('menuitem', { name: 'Take the rest back' }));
    expect(screen.getByRole('dialog', { name: 'Take goods back' })).toHaveTextContent('Everything that is left');
  });

  it.each([
    ['a linked sale not sent yet', 'linked', 'pending', true, false],
    ['a linked sale that was sent', 'linked', 'synced', false, false],
    ['a linked sale Kavra refused', 'linked', 'attention', false, true],
    ['an offline sale, whatever its record says', 'offline', 'attention', false, false],
  ] as const)('%s', async (_name, mode, state, pill, alert) => {
    show(sale({ sync_state: state }), { ...MAY_UPDATE, desktop: { mode, can: () => true } });
    await screen.findByRole('heading', { name: 'Sale #R-0001' });
    expect(within(details()).queryByText('Sent to Kavra') !== null).toBe(pill);
    if (pill) expect(within(details()).getByText('Not sent yet')).toBeInTheDocument();
    const problem = screen.queryByText(/Kavra could not accept this sale/);
    expect(problem !== null).toBe(alert);
    if (alert) expect(screen.getByRole('link', { name: 'Open Sending to Kavra to see what to do' })).toHaveAttribute('href', '#/sync');
  });

  it('says a sale that is not on this computer could not be found', async () => {
    const store = installFakeStore();
    store.get.mockRejectedValue(new Error('Sale not found on this computer.'));
    renderWith(<SaleDetail id="gone">{(parts) => <main>{parts.body}</main>}</SaleDetail>, MAY_UPDATE);
    expect(await screen.findByText('This sale could not be found.')).toBeInTheDocument();
  });

  it('offers a retry when the sale cannot be read', async () => {
    const store = installFakeStore();
    store.get.mockRejectedValueOnce(new Error('disk I/O error')).mockResolvedValueOnce(sale());
    const user = userEvent.setup();
    renderWith(
      <SaleDetail id="sale-1">
        {(parts) => (
          <main>
            <h1>{parts.title}</h1>
            {parts.body}
          </main>
        )}
      </SaleDetail>,
      MAY_UPDATE,
    );
    expect(await screen.findByText('Could not load this sale')).toBeInTheDocument();
    expect(screen.getByRole('heading')).toHaveTextContent('Sale');
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('heading', { name: 'Sale #R-0001' })).toBeInTheDocument();
  });

  it('prints the receipt under its reference and says when the printer would not start', async () => {
    const tools = { print: vi.fn(async () => false), save: vi.fn(async () => undefined) };
    show(sale(), MAY_UPDATE, tools);
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: 'Print receipt' }));
    expect(tools.print).toHaveBeenCalledWith(expect.any(HTMLElement), 'Receipt R-0001');
    expect((tools.print.mock.calls[0] as unknown[])[0]).toHaveTextContent('R-0001');
    await waitFor(() => expect(toasts()).toContain(PRINT_FAILED_TEXT));
    await user.click(screen.getByRole('button', { name: 'More' }));
    await user.click(screen.getByRole('menuitem', { name: 'Save receipt as a file' }));
    expect(tools.save).toHaveBeenCalledWith(expect.objectContaining({ reference: 'R-0001' }), expect.anything());
  });
});
