import { afterEach, describe, expect, it, vi } from 'vitest';
import { AttemptLimiter, clampLockMinutes, IdleTimer, markSessionUnlocked, takeSessionUnlocked } from './lock-rules';

describe('clampLockMinutes', () => {
  it.each([
    [undefined, 15],
    [null, 15],
    ['0', 15],
    [0, 15],
    [-3, 15],
    ['-3', 15],
    ['soon', 15],
    ['', 15],
    [Number.NaN, 15],
    [Number.POSITIVE_INFINITY, 15],
    [0.5, 15],
    [1, 1],
    [7.8, 7],
    ['30', 30],
    [1440, 1440],
    [2000, 1440],
  ])('%j reads as %i', (value, minutes) => {
    expect(clampLockMinutes(value)).toBe(minutes);
  });
});

describe('IdleTimer', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  function timer(minutes: number) {
    vi.useFakeTimers();
    const onIdle = vi.fn();
    const idle = new IdleTimer(minutes, {
      now: () => Date.now(),
      onIdle,
      setInterval: (fn, ms) => setInterval(fn, ms),
      clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
    });
    return { idle, onIdle };
  }

  it('fires within the next check after a whole idle minute, and only once', () => {
    const { idle, onIdle } = timer(1);
    idle.start();
    vi.advanceTimersByTime(59_999);
    expect(onIdle).not.toHaveBeenCalled();
    vi.advanceTimersByTime(10_001);
    expect(onIdle).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(10 * 60_000);
    expect(onIdle).toHaveBeenCalledTimes(1);
  });

  it('a key press at 59 s starts the minute again', () => {
    const { idle, onIdle } = timer(1);
    idle.start();
    vi.advanceTimersByTime(59_000);
    idle.touch();
    vi.advanceTimersByTime(59_000);
    expect(onIdle).not.toHaveBeenCalled();
    vi.advanceTimersByTime(10_000);
    expect(onIdle).toHaveBeenCalledTimes(1);
    // After a touch it may fire again.
    idle.touch();
    vi.advanceTimersByTime(70_000);
    expect(onIdle).toHaveBeenCalledTimes(2);
  });

  it('stops checking when stopped, and a second start keeps the first check', () => {
    const { idle, onIdle } = timer(1);
    idle.start();
    idle.start();
    expect(vi.getTimerCount()).toBe(1);
    idle.stop();
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(5 * 60_000);
    expect(onIdle).not.toHaveBeenCalled();
  });

  it('uses new minutes from the next check', () => {
    const { idle, onIdle } = timer(15);
    idle.start();
    vi.advanceTimersByTime(120_000);
    expect(onIdle).not.toHaveBeenCalled();
    idle.setMinutes(1);
    vi.advanceTimersByTime(10_000);
    expect(onIdle).toHaveBeenCalledTimes(1);
  });
});

describe('AttemptLimiter', () => {
  it('lets four tries through, then waits 30 s doubling up to 10 minutes', () => {
    let now = 0;
    const limiter = new AttemptLimiter(() => now);
    const waits: number[] = [];
    for (let i = 1; i <= 10; i += 1) {
      limiter.recordFailure();
      waits.push(limiter.waitMs());
    }
    expect(waits).toEqual([0, 0, 0, 0, 30_000, 60_000, 120_000, 240_000, 480_000, 600_000]);
    now += 599_000;
    expect(limiter.waitMs()).toBe(1_000);
    limiter.recordSuccess();
    expect(limiter.waitMs()).toBe(0);
    limiter.recordFailure();
    expect(limiter.waitMs()).toBe(0);
  });
});

describe('session unlocked flag', () => {
  it('is taken once', () => {
    expect(takeSessionUnlocked()).toBe(false);
    markSessionUnlocked();
    expect(takeSessionUnlocked()).toBe(true);
    expect(takeSessionUnlocked()).toBe(false);
  });
});
