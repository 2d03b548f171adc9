import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BackupScheduler, schedulerStateFor, type SchedulerState } from './backup-scheduler';

const START = Date.parse('2026-03-09T10:00:00.000Z');
const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const iso = (ms: number) => new Date(ms).toISOString();

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
});
afterEach(() => vi.useRealTimers());

/** A scheduler whose run records success into its own state, as the manager does into the install record. */
function harness(initial: Partial<SchedulerState>, outcome: () => boolean = () => true) {
  const state: SchedulerState = { enabled: true, canRun: true, lastSuccessAt: null, lastFailureAt: null, ...initial };
  const runs: number[] = [];
  const run = vi.fn(async () => {
    runs.push(Date.now());
    if (outcome()) state.lastSuccessAt = iso(Date.now());
    else {
      state.lastFailureAt = iso(Date.now());
      throw new Error('failed');
    }
  });
  const scheduler = new BackupScheduler({ state: () => ({ ...state }), run });
  return { state, runs, run, scheduler };
}

describe('BackupScheduler.tick', () => {
  it.each([
    ['due and able', {}, true],
    ['switched off', { enabled: false }, false],
    ['no remembered password', { canRun: false }, false],
    ['backed up 23 hours ago', { lastSuccessAt: iso(START - 23 * HOUR) }, false],
    ['backed up 24 hours ago', { lastSuccessAt: iso(START - 24 * HOUR) }, true],
    ['failed 30 minutes ago, never succeeded', { lastFailureAt: iso(START - 30 * MINUTE) }, false],
    ['failed 61 minutes ago', { lastFailureAt: iso(START - 61 * MINUTE) }, true],
    [
      'failed 10 minutes ago but before the last success',
      { lastSuccessAt: iso(START - 25 * HOUR), lastFailureAt: iso(START - 26 * HOUR) },
      true,
    ],
    [
      'failed 10 minutes ago after an old success',
      { lastSuccessAt: iso(START - 25 * HOUR), lastFailureAt: iso(START - 10 * MINUTE) },
      false,
    ],
  ])('%s', async (_, state, ran) => {
    const { scheduler, run } = harness(state);
    expect(await scheduler.tick()).toBe(ran);
    expect(run).toHaveBeenCalledTimes(ran ? 1 : 0);
  });

  it('answers false for a failed run and never rejects', async () => {
    const { scheduler } = harness({}, () => false);
    await expect(scheduler.tick()).resolves.toBe(false);
  });

  it('skips a tick while its own run is still going', async () => {
    let finish!: () => void;
    const run = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const scheduler = new BackupScheduler({ state: () => ({ enabled: true, canRun: true }), run });
    const first = scheduler.tick();
    expect(await scheduler.tick()).toBe(false);
    finish();
    expect(await first).toBe(true);
    expect(run).toHaveBeenCalledTimes(1);
  });
});

describe('BackupScheduler timing', () => {
  it('backs up at start, then once a day, looking every 15 minutes', async () => {
    const { scheduler, runs } = harness({});
    scheduler.start();
    scheduler.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(runs).toEqual([START]);
    await vi.advanceTimersByTimeAsync(24 * HOUR - 1);
    expect(runs).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(15 * MINUTE);
    expect(runs).toEqual([START, START + 24 * HOUR]);
    scheduler.stop();
    await vi.advanceTimersByTimeAsync(48 * HOUR);
    expect(runs).toHaveLength(2);
  });

  it('does not retry a run that failed at 10:00 before 11:00', async () => {
    let fail = true;
    const { scheduler, runs } = harness({}, () => !fail);
    scheduler.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(runs).toEqual([START]);
    fail = false;
    await vi.advanceTimersByTimeAsync(45 * MINUTE);
    expect(runs).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(15 * MINUTE);
    expect(runs).toEqual([START, START + HOUR]);
    scheduler.stop();
  });
});

describe('schedulerStateFor', () => {
  it('reads the install record', () => {
    expect(schedulerStateFor(undefined)).toEqual({
      enabled: false,
      canRun: false,
      lastSuccessAt: null,
      lastFailureAt: null,
    });
    expect(
      schedulerStateFor({
        mode: 'offline',
        backup: { folder: '/media/usb', rememberPassphrase: true },
        lastSuccessfulBackupAt: '2026-03-08T10:00:00.000Z',
        lastBackup: { at: '2026-03-09T09:00:00.000Z', ok: false, error: 'x' },
      }),
    ).toEqual({
      enabled: true,
      canRun: true,
      lastSuccessAt: '2026-03-08T10:00:00.000Z',
      lastFailureAt: '2026-03-09T09:00:00.000Z',
    });
    expect(
      schedulerStateFor({
        mode: 'offline',
        backup: { auto: false, folder: '/media/usb' },
        lastBackup: { at: '2026-03-09T09:00:00.000Z', ok: true, path: 'p' },
      }),
    ).toMatchObject({ enabled: false, lastFailureAt: null });
  });
});
