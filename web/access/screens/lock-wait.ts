// The wait a locked account shows on the sign-in screen: counted down against
// the clock, read every half second, so a sleeping computer never shows a
// stale wait when it wakes.

import { useCallback, useEffect, useState } from 'react';

export const WAIT_TICK_MS = 500;

interface Clock {
  until: number | null;
  now: number;
}

export interface LockWait {
  /** Milliseconds still to wait; 0 when free. */
  remaining: number;
  /** Waits `ms` from now; 0 or less ends the wait. */
  waitFor(ms: number): void;
  /** Waits at least `ms` from now, keeping a longer wait already running. */
  extendTo(ms: number): void;
}

export function useLockWait(): LockWait {
  const [clock, setClock] = useState<Clock>(() => ({ until: null, now: Date.now() }));
  const running = clock.until !== null;

  useEffect(() => {
    if (!running) return undefined;
    const timer = setInterval(() => {
      setClock((c) => {
        const now = Date.now();
        return c.until !== null && now >= c.until ? { until: null, now } : { ...c, now };
      });
    }, WAIT_TICK_MS);
    return () => clearInterval(timer);
  }, [running]);

  const waitFor = useCallback((ms: number) => {
    const now = Date.now();
    setClock({ until: ms > 0 ? now + ms : null, now });
  }, []);

  const extendTo = useCallback((ms: number) => {
    const now = Date.now();
    setClock((c) => {
      const until = Math.max(c.until ?? 0, ms > 0 ? now + ms : 0);
      return { until: until > now ? until : null, now };
    });
  }, []);

  const remaining = clock.until === null ? 0 : Math.max(0, clock.until - clock.now);
  return { remaining, waitFor, extendTo };
}
