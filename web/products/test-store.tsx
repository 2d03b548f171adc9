// Page tests of the product and customer screens: a fake local store API
// installed where the endpoint groups look for one, and the frame's contexts.

import { act, render } from '@testing-library/react';
import { toast as sonner } from 'sonner';
import type { ReactElement } from 'react';
import { vi } from 'vitest';
import { setLocalStoreApi } from '../cloud/local-store';
import { guardLocalStoreApi } from '../frame/permissions';
import { FrameHarness, type HarnessValues } from '../frame/contracts/FrameHarness';
import type { LocalStoreApi, ProductView } from '../store-api/types';
import { ToastProvider } from '../ui/toast';
import type { CustomerSale } from './customers';

/** A completed sale with no customer on it, as the customer screens read sales. */
export function customerSale(extra: Partial<CustomerSale> = {}): CustomerSale {
  return {
    id: 's1',
    atMs: 1000,
    at: '',
    status: 'completed',
    total: 10000,
    returnedTotal: 0,
    unverified: false,
    customerId: null,
    customerName: null,
    customerPhone: null,
    customerEmail: null,
    reference: null,
    ...extra,
  };
}

export function productView(extra: Partial<ProductView> = {}): ProductView {
  return {
    id: 'p1',
    SKU: 'RICE-1',
    name: 'Rice',
    description: '',
    price: 1200,
    pricing_currency: 'NGN',
    cost_price: 900,
    quantity_in_stock: 10,
    reorder_point: 2,
    reorder_quantity: 0,
    unit_of_measure: 'bag',
    category_id: 'c-grains-0000000001',
    tax_group_id: null,
    category_name: 'Grains',
    image_url: '',
    variations: [],
    variant_combinations: [],
    visible: true,
    slug: '',
    is_digital: false,
    created_at: '2026-03-01T10:00:00Z',
    barcode: null,
    barcode_ref: null,
    weight: 0.5,
    valuation: 0,
    updated_at: null,
    ...extra,
  };
}

/**
 * A local store API whose groups are mocks; the test sets their answers.
 * Members the API has only sometimes (an offline store's import) are given
 * here, before it is installed behind the guard.
 */
export function fakeStore(extraInventory: Record<string, unknown> = {}) {
  const inventory = {
    ...extraInventory,
    list: vi.fn(async (_query?: unknown) => ({ total_items: 0, inventory: [] as ProductView[] })),
    get: vi.fn(async (id: string) => productView({ id })),
    create: vi.fn(async (form: unknown) => productView(form as Partial<ProductView>)),
    update: vi.fn(async (form: unknown) => productView(form as Partial<ProductView>)),
    remove: vi.fn(async () => ({ message: 'Product deleted' })),
    duplicate: vi.fn(async () => productView({ id: 'p2', name: 'Rice (Copy)' })),
    restock: vi.fn(async () => productView()),
    correctStock: vi.fn(async () => productView()),
    movements: vi.fn(async () => ({ items: [], next: null })),
    movementOperators: vi.fn(async () => [] as string[]),
    categories: vi.fn(async () => ({ total_categories: 0, categories: [] as { _id: string; id: string; name: string; description: string }[] })),
    createCategory: vi.fn(async (input: { name: string }) => ({ id: `new-${input.name}`, name: input.name, description: '' })),
    updateCategory: vi.fn(async (id: string, input: { name?: string }) => ({ id, name: input.name ?? '', description: '' })),
    deleteCategory: vi.fn(async () => ({ message: 'Category deleted' })),
  };
  const customers = {
    list: vi.fn(async (_query?: unknown) => ({ total_customers: 0, customers: [] as Record<string, unknown>[] })),
    get: vi.fn(async (id: string) => ({ id, name: 'Someone' })),
    create: vi.fn(async (form: Record<string, unknown>) => ({ id: 'new', ...form })),
    update: vi.fn(async (id: string, form: Record<string, unknown>) => ({ id, ...form })),
    remove: vi.fn(async () => ({ message: 'Customer deleted' })),
  };
  const api = { inventory, customers, sales: {}, business: { get: async () => ({}) }, syncSoon: () => undefined } as unknown as LocalStoreApi;
  // Installed as an offline store installs its own: guarded, here for a role that may do everything.
  setLocalStoreApi(guardLocalStoreApi(api, () => true));
  return { inventory, customers, api };
}

export function removeStore(): void {
  setLocalStoreApi(null);
  act(() => {
    sonner.dismiss();
  });
}

export const permissions =
  (...granted: string[]) =>
  (permission: string) =>
    granted.includes(permission);

export const MANAGER = permissions('inventory:view', 'inventory:create', 'inventory:update', 'inventory:delete', 'sales:export', 'customer:view', 'customer:create', 'customer:update', 'customer:delete');
export const CASHIER = permissions('inventory:view', 'customer:view', 'customer:create');

export function renderPage(ui: ReactElement, values: HarnessValues = {}) {
  return render(
    <ToastProvider>
      <FrameHarness values={values}>{ui}</FrameHarness>
    </ToastProvider>,
  );
}
