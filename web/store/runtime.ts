// The desktop runtime's decisions that need no React: which mode the computer
// is in, how the offline store is opened, and which screens an engine change
// makes stale.

import type { DesktopDriver, Engine, ChangeEvent } from '../engine';
import { messageOf } from '../frame/contracts/desktop';
import type { Role } from '../frame/permissions';
import { withSecretStoreHelp } from './secret-store-help';
import type { AppSettings, InstallRecord } from './settings';

export type InstallMode = 'offline' | 'linked' | 'start-screen';

export function installMode(settings: AppSettings): InstallMode {
  if (settings.install?.mode === 'offline') return 'offline';
  if (settings.install?.mode === 'linked' || settings.accessToken || settings.refreshToken) return 'linked';
  return 'start-screen';
}

/**
 * Whether the install record names a store whose set-up was finished. Besides
 * the flag itself, a record that names a store (its id, file and key) with no
 * set-up in progress counts: a damaged flag must never send the owner into a
 * new set-up that writes a new store over the record of the one they have.
 */
export function isSetUp(install: InstallRecord | null | undefined): boolean {
  if (!install) return false;
  if (install.setupComplete === true) return true;
  return !install.wizard && !!install.storeId && !!install.dbName && !!install.secretName;
}

export type StoreProblemKind = 'key-missing' | 'wrong-key' | 'not-a-store' | 'other';

export interface StoreProblem {
  kind: StoreProblemKind;
  message: string;
}

export const STORE_KEY_MISSING =
  'This computer does not have the key to open your store. Enter your recovery code, or restore a backup.';
export const STORE_WRONG_KEY =
  "The store could not be opened with this computer's key. Enter your recovery code or restore a backup.";
export const STORE_NOT_SET_UP = 'This store has not been set up.';
export const STORE_NOT_A_STORE = 'This file is not an Offline-only Kavra store.';
export const STORE_FILE_MISSING =
  "This computer no longer has your store's file. Restore a backup to carry on.";

export class StoreKeyMissingError extends Error {
  constructor() {
    super(STORE_KEY_MISSING);
    this.name = 'StoreKeyMissingError';
  }
}

export class StoreOpenError extends Error {
  constructor(
    message: string,
    readonly kind: Exclude<StoreProblemKind, 'key-missing'>,
  ) {
    super(message);
    this.name = 'StoreOpenError';
  }
}

export function problemOf(error: unknown): StoreProblem {
  if (error instanceof StoreKeyMissingError) return { kind: 'key-missing', message: error.message };
  if (error instanceof StoreOpenError) return { kind: error.kind, message: error.message };
  return { kind: 'other', message: messageOf(error) };
}

/** The native calls opening a store needs. */
export interface StoreOpenNative {
  secretGet(name: string): Promise<string | null>;
  dbOpen(path: string, key: string, options?: { create?: boolean }): Promise<null>;
  dbClose(): Promise<null>;
}

/** Opens the store's database file with its key from the keychain. */
export async function openStore(native: StoreOpenNative, install: InstallRecord | null | undefined): Promise<void> {
  if (!install?.dbName || !install.secretName) throw new StoreOpenError(STORE_NOT_SET_UP, 'other');
  let key: string | null;
  try {
    key = await native.secretGet(install.secretName);
  } catch (error) {
    // The key is there but the keyring cannot be used: nothing is wrong with the store.
    throw new StoreOpenError(withSecretStoreHelp(messageOf(error)), 'other');
  }
  if (!key) throw new StoreKeyMissingError();
  await openStoreWithKey(native, install.dbName, key);
}

export async function openStoreWithKey(native: StoreOpenNative, dbName: string, key: string): Promise<void> {
  try {
    // An existing store only: a missing file must not come back as an empty
    // database, which any key opens and which holds no store.
    await native.dbOpen(dbName, key, { create: false });
  } catch (error) {
    const text = messageOf(error);
    if (/wrong key/i.test(text)) throw new StoreOpenError(STORE_WRONG_KEY, 'wrong-key');
    if (/database file was not found/i.test(text)) throw new StoreOpenError(STORE_FILE_MISSING, 'other');
    throw new StoreOpenError(text, 'other');
  }
}

/** Which screens' data an engine change makes stale: one-element keys, each once, in first-seen order. */
export function queryKeysForChange(event: ChangeEvent): string[][] {
  const keys: string[] = [];
  const add = (key: string) => {
    if (!keys.includes(key)) keys.push(key);
  };
  for (const collection of event.collections) {
    switch (collection) {
      case 'inventory_items':
      case 'inventory_transactions':
      case 'categories':
      case 'discounts':
        add('inventory');
        break;
      case 'tax_config':
        add('tax-config');
        break;
      case 'customers':
        add('customers');
        break;
      case 'sales':
        add('sales');
        add('shifts');
        break;
      case 'shifts':
      case 'cash_movements':
        add('shifts');
        break;
    }
  }
  if (event.commands || event.inbox) add('sync');
  return keys.map((key) => [key]);
}

/**
 * Collects the keys of engine changes and hands them over in one batch 120 ms
 * after the first change of the batch, so a burst of commands refreshes each
 * screen once.
 */
export function batchQueryRefresh(
  engine: Pick<Engine, 'subscribe'>,
  markStale: (key: string[]) => void,
  delayMs = 120,
): () => void {
  const pending = new Map<string, string[]>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  const flush = () => {
    timer = null;
    const keys = [...pending.values()];
    pending.clear();
    for (const key of keys) markStale(key);
  };
  const unsubscribe = engine.subscribe((event) => {
    for (const key of queryKeysForChange(event)) pending.set(key[0], key);
    if (!timer) timer = setTimeout(flush, delayMs);
  });
  return () => {
    unsubscribe();
    if (timer) clearTimeout(timer);
    timer = null;
    pending.clear();
  };
}

export interface OperatorInput {
  id: string;
  name: string;
  role: Role;
}

/** Tells the engine who is acting; false when this engine cannot record an operator. */
export function bindEngineOperator(engine: unknown, operator: OperatorInput | null): boolean {
  if (typeof engine !== 'object' || engine === null || !('setOperator' in engine) || typeof engine.setOperator !== 'function') return false;
  engine.setOperator(operator ? { id: operator.id, name: operator.name, role: operator.role } : null);
  return true;
}

/** The handle of an open offline store. */
export interface OpenStoreHandle<Identity> {
  driver: DesktopDriver;
  engine: Engine;
  identity: Identity;
}
