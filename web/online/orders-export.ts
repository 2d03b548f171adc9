// The orders file: the server's own export when it gives one, else a file
// built from the list, page by page.

import { api } from '../cloud/client';
import { ordersApi } from '../cloud/endpoints';
import { downloadBlob, downloadCsv } from '../ui/files';
import { formatCount } from '../ui/format';
import { ordersCsv, ordersExportFileName, type CloudOrder } from './orders-model';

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

export type ExportOutcome = { ok: true; message: string } | { ok: false; message: string };

/** Every order, from the server's file or gathered page by page. */
export async function exportOrders(deps: OrdersExportDeps = ORDERS_EXPORT_DEPS, now = new Date()): Promise<ExportOutcome> {
  const name = ordersExportFileName(now);
  try {
    const blob = await deps.serverExport();
    deps.saveBlob(new Blob([blob], { type: CSV_TYPE }), name);
    return { ok: true, message: ORDERS_SAVED };
  } catch {
    // The server's export is a convenience; the list can always be paged instead.
  }
  try {
    const orders: CloudOrder[] = [];
    for (let page = 1; ; page += 1) {
      const reply = (await deps.listPage(page)) as { orders?: CloudOrder[]; total_orders?: number } | null;
      const rows = Array.isArray(reply?.orders) ? reply.orders : [];
      orders.push(...rows);
      const total = reply?.total_orders;
      if (rows.length === 0 || typeof total !== 'number' || orders.length >= total) break;
    }
    if (orders.length === 0) return { ok: false, message: NO_ORDERS_TO_EXPORT };
    deps.saveText(ordersCsv(orders), name);
    return { ok: true, message: `${formatCount(orders.length)} orders saved to your Downloads folder.` };
  } catch {
    return { ok: false, message: ORDERS_EXPORT_FAILED };
  }
}
