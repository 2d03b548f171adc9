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
  signal?: AbortSignal;
  onProgress?(progress: ExportProgress): void;
}

export interface Gathered<Row> {
  rows: Row[];
  /** The last total the list reported. */
  total: number | null;
}

/**
 * Pages 1, 2, 3 and on until a page brings nothing, the rows reach the
 * list's total, the list answers the very page it gave before, or the last
 * page allowed. Fails with ExportCancelled when the signal fires.
 */
export async function gatherPages<Row>(options: GatherOptions<Row>): Promise<Gathered<Row>> {
  const rows: Row[] = [];
  let total: number | null = null;
  let previous = '';
  for (let page = 1; page <= options.lastPage; page += 1) {
    const reply = await unlessCancelled(options.fetchPage(page), options.signal);
    const found = options.rowsOf(reply);
    if (found.length === 0) break;
    const signature = JSON.stringify(found);
    if (signature === previous) break;
    previous = signature;
    rows.push(...found);
    total = options.totalOf(reply);
    options.onProgress?.({ count: rows.length, total });
    if (total === null || rows.length >= total) break;
  }
  return { rows, total };
}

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
