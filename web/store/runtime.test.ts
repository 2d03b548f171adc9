import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  STORE_KEY_MISSING,
  STORE_NOT_SET_UP,
  STORE_FILE_MISSING,
  STORE_WRONG_KEY,
  batchQueryRefresh,
  bindEngineOperator,
  installMode,
  isSetUp,
  openStore,
  problemOf,
  queryKeysForChange,
  type StoreOpenNative,
} from './runtime';
import type { ChangeEvent } from '../engine';

describe('installMode', () => {
  it.each([
    [{}, 'start-screen'],
    [{ install: { mode: 'offline' as const }, accessToken: 'stale' }, 'offline'],
    [{ refreshToken: 'r' }, 'linked'],
    [{ install: { mode: 'linked' as const } }, 'linked'],
    [{ accessToken: '' }, 'start-screen'],
  ])('%j is %s', (settings, mode) => {
    expect(installMode(settings)).toBe(mode);
  });
});

describe('isSetUp', () => {
  const store = { mode: 'offline' as const, storeId: '0123456789abcdef', dbName: 'offline-0123456789abcdef.db', secretName: 'db-offline-0123456789abcdef' };
  it.each([
    ['a finished set-up', { ...store, setupComplete: true }, true],
    ['a damaged flag on a record that names a store', { ...store, setupComplete: 'yes' as unknown as boolean }, true],
    ['a store named without the flag', store, true],
    ['a set-up in progress', { ...store, wizard: { storeId: store.storeId } }, false],
    ['a record that names no store', { mode: 'offline' as const }, false],
    ['no record', undefined, false],
  ])('%s → %s', (_name, install, expected) => {
    expect(isSetUp(install)).toBe(expected);
  });
});

describe('opening the offline store', () => {
  const install = { mode: 'offline' as const, dbName: 'offline-ab.db', secretName: 'db-offline-ab' };
  const native = (over: Partial<StoreOpenNative>): StoreOpenNative => ({
    secretGet: async () => 'a'.repeat(64),
    dbOpen: async () => null,
    dbClose: async () => null,
    ...over,
  });

  it.each([
    ['no file name', native({}), { mode: 'offline' as const }, { kind: 'other', message: STORE_NOT_SET_UP }],
    ['no key', native({ secretGet: async () => null }), install, { kind: 'key-missing', message: STORE_KEY_MISSING }],
    [
      'wrong key',
      native({ dbOpen: async () => Promise.reject('Failed to open database: file is not a database (Wrong Key?)') }),
      install,
      { kind: 'wrong-key', message: STORE_WRONG_KEY },
    ],
    [
      'missing file',
      native({ dbOpen: async () => Promise.reject('The database file was not found') }),
      install,
      { kind: 'other', message: STORE_FILE_MISSING },
    ],
    [
      'a keyring that stays locked',
      native({
        secretGet: async () =>
          Promise.reject(
            'The operating system keychain is unavailable or access was denied: the request to unlock the keyring was dismissed',
          ),
      }),
      install,
      {
        kind: 'other',
        message:
          'The operating system keychain is unavailable or access was denied: the request to unlock the keyring was dismissed Unlock the keyring: try again, and type its password (usually your login password) when your computer asks.',
      },
    ],
    [
      'other failure',
      native({ dbOpen: async () => Promise.reject('Failed to create the data folder: Permission denied') }),
      install,
      { kind: 'other', message: 'Failed to create the data folder: Permission denied' },
    ],
  ])('%s gives its problem', async (_name, bridge, record, problem) => {
    const failure = await openStore(bridge, record).catch((error: unknown) => error);
    expect(problemOf(failure)).toEqual(problem);
  });

  it('opens the named file with the keychain key', async () => {
    const dbOpen = vi.fn(async () => null);
    await openStore(native({ dbOpen }), install);
    // Only an existing file: a missing store never comes back empty.
    expect(dbOpen).toHaveBeenCalledWith('offline-ab.db', 'a'.repeat(64), { create: false });
  });
});

describe('query refresh after engine changes', () => {
  afterEach(() => vi.useRealTimers());
  const event = (collections: string[], flags: Partial<ChangeEvent> = {}): ChangeEvent => ({
    collections,
    commands: false,
    inbox: false,
    ...flags,
  });

  it.each([
    [event(['sales']), [['sales'], ['shifts']]],
    [event([], { inbox: true }), [['sync']]],
    [event(['categories', 'inventory_items', 'tax_config', 'notes'], { commands: true }), [['inventory'], ['tax-config'], ['sync']]],
    [event(['cash_movements', 'shifts', 'customers']), [['shifts'], ['customers']]],
  ])('%j refreshes %j', (change, keys) => {
    expect(queryKeysForChange(change)).toEqual(keys);
  });

  it('refreshes each key once for a burst of changes', () => {
    vi.useFakeTimers();
    let listener: (e: ChangeEvent) => void = () => undefined;
    const engine = { subscribe: (fn: (e: ChangeEvent) => void) => ((listener = fn), () => undefined) };
    const stale: string[][] = [];
    const stop = batchQueryRefresh(engine, (key) => stale.push(key));
    for (let i = 0; i < 20; i++) {
      listener(event(['sales']));
      vi.advanceTimersByTime(5);
    }
    vi.advanceTimersByTime(120);
    expect(stale).toEqual([['sales'], ['shifts']]);
    listener(event(['customers']));
    stop();
    vi.advanceTimersByTime(500);
    expect(stale).toHaveLength(2);
  });
});

describe('bindEngineOperator', () => {
  it('passes only the operator fields, and reports an engine that cannot take one', () => {
    const setOperator = vi.fn();
    expect(bindEngineOperator({ setOperator }, { id: 'u', name: 'Ada', role: 'cashier', extra: 1 } as never)).toBe(true);
    expect(setOperator).toHaveBeenCalledWith({ id: 'u', name: 'Ada', role: 'cashier' });
    expect(bindEngineOperator({}, null)).toBe(false);
  });
});
