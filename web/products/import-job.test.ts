import { describe, expect, it, vi } from 'vitest';
import { JOB_FAILED, pollImportJob, syncAfterImport, type JobClock } from './import-job';

function fakeClock(): JobClock & { time: number } {
  const clock = {
    time: 0,
    now: () => clock.time,
    sleep: async (ms: number) => {
      clock.time += ms;
    },
  };
  return clock;
}

describe('pollImportJob', () => {
  it('reports progress until the job completes, riding over a failed read', async () => {
    const read = vi
      .fn()
      .mockResolvedValueOnce({ status: 'running', processed_items: 1, total_items: 4 })
      .mockRejectedValueOnce(new Error('Network Error'))
      .mockResolvedValueOnce({ status: 'completed', processed_items: 4, total_items: 4 });
    const progress = vi.fn();
    expect(await pollImportJob(read, progress, fakeClock())).toEqual({ finished: true });
    expect(progress.mock.calls.map(([s]) => s.processed_items)).toEqual([1, 4]);
  });

  it.each([
    [{ status: 'failed', error_message: 'Bad sheet' }, 'Bad sheet'],
    [{ status: 'failed' }, JOB_FAILED],
  ])('throws a failed job %#', async (status, message) => {
    await expect(pollImportJob(async () => status, () => undefined, fakeClock())).rejects.toThrow(message);
  });

  it('gives up after 180 s of reads every 2 s', async () => {
    const clock = fakeClock();
    const read = vi.fn(async () => ({ status: 'running' }));
    expect(await pollImportJob(read, () => undefined, clock)).toEqual({ finished: false });
    expect(read).toHaveBeenCalledTimes(90);
    expect(clock.time).toBe(180_000);
  });
});

describe('syncAfterImport', () => {
  it('syncs once for a finished job, and 20 more times 15 s apart for a running one', () => {
    const syncNow = vi.fn(async () => {
      throw new Error('offline');
    });
    const schedule = vi.fn();
    syncAfterImport(syncNow, false, schedule);
    expect(syncNow).toHaveBeenCalledTimes(1);
    expect(schedule).not.toHaveBeenCalled();

    syncAfterImport(syncNow, true, schedule);
    expect(schedule.mock.calls.map(([, ms]) => ms)).toEqual(Array.from({ length: 20 }, (_, i) => 15_000 * (i + 1)));
    schedule.mock.calls[0][0]();
    expect(syncNow).toHaveBeenCalledTimes(3);
  });
});
