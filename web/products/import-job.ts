// Following the cloud's import job until it ends, and the syncs that bring
// its products to this computer.

export const JOB_POLL_MS = 2_000;
export const JOB_LIMIT_MS = 180_000;
export const FOLLOW_UP_SYNC_MS = 15_000;
export const FOLLOW_UP_SYNCS = 20;

export const JOB_FINISHED = 'The import finished.';
export const JOB_STILL_RUNNING = 'The server is still importing. The products will appear here as it finishes.';
export const JOB_FAILED = 'The server could not finish the import.';

export interface ImportJobStatus {
  status?: string;
  processed_items?: number;
  total_items?: number;
  error_message?: string | null;
}

export interface JobClock {
  now(): number;
  sleep(ms: number): Promise<void>;
}

export const realClock: JobClock = {
  now: () => Date.now(),
  sleep: (ms) => new Promise((done) => setTimeout(done, ms)),
};

/**
 * Reads the job about every 2 s until it completes or fails, or 180 s have
 * passed. A failed read keeps the last known state. A failed job throws its
 * message; otherwise the answer says whether it was still running.
 */
export async function pollImportJob(
  read: () => Promise<ImportJobStatus>,
  onProgress: (status: ImportJobStatus) => void,
  clock: JobClock = realClock,
): Promise<{ finished: boolean }> {
  const start = clock.now();
  for (;;) {
    try {
      const status = (await read()) ?? {};
      onProgress(status);
      if (status.status === 'completed') return { finished: true };
      if (status.status === 'failed') throw new JobFailedError(status.error_message || JOB_FAILED);
    } catch (error) {
      if (error instanceof JobFailedError) throw error;
    }
    await clock.sleep(JOB_POLL_MS);
    if (clock.now() - start >= JOB_LIMIT_MS) return { finished: false };
  }
}

export class JobFailedError extends Error {}

/** One sync now, and while the job was still running 20 more, 15 s apart; failures are ignored. */
export function syncAfterImport(
  syncNow: () => Promise<unknown>,
  stillRunning: boolean,
  schedule: (run: () => void, ms: number) => void = (run, ms) => void setTimeout(run, ms),
): void {
  void syncNow().catch(() => undefined);
  if (!stillRunning) return;
  for (let i = 1; i <= FOLLOW_UP_SYNCS; i += 1) {
    schedule(() => void syncNow().catch(() => undefined), FOLLOW_UP_SYNC_MS * i);
  }
}
