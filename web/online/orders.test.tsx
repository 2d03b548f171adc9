import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Route, Routes } from 'react-router-dom';
import { describe, expect, it, vi } from 'vitest';
import { routerProbe } from '../frame/contracts/FrameHarness';
import type { CustomerPickerProps } from '../till/dialogs';
import { NewOrderScreen, NEEDS_SAVED_CUSTOMER } from './NewOrderScreen';
import { exportOrders, LAST_EXPORT_PAGE, type OrdersExportDeps } from './orders-export';
import { OrderScreen } from './OrderScreen';
import { OrdersScreen } from './OrdersScreen';
import { cloud, json, queryOf, sentTo, show, useFakeCloud } from './test-kit';

useFakeCloud();

const ORDER = {
  id: 'abc12c91e2',
  owner: { name: 'Bisi Ade', phone_no: '08031234567' },
  items: [{ item_id: 'p1', name: 'Cake', quantity: 2, price: 5000 }],
  eta: '2020-01-01T00:00:00Z',
  created_at: '2019-12-20T10:00:00Z',
  timeline: [{ date: '2019-12-20T10:00:00Z', status: 'processing', note: null, location: 'Ikeja' }],
};

describe('orders list', () => {
  it('honours a known status from the address, marks late orders and offers delayed only when counted', async () => {
    cloud.routes['GET /orders/'] = () => json({ orders: [ORDER], total_orders: 1 });
    cloud.routes['GET /orders/aggregates'] = () => json({ total_orders: 7, aggregates: { processing: { count: 4 }, delayed: { count: 0 } } });
    show(<OrdersScreen />, { entries: ['/orders?status=created'] });

    expect(await screen.findByText('Bisi Ade')).toBeInTheDocument();
    const row = screen.getByText('Bisi Ade').closest('tr') as HTMLElement;
    expect(within(row).getByText('ORD-C91E2')).toBeInTheDocument();
    expect(within(row).getByText('₦10,000')).toBeInTheDocument();
    expect(row).toHaveTextContent('Processing · Late');
    const [request] = sentTo('GET /orders/');
    expect(queryOf(request)).toEqual({ status: 'created', page_number: '1', page_size: '10' });

    await userEvent.click(screen.getByRole('button', { name: 'Status' }));
    const menu = await screen.findByRole('menu');
    expect(within(menu).queryByText('Delayed')).toBeNull();
    expect(within(menu).getByText('All statuses')).toBeInTheDocument();
    await userEvent.click(within(menu).getByText('Processing'));
    await waitFor(() => expect(routerProbe.path).toBe('/orders?status=processing'));
  });

  it('ignores an unknown status and shows the empty state of a search', async () => {
    cloud.routes['GET /orders/'] = (r) => json({ orders: queryOf(r).search_term ? [] : [ORDER], total_orders: 1 });
    cloud.routes['GET /orders/aggregates'] = () => json({ total_orders: 1, aggregates: { delayed: { count: 1 } } });
    show(<OrdersScreen />, { entries: ['/orders?status=lost'] });
    await screen.findByText('Bisi Ade');
    expect(queryOf(sentTo('GET /orders/')[0]).status).toBeUndefined();

    await userEvent.type(screen.getByLabelText('Search orders'), 'zzz');
    expect(await screen.findByText('No orders match that search')).toBeInTheDocument();
    expect(queryOf(sentTo('GET /orders/').at(-1)!).search_term).toBe('zzz');

    await userEvent.click(screen.getByRole('button', { name: 'Status' }));
    expect(within(await screen.findByRole('menu')).getByText('Delayed')).toBeInTheDocument();
  });

  it('asks nothing offline: the note shows, new order and export are off', async () => {
    show(<OrdersScreen />, { session: { online: false } });
    expect(await screen.findByText('Orders need the internet')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Export/ })).toBeDisabled();
    expect(screen.getByRole('button', { name: /New order/ })).toBeDisabled();
    expect(cloud.transport.sent).toEqual([]);
  });
});

describe('orders export', () => {
  const deps = (pages: unknown[], server: () => Promise<Blob> = () => Promise.reject(new Error('404'))) => {
    const saved: string[] = [];
    const listPage = vi.fn(async (page: number) => pages[page - 1] ?? { orders: [], total_orders: 0 });
    const d: OrdersExportDeps = {
      serverExport: server,
      listPage,
      saveBlob: (_b, name) => saved.push(`blob:${name}`),
      saveText: (text, name) => saved.push(`${name}:${text.split('\n').length - 1}`),
    };
    return { d, saved, listPage };
  };
  const page = (n: number, from = 0) => ({ orders: Array.from({ length: n }, (_, i) => ({ id: `o${from + i}` })), total_orders: 250 });
  const now = new Date('2025-03-04T23:30:00Z');

  it('saves the server file when there is one', async () => {
    const { d, saved, listPage } = deps([], async () => new Blob(['x']));
    expect(await exportOrders(d, now)).toEqual({ ok: true, message: 'Orders saved to your Downloads folder.' });
    expect(saved).toEqual(['blob:Orders_2025-03-04.csv']);
    expect(listPage).not.toHaveBeenCalled();
  });

  it('falls back to paging silently and stops at the total', async () => {
    const { d, saved, listPage } = deps([page(100), page(100, 100), page(50, 200)]);
    expect(await exportOrders(d, now)).toEqual({ ok: true, message: '250 orders saved to your Downloads folder.' });
    expect(listPage).toHaveBeenCalledTimes(3);
    expect(saved).toEqual(['Orders_2025-03-04.csv:250']);
  });

  it.each([
    [[{ orders: [], total_orders: 0 }], 'There are no orders to export yet.'],
    [[{ orders: [{ id: 'a' }] }], '1 orders saved to your Downloads folder.'],
  ])('pages %o end with %s', async (pages, message) => {
    const { d } = deps(pages);
    expect((await exportOrders(d, now)).message).toBe(message);
  });

  it('stops at once against a list that ignores its page number, and says how many of the total it saved', async () => {
    const { d, saved, listPage } = deps([]);
    d.listPage = listPage.mockImplementation(async () => ({ orders: Array.from({ length: 10 }, (_, i) => ({ id: `o${i}` })), total_orders: 68_630 }));
    expect(await exportOrders(d, now)).toEqual({ ok: true, message: '10 of 68,630 orders saved to your Downloads folder.' });
    expect(listPage).toHaveBeenCalledTimes(2);
    expect(saved).toEqual(['Orders_2025-03-04.csv:10']);
  });

  it('keeps each order once when an order made during the export shifts the pages, and says the list moved', async () => {
    // Page 1 is read; then a new order arrives at the top, so page 2 starts with page 1's last order.
    const ids = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => ({ id: `o${from + i}` }));
    const pages = [
      { orders: ids(0, 100), total_orders: 150 },
      { orders: [{ id: 'o99' }, ...ids(100, 149)], total_orders: 151 },
      { orders: [{ id: 'o149' }], total_orders: 151 },
    ];
    const { d, saved } = deps(pages);
    const outcome = await exportOrders(d, now);
    expect(saved).toEqual(['Orders_2025-03-04.csv:150']);
    expect(outcome).toEqual({
      ok: true,
      message:
        '150 of 151 orders saved to your Downloads folder. The list changed while it was being saved: each entry is in the file once, but one added meanwhile may be missing. Export again to be sure.',
    });
  });

  it('reads no more than the last page allowed, reporting progress as it goes', async () => {
    const { d, listPage } = deps([]);
    d.listPage = listPage.mockImplementation(async (n: number) => ({ orders: [{ id: `o${n}` }], total_orders: 1_000_000 }));
    const progress: number[] = [];
    const outcome = await exportOrders(d, now, { onProgress: (p) => progress.push(p.count) });
    expect(listPage).toHaveBeenCalledTimes(LAST_EXPORT_PAGE);
    expect(progress).toEqual(Array.from({ length: LAST_EXPORT_PAGE }, (_, i) => i + 1));
    expect(outcome.message).toBe(`${LAST_EXPORT_PAGE} of 1,000,000 orders saved to your Downloads folder.`);
  });

  it('stops when cancelled and saves nothing', async () => {
    const { d, saved, listPage } = deps([]);
    const controller = new AbortController();
    d.listPage = listPage.mockImplementation(async (n: number) => {
      if (n === 3) controller.abort();
      return { orders: [{ id: `o${n}` }], total_orders: 50 };
    });
    expect(await exportOrders(d, now, { signal: controller.signal })).toEqual({ ok: false, cancelled: true, message: '' });
    expect(listPage).toHaveBeenCalledTimes(3);
    expect(saved).toEqual([]);
  });

  it('shows the progress on the button and offers a cancel that ends the export quietly', async () => {
    cloud.routes['GET /orders/aggregates'] = () => json({ total_orders: 0, aggregates: {} });
    let release: (() => void) | null = null;
    cloud.routes['GET /orders/'] = (r) => {
      const page = Number(queryOf(r).page_number);
      if (queryOf(r).page_size !== '100') return json({ orders: [], total_orders: 0 });
      const reply = json({ orders: Array.from({ length: 100 }, (_, i) => ({ id: `p${page}-${i}` })), total_orders: 300 });
      return page === 1 ? reply : new Promise<Response>((resolve) => (release = () => resolve(reply)));
    };
    show(<OrdersScreen />);
    await userEvent.click(await screen.findByRole('button', { name: /Export/ }));
    expect(await screen.findByRole('button', { name: 'Exporting... 100 of 300' })).toBeDisabled();
    await userEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.getByRole('button', { name: 'Export' })).toBeEnabled();
    expect(screen.queryByRole('button', { name: 'Cancel' })).toBeNull();
    release!();
    await waitFor(() => expect(sentTo('GET /orders/').filter((r) => queryOf(r).page_size === '100')).toHaveLength(2));
    expect(screen.queryByText(/saved to your Downloads folder/)).toBeNull();
  });

  it('says so when the paging fails', async () => {
    const { d } = deps([]);
    d.listPage = () => Promise.reject(new Error('offline'));
    expect(await exportOrders(d, now)).toEqual({ ok: false, message: 'Could not export the orders. Check your connection and try again.' });
  });
});

describe('order detail', () => {
  const showOrder = (order: unknown) => {
    cloud.routes['GET /orders/abc12c91e2'] = () => json(order);
    show(
      <Routes>
        <Route path="/orders/:id" element={<OrderScreen />} />
        <Route path="/orders" element={<div>the list</div>} />
      </Routes>,
      { entries: ['/orders/abc12c91e2'] },
    );
  };

  it('shows a created row when the history has none, and updates the status', async () => {
    showOrder(ORDER);
    expect(await screen.findByRole('heading', { name: 'ORD-C91E2' })).toBeInTheDocument();
    const history = screen.getByText('Newest first').closest('div')!.parentElement as HTMLElement;
    const rows = within(history).getAllByRole('listitem');
    expect(rows.map((r) => r.textContent?.split(/\d/)[0])).toEqual(['Processing', 'Created']);

    cloud.routes['PUT /orders/'] = () => json({});
    await userEvent.click(screen.getByRole('button', { name: 'Update status' }));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByRole('combobox')).toHaveValue('in transit');
    await userEvent.type(within(dialog).getByLabelText('Where is it now? (optional)'), '  Lekki ');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Mark in transit' }));
    await waitFor(() => expect(sentTo('PUT /orders/')).toHaveLength(1));
    const body = sentTo('PUT /orders/')[0].body as { id: string; status: Record<string, unknown> };
    expect(body.id).toBe('abc12c91e2');
    expect(body.status).toMatchObject({ status: 'in transit', location: 'Lekki' });
    expect(body.status).not.toHaveProperty('note');
    expect(await screen.findByText('Order marked in transit.')).toBeInTheDocument();
  });

  it('keeps a cancelled order read-only except for deleting it', async () => {
    showOrder({ ...ORDER, timeline: [...ORDER.timeline, { status: 'cancelled' }] });
    await screen.findByRole('heading', { name: 'ORD-C91E2' });
    expect(screen.queryByRole('button', { name: 'Update status' })).toBeNull();
    expect(screen.queryByLabelText('Progress')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'More' }));
    expect(screen.queryByText('Change due date')).toBeNull();

    cloud.routes['DELETE /orders/abc12c91e2'] = () => json({});
    await userEvent.click(await screen.findByText('Delete order'));
    await userEvent.click(await screen.findByRole('button', { name: 'Delete for good' }));
    expect(await screen.findByText('the list')).toBeInTheDocument();
  });

  it('says so when the order is gone', async () => {
    showOrder(null);
    expect(await screen.findByText('This order could not be found. It may have been deleted.')).toBeInTheDocument();
  });
});

describe('new order', () => {
  const PRODUCTS = [
    { id: 'p1', name: 'Chocolate cake', price: 5000, quantity_in_stock: 2 },
    { id: 'p2', name: 'Birthday card', price: 500, quantity_in_stock: 0 },
  ];

  function FakePicker({ open, onSelect, onClose, title }: CustomerPickerProps) {
    if (!open) return null;
    return (
      <div role="dialog" aria-label={title}>
        <button type="button" onClick={() => { onSelect({ id: '', name: 'Walk-in Joe' }); onClose(); }}>Typed name</button>
        <button type="button" onClick={() => { onSelect({ id: 'c9', name: 'Bisi Ade', phone_no: '08031234567' }); onClose(); }}>Bisi</button>
      </div>
    );
  }

  it('builds the order line by line and sends it only once it is complete', async () => {
    cloud.routes['GET /inventory/'] = () => json({ total_items: 2, inventory: PRODUCTS });
    cloud.routes['POST /orders/c9'] = () => json({ id: 'new' });
    show(
      <Routes>
        <Route path="/orders/new" element={<NewOrderScreen CustomerPicker={FakePicker} />} />
        <Route path="/orders" element={<div>the list</div>} />
      </Routes>,
      { entries: ['/orders/new'] },
    );
    const create = () => screen.getByRole('button', { name: /^Create order/ });
    expect(create()).toBeDisabled();

    const search = screen.getByLabelText('Search products');
    for (let i = 0; i < 3; i += 1) {
      await userEvent.type(search, 'cake');
      await within(await screen.findByRole('list', { name: 'Products found' })).findByRole('button', { name: /Chocolate cake/ });
      await userEvent.keyboard('{Enter}');
    }
    const qty = screen.getByLabelText('How many Chocolate cake');
    expect(qty).toHaveValue('3');
    expect(qty).toHaveFocus();
    expect(screen.getByText('Only 2 in stock')).toBeInTheDocument();

    await userEvent.clear(qty);
    await userEvent.type(qty, '5x');
    expect(qty).toHaveValue('5');

    await userEvent.click(screen.getByRole('button', { name: 'Choose a customer' }));
    await userEvent.click(screen.getByRole('button', { name: 'Typed name' }));
    expect(await screen.findByText(NEEDS_SAVED_CUSTOMER)).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Choose a customer' }));
    await userEvent.click(screen.getByRole('button', { name: 'Bisi' }));

    await userEvent.type(screen.getByLabelText('Where is the order now?'), '   ');
    expect(create()).toBeDisabled();
    await userEvent.type(screen.getByLabelText('Where is the order now?'), 'Ikeja ');
    await userEvent.clear(qty);
    expect(create()).toBeDisabled();
    await userEvent.type(qty, '5');
    expect(create()).toHaveTextContent('Create order · ₦25,000');

    await userEvent.click(create());
    expect(await screen.findByText('the list')).toBeInTheDocument();
    const body = sentTo('POST /orders/c9')[0].body as Record<string, unknown>;
    expect(body).toMatchObject({
      items: [{ item_id: 'p1', name: 'Chocolate cake', quantity: 5 }],
      location: 'Ikeja',
      timeline: [{ status: 'processing', note: '', location: 'Ikeja' }],
    });
    expect(String(body.eta)).toMatch(/^\d{4}-\d{2}-\d{2}T00:00:00\.000Z$/);
  });
  it("chooses the customer with the till's picker: the order's own title, no 'No customer', a saved customer kept", async () => {
    cloud.routes['GET /inventory/'] = () => json({ total_items: 2, inventory: PRODUCTS });
    cloud.routes['GET /customers/'] = () => json({ customers: [{ id: 'c9', name: 'Bisi Ade', phone_no: '08031234567' }], total_customers: 1 });
    show(<NewOrderScreen />);
    await userEvent.click(screen.getByRole('button', { name: 'Choose a customer' }));
    const picker = await screen.findByRole('dialog', { name: 'Who is this order for?' });
    expect(within(picker).queryByRole('button', { name: 'No customer' })).not.toBeInTheDocument();
    await userEvent.click(await within(picker).findByRole('button', { name: /Bisi Ade/ }));
    expect(screen.queryByRole('dialog', { name: 'Who is this order for?' })).not.toBeInTheDocument();
    expect(screen.getByText('Bisi Ade')).toBeInTheDocument();
  });
});
