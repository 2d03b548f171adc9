// What the till hands to the receipts and to the customer display. Both live
// elsewhere; the till reaches them through this context, whose default does
// nothing, so the till sells just the same when neither is supplied.

import { createContext, useContext, useMemo, type ReactNode } from 'react';
import type { TaxConfig } from '../engine/tax';
import type { SaleView } from '../store-api/types';
import type { Cart, SaleDiscount } from './cart';
import type { PayMethod } from './open-sales';

/** The business record fields a receipt reads. */
export interface TillBusiness {
  name?: string;
  address?: unknown;
  phone_no?: string;
  tax_id?: string;
  profile_photo_url?: string;
}

/** A completed sale as the till shows it: the stored sale plus what only the till knows. */
export interface TillReceiptSource {
  sale: SaleView;
  business: TillBusiness | null;
  /** The operator's name, for a sale record without one. */
  servedBy: string;
  /** Cash only: what was handed over and the change, in naira. */
  tendered?: number;
  change?: number;
}

/** The receipt of a completed sale, made once by the receipts part from the source. */
export type TillReceipt = unknown;

/** Everything on the till that the customer display shows. */
export interface TillDisplayFeed {
  taxConfig: TaxConfig | null;
  cart: Cart;
  method: PayMethod;
  tendered: string | null;
  reviewing: boolean;
  hasDeposit: boolean;
  latestKey: string | null;
  operatorName: string;
  /** The raw reply of the transfer-account query, for the display to read. */
  depositAccount: unknown;
  store: { name: string; logo?: string; address: unknown; phone?: string };
  /** ISO time the current sale became current. */
  at: string;
  done: TillDoneSummary | null;
  waiting: { cart: Cart; matched: boolean } | null;
}

/** The thank-you summary after a sale. */
export interface TillDoneSummary {
  cart: Cart;
  customer: Cart['customer'];
  discount: SaleDiscount | null;
  method: PayMethod;
  tendered: number | null;
  taxConfig: TaxConfig | null;
}

export interface TillExtras {
  /** Turns a completed sale into its receipt. */
  makeReceipt(source: TillReceiptSource): TillReceipt;
  /** The receipt shown on the till after a sale; null shows nothing. */
  renderReceipt(receipt: TillReceipt, options: { printable: boolean }): ReactNode;
  /** Prints the receipt; answers false when printing could not start. */
  printReceipt(receipt: TillReceipt, title: string): Promise<boolean>;
  /** Saves the receipt as a file; answers where, or null when the person cancelled. */
  saveReceipt(receipt: TillReceipt): Promise<{ where?: string } | null>;
  /** The receipt settings the till reads. */
  useReceiptSettings(): { autoPrint: boolean; customerScreen: boolean; message: string; mono: boolean };
  saveAutoPrint(on: boolean): void;
  /** Sends the till's state to the customer display (the display compares and converts it). */
  publishDisplay(feed: TillDisplayFeed): void;
  /** Calls back when the display asks for the latest state; answers the unsubscribe. */
  onDisplayHello(listener: () => void): () => void;
  /** The till closed: the display goes back to its idle view. */
  publishIdle(store: TillDisplayFeed['store']): void;
  /** Opens or closes the display window to match the setting. */
  syncDisplayWindow(customerScreen: boolean): void;
}

const NO_RECEIPT_SETTINGS = { autoPrint: false, customerScreen: false, message: '', mono: false };

export const NO_TILL_EXTRAS: TillExtras = Object.freeze({
  makeReceipt: (source: TillReceiptSource) => source,
  renderReceipt: () => null,
  printReceipt: async () => false,
  saveReceipt: async () => null,
  useReceiptSettings: () => NO_RECEIPT_SETTINGS,
  saveAutoPrint: () => undefined,
  publishDisplay: () => undefined,
  onDisplayHello: () => () => undefined,
  publishIdle: () => undefined,
  syncDisplayWindow: () => undefined,
});

export const TillExtrasContext = createContext<TillExtras>(NO_TILL_EXTRAS);
TillExtrasContext.displayName = 'TillExtras';

/** Keeps one value while `extras` is the same object, so the till's display feed is not reset by a redraw. */
export function TillExtrasProvider({ extras, children }: { extras: Partial<TillExtras>; children: ReactNode }) {
  const value = useMemo(() => ({ ...NO_TILL_EXTRAS, ...extras }), [extras]);
  return <TillExtrasContext.Provider value={value}>{children}</TillExtrasContext.Provider>;
}

export function useTillExtras(): TillExtras {
  return useContext(TillExtrasContext);
}
