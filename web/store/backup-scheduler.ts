// Backs the open offline store up once a day while the application runs. It
// looks every 15 minutes rather than waiting 24 hours, so a computer that
// sleeps or is switched off still gets its backup soon after it is back.

import { backupSettings, isBackupDue, RETRY_AFTER_FAILURE_MS, SCHEDULER_TICK_MS, timeOf } from './backup-policy';
import type { InstallRecord } from './settings';

export interface SchedulerState {
  /** Daily backups are on and a folder is chosen. */
  enabled: boolean;
  /** A backup password is remembered, so a backup can run unattended. */
  canRun: boolean;
  lastSuccessAt?: string | null;
  lastFailureAt?: string | null;
}

/** The scheduler's view of an install record. */
export function schedulerStateFor(install: InstallRecord | null | undefined): SchedulerState {
  const settings = backupSettings(install);
  const last = install?.lastBackup;
  return {
    enabled: settings.auto && !!settings.folder,
    canRun: settings.rememberPassphrase,
    lastSuccessAt: install?.lastSuccessfulBackupAt ?? null,
    lastFailureAt: last && !last.ok ? last.at : null,
  };
}

export interface SchedulerTimers {
  setInterval(handler: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export interface BackupSchedulerOptions {
  /** Read afresh at every tick, from the install record. */
  state: () => SchedulerState;
  /** One backup; rejects when it did not succeed (the manager has recorded why). */
  run: () => Promise<unknown>;
  now?: () => Date;
  tickMs?: number;
  timers?: SchedulerTimers;
}

const globalTimers: SchedulerTimers = {
  setInterval: (handler, ms) => setInterval(handler, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
};

export class BackupScheduler {
  private handle: unknown = null;
  private running = false;
  private readonly now: () => Date;
  private readonly tickMs: number;
  private readonly timers: SchedulerTimers;

  constructor(private readonly options: BackupSchedulerOptions) {
    this.now = options.now ?? (() => new Date());
    this.tickMs = options.tickMs ?? SCHEDULER_TICK_MS;
    this.timers = options.timers ?? globalTimers;
  }

  /** Starts ticking (once at once, then every tick interval); a second start does nothing. */
  start(): void {
    if (this.handle !== null) return;
    this.handle = this.timers.setInterval(() => void this.tick(), this.tickMs);
    void this.tick();
  }

  stop(): void {
    if (this.handle === null) return;
    this.timers.clearInterval(this.handle);
    this.handle = null;
  }

  /** Runs a backup when one is due; true only when it ran and succeeded. Never rejects. */
  async tick(): Promise<boolean> {
    if (this.running) return false;
    let state: SchedulerState;
    try {
      state = this.options.state();
    } catch {
      return false;
    }
    const now = this.now().getTime();
    if (!state.enabled || !state.canRun || !isBackupDue(state.lastSuccessAt, now)) return false;
    if (this.failedRecently(state, now)) return false;
    this.running = true;
    try {
      await this.options.run();
      return true;
    } catch {
      return false;
    } finally {
      this.running = false;
    }
  }

  // A failing folder (a USB drive pulled out) is not hammered every tick: the
  // next try waits an hour after the failure.
  private failedRecently(state: SchedulerState, now: number): boolean {
    const failure = timeOf(state.lastFailureAt);
    if (failure === null || now - failure >= RETRY_AFTER_FAILURE_MS) return false;
    const success = timeOf(state.lastSuccessAt);
    return success === null || failure > success;
  }
}
