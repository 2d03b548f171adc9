// Gathering a whole cloud list page by page for an export file: bounded,
// with progress, and cancellable. A list that ignores the page number would
// otherwise answer the same page for ever.

import { useCallback, useEffect, useRef, useState } from 'react';
import { formatCount } from '../ui/format';

export class ExportCancelled extends Error {
  constructor() {
    super('The export was cancelled.');
    this.name = 'ExportCancelled';
  }
}

export const isExportCancelled = (error: unknown): error is ExportCancelled => error instanceof ExportCancelled;

/** The work, or ExportCancelled as soon as the signal fires (the request itself is left to finish unseen). */
export function unlessCancelled<T>(work: Promise<T>, signal?: AbortSignal): Promise<T> {
  if (!signal) return work;
  if (signal.aborted) return Promise.reject(new ExportCancelled());
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(new ExportCancelled());
    signal.addEventListener('abort', onAbort, { once: true });
    work.then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener('abort', onAbort);
        reject(error);
      },
    );
  });
}

export interface ExportProgress {
  /** Rows gathered so far. */
  count: number;
  /** The total the list reports, when it reports one. */
  total: number | null;
}

export interface GatherOptions<Row> {
  fetchPage(page: number): Promise<unknown>;
  rowsOf(reply: unknown): Row[];
  /** The list's own total; null stops after the page that lacks it. */
  totalOf(reply: unknown): number | null;
  lastPage: number;
  /** The row's id; a row whose id was gathered already is left out. */
  idOf?(row: Row): string | null;
  signal?: AbortSignal;
  onProgress?(progress: ExportProgress): void;
}

export interface Gathered<Row> {
  rows: Row[];
  /** The last total the list reported. */
  total: number | null;
  /**
   * The list changed while it was read: a row came again on a later page, or
   * the total changed. Each row is still in `rows` once, but a row added or
   * removed meanwhile may be missing.
   */
  moved: boolean;
}

/**
 * Pages 1, 2, 3 and on until a page brings nothing, the rows reach the
 * list's total, the list answers the very page it gave before, or the last
 * page allowed. A row whose id came before is left out (a record made while
 * exporting pushes older ones onto the next page), and the result says when
 * the list moved under the export. Fails with ExportCancelled when the signal
 * fires.
 */
export async function gatherPages<Row>(options: GatherOptions<Row>): Promise<Gathered<Row>> {
  const rows: Row[] = [];
  const seen = new Set<string>();
  let total: number | null = null;
  let moved = false;
  let previous = '';
  for (let page = 1; page <= options.lastPage; page += 1) {
    const reply = await unlessCancelled(options.fetchPage(page), options.signal);
    const found = options.rowsOf(reply);
    if (found.length === 0) break;
    const signature = JSON.stringify(found);
    if (signature === previous) break;
    previous = signature;
    for (const row of found) {
      const id = options.idOf?.(row) ?? null;
      if (id !== null && seen.has(id)) {
        moved = true;
        continue;
      }
      if (id !== null) seen.add(id);
      rows.push(row);
    }
    const reported = options.totalOf(reply);
    if (page > 1 && reported !== total) moved = true;
    total = reported;
    options.onProgress?.({ count: rows.length, total });
    if (total === null || rows.length >= total) break;
  }
  return { rows, total, moved };
}

/** Said beside an export whose list changed while it was read. */
export const LIST_MOVED_TEXT = 'The list changed while it was being saved: each entry is in the file once, but one added meanwhile may be missing. Export again to be sure.';

/** "Exporting... 300 of 1,200" while pages come in. */
export function progressLabel(busy: string, progress: ExportProgress | null): string {
  if (!progress || progress.count === 0) return busy;
  const count = formatCount(progress.count);
  if (progress.total === null || progress.total < progress.count) return `${busy} ${count}`;
  return `${busy} ${count} of ${formatCount(progress.total)}`;
}

export interface ExportRun {
  signal: AbortSignal;
  onProgress(progress: ExportProgress): void;
}

/**
 * One export at a time for a screen: its progress, and a cancel that also
 * fires when the screen goes away.
 */
export function useCancellableExport() {
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<ExportProgress | null>(null);
  const current = useRef<AbortController | null>(null);
  useEffect(() => () => current.current?.abort(), []);

  const start = useCallback(async <T>(work: (run: ExportRun) => Promise<T>): Promise<T> => {
    const controller = new AbortController();
    current.current = controller;
    setRunning(true);
    setProgress(null);
    try {
      return await work({ signal: controller.signal, onProgress: (next) => controller.signal.aborted || setProgress(next) });
    } finally {
      if (current.current === controller) {
        current.current = null;
        setRunning(false);
        setProgress(null);
      }
    }
  }, []);
  const cancel = useCallback(() => {
    current.current?.abort();
    current.current = null;
    setRunning(false);
    setProgress(null);
  }, []);
  return { running, progress, start, cancel };
}
