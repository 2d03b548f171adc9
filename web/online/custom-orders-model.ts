// Custom orders: requests from customers for something made for them.

import { toKobo } from '../till/money';

export const CUSTOM_ORDER_STATUSES = ['pending', 'reviewing', 'settled', 'archived'] as const;
export type CustomOrderStatus = (typeof CUSTOM_ORDER_STATUSES)[number];
export const CUSTOM_ORDERS_PAGE_SIZE = 20;

export interface CustomOrderAddress {
  street?: string;
  city?: string;
  state?: string;
  zip_code?: string;
  country?: string;
}

export interface CloudCustomOrder {
  id: string;
  reference?: string;
  name?: string;
  phone_no?: string;
  email?: string | null;
  description?: string;
  item_id?: string | null;
  item_name?: string | null;
  address?: string | CustomOrderAddress | null;
  status?: string;
  created_at?: string;
}

export interface RequestForm {
  name: string;
  email: string;
  phone_no: string;
  description: string;
  address: string;
  quantity: string;
}

export const EMPTY_REQUEST_FORM: RequestForm = { name: '', email: '', phone_no: '', description: '', address: '', quantity: '1' };

export function customOrderAddress(address: CloudCustomOrder['address']): string {
  if (typeof address === 'string') return address.trim();
  if (!address || typeof address !== 'object') return '';
  return (['street', 'city', 'state', 'zip_code', 'country'] as const)
    .map((key) => (address[key] == null ? '' : String(address[key]).trim()))
    .filter(Boolean)
    .join(', ');
}

export function requestQuantity(typed: string): number {
  const n = Math.trunc(Number(typed));
  return Number.isFinite(n) && n >= 1 ? n : 1;
}

export function canAddRequest(form: RequestForm): boolean {
  return Boolean(form.name.trim() && form.phone_no.trim() && form.description.trim());
}

/** The create body of a new request; a quantity above 1 is written into the description. */
export function newRequestBody(form: RequestForm): Record<string, unknown> {
  const n = requestQuantity(form.quantity);
  const body: Record<string, unknown> = {
    name: form.name.trim(),
    phone_no: form.phone_no.trim(),
    email: form.email.trim() || null,
    description: n > 1 ? `${form.description.trimEnd()}\n\nQuantity: ${n}` : form.description,
  };
  if (form.address.trim()) body.address = form.address.trim();
  return body;
}

export function isRequestFormDirty(form: RequestForm): boolean {
  return (Object.keys(EMPTY_REQUEST_FORM) as Array<keyof RequestForm>).some((key) => form[key] !== EMPTY_REQUEST_FORM[key]);
}

export interface InvoiceLine {
  id: string;
  name: string;
  price: number;
  quantity: number;
}

/** Adds one of a product, or a new line of 1. */
export function addInvoiceLine(lines: readonly InvoiceLine[], product: { id: string; name: string; price: number }): InvoiceLine[] {
  if (lines.some((l) => l.id === product.id)) {
    return lines.map((l) => (l.id === product.id ? { ...l, quantity: l.quantity + 1 } : l));
  }
  return [...lines, { id: product.id, name: product.name, price: product.price, quantity: 1 }];
}

export function invoiceLineKobo(line: InvoiceLine): number {
  return toKobo(line.price) * line.quantity;
}

export function invoiceTotalKobo(lines: readonly InvoiceLine[]): number {
  return lines.reduce((sum, line) => sum + invoiceLineKobo(line), 0);
}

/** A plain e-mail shape: something, an at-sign, something, a point, something; no spaces. */
export function looksLikeEmail(text: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(text.trim());
}

export function firstName(name: string | undefined): string {
  return (name ?? '').trim().split(/\s+/)[0] || 'the customer';
}
