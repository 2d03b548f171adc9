// The local store API as its callers see it: the cloud endpoint groups route
// the screens' calls here while a store is open on this computer. The records
// keep the cloud service's shapes (snake case, naira) so the screens cannot
// tell which side answered.
import type {
  CardReferenceMatch,
  CommandRecord,
  Engine,
  HistoryCoverage,
  LineTax,
  MovementQuery,
  SalesInsight,
  SalesQuery,
  StockMovement,
} from '../engine';

// Products, categories and customers.

export interface ProductView {
  id: string;
  SKU: string;
  name: string;
  description: string;
  price: number;
  pricing_currency: string;
  cost_price: number;
  quantity_in_stock: number;
  reorder_point: number;
  reorder_quantity: number;
  unit_of_measure: string;
  category_id: string | null;
  tax_group_id: string | null;
  category_name: string;
  image_url: string | unknown[];
  variations: unknown[];
  variant_combinations: unknown[];
  visible: boolean;
  slug: string;
  is_digital: boolean;
  created_at: string | null;
  barcode: null;
  barcode_ref: string | null;
  weight: number;
  valuation: number;
  updated_at: string | null;
}

/** The product form, in naira. */
export interface ProductInput {
  id?: string;
  name: string;
  description?: string;
  price: number;
  cost_price?: number;
  quantity_in_stock?: number;
  reorder_point?: number;
  reorder_quantity?: number;
  unit_of_measure?: string;
  category_id?: string | null;
  image_url?: string | unknown[];
  visible?: boolean;
  is_digital?: boolean;
  SKU?: string;
  tax_group_id?: string | null;
  barcode_ref?: string | null;
  weight?: number | null;
  variations?: unknown[];
  variant_combinations?: unknown[];
}

export interface InventoryListQuery {
  search_term?: string;
  category_id?: string | null;
  is_low_stock?: boolean;
  sort?: string;
  dir?: string;
  page_size?: number;
  page_number?: number;
}

export interface CategoryView {
  _id: string;
  id: string;
  name: string;
  description: string;
}

export interface CategoryRecord {
  id: string;
  name: string;
  description: string;
}

export interface CustomerView {
  id: string;
  name: string;
  email: string | null;
  phone_no: string | null;
  address: string | Record<string, unknown>;
  created_at: string;
  account_type: string;
  company_name: string | null;
  billing_cycle: string;
  payment_terms_days: number;
  metadata: Record<string, unknown>;
}

export type CustomerInput = Record<string, unknown> & { name?: string };

export interface PageQuery {
  search_term?: string;
  page_size?: number;
  page_number?: number;
}

export interface CorrectStockOptions {
  variantSku?: string;
  note?: string;
}

export interface Message {
  message: string;
}

// Sales.

export interface SalePayment {
  method: string;
  amount: number;
  reference?: string | null;
  authorization_code?: string | null;
  card_type?: string | null;
  last4?: string | null;
  [field: string]: unknown;
}

export interface NewSaleItem {
  item_id?: string;
  sku?: string;
  barcode?: string;
  name?: string;
  quantity: number;
  discount?: { type: string; amount: number; name?: string };
}

/** A sale as the till sends it; amounts in kobo. */
export interface NewSale {
  /** The sale's own id, given by the till: a sale sent again with the same id is stored once. */
  sale_id?: string;
  items: NewSaleItem[];
  payment: SalePayment;
  customer_data?: { name?: string; email?: string; phone_no?: string; address?: unknown; [field: string]: unknown };
  deposit_reference?: string;
  location?: string;
}

export interface SaleViewLine {
  item_id: string;
  name: string;
  sku: string;
  price: number;
  quantity: number;
  /** Kept as the engine wrote it, in kobo. */
  discount: Record<string, unknown> | null;
  subtotal: number;
  /** Kept as the engine wrote it, in kobo. */
  tax: LineTax | null;
  total: number;
  returned_quantity: number;
}

export interface SaleViewPayment {
  method: string;
  amount: number;
  reference: string | null;
  authorization_code: string | null;
  card_type: string | null;
  last4: string | null;
}

export type SaleSyncState = 'synced' | 'pending' | 'attention';
export type ReturnState = 'none' | 'partial' | 'full';

export interface SaleView {
  id: string;
  creator: string;
  location: string | null;
  pricing_currency: string | null;
  customer_info: Record<string, unknown> | null;
  source: string;
  items: SaleViewLine[];
  tax_lines?: { tax_id: string; label: string; amount: number }[];
  tax_total?: number;
  tax_on_top?: true;
  subtotal: number;
  total_discount: number;
  change: number;
  total: number;
  payment: SaleViewPayment;
  status: 'completed' | 'refunded';
  reference: string;
  deposit_id: string | null;
  deposit_reference: string | null;
  created_at: string;
  updated_at: string;
  operator: { id: string; name: string; role?: string } | null;
  local_ref: string | null;
  payment_unverified: boolean;
  payment_confirmed_at: string | null;
  payment_confirmed_by: { id?: string; name?: string } | null;
  returned_items: { item_id: string; sku: string; quantity: number }[] | null;
  return_state: ReturnState;
  returned_total: number;
  net_total: number;
  sync_state?: SaleSyncState;
}

export interface SalesListQuery {
  search_term?: string;
  status?: string;
  page_size?: number;
  page_number?: number;
}

export interface SalesReportGroup {
  group: string;
  total_sales: number;
  total_discount: number;
  total_transactions: number;
  average_sale_value: number;
}

export interface SalesFacets {
  staff: string[];
  customers: string[];
  unconfirmed: { count: number; total: number };
  coverage: HistoryCoverage;
}

export interface ReturnRequest {
  items?: { item_id: string; sku?: string; quantity: number }[];
  reason?: string;
}

// The refund arithmetic (kobo).

export interface RefundBase {
  subtotalKobo: number;
  parts?: number[];
}

export interface RefundLine extends RefundBase {
  item_id: string;
  name: string;
  sku: string;
  quantity: number;
}

export interface ReturnBreakdownLine extends RefundLine {
  returned: number;
  remaining: number;
  returnedKobo: number;
}

export interface ReturnBreakdown {
  state: ReturnState;
  lines: ReturnBreakdownLine[];
  returnedKobo: number;
  netKobo: number;
}

export interface ReturnCheck {
  lines: { item_id: string; sku: string; quantity: number }[];
  refundKobo: number;
  problem: string | null;
}

// Offline stand-ins for the cloud's user and business records.

export interface OfflineUser {
  id: string;
  name: string;
  email: string;
  is_active: true;
  has_business: true;
  status: 'active';
  created_at: string;
  role: { role_id: string; permissions: string[] };
}

export interface OfflineBusinessSummary {
  id: string;
  name: string;
  email: string;
  phone_no: string;
  address: string;
  default_currency: string;
  profile_photo_url?: string;
}

export interface OfflineBusiness {
  id: string;
  name: string;
  address: string;
  email: string;
  phone_no: string;
  default_currency: string;
  pricing_currency: string;
  supported_currencies: string[];
  collects_vat: false;
  has_storefront: false;
  created_at: string;
  profile_photo_url?: string;
  tax_id?: string;
}

// Product import (offline mode).

/** What a product import reports; its parts are described by the products subsystem. */
export interface ProductImportResult {
  created: number;
  updated: number;
  skipped: number;
  failed: number;
  issues: unknown[];
  header: unknown;
  [field: string]: unknown;
}

export interface ProductImportOutcome {
  message: string;
  result: ProductImportResult;
}

// The groups.

export interface InventoryGroup {
  list(query?: InventoryListQuery): Promise<{ total_items: number; inventory: ProductView[] }>;
  get(id: string): Promise<ProductView>;
  create(form: ProductInput): Promise<ProductView>;
  update(form: ProductInput & { id: string }): Promise<ProductView>;
  remove(id: string): Promise<Message>;
  duplicate(id: string): Promise<ProductView>;
  restock(id: string, quantity: number, variantSku?: string): Promise<ProductView>;
  correctStock(id: string, counted: number, reason: string, options?: CorrectStockOptions): Promise<ProductView>;
  movements(query?: MovementQuery): Promise<{ items: StockMovement[]; next: string | null }>;
  movementOperators(itemId?: string): Promise<string[]>;
  categories(): Promise<{ total_categories: number; categories: CategoryView[] }>;
  createCategory(input: { name: string; description?: string }): Promise<CategoryRecord>;
  updateCategory(id: string, input: { name?: string; description?: string }): Promise<CategoryRecord>;
  deleteCategory(id: string): Promise<Message>;
  /** Offline stores only: products from a CSV file on this computer. */
  import?(formData: FormData, hasSku: boolean, onProgress?: (done: number, total: number) => void): Promise<ProductImportOutcome>;
}

export interface CustomersGroup {
  list(query?: PageQuery): Promise<{ total_customers: number; customers: CustomerView[] }>;
  get(id: string): Promise<CustomerView>;
  create(form: CustomerInput): Promise<CustomerView>;
  update(id: string, form: CustomerInput): Promise<CustomerView>;
  remove(id: string): Promise<Message>;
}

export interface SalesGroup {
  create(sale: NewSale): Promise<SaleView>;
  list(query?: SalesListQuery): Promise<{ total_items: number; total_revenue: number; sales: SaleView[] }>;
  get(id: string): Promise<SaleView>;
  report(query?: { period?: string }): Promise<{ total_items: number; sales: SalesReportGroup[] }>;
  find(query: SalesQuery, page?: { limit?: number; offset?: number }): Promise<{ sales: SaleView[]; total: number }>;
  insight(query?: SalesQuery): Promise<SalesInsight>;
  /** The insight's net revenue (`completed.total`) alone. */
  netRevenue(query?: SalesQuery): Promise<number>;
  facets(): Promise<SalesFacets>;
  byCardReference(reference: string, excludeSaleId?: string): Promise<CardReferenceMatch[]>;
  usedDepositReferences(references: string[]): Promise<string[]>;
  confirmPayment(id: string): Promise<SaleView>;
  return(id: string, request?: ReturnRequest): Promise<{ message: string; refund_value: number }>;
}

export interface LocalStoreApi {
  readonly engine: Engine;
  readonly localOnly: boolean;
  inventory: InventoryGroup;
  customers: CustomersGroup;
  sales: SalesGroup;
  /** Offline stores only: the record that stands in for the cloud's business. */
  business?: { get(): Promise<OfflineBusiness> };
  /** Asks for an early sync without waiting; a failure is ignored. */
  syncSoon(): void;
  categoryNames(): Promise<Map<string, string>>;
  mappedItem(id: string): Promise<ProductView>;
}

export interface LocalStoreApiOptions {
  engine: Engine;
  /** Asks the sync scheduler for a run now; offline stores pass nothing. */
  syncNow?: () => Promise<unknown> | unknown;
  /** The name of the person signed in (or how to read it), for sales without a creator of their own. */
  creatorName?: string | (() => string | null | undefined);
  /** True for an offline store: its sales carry no sync state. */
  localOnly?: boolean;
}

/** A command as the engine hands it back from enqueue. */
export type EnqueuedCommand = CommandRecord;
