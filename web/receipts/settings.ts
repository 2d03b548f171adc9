// How receipts look and print on this computer, and whether the customer
// screen is used: a device preference in local storage, shared by everyone
// who sells at this till. Read once per page, then held in memory.

import { useSyncExternalStore } from 'react';
import { pageStorage } from '../ui/pageStorage';

export const RECEIPT_SETTINGS_KEY = 'kavra.receipt';
/** An older switch for automatic printing; only read, never written or removed. */
export const LEGACY_AUTO_PRINT_KEY = 'kavra.pos.autoPrint';
export const RECEIPT_TEXT_MAX = 120;

export type ReceiptFont = 'sans' | 'mono';
export type ReceiptPaper = '80' | '58';

export interface ReceiptSettings {
  message: string;
  returns: string;
  showCustomer: boolean;
  showItemCount: boolean;
  showTaxId: boolean;
  showLogo: boolean;
  font: ReceiptFont;
  paper: ReceiptPaper;
  autoPrint: boolean;
  customerScreen: boolean;
}

export const RECEIPT_DEFAULTS: Readonly<ReceiptSettings> = Object.freeze({
  message: 'Thank you for shopping with us',
  returns: '',
  showCustomer: true,
  showItemCount: true,
  showTaxId: false,
  showLogo: true,
  font: 'sans',
  paper: '80',
  autoPrint: true,
  customerScreen: true,
});

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const text = (value: unknown, fallback: string): string =>
  typeof value === 'string' ? value.slice(0, RECEIPT_TEXT_MAX) : fallback;

const flag = (value: unknown, fallback: boolean): boolean => (typeof value === 'boolean' ? value : fallback);

/** A settings record from anything: every field checked, a bad one replaced by its default. */
export function normaliseReceiptSettings(value: unknown, autoPrintDefault = RECEIPT_DEFAULTS.autoPrint): ReceiptSettings {
  const v = isRecord(value) ? value : {};
  const d = RECEIPT_DEFAULTS;
  return {
    message: text(v.message, d.message),
    returns: text(v.returns, d.returns),
    showCustomer: flag(v.showCustomer, d.showCustomer),
    showItemCount: flag(v.showItemCount, d.showItemCount),
    showTaxId: flag(v.showTaxId, d.showTaxId),
    showLogo: flag(v.showLogo, d.showLogo),
    font: v.font === 'mono' ? 'mono' : 'sans',
    paper: v.paper === '58' ? '58' : '80',
    autoPrint: flag(v.autoPrint, autoPrintDefault),
    customerScreen: flag(v.customerScreen, d.customerScreen),
  };
}

/** The legacy switch: "off" (raw, or as a JSON text) turns automatic printing off. */
function legacyAutoPrint(store: Storage): boolean {
  const raw = store.getItem(LEGACY_AUTO_PRINT_KEY);
  return !(raw === 'off' || raw === '"off"');
}

function load(): ReceiptSettings {
  try {
    const store = pageStorage();
    if (!store) return { ...RECEIPT_DEFAULTS };
    const raw = store.getItem(RECEIPT_SETTINGS_KEY);
    const parsed: unknown = raw === null ? null : JSON.parse(raw);
    return normaliseReceiptSettings(parsed, legacyAutoPrint(store));
  } catch {
    return { ...RECEIPT_DEFAULTS };
  }
}

let current: ReceiptSettings | null = null;
const listeners = new Set<() => void>();

/** The current settings, loaded on first use. */
export function readReceiptSettings(): ReceiptSettings {
  current ??= load();
  return current;
}

/** Merges, checks, keeps and stores the settings, and tells every listener. */
export function saveReceiptSettings(patch: Partial<ReceiptSettings>): ReceiptSettings {
  const next = normaliseReceiptSettings({ ...readReceiptSettings(), ...patch });
  current = next;
  try {
    pageStorage()?.setItem(RECEIPT_SETTINGS_KEY, JSON.stringify(next));
  } catch {
    // A full or blocked storage: the settings still apply until the page reloads.
  }
  for (const listener of [...listeners]) listener();
  return next;
}

export function subscribeReceiptSettings(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** The current settings; re-renders whenever they are saved. */
export function useReceiptSettings(): ReceiptSettings {
  return useSyncExternalStore(subscribeReceiptSettings, readReceiptSettings, readReceiptSettings);
}

/** Drops the settings held in memory so the next read loads them again (tests, storage reset). */
export function forgetReceiptSettings(): void {
  current = null;
}
