// Customers: the form record, and which of the store's sales were theirs.

import type { SaleReportRow } from '../engine';
import { saleMatchesCustomer } from '../engine/customer-sales';
import { normalizePhone } from '../engine/phone';

export interface CustomerRecord {
  id: string;
  name?: string | null;
  email?: string | null;
  phone_no?: string | null;
  address?: string | { street?: unknown; city?: unknown; state?: unknown; [field: string]: unknown } | null;
  created_at?: string | null;
  account_type?: string | null;
  company_name?: string | null;
}

export interface CustomerFormValues {
  name: string;
  phone_no: string;
  email: string;
  address: string;
  account_type: 'individual' | 'business';
  company_name: string;
}

export function emptyCustomerForm(): CustomerFormValues {
  return { name: '', phone_no: '', email: '', address: '', account_type: 'individual', company_name: '' };
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function customerFormFrom(customer: CustomerRecord): CustomerFormValues {
  const address = customer.address;
  return {
    name: text(customer.name),
    phone_no: text(customer.phone_no),
    email: text(customer.email),
    address: typeof address === 'string' ? address : address && typeof address === 'object' ? text(address.street) : '',
    account_type: customer.account_type === 'business' ? 'business' : 'individual',
    company_name: text(customer.company_name),
  };
}

/**
 * What a save sends. Empty fields are left out, except on an edit (`opened`
 * is the form as it was opened): a field the user emptied is sent empty, as
 * stores merge an update into the record and would keep the old value.
 */
export function customerPayload(form: CustomerFormValues, opened?: CustomerFormValues): Record<string, unknown> & { name: string } {
  const payload: Record<string, unknown> & { name: string } = { name: form.name.trim(), account_type: form.account_type };
  const emptied = (field: 'phone_no' | 'email' | 'address' | 'company_name') => opened !== undefined && opened[field].trim() !== '';
  for (const field of ['phone_no', 'email', 'address'] as const) {
    const value = form[field].trim();
    if (value !== '' || emptied(field)) payload[field] = value;
  }
  const company = form.company_name.trim();
  if (form.account_type === 'business' && (company !== '' || emptied('company_name'))) payload.company_name = company;
  return payload;
}

/** One address line: the text, or street, city and state. */
export function addressLine(address: CustomerRecord['address']): string {
  if (typeof address === 'string') return address.trim();
  if (!address || typeof address !== 'object') return '';
  return [address.street, address.city, address.state]
    .filter((part): part is string => typeof part === 'string' && part.trim() !== '')
    .map((part) => part.trim())
    .join(', ');
}

export { normalizePhone };

export type CustomerSale = Pick<
  SaleReportRow,
  'id' | 'atMs' | 'at' | 'status' | 'total' | 'returnedTotal' | 'unverified' | 'customerId' | 'customerName' | 'customerPhone' | 'customerEmail' | 'reference'
>;

export { saleMatchesCustomer };

export const fullyReturned = (sale: Pick<CustomerSale, 'status' | 'total' | 'returnedTotal'>) =>
  sale.status === 'refunded' && sale.returnedTotal >= sale.total;

export interface PurchaseStats {
  /** Kobo. */
  spent: number;
  count: number;
  lastAtMs: number | null;
  unconfirmed: { count: number; total: number };
  sales: CustomerSale[];
}

export function customerPurchaseStats(sales: readonly CustomerSale[], customer: CustomerRecord): PurchaseStats {
  const mine = sales.filter((sale) => saleMatchesCustomer(sale, customer)).sort((a, b) => b.atMs - a.atMs);
  const counted = mine.filter((sale) => !fullyReturned(sale));
  const unverified = counted.filter((sale) => sale.unverified);
  return {
    spent: mine.reduce((sum, sale) => sum + (sale.total - sale.returnedTotal), 0),
    count: counted.length,
    lastAtMs: mine.length > 0 ? mine[0].atMs : null,
    unconfirmed: { count: unverified.length, total: unverified.reduce((sum, sale) => sum + sale.total, 0) },
    sales: mine,
  };
}

export type CustomerSaleStatus = 'returned' | 'partly returned' | 'payment pending' | 'completed';

export function customerSaleStatus(sale: Pick<CustomerSale, 'status' | 'total' | 'returnedTotal' | 'unverified'>): CustomerSaleStatus {
  if (fullyReturned(sale)) return 'returned';
  if (sale.returnedTotal > 0) return 'partly returned';
  if (sale.unverified) return 'payment pending';
  return 'completed';
}
