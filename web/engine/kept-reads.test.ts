import { describe, expect, it, vi } from 'vitest';
import type { ChangeEvent, ChangeListener } from './engine';
import { keptReads } from './kept-reads';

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
});
