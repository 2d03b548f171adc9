// The switches of the cloud client that other parts of the page set: the API
// base address, the client identifier, the offline-only block, and the
// settings service the client reads and writes (the page's own, or a stand-in
// in tests).

import { settingsStore, type AppSettings, type SettingsAccess } from '../store/settings';

/** What the cloud client needs of the settings service. */
export interface CloudSettings extends SettingsAccess {
  load(): Promise<AppSettings>;
}

let settings: CloudSettings = settingsStore;

export function cloudSettings(): CloudSettings {
  return settings;
}

/** Replaces the settings service the client uses; null restores the page's own. */
export function setSettingsService(service: CloudSettings | null): void {
  settings = service ?? settingsStore;
  settingsLoad = null;
}

const env = import.meta.env as Record<string, string | boolean | undefined>;

function configured(name: string): string {
  const value = env[name];
  return typeof value === 'string' ? value.trim() : '';
}

export const stripTrailingSlashes = (address: string): string => address.replace(/\/+$/, '');

/** Both come from the build; neither has a value built into the logic. */
export const CONFIGURED_API_BASE_URL = stripTrailingSlashes(configured('VITE_API_BASE_URL'));
export const CONFIGURED_CLIENT_ID = configured('VITE_API_CLIENT_ID');

/**
 * The customer-facing web application that shows an order's tracking page,
 * and the Code 128 barcode image service. Both come from the build, beside
 * the server address; without them a tracking link goes to the cloud server's
 * own address and barcodes are drawn on this computer.
 */
export const CONFIGURED_ORDER_TRACKING_BASE = stripTrailingSlashes(configured('VITE_ORDER_TRACKING_BASE'));
export const CONFIGURED_BARCODE_IMAGE_BASE = configured('VITE_BARCODE_IMAGE_BASE');

/** The tracking base: the build's, else the origin of the current server address ('' when there is none). */
export function orderTrackingBase(): string {
  if (CONFIGURED_ORDER_TRACKING_BASE) return CONFIGURED_ORDER_TRACKING_BASE;
  try {
    return new URL(getApiBaseUrl()).origin;
  } catch {
    return '';
  }
}

export const BASE_URL_REFUSAL = 'The server address must begin with https://.';

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]']);

/**
 * Session tokens travel with every request, so the cloud is only ever reached
 * over TLS; plain http is accepted only for this computer's own loopback
 * (the cloud stand-in of tests and demos).
 */
export function isAcceptableBaseUrl(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.protocol === 'https:') return true;
  return url.protocol === 'http:' && (LOOPBACK_HOSTS.has(url.hostname) || url.hostname.startsWith('127.'));
}

type BaseListener = (base: string) => void;
let currentBase = CONFIGURED_API_BASE_URL;
const baseListeners = new Set<BaseListener>();

/** The current API base address, without trailing slashes; empty when none is configured. */
export function getApiBaseUrl(): string {
  return currentBase;
}

/** Lets the client follow the base (its own base address). */
export function onApiBaseUrlChange(listener: BaseListener): () => void {
  baseListeners.add(listener);
  return () => {
    baseListeners.delete(listener);
  };
}

function applyBase(address: string): void {
  currentBase = address;
  for (const listener of [...baseListeners]) listener(address);
}

/** Makes the address the base for the whole page and remembers it. */
export async function setApiBaseUrl(address: string): Promise<void> {
  const base = stripTrailingSlashes(address.trim());
  if (!isAcceptableBaseUrl(base)) throw new Error(BASE_URL_REFUSAL);
  applyBase(base);
  await settings.save({ apiBaseUrl: base });
}

/** Back to the address of the build; for tests. */
export function resetApiBaseUrl(address: string = CONFIGURED_API_BASE_URL): void {
  applyBase(stripTrailingSlashes(address));
}

/** The client identifier: the settings record's, when set, else the build's. */
export function clientId(): string {
  const own = settings.get().clientId;
  return typeof own === 'string' && own !== '' ? own : CONFIGURED_CLIENT_ID;
}

let settingsLoad: Promise<AppSettings> | null = null;

/**
 * The one load of the settings record for the whole page run; a saved base
 * address replaces the build's. A stored address that may not carry the
 * session (see isAcceptableBaseUrl) is left unused.
 */
export function loadSettings(): Promise<AppSettings> {
  if (!settingsLoad) {
    const pending = settings.load().then((record) => {
      const saved = typeof record.apiBaseUrl === 'string' ? stripTrailingSlashes(record.apiBaseUrl.trim()) : '';
      if (saved !== '') {
        if (isAcceptableBaseUrl(saved)) applyBase(saved);
        else console.warn('Ignoring the saved server address: it must begin with https://.');
      }
      return record;
    });
    // A load that failed may succeed later; it is not kept.
    pending.catch(() => {
      if (settingsLoad === pending) settingsLoad = null;
    });
    settingsLoad = pending;
  }
  return settingsLoad;
}

let offlineOnly = false;

export const OFFLINE_ONLY_TEXT = 'This is not available without a Kavra account.';

/** On for an offline store: every request of the cloud client is then refused. */
export function setOfflineOnlyMode(on: boolean): void {
  offlineOnly = on;
}

export function isOfflineOnlyMode(): boolean {
  return offlineOnly;
}
