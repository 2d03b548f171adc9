import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactElement } from 'react';
import { Route, Routes } from 'react-router-dom';
import { describe, expect, it } from 'vitest';
import { connectivity } from '../cloud/connectivity';
import type { SentRequest } from '../cloud/fakes';
import { BusinessSettings } from './BusinessSettings';
import { CustomOrdersScreen } from './CustomOrdersScreen';
import { LedgerScreen } from './LedgerScreen';
import { LocationsScreen } from './LocationsScreen';
import { OrderScreen } from './OrderScreen';
import { OrdersScreen } from './OrdersScreen';
import { cloudLoadFailure, SERVERS_SILENT_TEXT } from './shared';
import { cloud, json, sentTo, show, useFakeCloud } from './test-kit';
import { WalletScreen } from './WalletScreen';

useFakeCloud();

const ORDER = { id: 'abc12c91e2', owner: { name: 'Bisi Ade' }, items: [], created_at: '2019-12-20T10:00:00Z', timeline: [] };
const LEDGER_LINE = { id: 'l1', date: '2024-03-02', label: 'Expense', summary: 'Generator fuel', amount: -1500 };

interface Case {
  name: string;
  ui: () => ReactElement;
  /** The reads that fail; every other route answers. */
  failing: string[];
  answers: Record<string, () => Response>;
  what: string;
  /** What the screen shows once the read answers; never shown while it fails. */
  records: string;
  /** The screen's "nothing here" text, which a failed read must never show. */
  empty?: string;
}

const CASES: Case[] = [
  {
    name: 'orders',
    ui: () => <OrdersScreen />,
    failing: ['GET /orders/'],
    answers: { 'GET /orders/': () => json({ orders: [ORDER], total_orders: 1 }), 'GET /orders/aggregates': () => json({}) },
    what: 'the orders',
    records: 'Bisi Ade',
    empty: 'No orders yet',
  },
  {
    name: 'custom orders',
    ui: () => <CustomOrdersScreen />,
    failing: ['GET /custom-orders/'],
    answers: { 'GET /custom-orders/': () => json({ data: [{ id: 'c1', reference: 'REQ-1', name: 'Tolu', status: 'pending' }], total: 1 }) },
    what: 'the custom orders',
    records: 'Tolu',
    empty: 'No custom orders yet',
  },
  {
    name: 'locations',
    ui: () => <LocationsScreen />,
    failing: ['GET /business/locations'],
    answers: { 'GET /business/locations': () => json([{ id: 'l1', name: 'Balogun', address: '12 Balogun St', pricing_currency: 'NGN', is_active: true }]) },
    what: 'your locations',
    records: 'Balogun',
    empty: 'No locations yet',
  },
  {
    name: 'online roles',
    ui: () => <BusinessSettings section="roles" />,
    failing: ['GET /roles/'],
    answers: { 'GET /roles/': () => json([{ id: 'r1', name: 'Cashier', permissions: [] }]), 'GET /permissions/': () => json([]) },
    what: 'the roles',
    records: 'Cashier',
    empty: 'No roles yet',
  },
  {
    name: 'online team (both the team read and its fallback fail)',
    ui: () => <BusinessSettings section="team" />,
    failing: ['GET /business/operators', 'GET /users/'],
    answers: { 'GET /business/operators': () => json({ operators: [{ id: 'o1', name: 'Chidi', email: 'c@x.ng' }] }), 'GET /roles/': () => json([]) },
    what: 'your team',
    records: 'Chidi',
    empty: 'Nobody else signs in yet',
  },
  {
    name: 'ledger lines',
    ui: () => <LedgerScreen />,
    failing: ['GET /business-ledger/audit-trail/slim'],
    answers: {
      'GET /business-ledger/audit-trail/slim': () => json({ entries: [LEDGER_LINE], total: 1 }),
      'GET /business-ledger/summary/slim': () => json({ money_in: 5000 }),
    },
    what: 'the ledger',
    records: 'Generator fuel',
    empty: 'Nothing in this period',
  },
  {
    name: "the ledger's totals alone",
    ui: () => <LedgerScreen />,
    failing: ['GET /business-ledger/summary/slim'],
    answers: {
      'GET /business-ledger/audit-trail/slim': () => json({ entries: [LEDGER_LINE], total: 1 }),
      'GET /business-ledger/summary/slim': () => json({ money_in: 5000 }),
    },
    what: "the period's totals",
    records: 'Money in',
  },
  {
    name: 'wallet deposits',
    ui: () => <WalletScreen />,
    failing: ['GET /wallet/deposits'],
    answers: {
      'GET /wallet/': () => json({ balances: [{ currency: 'NGN', amount: 100 }] }),
      'GET /wallet/deposits': () => json({ deposits: [{ id: 'd1', sender_name: 'Ngozi Obi', amount: 2500, created_at: '2024-03-02T10:00:00Z' }], total: 1 }),
    },
    what: 'deposits',
    records: 'Ngozi Obi',
  },
  {
    name: 'an order (a failed read is not "not found")',
    ui: () => (
      <Routes>
        <Route path="/orders/:id" element={<OrderScreen />} />
      </Routes>
    ),
    failing: ['GET /orders/abc12c91e2'],
    answers: { 'GET /orders/abc12c91e2': () => json({ ...ORDER, timeline: [{ status: 'processing', date: '2019-12-20T10:00:00Z' }] }) },
    what: 'this order',
    records: 'Bisi Ade',
    empty: 'This order could not be found. It may have been deleted.',
  },
];

const refused = (status: number) => () => json({ detail: 'Busy' }, status);

function arrange(c: Case, failure: (request: SentRequest) => Response | Promise<Response>) {
  for (const [route, answer] of Object.entries(c.answers)) cloud.routes[route] = answer;
  for (const route of c.failing) cloud.routes[route] = failure;
  const entries = c.name.startsWith('an order') ? ['/orders/abc12c91e2'] : undefined;
  show(c.ui(), entries ? { entries } : {});
}

async function loadErrorOf(what: string): Promise<HTMLElement> {
  const title = await screen.findByText(`Could not load ${what}`);
  return title.closest('[role="alert"]') as HTMLElement;
}

describe('an online screen whose read fails', () => {
  it.each(CASES)('$name: shows the load error, never its empty state, and its records after "Try again"', async (c) => {
    arrange(c, refused(500));
    const alert = await loadErrorOf(c.what);
    expect(within(alert).getByText('Your data is safe. This is only the screen failing to read it. Try again.')).toBeInTheDocument();
    if (c.empty) expect(screen.queryByText(c.empty)).toBeNull();
    expect(screen.queryByText(c.records)).toBeNull();

    for (const route of c.failing) cloud.routes[route] = c.answers[route] ?? (() => json({ detail: 'Not found' }, 404));
    await userEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText(c.records, {}, { timeout: 3000 })).toBeInTheDocument();
    expect(screen.queryByText(`Could not load ${c.what}`)).toBeNull();
  });

  it('a 429 says when to try again and is asked once', async () => {
    const [orders] = CASES;
    arrange(orders, () => json({ detail: 'Slow down' }, 429, { 'retry-after': '30' }));
    const alert = await loadErrorOf('the orders');
    expect(alert).toHaveTextContent(/Too many requests\. Try again in (29|30) seconds\./);
    expect(sentTo('GET /orders/')).toHaveLength(1);
  });

  it('a server that does not answer while this computer is online is called silent, not offline', async () => {
    const [orders] = CASES;
    for (const [route, answer] of Object.entries(orders.answers)) cloud.routes[route] = answer;
    cloud.routes['GET /orders/'] = () => Promise.reject(new TypeError('connection reset'));
    show(<OrdersScreen />, { session: { online: false, cloudSilent: true } });
    const alert = await loadErrorOf('the orders');
    expect(within(alert).getByText(SERVERS_SILENT_TEXT)).toBeInTheDocument();
    expect(screen.queryByText('Orders need the internet')).toBeNull();
    expect(screen.queryByText('No orders yet')).toBeNull();

    cloud.routes['GET /orders/'] = orders.answers['GET /orders/'];
    await userEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('Bisi Ade', {}, { timeout: 3000 })).toBeInTheDocument();
    expect(connectivity.isOnline()).toBe(true);
  });
});

describe('cloudLoadFailure', () => {
  const requestError = (status: number | undefined, headers: Record<string, string> = {}, code = 'ERR_BAD_RESPONSE') =>
    Object.assign(new Error('x'), { isAxiosError: true, code, response: status === undefined ? undefined : { status, headers, data: {} } });

  it.each([
    ['429 with Retry-After 30', requestError(429, { 'retry-after': '30' }), { reason: 'Too many requests. Try again in 30 seconds.', notBefore: 31_000 }],
    ['429 with Retry-After 1', requestError(429, { 'retry-after': '1' }), { reason: 'Too many requests. Try again in 1 second.', notBefore: 2_000 }],
    ['429 with a date', requestError(429, { 'retry-after': 'Wed, 21 Oct 2015 07:28:00 GMT' }), { reason: 'Too many requests. Wait a moment and try again.' }],
    ['429 with 0', requestError(429, { 'retry-after': '0' }), { reason: 'Too many requests. Wait a moment and try again.' }],
    ['no answer', requestError(undefined, {}, 'ERR_NETWORK'), { reason: SERVERS_SILENT_TEXT }],
    ['a time-out', requestError(undefined, {}, 'ECONNABORTED'), { reason: SERVERS_SILENT_TEXT }],
    ['refused on this side', requestError(undefined, {}, 'ERR_BAD_REQUEST'), {}],
    ['500', requestError(500), {}],
    ['not a request error', new Error('Your store is still opening.'), {}],
  ])('%s', (_name, error, expected) => {
    expect(cloudLoadFailure(error, 1_000, 1_000)).toEqual(expected);
  });

  it('counts down from when the 429 came', () => {
    const error = requestError(429, { 'retry-after': '30' });
    expect(cloudLoadFailure(error, 1_000, 21_000)).toEqual({ reason: 'Too many requests. Try again in 10 seconds.', notBefore: 31_000 });
    expect(cloudLoadFailure(error, 1_000, 40_000).reason).toBe('Too many requests. Try again in 1 second.');
  });
});
