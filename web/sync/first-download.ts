// What the first download of a business shows: its progress by groups of
// collections, the overall share, the time left, and the texts of the
// sales-history window that decides how much is downloaded.

export interface CollectionProgress {
  done: number;
  total: number | null;
}

export type Progress = Readonly<Record<string, CollectionProgress>>;

export interface SnapshotGroup {
  key: string;
  label: string;
  collections: readonly string[];
}

export const SNAPSHOT_GROUPS: readonly SnapshotGroup[] = Object.freeze([
  { key: 'catalogue', label: 'Catalogue', collections: ['inventory_items', 'categories', 'discounts'] },
  { key: 'customers', label: 'Customers', collections: ['customers'] },
  { key: 'sales', label: 'Sales', collections: ['sales', 'orders', 'invoices'] },
  { key: 'bookings', label: 'Bookings', collections: ['booking_services', 'booking_availability', 'booking_appointments', 'booking_storefront'] },
  { key: 'delivery', label: 'Delivery', collections: ['shipments', 'delivery_options'] },
  { key: 'money', label: 'Money', collections: ['ledger', 'ledger_rollups', 'wallet_summary'] },
]);

const COLLECTION_LABELS: Readonly<Record<string, string>> = {
  inventory_items: 'Products',
  categories: 'Categories',
  customers: 'Customers',
  discounts: 'Promotions',
  sales: 'Recent sales',
  orders: 'Orders',
  invoices: 'Invoices',
  ledger: 'Ledger entries',
};

export function collectionLabel(name: string): string {
  const known = COLLECTION_LABELS[name];
  if (known) return known;
  const words = name.replace(/_/g, ' ');
  return words.charAt(0).toUpperCase() + words.slice(1);
}

const count = (n: number) => new Intl.NumberFormat('en-NG').format(n);

export interface GroupView {
  key: string;
  label: string;
  state: 'waiting' | 'running' | 'done';
  fraction: number;
  indeterminate: boolean;
  total: number | null;
  sub: string;
}

const complete = (entry: CollectionProgress) => entry.total !== null && entry.done === entry.total;

function finishedText(key: string, progress: Progress): string {
  switch (key) {
    case 'catalogue': {
      const products = progress.inventory_items?.done ?? 0;
      return products > 0 ? `${count(products)} product${products === 1 ? '' : 's'} ready to sell` : 'Ready to sell';
    }
    case 'customers': {
      const customers = progress.customers?.done ?? 0;
      return customers > 0 ? `${count(customers)} customer${customers === 1 ? '' : 's'} saved` : 'Customers saved';
    }
    case 'sales':
      return 'Sales history up to today';
    case 'bookings':
      return 'Services and appointments ready';
    case 'delivery':
      return 'Delivery options ready';
    case 'money':
      return 'Ledger and wallet up to date';
    default:
      return 'Ready';
  }
}

export function groupView(group: SnapshotGroup, progress: Progress, ready: boolean): GroupView {
  const present = group.collections.filter((name) => progress[name] !== undefined);
  const entries = present.map((name) => progress[name]);
  const allPresent = present.length === group.collections.length;
  const knownTotals = entries.length > 0 && entries.every((entry) => entry.total !== null);
  const total = knownTotals ? entries.reduce((sum, entry) => sum + Math.max(entry.total ?? 0, entry.done), 0) : null;
  const done = entries.reduce((sum, entry) => sum + entry.done, 0);
  const completeCount = entries.filter(complete).length;
  const state: GroupView['state'] = ready || (allPresent && completeCount === present.length) ? 'done' : present.length === 0 ? 'waiting' : 'running';

  let fraction = 0;
  if (state === 'done') fraction = 1;
  else if (state === 'running') {
    const share = total !== null && allPresent ? Math.min(1, Math.max(0, total > 0 ? done / total : 0)) : completeCount / group.collections.length;
    fraction = Math.min(0.99, share);
  }
  const indeterminate = state === 'running' && (total === null || !allPresent);

  let sub: string;
  if (state === 'done') sub = finishedText(group.key, progress);
  else if (state === 'waiting') sub = 'Waiting';
  else {
    const name = present.find((n) => !complete(progress[n])) ?? present[present.length - 1];
    const entry = progress[name];
    const within = entry.total !== null && entry.done <= entry.total;
    sub = `${collectionLabel(name)}, ${count(entry.done)}${within ? ` of ${count(entry.total ?? 0)}` : ' so far'}`;
  }
  return { key: group.key, label: group.label, state, fraction, indeterminate, total, sub };
}

export function groupViews(progress: Progress, ready: boolean): GroupView[] {
  return SNAPSHOT_GROUPS.map((group) => groupView(group, progress, ready));
}

export function overallProgress(views: readonly GroupView[]): number {
  if (views.length === 0) return 0;
  const mean = views.reduce((sum, view) => sum + view.fraction, 0) / views.length;
  return Math.min(1, Math.max(0, mean));
}

/** The time-left text, or null when it should not show. */
export function timeLeftText(overall: number, elapsedMs: number, anyIndeterminate: boolean): string | null {
  if (anyIndeterminate || overall < 0.05 || overall >= 1 || elapsedMs < 3000) return null;
  const remaining = (elapsedMs / overall) * (1 - overall);
  if (remaining < 60_000) return 'Less than a minute left';
  return `About ${Math.round(remaining / 60_000)} min left`;
}

/** Where the progress bar heads: the overall share, raised to 12% while a group cannot say how far it is. */
export function barTarget(overall: number, anyIndeterminate: boolean): number {
  return anyIndeterminate ? Math.max(0.12, overall) : overall;
}

export interface FailureInput {
  phase: string;
  statusState: string;
  sessionError: string | null;
  lastError: string | null;
  online: boolean;
}

/** Whether the first download stopped, and the words for why (null when there are none). */
export function firstDownloadFailure(input: FailureInput, friendly: (text: string) => string): { failed: boolean; text: string | null } {
  const failed =
    input.phase === 'error' ||
    (input.phase === 'first-sync' && (input.statusState === 'error' || input.statusState === 'backoff' || input.statusState === 'offline'));
  if (!failed) return { failed, text: null };
  const raw = input.phase === 'error' ? input.sessionError : input.lastError;
  if (raw) return { failed, text: friendly(raw) };
  return { failed, text: input.online ? null : 'No internet connection.' };
}

// ---------------------------------------------------------------------------
// Sales-history window

export const DEFAULT_HISTORY_DAYS = 90;
export const HISTORY_KEEP_OPTIONS: readonly { days: number; label: string }[] = Object.freeze([
  { days: 90, label: '90 days' },
  { days: 365, label: '1 year' },
  { days: 1095, label: '3 years' },
  { days: 0, label: 'All' },
]);

export function historyOptionLabel(days: number): string {
  return HISTORY_KEEP_OPTIONS.find((option) => option.days === days)?.label ?? `${days} days`;
}

/** The label in a sentence: "all history" for everything. */
export function historySentenceLabel(days: number): string {
  return days === 0 ? 'all history' : historyOptionLabel(days);
}

/** The hint of the history row while a snapshot runs, else null. */
export function historyDownloadHint(snapshot: { active?: boolean; done: number; total: number | null } | null | undefined): string | null {
  if (!snapshot?.active) return null;
  if (snapshot.total === null) return 'Downloading...';
  const us = new Intl.NumberFormat('en-US');
  return `Downloading: ${us.format(snapshot.done)} of ${us.format(snapshot.total)}`;
}

/** Whether the chosen window downloads more than the saved one (everything counts as more). */
export function historyGrows(saved: number, chosen: number): boolean {
  if (chosen === 0) return saved !== 0;
  return saved !== 0 && chosen > saved;
}

export function historyDialogText(saved: number, chosen: number, online: boolean): string {
  let text = `This computer will download your store again with ${historySentenceLabel(chosen)} of sales history.`;
  if (historyGrows(saved, chosen)) text += ' That can take a while and use a lot of data on a big store.';
  text += ' ';
  if (!online) text += 'You are offline: it starts when the connection is back. ';
  text += 'Selling keeps working meanwhile, and nothing waiting to sync is touched.';
  return text;
}
