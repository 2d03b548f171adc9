import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { routerProbe } from '../frame/contracts/FrameHarness';
import { CustomerDetailPanel, CustomersScreen } from './CustomersScreen';
import type { CustomerSale } from './customers';
import { customerSale, fakeStore, MANAGER, removeStore, renderPage } from './test-store';

afterEach(removeStore);

const ADA = { id: 'c1', name: 'Ada Obi', phone_no: '08031234567', email: 'ada@example.com', created_at: '2026-01-05T10:00:00Z' };
const BAYO = { id: 'c2', name: 'Bayo', address: { street: '2 Broad St', city: 'Lagos' }, account_type: 'business', company_name: 'Bayo Stores' };

const sale = (id: string, extra: Partial<CustomerSale>) => customerSale({ id, atMs: Date.parse('2026-03-01T10:00:00Z'), ...extra });

describe('CustomerDetailPanel', () => {
  it("reads the customer's sales from the store and shows what they spent", async () => {
    const customerSales = vi.fn().mockResolvedValue([
      sale('s1', { customerPhone: '+234 803 123 4567', total: 250_000 }),
      sale('s2', { customerId: 'c1', total: 120_000, unverified: true, reference: 'R-2' }),
      sale('s3', { customerEmail: 'ADA@EXAMPLE.COM', status: 'refunded', total: 50_000, returnedTotal: 50_000 }),
    ]);
    renderPage(<CustomerDetailPanel customer={ADA} />, { session: { ready: true, engine: { customerSales } } });
    expect(await screen.findByText('₦3,700')).toBeInTheDocument();
    expect(screen.getByText(/^2 sales · last on /)).toBeInTheDocument();
    expect(screen.getByText(/A transfer from them \(₦1,200\) not checked yet\./)).toBeInTheDocument();
    expect(screen.getByText(/^returned$/i)).toBeInTheDocument();
    expect(screen.getByText(/^payment pending$/i)).toBeInTheDocument();
    expect(customerSales).toHaveBeenCalledTimes(1);
    expect(customerSales).toHaveBeenCalledWith(ADA);
  });

  it('says so when the sales cannot be read, and shows only details without a local engine', async () => {
    const customerSales = vi.fn().mockRejectedValue(new Error('disk'));
    const { unmount } = renderPage(<CustomerDetailPanel customer={ADA} />, { session: { ready: true, engine: { customerSales } } });
    expect(await screen.findByText('Their sales could not be read.')).toBeInTheDocument();
    expect(screen.getByText('Not available')).toBeInTheDocument();
    unmount();
    renderPage(<CustomerDetailPanel customer={BAYO} />);
    expect(screen.queryByText('Spent with you')).toBeNull();
    expect(screen.getByText('2 Broad St, Lagos')).toBeInTheDocument();
    expect(screen.getByText('Bayo Stores')).toBeInTheDocument();
  });
});

describe('CustomersScreen', () => {
  function withCustomers() {
    const store = fakeStore();
    store.customers.list.mockResolvedValue({ total_customers: 2, customers: [ADA, BAYO] });
    store.customers.get.mockImplementation(async (id: string) => (id === 'c1' ? ADA : BAYO));
    return store;
  }

  it('selects a row into the address and steps through the page', async () => {
    withCustomers();
    renderPage(<CustomersScreen />, { operator: { can: MANAGER }, entries: ['/customers'] });
    fireEvent.click(await screen.findByText('Ada Obi'));
    await waitFor(() => expect(routerProbe.path).toBe('/customers?customer=c1'));
    const panel = await screen.findByRole('dialog', { name: 'Ada Obi' });
    expect(within(panel).getByRole('button', { name: 'Customer above' })).toBeDisabled();
    fireEvent.click(within(panel).getByRole('button', { name: 'Customer below' }));
    await waitFor(() => expect(routerProbe.path).toBe('/customers?customer=c2'));
    const next = await screen.findByRole('dialog', { name: 'Bayo' });
    expect(within(next).getByRole('button', { name: 'Customer below' })).toBeDisabled();
    fireEvent.keyDown(next, { key: 'ArrowDown' });
    expect(routerProbe.path).toBe('/customers?customer=c2');
  });

  it('edits a customer with a structured address, sending the street as text', async () => {
    const { customers } = withCustomers();
    renderPage(<CustomersScreen />, { operator: { can: MANAGER }, entries: ['/customers?customer=c2'] });
    const panel = await screen.findByRole('dialog', { name: 'Bayo' });
    fireEvent.click(within(panel).getByRole('button', { name: 'Edit details' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit details' });
    const save = within(dialog).getByRole('button', { name: 'Save changes' });
    expect(save).toBeDisabled();
    fireEvent.change(within(dialog).getByLabelText('Email (optional)'), { target: { value: ' bayo@example.com ' } });
    await act(async () => fireEvent.click(save));
    expect(customers.update).toHaveBeenCalledWith('c2', {
      name: 'Bayo',
      account_type: 'business',
      email: 'bayo@example.com',
      address: '2 Broad St',
      company_name: 'Bayo Stores',
    });
    expect(await screen.findByText('Changes saved')).toBeInTheDocument();
  });

  it('deletes the customer shown in the panel and closes it', async () => {
    const { customers } = withCustomers();
    renderPage(<CustomersScreen />, { operator: { can: MANAGER }, entries: ['/customers?customer=c1'] });
    const panel = await screen.findByRole('dialog', { name: 'Ada Obi' });
    fireEvent.click(within(panel).getByRole('button', { name: 'Delete customer' }));
    const ask = await screen.findByRole('dialog', { name: 'Delete Ada Obi?' });
    await act(async () => fireEvent.click(within(ask).getByRole('button', { name: 'Delete' })));
    expect(customers.remove).toHaveBeenCalledWith('c1');
    expect(await screen.findByText('Ada Obi deleted')).toBeInTheDocument();
    await waitFor(() => expect(routerProbe.path).toBe('/customers'));
  });

  it('adds a customer and refuses a blank name', async () => {
    const { customers } = withCustomers();
    renderPage(<CustomersScreen />, { operator: { can: MANAGER } });
    fireEvent.click(screen.getByRole('button', { name: 'New customer' }));
    const dialog = await screen.findByRole('dialog', { name: 'New customer' });
    const add = within(dialog).getByRole('button', { name: 'Add customer' });
    fireEvent.change(within(dialog).getByLabelText('Name'), { target: { value: '   ' } });
    expect(add).toBeDisabled();
    fireEvent.change(within(dialog).getByLabelText('Name'), { target: { value: 'Chi' } });
    fireEvent.click(within(dialog).getByRole('radio', { name: 'A business' }));
    fireEvent.change(within(dialog).getByLabelText('Business name (optional)'), { target: { value: 'Chi Ltd' } });
    await act(async () => fireEvent.click(add));
    expect(customers.create).toHaveBeenCalledWith({ name: 'Chi', account_type: 'business', company_name: 'Chi Ltd' });
    expect(await screen.findByText('Chi added')).toBeInTheDocument();
  });

  it('says the bound under a name that is too long and does not send it', async () => {
    const { customers } = withCustomers();
    renderPage(<CustomersScreen />, { operator: { can: MANAGER } });
    fireEvent.click(screen.getByRole('button', { name: 'New customer' }));
    const dialog = await screen.findByRole('dialog', { name: 'New customer' });
    fireEvent.change(within(dialog).getByLabelText('Name'), { target: { value: 'a'.repeat(121) } });
    expect(within(dialog).getByRole('alert')).toHaveTextContent("Keep the customer's name to 120 characters or fewer.");
    expect(within(dialog).getByRole('button', { name: 'Add customer' })).toBeDisabled();
    fireEvent.change(within(dialog).getByLabelText('Name'), { target: { value: 'a'.repeat(120) } });
    expect(within(dialog).queryByRole('alert')).toBeNull();
    expect(customers.create).not.toHaveBeenCalled();
  });
});
