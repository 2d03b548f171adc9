// The till's open sales for one store and operator: read from storage when
// the pair changes, written back under that pair's own key after every change.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Cart } from './cart';
import {
  closeSale,
  currentSale,
  dropStaleHeldSales,
  finishSale,
  holdSale,
  initialOpenSales,
  newOpenSale,
  newSaleId,
  openSalesKey,
  readHeldList,
  recallHeldSale,
  saveOpenSales,
  switchSale,
  tillStorage,
  writeHeldList,
  type HeldCart,
  type HoldRefusal,
  type OpenSale,
  type OpenSalesState,
  type TillPayment,
  type TillStorage,
} from './open-sales';

export interface OpenSalesOptions {
  max?: number;
  clearHeldAtDayEnd?: boolean;
  matchTransfers?: boolean;
  /** For tests: the storage to use instead of the web view's. */
  storage?: TillStorage;
}

export interface OpenSalesHook {
  sales: OpenSale[];
  current: OpenSale;
  currentId: string;
  draft: Cart;
  pay: TillPayment;
  /** Changes the current sale's cart, or the cart of the sale named. */
  setDraft(next: Cart | ((cart: Cart) => Cart), saleId?: string): void;
  setPay(update: (pay: TillPayment) => TillPayment, saleId?: string): void;
  start(): { ok: true } | { ok: false; reason: HoldRefusal };
  switchTo(id: string): void;
  close(id: string): void;
  finish(id?: string): string;
  held: HeldCart[];
  recall(heldId: string): boolean;
  discardHeld(heldId: string): void;
}

interface Slot {
  key: string;
  storeId: string | null | undefined;
  state: OpenSalesState;
  held: HeldCart[];
}

export function useOpenSales(
  storeId: string | null | undefined,
  operatorId: string | null | undefined,
  { max = 10, clearHeldAtDayEnd = false, matchTransfers = false, storage: given }: OpenSalesOptions = {},
): OpenSalesHook {
  const [storage] = useState<TillStorage>(() => given ?? tillStorage());
  const key = openSalesKey(storeId, operatorId);
  const load = useCallback(
    (): Slot => ({
      key,
      storeId,
      state: initialOpenSales(storage, storeId, operatorId, max),
      held: readHeldList(storage, storeId),
    }),
    // `max` matters only for the first read of a pair, so it is left out.
    [key, storeId, operatorId, storage],
  );
  const [slot, setSlot] = useState<Slot>(load);
  // A new store or operator reads its own state before anything is shown.
  const live = slot.key === key ? slot : load();
  if (live !== slot) setSlot(live);
  const latest = useRef(live);
  latest.current = live;

  useEffect(() => {
    if (live.key === key) saveOpenSales(storage, live.key, live.state);
  }, [live, key, storage]);
  const heldWritten = useRef<HeldCart[] | null>(null);
  useEffect(() => {
    if (heldWritten.current === live.held) return;
    heldWritten.current = live.held;
    writeHeldList(storage, live.storeId, live.held);
  }, [live, storage]);

  const update = useCallback((change: (state: OpenSalesState) => OpenSalesState) => {
    setSlot((prev) => {
      const state = change(prev.state);
      return state === prev.state ? prev : { ...prev, state };
    });
  }, []);

  useEffect(() => {
    if (!clearHeldAtDayEnd) return undefined;
    const run = () => update((state) => dropStaleHeldSales(state, new Date(), matchTransfers));
    run();
    const timer = setInterval(run, 60_000);
    return () => clearInterval(timer);
  }, [clearHeldAtDayEnd, matchTransfers, update, key]);

  const setDraft = useCallback(
    (next: Cart | ((cart: Cart) => Cart), saleId?: string) =>
      update((state) => {
        const target = saleId === undefined ? currentSale(state) : state.sales.find((sale) => sale.id === saleId);
        if (!target) return state;
        const draft = typeof next === 'function' ? next(target.draft) : next;
        if (draft === target.draft) return state;
        return { ...state, sales: state.sales.map((sale) => (sale.id === target.id ? { ...sale, draft } : sale)) };
      }),
    [update],
  );

  const setPay = useCallback(
    (change: (pay: TillPayment) => TillPayment, saleId?: string) =>
      update((state) => {
        const id = saleId ?? currentSale(state).id;
        let changed = false;
        const sales = state.sales.map((sale) => {
          if (sale.id !== id) return sale;
          const pay = change(sale.pay);
          if (pay === sale.pay) return sale;
          changed = true;
          return { ...sale, pay };
        });
        return changed ? { ...state, sales } : state;
      }),
    [update],
  );

  const start = useCallback((): { ok: true } | { ok: false; reason: HoldRefusal } => {
    const result = holdSale(latest.current.state, newSaleId(), new Date(), max);
    if (result.reason) return { ok: false, reason: result.reason };
    update(() => result.state);
    return { ok: true };
  }, [max, update]);

  const switchTo = useCallback((id: string) => update((state) => switchSale(state, id, new Date())), [update]);
  const close = useCallback((id: string) => update((state) => closeSale(state, id)), [update]);
  const finish = useCallback(
    (id?: string): string => {
      const state = latest.current.state;
      const next = finishSale(state, id ?? currentSale(state).id, newSaleId());
      update(() => next);
      return currentSale(next).id;
    },
    [update],
  );

  const recall = useCallback(
    (heldId: string): boolean => {
      const { state, held } = latest.current;
      const entry = held.find((cart) => cart.id === heldId);
      if (!entry) return false;
      const next = recallHeldSale(state, { ...newOpenSale(newSaleId()), draft: entry.draft }, new Date(), max);
      if (!next) return false;
      setSlot((prev) => ({ ...prev, state: next, held: prev.held.filter((cart) => cart.id !== heldId) }));
      return true;
    },
    [max],
  );

  const discardHeld = useCallback((heldId: string) => {
    setSlot((prev) => ({ ...prev, held: prev.held.filter((cart) => cart.id !== heldId) }));
  }, []);

  const current = currentSale(live.state);
  return useMemo(
    () => ({
      sales: live.state.sales,
      current,
      currentId: current.id,
      draft: current.draft,
      pay: current.pay,
      setDraft,
      setPay,
      start,
      switchTo,
      close,
      finish,
      held: live.held,
      recall,
      discardHeld,
    }),
    [live, current, setDraft, setPay, start, switchTo, close, finish, recall, discardHeld],
  );
}
