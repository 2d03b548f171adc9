import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConnectivityMonitor, isCloudSilent, OfflineUnavailableError } from './connectivity';
import { isOfflineUnavailable } from '../frame/errors';

function setup(options: { probe?: () => Promise<boolean>; online?: boolean } = {}) {
  let flag = options.online ?? true;
  const handlers = new Map<string, () => void>();
  const added: string[] = [];
  const probe = vi.fn(options.probe ?? (async () => false));
  const monitor = new ConnectivityMonitor({
    probe,
    navigatorOnline: () => flag,
    addWindowListener: (event, handler) => {
      added.push(event);
      handlers.set(event, handler);
      return () => handlers.delete(event);
    },
  });
  const heard: boolean[] = [];
  monitor.subscribe((online) => heard.push(online));
  return {
    monitor,
    probe,
    heard,
    added,
    fire: (event: string) => handlers.get(event)?.(),
    setFlag: (value: boolean) => {
      flag = value;
    },
  };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('ConnectivityMonitor', () => {
  it('suspects the cloud after a failure, probes every 15 s, and clears on the next answer', async () => {
    const { monitor, probe, heard } = setup();
    monitor.reportFailure();
    expect(monitor.isOnline()).toBe(false);
    await vi.advanceTimersByTimeAsync(45_000);
    expect(probe).toHaveBeenCalledTimes(3);

    monitor.reportSuccess();
    expect(monitor.isOnline()).toBe(true);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(probe).toHaveBeenCalledTimes(3);
    expect(heard).toEqual([false, true]);
  });

  it('starts one timer and tells listeners once for failures in a row', async () => {
    const { monitor, probe, heard } = setup();
    monitor.reportFailure();
    monitor.reportFailure();
    await vi.advanceTimersByTimeAsync(15_000);
    expect(probe).toHaveBeenCalledTimes(1);
    expect(heard).toEqual([false]);
  });

  it('a probe that succeeds ends the suspicion and the probing', async () => {
    let reachable = false;
    const { monitor, probe, heard } = setup({ probe: async () => reachable });
    monitor.reportFailure();
    await vi.advanceTimersByTimeAsync(15_000);
    reachable = true;
    await vi.advanceTimersByTimeAsync(15_000);
    expect(monitor.isOnline()).toBe(true);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(probe).toHaveBeenCalledTimes(2);
    expect(heard).toEqual([false, true]);
  });

  it('sends no probe while the web view is offline, and probes at once when it comes back', async () => {
    const { monitor, probe, fire, setFlag } = setup({ probe: async () => true });
    monitor.start();
    setFlag(false);
    fire('offline');
    expect(monitor.isDefinitelyOffline()).toBe(true);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(probe).not.toHaveBeenCalled();

    setFlag(true);
    fire('online');
    await vi.advanceTimersByTimeAsync(0);
    expect(probe).toHaveBeenCalledTimes(1);
    expect(monitor.isOnline()).toBe(true);
  });

  it('answers the current view while a probe runs instead of starting another', async () => {
    let finish: (value: boolean) => void = () => {};
    const { monitor, probe } = setup({ probe: () => new Promise<boolean>((resolve) => (finish = resolve)) });
    monitor.reportFailure();
    const first = monitor.probeNow();
    await expect(monitor.probeNow()).resolves.toBe(false);
    expect(probe).toHaveBeenCalledTimes(1);
    finish(true);
    await expect(first).resolves.toBe(true);
  });

  it.each([
    ['a probe that throws', async () => Promise.reject(new Error('down')), true, false],
    ['a probe that says no', async () => false, true, false],
    ['a reachable probe with the web view offline', async () => true, false, false],
  ])('probeNow: %s gives false', async (_name, probeFn, flag, expected) => {
    const { monitor } = setup({ probe: probeFn, online: flag });
    await expect(monitor.probeNow()).resolves.toBe(expected);
  });

  it('installs the window listeners once, and removes them on stop', () => {
    const { monitor, added, fire, heard } = setup();
    monitor.start();
    monitor.start();
    expect(added).toEqual(['online', 'offline']);
    monitor.stop();
    fire('offline');
    expect(heard).toEqual([]);
  });

  it('lets a listener unsubscribe while being told', () => {
    const { monitor } = setup();
    const calls: string[] = [];
    const off = monitor.subscribe(() => {
      calls.push('a');
      off();
    });
    monitor.subscribe(() => calls.push('b'));
    monitor.reportFailure();
    monitor.reportSuccess();
    expect(calls).toEqual(['a', 'b', 'b']);
  });
});

describe('isCloudSilent', () => {
  it('is true only while the computer is online and the cloud did not answer', () => {
    const { monitor, setFlag } = setup();
    expect(isCloudSilent(monitor)).toBe(false);
    monitor.reportFailure();
    expect(isCloudSilent(monitor)).toBe(true);
    setFlag(false);
    expect(isCloudSilent(monitor)).toBe(false);
    setFlag(true);
    monitor.reportSuccess();
    expect(isCloudSilent(monitor)).toBe(false);
    monitor.stop();
  });
});

describe('OfflineUnavailableError', () => {
  it('carries its flag, name and default text', () => {
    const error = new OfflineUnavailableError();
    expect(error.message).toBe('This needs an internet connection.');
    expect(error.name).toBe('OfflineUnavailableError');
    expect(isOfflineUnavailable(error)).toBe(true);
  });
});
