import { useEffect, useState } from 'react';
import { LOCK_POLL_MS } from './lock-rules';

/** The current time, refreshed every half second while ticking is on. */
export function useNow(ticking: boolean, now: () => number = Date.now): number {
  const [time, setTime] = useState(now);
  useEffect(() => {
    setTime(now());
    if (!ticking) return undefined;
    const handle = window.setInterval(() => setTime(now()), LOCK_POLL_MS);
    return () => window.clearInterval(handle);
  }, [ticking, now]);
  return time;
}
