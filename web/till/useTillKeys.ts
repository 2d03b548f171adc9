// The till's window-wide keys: the keyboard-wedge scanner and the shortcuts.
// Both listen once for the screen's life and read the screen's latest state
// through a ref, so a key always acts on what is on screen now.

import { useEffect, useRef, type RefObject } from 'react';
import { tillShortcut, WedgeScanner } from './keys';
import type { PayMethod } from './open-sales';
import { isTextField } from './screen-helpers';
import type { OpenSalesHook } from './useOpenSales';

export interface ScannerTargets {
  tillDialogOpen: boolean;
  searchRef: RefObject<HTMLInputElement | null>;
  lookUpCode: (code: string) => Promise<void>;
  startPayment: () => void;
}

/** Codes typed fast by a scanner are looked up wherever the focus is. */
export function useScannerKeys(targets: ScannerTargets) {
  const scanner = useRef(new WedgeScanner());
  const latest = useRef(targets);
  latest.current = targets;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const active = document.activeElement;
      const t = latest.current;
      const action = scanner.current.press(event, performance.now(), {
        tillDialogOpen: t.tillDialogOpen,
        inTextField: isTextField(active),
        anyDialog: document.querySelector('[role="dialog"]') !== null,
        bareFocus: !active || active === document.body || active instanceof HTMLSelectElement,
      });
      if (action.kind === 'none') return;
      event.preventDefault();
      if (action.kind === 'focus-search') t.searchRef.current?.focus();
      else if (action.kind === 'lookup') void t.lookUpCode(action.code);
      else t.startPayment();
    };
    // Moving into or out of a text field ends any scan in progress.
    const onFocusMove = (event: FocusEvent) => {
      if (event.target instanceof Element && isTextField(event.target)) scanner.current.reset();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('focusin', onFocusMove);
    window.addEventListener('focusout', onFocusMove);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('focusin', onFocusMove);
      window.removeEventListener('focusout', onFocusMove);
    };
  }, []);
}

export interface ShortcutTargets {
  open: OpenSalesHook;
  hasLines: boolean;
  tillDialogOpen: boolean;
  hasRemovedLine: boolean;
  receiptShowing: boolean;
  mayDiscount: boolean;
  goToTab: (id: string) => void;
  holdCurrentSale: () => void;
  undoRemove: () => void;
  completeSale: (fromShortcut: boolean) => void;
  chooseMethod: (method: PayMethod) => void;
  printLastReceipt: () => Promise<void>;
  openCustomer: () => void;
  openDiscount: () => void;
  openCode: () => void;
}

export function useTillShortcuts(targets: ShortcutTargets) {
  const latest = useRef(targets);
  latest.current = targets;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const s = latest.current;
      const o = s.open;
      const decision = tillShortcut(event, {
        tillDialogOpen: s.tillDialogOpen,
        openSales: o.sales.length,
        hasLines: s.hasLines,
        hasRemovedLine: s.hasRemovedLine,
        receiptShowing: s.receiptShowing,
        mayDiscount: s.mayDiscount,
      });
      if (!decision) return;
      if (decision.prevent) event.preventDefault();
      const action = decision.action;
      if (!action) return;
      const index = o.sales.findIndex((sale) => sale.id === o.currentId);
      switch (action.kind) {
        case 'method':
          s.chooseMethod(action.method);
          break;
        case 'next-tab':
          s.goToTab(o.sales[(index + 1) % o.sales.length].id);
          break;
        case 'previous-tab':
          s.goToTab(o.sales[(index - 1 + o.sales.length) % o.sales.length].id);
          break;
        case 'hold':
          s.holdCurrentSale();
          break;
        case 'undo-remove':
          s.undoRemove();
          break;
        case 'complete':
          s.completeSale(true);
          break;
        case 'close-sale':
          o.close(o.currentId);
          break;
        case 'print':
          void s.printLastReceipt();
          break;
        case 'customer':
          s.openCustomer();
          break;
        case 'discount':
          s.openDiscount();
          break;
        case 'code':
          s.openCode();
          break;
        case 'tab':
          s.goToTab(o.sales[action.index].id);
          break;
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
