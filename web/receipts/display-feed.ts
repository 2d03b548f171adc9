// The till's side of the customer display: send the record when the till
// opens and then only when it changes, answer the display's hello with the
// latest record, and leave the display idle when the till closes. Also the
// finished-sale summary, which stays up for 8 s or until the next sale starts.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { onCustomerDisplayHello, publishCustomerDisplay } from './display-channel';
import { idleDisplayState, type CustomerDisplayState, type DoneDisplaySummary } from './display-state';

export const DONE_SUMMARY_MS = 8000;

export interface DisplayFeed {
  /** Sends the record unless it is the same as the last one sent. */
  update(state: CustomerDisplayState): void;
  /** Sends the latest record again (the display said hello). */
  resend(): void;
  /** Sends the idle record of the last store block (the till closed). */
  close(): void;
}

export function createDisplayFeed(send: (state: CustomerDisplayState) => unknown = publishCustomerDisplay): DisplayFeed {
  let latest: CustomerDisplayState | null = null;
  let lastSent: string | null = null;
  const deliver = (state: CustomerDisplayState, json: string) => {
    lastSent = json;
    void send(state);
  };
  return {
    update(state) {
      latest = state;
      const json = JSON.stringify(state);
      if (json !== lastSent) deliver(state, json);
    },
    resend() {
      if (latest) deliver(latest, JSON.stringify(latest));
    },
    close() {
      if (!latest) return;
      const idle = idleDisplayState(latest.store);
      deliver(idle, JSON.stringify(idle));
    },
  };
}

/** Keeps the display in step with the till's record while the till screen is shown. */
export function useCustomerDisplayFeed(state: CustomerDisplayState | null): void {
  const feed = useMemo(() => createDisplayFeed(), []);
  useEffect(() => {
    if (state) feed.update(state);
  }, [feed, state]);
  useEffect(() => {
    const stop = onCustomerDisplayHello(() => feed.resend());
    return () => {
      stop();
      feed.close();
    };
  }, [feed]);
}

/** The finished sale's summary: dropped after 8 s, or at once when the cart has a line again. */
export function useDoneDisplaySummary(cartHasLines: boolean): [DoneDisplaySummary | null, (done: DoneDisplaySummary | null) => void] {
  const [done, setDone] = useState<DoneDisplaySummary | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const clearTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  const show = useCallback((next: DoneDisplaySummary | null) => {
    clearTimer();
    setDone(next);
    if (next) timer.current = setTimeout(() => setDone(null), DONE_SUMMARY_MS);
  }, []);

  useEffect(() => {
    if (cartHasLines) show(null);
  }, [cartHasLines, show]);

  useEffect(() => clearTimer, []);
  return [done, show];
}
