// The data exporter: reads every sale of a range, every product or every
// customer from the open engine in pages, writes the CSV and hands it to the
// native save dialog.

import type { DocRow, Engine } from '../../engine';
import { customersExportCsv, exportFileName, productsExportCsv, type ExportKind } from '../../products/csv';
import { salesExportCsv } from '../../sales/sales-csv';
import { categoryNameMap, toCustomerView, toProductView, toSaleView } from '../../store-api';
import { localOffset, zoneMidnight, type Zone } from '../../ui/format';

export const EXPORT_PAGE_SIZE = 500;

export type { ExportKind };

/** Calendar days as year-month-day; the last day is included. */
export interface ExportRange {
  fromDay: string;
  toDay: string;
}

export type ExportEngine = Pick<Engine, 'listSales' | 'listCategories' | 'queryInventory' | 'queryCustomers'>;

export interface ExportSaver {
  saveFileText(suggestedName: string, contents: string, extension?: string): Promise<string | null>;
}

export interface ExportOutcome {
  /** Null when the save dialog was cancelled. */
  path: string | null;
  count: number;
}

/** Every row, one page at a time, until a page comes back short. */
async function readAll(page: (offset: number) => Promise<readonly DocRow[]>): Promise<DocRow[]> {
  const rows: DocRow[] = [];
  for (let offset = 0; ; offset += EXPORT_PAGE_SIZE) {
    const next = await page(offset);
    rows.push(...next);
    if (next.length < EXPORT_PAGE_SIZE) return rows;
  }
}

/** The local midnight that starts a day text; a missing month or day counts as 1. */
export function dayStartOf(day: string, zone: Zone = localOffset, addDays = 0): number {
  const [year, month, date] = day.split('-').map((part) => (part === undefined || part === '' ? Number.NaN : Number(part)));
  return zoneMidnight(year, Number.isFinite(month) ? month : 1, (Number.isFinite(date) ? date : 1) + addDays, zone);
}

async function buildCsv(engine: ExportEngine, kind: ExportKind, range?: ExportRange | null, zone?: Zone) {
  if (kind === 'sales') {
    const period = range ? { from: dayStartOf(range.fromDay, zone), to: dayStartOf(range.toDay, zone, 1) } : {};
    const rows = await readAll((offset) => engine.listSales({ ...period, limit: EXPORT_PAGE_SIZE, offset }));
    return { csv: salesExportCsv(rows.map((row) => toSaleView(row, { creator: '' }))), count: rows.length };
  }
  if (kind === 'inventory') {
    const names = categoryNameMap(await engine.listCategories());
    const rows = await readAll(async (offset) => (await engine.queryInventory({ limit: EXPORT_PAGE_SIZE, offset })).items);
    return { csv: productsExportCsv(rows.map((row) => toProductView(row, names))), count: rows.length };
  }
  const rows = await readAll(async (offset) => (await engine.queryCustomers({ limit: EXPORT_PAGE_SIZE, offset })).items);
  return { csv: customersExportCsv(rows.map(toCustomerView)), count: rows.length };
}

/**
 * Exports one kind of store data as a CSV file through the save dialog. The
 * range applies to sales only; without one every sale is written.
 */
export async function exportDataCsv(
  engine: ExportEngine,
  native: ExportSaver,
  kind: ExportKind,
  range?: ExportRange | null,
  zone: Zone = localOffset,
): Promise<ExportOutcome> {
  const { csv, count } = await buildCsv(engine, kind, range, zone);
  const name = exportFileName(kind, kind === 'sales' && range ? { from: range.fromDay, to: range.toDay } : null);
  const path = await native.saveFileText(name, csv, 'csv');
  return { path: path ?? null, count };
}
