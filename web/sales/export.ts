// Exporting everything the sales list matches: read in pages, written as one
// CSV, saved through the native save dialog or, when that cannot run, as a
// download under the same name.
import type { SalesQuery } from '../engine';
import { messageOf } from '../frame/contracts/desktop';
import type { SaleView } from '../store-api/types';
import type { ToastApi } from '../ui/toast';
import type { DateRange } from './rules';
import { salesCsv, salesCsvFileName } from './sales-csv';

export const EXPORT_PAGE_SIZE = 500;
export const NOTHING_TO_EXPORT = 'There is nothing in this list to export.';
export const EXPORT_FAILED = 'The list could not be exported.';

export type FindSales = (query: SalesQuery, page: { limit: number; offset: number }) => Promise<{ sales: SaleView[] }>;

/** Every sale the query matches, a page at a time, until a page comes back short. */
export async function findAllSales(find: FindSales, query: SalesQuery): Promise<SaleView[]> {
  const all: SaleView[] = [];
  for (let offset = 0; ; offset += EXPORT_PAGE_SIZE) {
    const page = (await find(query, { limit: EXPORT_PAGE_SIZE, offset })).sales;
    all.push(...page);
    if (page.length < EXPORT_PAGE_SIZE) return all;
  }
}

export interface ExportDeps {
  find: FindSales;
  saveFileText: ((name: string, text: string, extension: string) => Promise<string | null>) | null;
  download: (text: string, name: string) => void;
  toast: Pick<ToastApi, 'success' | 'error'>;
}

/** Saves the list as CSV and says how it went; a cancelled save dialog says nothing. */
export async function exportSalesList(deps: ExportDeps, query: SalesQuery, range: DateRange | null, today: Date): Promise<void> {
  try {
    const sales = await findAllSales(deps.find, query);
    if (sales.length === 0) {
      deps.toast.error(NOTHING_TO_EXPORT);
      return;
    }
    const text = salesCsv(sales);
    const name = salesCsvFileName(range, today);
    let place: string | null;
    try {
      if (!deps.saveFileText) throw new Error('no save dialog here');
      place = await deps.saveFileText(name, text, 'csv');
    } catch {
      deps.download(text, name);
      place = name;
    }
    if (place) deps.toast.success(`Saved ${sales.length} ${sales.length === 1 ? 'sale' : 'sales'}: ${place}`);
  } catch (failure) {
    deps.toast.error(messageOf(failure).trim() || EXPORT_FAILED);
  }
}
