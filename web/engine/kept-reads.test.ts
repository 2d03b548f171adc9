import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChangeEvent, ChangeListener } from './engine';
import { KEPT_READ_IDLE_MS, keptReads } from './kept-reads';

function changes() {
  const listeners: ChangeListener[] = [];
  return {
    subscribe: (listener: ChangeListener) => {
      listeners.push(listener);
      return () => undefined;
    },
    emit: (collections: string[]) => {
      const event: ChangeEvent = { collections, commands: false, inbox: false };
      for (const listener of listeners) listener(event);
    },
  };
}

describe('keptReads', () => {
  // A kept read arms a timer that forgets it; no test leaves one running.
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('keeps each key until a change names one of its collections', async () => {
    const source = changes();
    const read = keptReads<number>(source, ['sales']);
    let n = 0;
    const load = vi.fn(async () => ++n);
    expect(await read('a', load)).toBe(1);
    expect(await read('a', load)).toBe(1);
    expect(await read('b', load)).toBe(2);
    source.emit(['inventory_items']);
    expect(await read('a', load)).toBe(1);
    source.emit(['customers', 'sales']);
    expect(await read('a', load)).toBe(3);
    expect(await read('b', load)).toBe(4);
    expect(load).toHaveBeenCalledTimes(4);
  });

  it('shares a read in flight and forgets one that failed', async () => {
    const read = keptReads<string>(changes(), ['sales']);
    const failing = vi.fn(async () => Promise.reject(new Error('disk')));
    const [one, two] = [read('k', failing), read('k', failing)];
    await expect(one).rejects.toThrow('disk');
    await expect(two).rejects.toThrow('disk');
    expect(failing).toHaveBeenCalledTimes(1);
    expect(await read('k', async () => 'fresh')).toBe('fresh');
  });

  it('keeps nothing for a source that cannot tell its changes', async () => {
    const read = keptReads<number>({}, ['sales']);
    const load = vi.fn(async () => 1);
    await read('a', load);
    await read('a', load);
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('forgets a read no screen has asked for in a while, and keeps one still in use', async () => {
    const read = keptReads<number>(changes(), ['inventory_items']);
    let n = 0;
    const load = vi.fn(async () => ++n);
    expect(await read('catalogue', load)).toBe(1);
    expect(await read('other', load)).toBe(2);
    // 'catalogue' is asked for again just before it would go; 'other' is not.
    await vi.advanceTimersByTimeAsync(KEPT_READ_IDLE_MS - 1_000);
    expect(await read('catalogue', load)).toBe(1);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(await read('other', load)).toBe(3);
    expect(await read('catalogue', load)).toBe(1);
    // Nobody asks any more: everything goes, and no timer is left behind.
    await vi.advanceTimersByTimeAsync(KEPT_READ_IDLE_MS);
    expect(vi.getTimerCount()).toBe(0);
    expect(await read('catalogue', load)).toBe(4);
    expect(load).toHaveBeenCalledTimes(4);
  });

  it('counts a long load as used when it ends, and stops its timer when a change empties it', async () => {
    const source = changes();
    const read = keptReads<string>(source, ['sales'], { idleMs: 1_000 });
    let finish: (value: string) => void = () => undefined;
    const slow = read('k', () => new Promise<string>((resolve) => (finish = resolve)));
    await vi.advanceTimersByTimeAsync(5_000);
    finish('loaded');
    expect(await slow).toBe('loaded');
    await vi.advanceTimersByTimeAsync(500);
    expect(await read('k', async () => 'again')).toBe('loaded');
    source.emit(['sales']);
    expect(vi.getTimerCount()).toBe(0);
    expect(await read('k', async () => 'after the change')).toBe('after the change');
  });
});
