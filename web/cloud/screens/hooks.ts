// Small state helpers of the account screens.

import { useEffect, useState } from 'react';
import { useStoreSession } from '../../frame/contracts/store-session';
import { connectivity } from '../connectivity';

/** Seconds left before something may be asked again; goes down by one each second while above 0. */
export function useCountdown(): [number, (seconds: number) => void] {
  const [left, setLeft] = useState(0);
  useEffect(() => {
    if (left <= 0) return;
    const timer = setTimeout(() => setLeft((s) => Math.max(0, s - 1)), 1000);
    return () => clearTimeout(timer);
  }, [left]);
  return [left, setLeft];
}

/**
 * Whether the cloud answers: the open store's view when a store session is
 * provided, else the page's connectivity monitor (before any store is open the
 * session's default would always say offline).
 */
export function useCloudOnline(): boolean {
  const session = useStoreSession();
  const [monitorOnline, setMonitorOnline] = useState(() => connectivity.isOnline());
  useEffect(() => {
    setMonitorOnline(connectivity.isOnline());
    return connectivity.subscribe(setMonitorOnline);
  }, []);
  return session.supported ? session.online : monitorOnline;
}
