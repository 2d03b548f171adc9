// Reads that a screen asks for again and again while nothing they depend on
// changes (the all-time sales figures under every page of a list, the
// catalogue under every preview of an import). Each is kept by a key until the
// engine announces a committed change to one of the collections it reads.
import type { ChangeListener } from './engine';

export interface ChangeSource {
  subscribe?: (listener: ChangeListener) => () => void;
}

export type KeptRead<T> = (key: string, load: () => Promise<T>) => Promise<T>;

/**
 * A keyed store of reads of `collections`, emptied by every change event that
 * names one of them. A failed read is not kept. Without change events (a bare
 * test double) nothing is kept and every call loads.
 */
export function keptReads<T>(source: ChangeSource, collections: readonly string[]): KeptRead<T> {
  if (typeof source.subscribe !== 'function') return (_key, load) => load();
  const kept = new Map<string, Promise<T>>();
  source.subscribe((change) => {
    if ((change.collections ?? []).some((name) => collections.includes(name))) kept.clear();
  });
  return (key, load) => {
    const known = kept.get(key);
    if (known) return known;
    const read = load();
    kept.set(key, read);
    read.catch(() => {
      if (kept.get(key) === read) kept.delete(key);
    });
    return read;
  };
}
