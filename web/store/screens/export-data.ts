// The data exporter: reads every sale of a range, every product or every
// customer from the open engine in pages, writes the CSV and hands it to the
// native save dialog.

import type { DocRow, Engine } from '../../engine';
import { customersExportCsv, exportFileName, productsExportCsv, type ExportKind } from '../../products/csv';
import { salesExportCsvLines, salesExportCsvStart } from '../../sales/sales-csv';
import { categoryNameMap, toCustomerView, toProductView, toSaleExportView } from '../../store-api';
import { localOffset, zoneMidnight, type Zone } from '../../ui/format';

export const EXPORT_PAGE_SIZE = 500;
/** Sales come in bigger pages: each is one call to the store, and a year holds tens of thousands. */
export const SALES_EXPORT_PAGE_SIZE = 2000;

export type { ExportKind };

/** Calendar days as year-month-day; the last day is included. */
export interface ExportRange {
  fromDay: string;
  toDay: string;
}

export type ExportEngine = Pick<Engine, 'salesExportRead' | 'listCategories' | 'queryInventory' | 'queryCustomers'>;

/**
 * The native calls that write a file a piece at a time: the sales export
 * hands over each page's lines while it reads the next, instead of a year's
 * text at the end. Begin gives the file's id; save shows the save dialog and
 * puts the file under the chosen name (null when cancelled); save or discard
 * removes the pieces, and nothing reaches a chosen name before save.
 */
export interface ExportFileWriter {
  exportFileBegin(): Promise<{ id: string }>;
  exportFileAppend(id: string, text: string): Promise<null>;
  exportFileSave(id: string, suggestedName: string, extension?: string): Promise<string | null>;
  exportFileDiscard(id: string): Promise<null>;
}

export interface ExportSaver extends Partial<ExportFileWriter> {
  saveFileText(suggestedName: string, contents: string, extension?: string): Promise<string | null>;
}

const writesPieces = (native: ExportSaver): native is ExportSaver & ExportFileWriter =>
  typeof native.exportFileBegin === 'function' &&
  typeof native.exportFileAppend === 'function' &&
  typeof native.exportFileSave === 'function' &&
  typeof native.exportFileDiscard === 'function';

/** Follows a long export: rows written so far, and a way to stop it. */
export interface ExportProgress {
  /** Stops the export before its file is offered; it then fails with ExportCancelled. */
  signal?: AbortSignal;
  onProgress?: (rows: number) => void;
}

export class ExportCancelled extends Error {
  constructor() {
    super('The export was stopped. Nothing was saved.');
    this.name = 'ExportCancelled';
  }
}

const checkStopped = (signal: AbortSignal | undefined) => {
  if (signal?.aborted) throw new ExportCancelled();
};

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

/** Lets the work already queued run first (a read asked for is sent to the store), before a long stretch of work of our own. */
const letQueuedWorkRun = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Every sale of the period as the file's text, page after page, handed to
 * `write` in order (the byte-order mark and header first): each page is
 * turned into its lines and let go, never the year's sales. The store reads
 * the next page while this one becomes lines and the last lines are written.
 * Resolves to the count of sales.
 */
async function writeSalesCsv(
  engine: ExportEngine,
  period: { from?: number; to?: number },
  progress: ExportProgress,
  write: (text: string) => Promise<void>,
): Promise<number> {
  const read = (before: string | null) => {
    const page = engine.salesExportRead(period, before ? { before, limit: SALES_EXPORT_PAGE_SIZE } : { limit: SALES_EXPORT_PAGE_SIZE });
    // A page read ahead is dropped when the export stops; its failure then concerns no one.
    page.catch(() => undefined);
    return page;
  };
  let count = 0;
  let next = read(null);
  await write(salesExportCsvStart());
  for (;;) {
    checkStopped(progress.signal);
    const page = await next;
    checkStopped(progress.signal);
    if (page.next) {
      next = read(page.next);
      // The read goes out before this page becomes lines, so the store reads while the page works.
      await letQueuedWorkRun();
    }
    const rows = await page.rows();
    await write(salesExportCsvLines(rows.map(toSaleExportView)));
    count += rows.length;
    progress.onProgress?.(count);
    if (!page.next) return count;
  }
}

const salesPeriod = (range: ExportRange | null | undefined, zone: Zone | undefined) =>
  range ? { from: dayStartOf(range.fromDay, zone), to: dayStartOf(range.toDay, zone, 1) } : {};

/**
 * The sales file a piece at a time through the native writer: each page's
 * lines go while the next page is read (one piece in flight, so they land in
 * order). A stop or a failure discards the pieces; only a complete file is
 * offered under the save dialog.
 */
async function salesToFile(
  engine: ExportEngine,
  writer: ExportFileWriter,
  range: ExportRange | null | undefined,
  zone: Zone | undefined,
  progress: ExportProgress,
): Promise<ExportOutcome> {
  const { id } = await writer.exportFileBegin();
  let inFlight: Promise<unknown> = Promise.resolve();
  const write = async (text: string) => {
    await inFlight;
    const piece = writer.exportFileAppend(id, text);
    // Awaited before the next piece or the save; until then a failure waits there.
    piece.catch(() => undefined);
    inFlight = piece;
  };
  try {
    const count = await writeSalesCsv(engine, salesPeriod(range, zone), progress, write);
    await inFlight;
    checkStopped(progress.signal);
    const path = await writer.exportFileSave(id, exportFileName('sales', range ? { from: range.fromDay, to: range.toDay } : null), 'csv');
    return { path: path ?? null, count };
  } catch (failure) {
    // After the last piece has landed, so none arrives after the discard.
    await inFlight.catch(() => undefined);
    await writer.exportFileDiscard(id).catch(() => undefined);
    throw failure;
  }
}

async function buildCsv(engine: ExportEngine, kind: ExportKind, range: ExportRange | null | undefined, zone: Zone | undefined, progress: ExportProgress) {
  if (kind === 'sales') {
    const parts: string[] = [];
    const count = await writeSalesCsv(engine, salesPeriod(range, zone), progress, async (text) => {
      parts.push(text);
    });
    return { csv: parts.join(''), count };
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
  progress: ExportProgress = {},
): Promise<ExportOutcome> {
  if (kind === 'sales' && writesPieces(native)) return salesToFile(engine, native, range, zone, progress);
  const { csv, count } = await buildCsv(engine, kind, range, zone, progress);
  checkStopped(progress.signal);
  const name = exportFileName(kind, kind === 'sales' && range ? { from: range.fromDay, to: range.toDay } : null);
  const path = await native.saveFileText(name, csv, 'csv');
  return { path: path ?? null, count };
}
