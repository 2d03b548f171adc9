// Sales, products, categories, stock and customers: answered by the open
// store's local store API first (see routing.ts), by the cloud otherwise.

import type { MovementQuery, StockMovement } from '../../engine';
import type {
  CorrectStockOptions,
  CustomerInput,
  InventoryGroup,
  NewSale,
  ProductInput,
  ReturnRequest,
  SalesGroup,
  CustomersGroup,
} from '../../store-api/types';
import { api, binaryToDataUrl } from '../client';
import { OfflineUnavailableError } from '../connectivity';
import type { InstalledStoreApi } from '../local-store';
import { withLocalStore } from '../routing';
import { serverTransactionToMovement } from '../../store-api/movement-wording';
import { body, seg, type Params } from './helpers';

type Answer<F> = F extends (...args: never[]) => Promise<infer R> ? R : never;
type Sales<K extends keyof SalesGroup> = Answer<SalesGroup[K]>;
type Inventory<K extends keyof InventoryGroup> = Answer<NonNullable<InventoryGroup[K]>>;
type Customers<K extends keyof CustomersGroup> = Answer<CustomersGroup[K]>;

export const SALES_ARE_LOCAL_TEXT =
  'The Sales screen reads the sales kept on this computer, which are not available here.';
export const CORRECT_STOCK_TEXT = 'Correcting stock needs the Kavra Desktop app.';
export const IMPORT_OFFLINE_TEXT = 'Importing needs an internet connection.';
export const DEFAULT_RETURN_REASON = 'Customer return';
export const DEFAULT_RETURN_MESSAGE = 'Return recorded.';

const salesAreLocal = (): Promise<never> => Promise.reject(new OfflineUnavailableError(SALES_ARE_LOCAL_TEXT));

const local = <T>(path: (store: InstalledStoreApi) => Promise<T>) => path;

interface CloudSaleLine {
  item_id: string;
  sku: string;
  quantity: number;
}

/** A return sent to the cloud: the given lines, else every line of the sale. */
async function cloudReturn(id: string, request: ReturnRequest): Promise<Sales<'return'>> {
  let items = request.items;
  if (!items) {
    const sale = await body(api.get<{ items?: CloudSaleLine[] }>(`/sales/${seg(id)}`));
    items = (sale?.items ?? []).map(({ item_id, sku, quantity }) => ({ item_id, sku, quantity }));
  }
  const reason = request.reason?.trim() || DEFAULT_RETURN_REASON;
  const answer = await body(
    api.post<{ message?: string; return_value?: number }>(`/sales/${seg(id)}/return`, { items, reason }),
  );
  return {
    message: answer?.message || DEFAULT_RETURN_MESSAGE,
    refund_value: answer?.return_value ?? 0,
  };
}

function withoutSaleId(sale: NewSale): NewSale {
  const { sale_id: _id, ...rest } = sale;
  return rest;
}

export const salesApi = {
  find: (query: Parameters<SalesGroup['find']>[0], options?: Parameters<SalesGroup['find']>[1]) =>
    withLocalStore<Sales<'find'>>(local((s) => s.sales.find(query, options)), salesAreLocal),
  insight: (query?: Parameters<SalesGroup['insight']>[0]) =>
    withLocalStore<Sales<'insight'>>(local((s) => s.sales.insight(query)), salesAreLocal),
  netRevenue: (query?: Parameters<SalesGroup['netRevenue']>[0]) =>
    withLocalStore<Sales<'netRevenue'>>(local((s) => s.sales.netRevenue(query)), salesAreLocal),
  facets: () => withLocalStore<Sales<'facets'>>(local((s) => s.sales.facets()), salesAreLocal),
  confirmPayment: (id: string) =>
    withLocalStore<Sales<'confirmPayment'>>(local((s) => s.sales.confirmPayment(id)), salesAreLocal),
  byCardReference: (reference: string, excludeId?: string) =>
    withLocalStore<Sales<'byCardReference'>>(
      local((s) => s.sales.byCardReference(reference, excludeId)),
      async () => [],
    ),
  usedDepositReferences: (references: string[]) =>
    withLocalStore<Sales<'usedDepositReferences'>>(
      local((s) => s.sales.usedDepositReferences(references)),
      async () => [],
    ),
  create: (sale: NewSale) =>
    withLocalStore<Sales<'create'>>(
      local((s) => s.sales.create(sale)),
      // The sale's own id is for this computer's store, which keeps a sale sent twice once.
      () => body(api.post('/sales/', withoutSaleId(sale))),
      true,
    ),
  list: (params?: Parameters<SalesGroup['list']>[0]) =>
    withLocalStore<Sales<'list'>>(
      local((s) => s.sales.list(params)),
      () => body(api.get('/sales/', { params })),
    ),
  get: (id: string) =>
    withLocalStore<Sales<'get'>>(
      local((s) => s.sales.get(id)),
      () => body(api.get(`/sales/${seg(id)}`)),
    ),
  return: (id: string, request: ReturnRequest = {}) =>
    withLocalStore<Sales<'return'>>(
      local((s) => s.sales.return(id, request)),
      () => cloudReturn(id, request),
      true,
    ),
};

/** One page of stock movements from the cloud, shaped and filtered like the local ones. */
async function cloudMovements(params: MovementQuery = {}): Promise<Inventory<'movements'>> {
  const pageSize = params.limit || 30;
  const page = Number(params.before) || 1;
  const path = params.itemId ? `/inventory/transactions/item/${seg(params.itemId)}` : '/inventory/transactions';
  const data = await body(
    api.get<{ transactions?: unknown[] }>(path, { params: { page_number: page, page_size: pageSize } }),
  );
  const rows = Array.isArray(data?.transactions) ? data.transactions : [];
  const items = rows
    .filter((row): row is Record<string, unknown> => typeof row === 'object' && row !== null)
    .map((row) => serverTransactionToMovement(row))
    .filter((movement: StockMovement) => !params.kinds || params.kinds.includes(movement.kind))
    .filter((movement: StockMovement) => !params.operator || movement.operator?.name === params.operator);
  return { items, next: rows.length >= pageSize ? String(page + 1) : null };
}

function withoutSort(params: Params | undefined): Params {
  const rest: Params = { ...(params ?? {}) };
  delete rest.sort;
  delete rest.dir;
  return rest;
}

export const inventoryApi = {
  list: (params?: Parameters<InventoryGroup['list']>[0]) =>
    withLocalStore<Inventory<'list'>>(
      local((s) => s.inventory.list(params)),
      () => body(api.get('/inventory/', { params: withoutSort(params as Params | undefined) })),
    ),
  get: (id: string) =>
    withLocalStore<Inventory<'get'>>(
      local((s) => s.inventory.get(id)),
      () => body(api.get(`/inventory/${seg(id)}`)),
    ),
  create: (form: ProductInput) =>
    withLocalStore<Inventory<'create'>>(
      local((s) => s.inventory.create(form)),
      () => body(api.post('/inventory/', form)),
      true,
    ),
  update: (form: ProductInput & { id: string }) =>
    withLocalStore<Inventory<'update'>>(
      local((s) => s.inventory.update(form)),
      () => body(api.put(`/inventory/${seg(form.id)}`, form)),
      true,
    ),
  remove: (id: string) =>
    withLocalStore<Inventory<'remove'>>(
      local((s) => s.inventory.remove(id)),
      () => body(api.delete(`/inventory/${seg(id)}`)),
      true,
    ),
  duplicate: (id: string) =>
    withLocalStore<Inventory<'duplicate'>>(
      local((s) => s.inventory.duplicate(id)),
      () => body(api.post(`/inventory/${seg(id)}/duplicate`)),
      true,
    ),
  restock: (id: string, quantity: number, sku?: string) =>
    withLocalStore<Inventory<'restock'>>(
      local((s) => s.inventory.restock(id, quantity, sku)),
      () => body(api.post(`/inventory/restock/${seg(id)}`, sku ? { quantity, sku } : { quantity })),
      true,
    ),
  categories: () =>
    withLocalStore<Inventory<'categories'>>(
      local((s) => s.inventory.categories()),
      () => body(api.get('/inventory/categories')),
    ),
  createCategory: (input: { name: string; description?: string }) =>
    withLocalStore<Inventory<'createCategory'>>(
      local((s) => s.inventory.createCategory(input)),
      () => body(api.post('/inventory/categories', input)),
      true,
    ),
  updateCategory: (id: string, input: { name?: string; description?: string }) =>
    withLocalStore<Inventory<'updateCategory'>>(
      local((s) => s.inventory.updateCategory(id, input)),
      () => body(api.put(`/inventory/categories/${seg(id)}`, input)),
      true,
    ),
  deleteCategory: (id: string) =>
    withLocalStore<Inventory<'deleteCategory'>>(
      local((s) => s.inventory.deleteCategory(id)),
      () => body(api.delete(`/inventory/categories/${seg(id)}`)),
      true,
    ),
  correctStock: (id: string, counted: number, reason: string, options?: CorrectStockOptions) =>
    withLocalStore<Inventory<'correctStock'>>(
      local((s) => s.inventory.correctStock(id, counted, reason, options)),
      () => Promise.reject(new Error(CORRECT_STOCK_TEXT)),
      true,
    ),
  movements: (params?: MovementQuery) =>
    withLocalStore<Inventory<'movements'>>(
      local((s) => s.inventory.movements(params)),
      () => cloudMovements(params),
    ),
  movementOperators: (itemId?: string) =>
    withLocalStore<Inventory<'movementOperators'>>(
      local((s) => s.inventory.movementOperators(itemId)),
      async () => [],
    ),
  barcode: (id: string) =>
    binaryToDataUrl(api.post(`/inventory/${seg(id)}/barcode`, {}, { responseType: 'arraybuffer' })),
  export: () => api.get<Blob>('/inventory/export', { responseType: 'blob' }),
  importStatus: (jobId: string) => body(api.get(`/inventory/import/${seg(jobId)}`)),
  /** `onProgress` is heard only by an import on this computer; the cloud's job reports its own. */
  import: (formData: FormData, hasSku = false, onProgress?: (done: number, total: number) => void) =>
    withLocalStore<unknown>(
      local((s) => {
        if (!s.inventory.import) return Promise.reject(new OfflineUnavailableError(IMPORT_OFFLINE_TEXT));
        return s.inventory.import(formData, hasSku, onProgress);
      }),
      () => body(api.post('/inventory/import', formData, { params: { has_sku: String(hasSku) } })),
      true,
    ),
};

export const customersApi = {
  list: (params?: Parameters<CustomersGroup['list']>[0]) =>
    withLocalStore<Customers<'list'>>(
      local((s) => s.customers.list(params)),
      () => body(api.get('/customers/', { params })),
    ),
  get: (id: string) =>
    withLocalStore<Customers<'get'>>(
      local((s) => s.customers.get(id)),
      () => body(api.get(`/customers/${seg(id)}`)),
    ),
  create: (form: CustomerInput) =>
    withLocalStore<Customers<'create'>>(
      local((s) => s.customers.create(form)),
      () => body(api.post('/customers/', form)),
      true,
    ),
  update: (id: string, form: CustomerInput) =>
    withLocalStore<Customers<'update'>>(
      local((s) => s.customers.update(id, form)),
      () => body(api.put(`/customers/${seg(id)}`, form)),
      true,
    ),
  remove: (id: string) =>
    withLocalStore<Customers<'remove'>>(
      local((s) => s.customers.remove(id)),
      () => body(api.delete(`/customers/${seg(id)}`)),
      true,
    ),
};
