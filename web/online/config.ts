// Addresses of the outside services the online screens link to. Both come
// from the build; nothing is built in, and a missing one leaves its feature
// without an address rather than pointing somewhere made up.

const env = import.meta.env as Record<string, string | boolean | undefined>;

function setting(name: string): string {
  const value = env[name];
  return typeof value === 'string' ? value.trim() : '';
}

/** The customer-facing web application that shows an order's tracking page. */
export const ORDER_TRACKING_BASE = setting('VITE_ORDER_TRACKING_BASE').replace(/\/+$/, '');

/** The Code 128 barcode image service. */
export const BARCODE_IMAGE_BASE = setting('VITE_BARCODE_IMAGE_BASE');
