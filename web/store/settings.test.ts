// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import {
  ACCESS_TOKEN_SECRET,
  REFRESH_TOKEN_SECRET,
  SETTINGS_FILE,
  SettingsStore,
  patchInstall,
  type AppSettings,
  type KeyValueFile,
  SESSION_NOT_KEPT_TEXT,
  SETTINGS_NOT_SAVED_LEAD,
  SettingsWriteError,
  type SettingsStoreDeps,
} from './settings';
import { START_SNAPSHOT_KEY } from '../ui/startSnapshot';

class MemoryFile implements KeyValueFile {
  data = new Map<string, unknown>();
  saved: unknown[] = [];
  /** The file itself: only what a save that worked has written. */
  written: unknown = undefined;
  setAside: string | null = null;
  /** The system's error for the next saves, as the shell reports it. */
  failure: string | null = null;
  /** The system's error for the next save only. */
  failOnce: string | null = null;
  async get<T>(key: string) {
    return this.data.get(key) as T | undefined;
  }
  async set(key: string, value: unknown) {
    this.data.set(key, JSON.parse(JSON.stringify(value)));
  }
  async save() {
    const once = this.failOnce;
    this.failOnce = null;
    if (once ?? this.failure) throw once ?? this.failure;
    this.saved.push(this.data.get('settings'));
    this.written = this.data.get('settings');
  }
}

function harness(
  options: {
    stored?: AppSettings;
    keychain?: 'ok' | 'fails' | 'cannot-delete';
    inShell?: boolean;
    noFile?: boolean | string;
    /** The name the shell kept a damaged file under. */
    setAside?: string;
  } = {},
) {
  const file = new MemoryFile();
  file.setAside = options.setAside ?? null;
  if (options.stored) file.data.set('settings', options.stored);
  const secrets = new Map<string, string>();
  const warn = vi.fn();
  const tell = vi.fn();
  const keychain = { mode: options.keychain ?? 'ok' };
  const storage = window.localStorage;
  storage.clear();
  const deps: SettingsStoreDeps = {
    inShell: () => options.inShell ?? true,
    openFile: async () => {
      if (options.noFile) throw typeof options.noFile === 'string' ? options.noFile : 'The desktop shell is not available';
      return file;
    },
    invoke: (async (cmd: string, args: Record<string, string> = {}) => {
      const refused = keychain.mode === 'fails' || (keychain.mode === 'cannot-delete' && cmd === 'secret_delete');
      if (refused) throw 'The operating system keychain is unavailable or access was denied: locked';
      if (cmd === 'secret_get') return secrets.get(args.name) ?? null;
      if (cmd === 'secret_set') secrets.set(args.name, args.value);
      if (cmd === 'secret_delete') secrets.delete(args.name);
      return null;
    }) as SettingsStoreDeps['invoke'],
    localStorage: () => storage,
    warn,
    tell,
  };
  return { store: new SettingsStore(deps), deps, file, secrets, warn, tell, keychain, storage };
}

const fileRecord = (file: MemoryFile) => file.data.get('settings') as AppSettings;

describe('settings record', () => {
  it('moves stored tokens into the keychain and keeps them out of the file', async () => {
    const { store, file, secrets } = harness({ stored: { accessToken: 'a1', refreshToken: 'r1', businessId: 'b' } });
    const loaded = await store.load();
    expect(loaded).toMatchObject({ accessToken: 'a1', refreshToken: 'r1', businessId: 'b' });
    expect(fileRecord(file)).toEqual({ businessId: 'b' });
    expect(secrets.get(ACCESS_TOKEN_SECRET)).toBe('a1');

    await store.save({ accessToken: 'a2' });
    expect(fileRecord(file)).toEqual({ businessId: 'b' });
    expect(secrets.get(ACCESS_TOKEN_SECRET)).toBe('a2');
    await store.save({ accessToken: undefined, refreshToken: undefined });
    expect(secrets.has(ACCESS_TOKEN_SECRET) || secrets.has(REFRESH_TOKEN_SECRET)).toBe(false);
  });

  it('reads the tokens back from the keychain when the file holds none', async () => {
    const { store, secrets } = harness({ stored: { businessId: 'b' } });
    secrets.set(ACCESS_TOKEN_SECRET, 'a');
    secrets.set(REFRESH_TOKEN_SECRET, 'r');
    expect(await store.load()).toEqual({ businessId: 'b', accessToken: 'a', refreshToken: 'r' });
  });

  it('keeps the tokens in memory only when the keychain fails, cleans the file, and says the next start asks again', async () => {
    const { store, file, warn, tell } = harness({ stored: { refreshToken: 'r1', businessId: 'b' }, keychain: 'fails' });
    expect(await store.load()).toMatchObject({ refreshToken: 'r1' });
    expect(fileRecord(file)).toEqual({ businessId: 'b' });
    await store.save({ accessToken: 'a1' });
    expect(store.get()).toMatchObject({ accessToken: 'a1', refreshToken: 'r1' });
    expect(fileRecord(file)).toEqual({ businessId: 'b' });
    expect(tell.mock.calls).toEqual([[SESSION_NOT_KEPT_TEXT]]);
    expect(warn).toHaveBeenCalledWith('Keychain unavailable, keeping the session in memory only:', expect.anything());
    expect(JSON.stringify([warn.mock.calls, tell.mock.calls])).not.toMatch(/a1|r1/);
  });

  it('does not sign back in at the next start when the keychain could not forget a sign-out', async () => {
    const first = harness({ stored: { businessId: 'b' } });
    first.secrets.set(ACCESS_TOKEN_SECRET, 'a');
    first.secrets.set(REFRESH_TOKEN_SECRET, 'r');
    await first.store.load();
    first.keychain.mode = 'cannot-delete';
    await first.store.save({ accessToken: undefined, refreshToken: undefined });
    expect(first.secrets.get(ACCESS_TOKEN_SECRET)).toBe('a');
    expect(fileRecord(first.file)).toEqual({ businessId: 'b', sessionEnded: true });

    // The next start, the keychain still refusing: nobody is signed in.
    const again = new SettingsStore(first.deps);
    expect(await again.load()).toEqual({ businessId: 'b', sessionEnded: true });
    // A start where it works forgets the old tokens and the mark with them.
    first.keychain.mode = 'ok';
    expect(await new SettingsStore(first.deps).load()).toEqual({ businessId: 'b' });
    expect(first.secrets.size).toBe(0);
    expect(fileRecord(first.file)).toEqual({ businessId: 'b' });
  });

  it('clears fields saved as undefined', async () => {
    const { store, file } = harness({ stored: { pinHash: 'h', pinUserId: 'u', lockMinutes: 5 } });
    await store.load();
    await store.save({ pinHash: undefined, pinUserId: undefined });
    expect(fileRecord(file)).toEqual({ lockMinutes: 5 });
    expect(store.get()).toEqual({ lockMinutes: 5 });
  });

  it('writes quick saves in call order and ends equal to the in-memory copy', async () => {
    const { store, file } = harness();
    await store.load();
    const saves = Array.from({ length: 10 }, (_, i) => store.save({ lockMinutes: i + 1 }));
    expect(store.get().lockMinutes).toBe(10);
    await Promise.all(saves);
    expect(file.saved).toHaveLength(10);
    expect(fileRecord(file)).toEqual(store.get());
  });

  it('round-trips through local storage outside the shell', async () => {
    const first = harness({ inShell: false, noFile: true });
    await first.store.load();
    await first.store.save({ lockMinutes: 30, accessToken: 't' });
    const text = first.storage.getItem(SETTINGS_FILE);
    expect(JSON.parse(text!)).toEqual({ lockMinutes: 30, accessToken: 't' });
    const again = new SettingsStore({
      inShell: () => false,
      openFile: async () => Promise.reject('no shell'),
      invoke: (async () => null) as SettingsStoreDeps['invoke'],
      localStorage: () => first.storage,
      warn: () => undefined,
      tell: () => undefined,
    });
    expect(await again.load()).toEqual({ lockMinutes: 30, accessToken: 't' });
    first.storage.setItem(SETTINGS_FILE, 'not json');
    expect(await again.load()).toEqual({});
  });

  it.each<[string, Partial<AppSettings>, boolean]>([
    ['the lock time', { lockMinutes: 10 }, true],
    ['the cloud cache', { cache: { k: 1 } }, true],
    ['the last backup', { install: { mode: 'offline', store: { name: 'Mama Put', currency: 'NGN' }, lastBackup: { at: 'x', ok: true, path: 'x' } } }, true],
    ['the store name', { install: { mode: 'offline', store: { name: 'Mama Put Foods', currency: 'NGN' } } }, false],
    ['the mode', { install: { mode: 'linked', store: { name: 'Mama Put', currency: 'NGN' } } }, false],
    ['the session', { accessToken: 't' }, false],
    ['an ended session', { sessionEnded: true }, false],
  ])('a change to %s keeps the start copy: %s', async (_what, patch, keeps) => {
    const { store, storage } = harness({ stored: { install: { mode: 'offline', store: { name: 'Mama Put', currency: 'NGN' } } } });
    await store.load();
    storage.setItem(START_SNAPSHOT_KEY, '{}');
    await store.save(patch);
    expect(storage.getItem(START_SNAPSHOT_KEY) !== null).toBe(keeps);
  });

  it('patchInstall keeps other install fields and creates an offline record when none exists', async () => {
    const { store } = harness();
    await store.load();
    expect(await patchInstall(store, { backup: { auto: true } })).toEqual({ mode: 'offline', backup: { auto: true } });
    const next = await patchInstall(store, { storeId: 'abc', backup: undefined });
    expect(next).toEqual({ mode: 'offline', storeId: 'abc' });
    expect(store.get().install).toEqual(next);
  });
});

describe('a settings file that cannot be written', () => {
  const FULL = 'Could not write the store file /data/kavra-desktop-store.json: No space left on device';
  const READ_ONLY = 'Could not write the store file /data/kavra-desktop-store.json: Read-only file system';

  it('refuses a change the person waits on, says what to do, and shows the value the file still holds', async () => {
    const { store, file } = harness({ stored: { lockMinutes: 5, install: { mode: 'offline', storeId: 'a' } } });
    await store.load();
    file.failure = FULL;
    const refused = store.saveChecked({ lockMinutes: 30 });
    expect(store.get().lockMinutes).toBe(30);
    await expect(refused).rejects.toThrow(
      new SettingsWriteError(FULL).message,
    );
    expect(new SettingsWriteError(FULL).message).toBe(
      'This change was not saved: Could not write the store file /data/kavra-desktop-store.json: No space left on device. The disk is full. Free some space on it, then try again.',
    );
    expect(store.get().lockMinutes).toBe(5);

    file.failure = READ_ONLY;
    await expect(patchInstall(store, { backup: { auto: false } })).rejects.toThrow(/Read-only file system\. Kavra may not write to its data folder\./);
    expect(store.get().install).toEqual({ mode: 'offline', storeId: 'a' });

    // Once the disk is writable again, nothing refused comes back with the next change.
    file.failure = null;
    await store.saveChecked({ pinPrompted: true });
    expect(file.written).toEqual({ lockMinutes: 5, install: { mode: 'offline', storeId: 'a' }, pinPrompted: true });
  });

  it('keeps a later change to the same field when an earlier one fails', async () => {
    const { store, file } = harness({ stored: { lockMinutes: 5 } });
    await store.load();
    file.failOnce = FULL;
    const first = store.saveChecked({ lockMinutes: 10 });
    const second = store.saveChecked({ lockMinutes: 20 });
    await expect(first).rejects.toBeInstanceOf(SettingsWriteError);
    await second;
    expect(store.get().lockMinutes).toBe(20);
    expect(file.written).toEqual({ lockMinutes: 20 });
  });

  it('tells once about background writes that fail, keeps them for the next write, and tells again after one worked', async () => {
    const { store, file, tell } = harness({ stored: { businessId: 'b' } });
    await store.load();
    file.failure = FULL;
    await store.save({ cache: { me: 1 } });
    await store.save({ cache: { me: 2 } });
    expect(tell.mock.calls).toEqual([[`${SETTINGS_NOT_SAVED_LEAD} ${FULL}. The disk is full. Free some space on it, then try again.`]]);
    expect(store.get().cache).toEqual({ me: 2 });

    file.failure = null;
    await store.save({ lockMinutes: 3 });
    expect(file.written).toEqual({ businessId: 'b', cache: { me: 2 }, lockMinutes: 3 });
    file.failure = READ_ONLY;
    await store.save({ lockMinutes: 4 });
    expect(tell).toHaveBeenCalledTimes(2);
  });

  it('outside the shell keeps to the local copy without a word', async () => {
    const { store, tell, storage } = harness({ inShell: false, noFile: true });
    await store.load();
    await store.saveChecked({ lockMinutes: 7 });
    expect(JSON.parse(storage.getItem(SETTINGS_FILE)!)).toEqual({ lockMinutes: 7 });
    expect(tell).not.toHaveBeenCalled();
  });
});

describe('settings that could not be read at start', () => {
  it('tells an unreadable file or folder, and a damaged file set aside, from a first start', async () => {
    const unreadable = harness({ noFile: 'Could not read the store file /data/kavra-desktop-store.json: Permission denied' });
    expect(await unreadable.store.load()).toEqual({});
    expect(unreadable.store.loadProblem()).toEqual({
      kind: 'unreadable',
      detail: 'Could not read the store file /data/kavra-desktop-store.json: Permission denied',
    });

    const setAside = harness({ setAside: 'kavra-desktop-store.json.corrupt' });
    expect(await setAside.store.load()).toEqual({});
    expect(setAside.store.loadProblem()).toEqual({ kind: 'set-aside', detail: 'kavra-desktop-store.json.corrupt' });

    const first = harness();
    await first.store.load();
    expect(first.store.loadProblem()).toBeNull();
    const browser = harness({ inShell: false, noFile: true });
    await browser.store.load();
    expect(browser.store.loadProblem()).toBeNull();
  });
});
