// The orders file: the server's own export when it gives one, else a file
// built from the list, page by page.

import { api } from '../cloud/client';
import { ordersApi } from '../cloud/endpoints';
import { downloadBlob, downloadCsv } from '../ui/files';
import { formatCount } from '../ui/format';
import { ordersCsv, ordersExportFileName, type CloudOrder } from './orders-model';
import { LIST_MOVED_TEXT, gatherPages, isExportCancelled, unlessCancelled, type ExportProgress } from './paged-export';

export const NO_ORDERS_TO_EXPORT = 'There are no orders to export yet.';
export const ORDERS_EXPORT_FAILED = 'Could not export the orders. Check your connection and try again.';
export const ORDERS_SAVED = 'Orders saved to your Downloads folder.';
const CSV_TYPE = 'text/csv;charset=utf-8;';
const EXPORT_PAGE = 100;

export interface OrdersExportDeps {
  serverExport(): Promise<Blob>;
  listPage(page: number): Promise<unknown>;
  saveBlob(blob: Blob, name: string): void;
  saveText(text: string, name: string): void;
}

export const ORDERS_EXPORT_DEPS: OrdersExportDeps = {
  async serverExport() {
    const answer = await api.post('/orders/export', {}, { params: { format: 'csv' }, responseType: 'blob' });
    return answer.data instanceof Blob ? answer.data : new Blob([answer.data as BlobPart]);
  },
  listPage: (page) => ordersApi.list({ page_number: page, page_size: EXPORT_PAGE }),
  saveBlob: downloadBlob,
  saveText: (text, name) => downloadCsv(text, name, CSV_TYPE),
};

export type ExportOutcome = { ok: true; message: string } | { ok: false; message: string } | { ok: false; cancelled: true; message: '' };

/** At most this many list pages (of 100) are read for one file. */
export const LAST_EXPORT_PAGE = 500;

export interface OrdersExportRun {
  signal?: AbortSignal;
  onProgress?(progress: ExportProgress): void;
}

const ordersOf = (reply: unknown): CloudOrder[] => {
  const orders = (reply as { orders?: unknown } | null)?.orders;
  return Array.isArray(orders) ? (orders as CloudOrder[]) : [];
};
const totalOrdersOf = (reply: unknown): number | null => {
  const total = (reply as { total_orders?: unknown } | null)?.total_orders;
  return typeof total === 'number' ? total : null;
};

/** Every order, from the server's file or gathered page by page. */
export async function exportOrders(
  deps: OrdersExportDeps = ORDERS_EXPORT_DEPS,
  now = new Date(),
  run: OrdersExportRun = {},
): Promise<ExportOutcome> {
  const name = ordersExportFileName(now);
  const cancelled = { ok: false, cancelled: true, message: '' } as const;
  try {
    const blob = await unlessCancelled(deps.serverExport(), run.signal);
    deps.saveBlob(new Blob([blob], { type: CSV_TYPE }), name);
    return { ok: true, message: ORDERS_SAVED };
  } catch (error) {
    if (isExportCancelled(error)) return cancelled;
    // The server's export is a convenience; the list can always be paged instead.
  }
  try {
    const { rows: orders, total, moved } = await gatherPages({
      fetchPage: deps.listPage,
      rowsOf: ordersOf,
      idOf: (order) => (typeof order.id === 'string' && order.id !== '' ? order.id : null),
      totalOf: totalOrdersOf,
      lastPage: LAST_EXPORT_PAGE,
      signal: run.signal,
      onProgress: run.onProgress,
    });
    if (orders.length === 0) return { ok: false, message: NO_ORDERS_TO_EXPORT };
    deps.saveText(ordersCsv(orders), name);
    const of = total !== null && total > orders.length ? ` of ${formatCount(total)}` : '';
    const saved = `${formatCount(orders.length)}${of} orders saved to your Downloads folder.`;
    return { ok: true, message: moved ? `${saved} ${LIST_MOVED_TEXT}` : saved };
  } catch (error) {
    if (isExportCancelled(error)) return cancelled;
    return { ok: false, message: ORDERS_EXPORT_FAILED };
  }
}
