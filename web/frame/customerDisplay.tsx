import { windowLabel } from './shell/transport';

/** The customer display: the window labelled "customer", or an address under "#/customer-display". */
export function isCustomerDisplayWindow(hash: string = window.location.hash, label: string | null = windowLabel()): boolean {
  return hash.startsWith('#/customer-display') || label === 'customer';
}
