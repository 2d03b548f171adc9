// Shared pieces of the sales screen tests: sale records, a fake local store
// API installed where the endpoint groups look for it, and the provider stack.
import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { vi } from 'vitest';
import { setLocalApiPermissionCheck, setLocalStoreApi } from '../cloud/local-store';
import { FrameHarness, type HarnessValues } from '../frame/contracts/FrameHarness';
import type { SalesInsight } from '../engine';
import type { LocalStoreApi, SaleView, SaleViewLine, SalesFacets } from '../store-api/types';
import { ToastProvider } from '../ui/toast';

export function line(patch: Partial<SaleViewLine> = {}): SaleViewLine {
  return {
    item_id: 'soap',
    name: 'Soap',
    sku: 'SOAP',
    price: 4,
    quantity: 1,
    discount: null,
    subtotal: 4,
    tax: null,
    total: 4,
    returned_quantity: 0,
    ...patch,
  };
}

export function sale(patch: Partial<SaleView> = {}): SaleView {
  return {
    id: 'sale-1',
    creator: 'Ada',
    location: null,
    pricing_currency: 'NGN',
    customer_info: { name: 'Bola' },
    source: 'pos',
    items: [line({ quantity: 3, subtotal: 12, total: 12 })],
    subtotal: 12,
    total_discount: 0,
    change: 0,
    total: 12,
    payment: { method: 'cash', amount: 12, reference: null, authorization_code: null, card_type: null, last4: null },
    status: 'completed',
    reference: 'R-0001',
    deposit_id: null,
    deposit_reference: null,
    created_at: '2026-03-09T10:00:00.000Z',
    updated_at: '2026-03-09T10:00:00.000Z',
    operator: { id: 'u1', name: 'Ada', role: 'cashier' },
    local_ref: 'D3F-1',
    payment_unverified: false,
    payment_confirmed_at: null,
    payment_confirmed_by: null,
    returned_items: null,
    return_state: 'none',
    returned_total: 0,
    net_total: 12,
    ...patch,
  };
}

export const EMPTY_FACETS: SalesFacets = {
  staff: [],
  customers: [],
  unconfirmed: { count: 0, total: 0 },
  coverage: { oldest: null, historyDays: 90, synced: false },
};

export function insight(netKobo: number, patch: Partial<SalesInsight> = {}): SalesInsight {
  return {
    gross: { count: 1, total: netKobo },
    completed: { count: 1, total: netKobo, discount: 0, units: 1 },
    returned: { count: 0, fully: 0, partly: 0, total: 0 },
    byMethod: {},
    ...patch,
  };
}

/** Installs a local store API whose sales group is all mocks; `allow` is the role check of the guard. */
export function installFakeStore(allow: (permission: string) => boolean = () => true) {
  type Sales = LocalStoreApi['sales'];
  const sales = {
    create: vi.fn<Sales['create']>(),
    list: vi.fn<Sales['list']>(async () => ({ total_items: 0, total_revenue: 0, sales: [] })),
    get: vi.fn<Sales['get']>(),
    report: vi.fn<Sales['report']>(),
    find: vi.fn<Sales['find']>(async () => ({ sales: [], total: 0 })),
    insight: vi.fn<Sales['insight']>(async () => insight(0)),
    netRevenue: vi.fn<Sales['netRevenue']>(async () => 0),
    facets: vi.fn<Sales['facets']>(async () => EMPTY_FACETS),
    byCardReference: vi.fn<Sales['byCardReference']>(async () => []),
    confirmPayment: vi.fn<Sales['confirmPayment']>(),
    return: vi.fn<Sales['return']>(),
  };
  const api = { inventory: {}, customers: {}, sales, syncSoon: () => undefined, localOnly: false } as unknown as LocalStoreApi;
  setLocalApiPermissionCheck(allow);
  setLocalStoreApi(api);
  return sales;
}

export function removeFakeStore(): void {
  setLocalStoreApi(null);
  setLocalApiPermissionCheck(null);
}

export function renderWith(ui: ReactNode, values: HarnessValues = {}) {
  return render(
    <ToastProvider>
      <FrameHarness values={values}>{ui}</FrameHarness>
    </ToastProvider>,
  );
}
