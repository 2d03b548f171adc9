// Feeding the customer display: the till's state goes to the display window
// whenever it changes, again when the display asks, and the idle view when
// the till closes.

import { useEffect, useMemo, useRef } from 'react';
import type { BankDeposit } from './open-sales';
import type { TillDisplayFeed, TillExtras } from './extras';
import { isWaitingOnTransfer } from './payment';
import type { OpenSalesHook } from './useOpenSales';
import { afterNextPaint } from '../ui/utils';

export interface DisplayInputs extends Omit<TillDisplayFeed, 'store' | 'waiting' | 'cart' | 'method' | 'tendered' | 'hasDeposit'> {
  extras: TillExtras;
  customerScreen: boolean;
  business: unknown;
  open: OpenSalesHook;
  matching: boolean;
  matches: Map<string, BankDeposit>;
}

export function useCustomerDisplay(inputs: DisplayInputs) {
  const { extras, customerScreen, business, open, matching, matches } = inputs;
  const { taxConfig, reviewing, latestKey, operatorName, depositAccount, at, done } = inputs;
  const { draft, pay } = open;
  const store = useMemo(() => {
    const b = (business ?? {}) as { name?: string; profile_photo_url?: string; address?: unknown; phone_no?: string };
    return { name: b.name ?? '', logo: b.profile_photo_url, address: b.address ?? null, phone: b.phone_no };
  }, [business]);
  const waitingSale = useMemo(() => {
    const others = open.sales.filter((s) => s.id !== open.currentId && isWaitingOnTransfer(s, matching));
    others.sort((a, b) => (b.pay.since ?? '').localeCompare(a.pay.since ?? ''));
    return others[0] ? { cart: others[0].draft, matched: matches.has(others[0].id) } : null;
  }, [open.sales, open.currentId, matching, matches]);
  const feedText = useRef('');
  const feed = useMemo(
    () => ({
      taxConfig,
      cart: draft,
      method: pay.method,
      tendered: pay.tendered,
      reviewing,
      hasDeposit: pay.deposit !== null,
      latestKey,
      operatorName,
      depositAccount,
      store,
      at,
      done,
      waiting: waitingSale,
    }),
    [taxConfig, draft, pay, reviewing, latestKey, operatorName, depositAccount, store, at, done, waitingSale],
  );
  const latestFeed = useRef(feed);
  latestFeed.current = feed;
  useEffect(() => {
    const send = () => {
      const text = JSON.stringify(feed);
      if (text === feedText.current) return;
      feedText.current = text;
      extras.publishDisplay(feed);
    };
    if (!feed.done) {
      send();
      return undefined;
    }
    // A sale was just completed: its receipt is painted first, then the display is told.
    return afterNextPaint(send);
  }, [feed, extras]);
  useEffect(() => extras.onDisplayHello(() => extras.publishDisplay(latestFeed.current)), [extras]);
  useEffect(() => () => extras.publishIdle(latestFeed.current.store), [extras]);
  useEffect(() => {
    extras.syncDisplayWindow(customerScreen);
    const timer = setInterval(() => extras.syncDisplayWindow(customerScreen), 10_000);
    return () => clearInterval(timer);
  }, [extras, customerScreen]);
}
