// Reads that a screen asks for again and again while nothing they depend on
// changes (the all-time sales figures under every page of a list, the
// catalogue under every preview of an import). Each is kept by a key until the
// engine announces a committed change to one of the collections it reads, or
// until no screen has asked for it for a while: a read can hold a whole
// collection, which must not stay in the page once its screen is left.
import type { ChangeListener } from './engine';

export interface ChangeSource {
  subscribe?: (listener: ChangeListener) => () => void;
}

export type KeptRead<T> = (key: string, load: () => Promise<T>) => Promise<T>;

/** How long a kept read nobody asked for stays in the page. */
export const KEPT_READ_IDLE_MS = 60_000;

export interface KeptReadOptions {
  /** Forget a read this long after it was last asked for or finished loading. */
  idleMs?: number;
}

interface Entry<T> {
  read: Promise<T>;
  /** When it was last asked for or finished loading; never forgotten while it loads. */
  usedAt: number;
}

/**
 * A keyed store of reads of `collections`, emptied by every change event that
 * names one of them. A failed read is not kept. Without change events (a bare
 * test double) nothing is kept and every call loads. A timer runs only while
 * something is kept.
 */
export function keptReads<T>(
  source: ChangeSource,
  collections: readonly string[],
  { idleMs = KEPT_READ_IDLE_MS }: KeptReadOptions = {},
): KeptRead<T> {
  if (typeof source.subscribe !== 'function') return (_key, load) => load();
  const kept = new Map<string, Entry<T>>();
  let sweep: ReturnType<typeof setTimeout> | null = null;

  const stopSweep = () => {
    if (sweep !== null) clearTimeout(sweep);
    sweep = null;
  };
  const armSweep = () => {
    if (sweep !== null || kept.size === 0) return;
    let oldest = Infinity;
    for (const entry of kept.values()) oldest = Math.min(oldest, entry.usedAt);
    if (oldest === Infinity) return; // only loads in flight: armed again when one ends
    sweep = setTimeout(forgetIdle, Math.max(0, oldest + idleMs - Date.now()));
  };
  function forgetIdle() {
    sweep = null;
    const now = Date.now();
    for (const [key, entry] of kept) if (now - entry.usedAt >= idleMs) kept.delete(key);
    armSweep();
  }

  source.subscribe((change) => {
    if (!(change.collections ?? []).some((name) => collections.includes(name))) return;
    kept.clear();
    stopSweep();
  });
  return (key, load) => {
    const known = kept.get(key);
    if (known) {
      if (known.usedAt !== Infinity) known.usedAt = Date.now();
      return known.read;
    }
    const read = load();
    const entry: Entry<T> = { read, usedAt: Infinity };
    kept.set(key, entry);
    read.then(
      // A long load counts as a use when it ends, so it is not forgotten at once.
      () => {
        if (kept.get(key) !== entry) return;
        entry.usedAt = Date.now();
        armSweep();
      },
      () => {
        if (kept.get(key) === entry) kept.delete(key);
      },
    );
    return read;
  };
}
