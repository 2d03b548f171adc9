import { useCallback, useEffect, useRef, useState } from 'react';

/** The value as it was when it last stayed unchanged for `delay` ms; the first value at once. */
export function useDebouncedValue<T>(value: T, delay = 250): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), delay);
    return () => clearTimeout(timer);
  }, [value, delay]);
  return settled;
}

export interface OwnTimer {
  /** Runs `run` after `ms`, replacing a run still waiting. */
  start: (run: () => void, ms: number) => void;
  clear: () => void;
}

/**
 * One timer that belongs to a component: starting it again replaces the
 * pending run, and unmounting clears it, so nothing fires into a component
 * (or a page) that has gone.
 */
export function useOwnTimer(): OwnTimer {
  const handle = useRef<ReturnType<typeof setTimeout> | null>(null);
  const clear = useCallback(() => {
    if (handle.current !== null) clearTimeout(handle.current);
    handle.current = null;
  }, []);
  const start = useCallback(
    (run: () => void, ms: number) => {
      clear();
      handle.current = setTimeout(() => {
        handle.current = null;
        run();
      }, ms);
    },
    [clear],
  );
  useEffect(() => clear, [clear]);
  return useRef({ start, clear }).current;
}

/**
 * Runs `run` once the next frame has been painted (a timer set from an
 * animation callback fires after that frame's paint). Returns what cancels it.
 * For work that must not hold up what a change has just put on the screen.
 */
export function afterNextPaint(run: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(run, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

/** 12 random bytes as 24 lower-case hexadecimal characters. */
export function randomHexId(): string {
  const bytes = new Uint8Array(12);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}
