// The till's receipts and customer display, supplied from this part of the
// page. The value handed to the till is made once per mount and never
// replaced: the till ties its display effects to it, and a new value would
// make it send the idle view in the middle of a sale.

import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { TillExtrasContext, type TillExtras, type TillReceipt, type TillReceiptSource } from '../till/extras';
import { syncCustomerDisplayWindow } from './display-window';
import { printReceipt } from './print';
import { Receipt } from './Receipt';
import { toReceiptData, type ReceiptData } from './receipt-data';
import { saveReceiptFile } from './save';
import { saveReceiptSettings, subscribeReceiptSettings, useReceiptSettings } from './settings';
import { createTillDisplayLink, type TillDisplayLink } from './till-display';

/** The receipt of a completed sale, with what only the till knows filled in. */
export function tillReceiptData(source: TillReceiptSource): ReceiptData {
  const data = toReceiptData(source.sale, source.business);
  const servedBy = source.servedBy.trim();
  if (!data.servedBy && servedBy) data.servedBy = servedBy;
  if (source.tendered !== undefined) {
    data.tendered = source.tendered;
    data.change = source.change ?? 0;
  }
  return data;
}

const isReceiptData = (receipt: TillReceipt): receipt is ReceiptData =>
  typeof receipt === 'object' && receipt !== null && Array.isArray((receipt as ReceiptData).lines);

function useTillReceiptSettings() {
  const settings = useReceiptSettings();
  return useMemo(
    () => ({
      autoPrint: settings.autoPrint,
      customerScreen: settings.customerScreen,
      message: settings.message,
      mono: settings.font === 'mono',
    }),
    [settings],
  );
}

export function createReceiptTillExtras(display: TillDisplayLink): TillExtras {
  // The off-screen copy of each receipt, which is what gets printed.
  const printable = new WeakMap<ReceiptData, HTMLElement>();

  const extras: TillExtras = {
    makeReceipt: tillReceiptData,
    renderReceipt(receipt: TillReceipt, { printable: forPrint }: { printable: boolean }) {
      if (!isReceiptData(receipt)) return null;
      if (!forPrint) return <Receipt data={receipt} />;
      const keep = (element: HTMLDivElement | null) => {
        if (!element) return;
        printable.set(receipt, element);
        return () => {
          if (printable.get(receipt) === element) printable.delete(receipt);
        };
      };
      return <Receipt data={receipt} ref={keep} />;
    },
    printReceipt: (receipt: TillReceipt, title: string) =>
      printReceipt(isReceiptData(receipt) ? printable.get(receipt) : null, title),
    async saveReceipt(receipt: TillReceipt) {
      if (!isReceiptData(receipt)) return null;
      const result = await saveReceiptFile(receipt);
      if (!result.saved) return null;
      return result.where ? { where: result.where } : {};
    },
    useReceiptSettings: useTillReceiptSettings,
    saveAutoPrint: (on: boolean) => void saveReceiptSettings({ autoPrint: on }),
    publishDisplay: (feed) => display.publish(feed),
    onDisplayHello: (listener) => display.onHello(listener),
    publishIdle: (store) => display.idle(store),
    syncDisplayWindow: (customerScreen: boolean) => void syncCustomerDisplayWindow(customerScreen),
  };
  return Object.freeze(extras);
}

/** Gives the till inside it real receipts, printing, saving and the customer display. */
export function ReceiptTillExtras({ children }: { children: ReactNode }) {
  const [{ display, extras }] = useState(() => {
    const link = createTillDisplayLink();
    return { display: link, extras: createReceiptTillExtras(link) };
  });
  // The display's store block carries the receipt message and face.
  useEffect(() => subscribeReceiptSettings(() => display.refresh()), [display]);
  return <TillExtrasContext.Provider value={extras}>{children}</TillExtrasContext.Provider>;
}
