import { useEffect, useRef } from 'react';
import { ACTIVITY_EVENTS, IdleTimer } from './lock-rules';

/**
 * Calls onIdle after `minutes` without input while active. Any change of
 * active or minutes ends the running timer and starts a fresh one.
 */
export function useIdleLock(active: boolean, minutes: number, onIdle: () => void): void {
  const callback = useRef(onIdle);
  callback.current = onIdle;

  useEffect(() => {
    if (!active || typeof window === 'undefined') return undefined;
    const timer = new IdleTimer(minutes, {
      now: () => Date.now(),
      onIdle: () => callback.current(),
      setInterval: (fn, ms) => window.setInterval(fn, ms),
      clearInterval: (handle) => window.clearInterval(handle as number),
    });
    const touch = () => timer.touch();
    for (const name of ACTIVITY_EVENTS) window.addEventListener(name, touch, { passive: true });
    timer.start();
    return () => {
      timer.stop();
      for (const name of ACTIVITY_EVENTS) window.removeEventListener(name, touch);
    };
  }, [active, minutes]);
}
