// The settings record: everything the page remembers between runs apart from
// the store's own data. One JSON object under the key "settings" of the
// shell's key-value store, written back whole after every change, one write
// at a time. Session tokens live in the system keychain; when it cannot be
// used they are kept in memory only, never in the file.

import { inDesktopShell, invokeNative, type Invoke } from '../frame/native';
import { loadShellService } from '../frame/shellServices';
import { forgetStartSnapshot } from '../ui/startSnapshot';
import { showToast } from '../ui/toast';

export const SETTINGS_FILE = 'kavra-desktop-store.json';
export const SETTINGS_KEY = 'settings';
export const ACCESS_TOKEN_SECRET = 'session-access-token';
export const REFRESH_TOKEN_SECRET = 'session-refresh-token';

export interface StoreProfile {
  name: string;
  address?: string;
  phone?: string;
  currency: 'NGN';
  logo?: string | null;
  taxId?: string;
}

export interface BackupSettings {
  auto?: boolean;
  onClose?: boolean;
  keep?: number;
  rememberPassphrase?: boolean;
  folder?: string | null;
}

/** The owner as set-up keeps them until the database exists. */
export interface WizardOwner {
  name: string;
  username: string;
  /** Only the hash: the password itself is never written down. */
  passwordHash: string;
}

export type WizardBackup = { folder: string } | { skipped: true };

/** The set-up answers so far; present only while set-up runs. */
export interface WizardRecord {
  storeId: string;
  profile?: StoreProfile;
  owner?: WizardOwner;
  recoveryBlob?: string;
  recoveryConfirmed?: boolean;
  backup?: WizardBackup;
}

export type LastBackup = { at: string; ok: true; path: string } | { at: string; ok: false; error: string };

export interface InstallRecord {
  mode: 'offline' | 'linked';
  wizard?: WizardRecord;
  storeId?: string;
  dbName?: string;
  secretName?: string;
  deviceId?: string;
  store?: StoreProfile;
  recoveryBlob?: string;
  createdAt?: string;
  setupComplete?: boolean;
  recoveryIssuedAt?: string;
  recoveryCheckedAt?: string;
  recoveryCheckLaterAt?: string;
  backup?: BackupSettings;
  lastBackup?: LastBackup;
  lastSuccessfulBackupAt?: string;
  linkTarget?: { businessId: string; name: string };
  linkedAt?: string;
}

export interface AppSettings {
  accessToken?: string;
  refreshToken?: string;
  businessId?: string;
  deviceIds?: Record<string, string>;
  install?: InstallRecord;
  apiBaseUrl?: string;
  xApiKey?: string;
  clientId?: string;
  cache?: Record<string, unknown>;
  registeredDevices?: Record<string, true>;
  lockMinutes?: number;
  pinHash?: string;
  pinUserId?: string;
  pinPrompted?: boolean;
  unlockPasswordHash?: string;
  unlockPasswordUserId?: string;
  /**
   * Present while a restore runs: names its temporary files, so that a restore
   * cut short (the computer lost power, the app was killed) is cleaned up at
   * the next opening of the store.
   */
  restoring?: { tag: string };
  /** The wait after wrong holder PINs, and after wrong unlock passwords: a restart must not clear them. */
  pinWait?: { failures: number; blockedUntil: number };
  unlockPasswordWait?: { failures: number; blockedUntil: number };
  /** The session was ended while the keychain could not forget it: it is not read back at start. */
  sessionEnded?: true;
}

/**
 * The fields of the record that decide the window's first screen (with the
 * session's tokens): a change to one makes the window's copy of that screen stale.
 */
function startState(record: AppSettings): string {
  const install = record.install;
  return JSON.stringify([
    install?.mode,
    install?.setupComplete,
    install?.wizard,
    install?.store?.name,
    install?.dbName,
    record.businessId,
    record.sessionEnded,
  ]);
}

/** What `patchInstall` and the lifecycle need of the settings service. */
export interface SettingsAccess {
  get(): AppSettings;
  save(patch: Partial<AppSettings>): Promise<void>;
  /**
   * Like `save`, for a change the person is waiting on: when it cannot be
   * written, the in-memory copy goes back to what is on disk and the promise
   * rejects with a `SettingsWriteError` that says what to do.
   */
  saveChecked?(patch: Partial<AppSettings>): Promise<void>;
}

/** A change that did not reach the settings file; the message says why and what to do. */
export class SettingsWriteError extends Error {
  constructor(readonly nativeError: string) {
    super(settingsWriteText(nativeError));
    this.name = 'SettingsWriteError';
  }
}

/** What the person can do about a file Kavra could not write, from the system's error text. */
export function storageAdvice(error: string): string | null {
  if (/no space|disk (is )?full|quota/i.test(error)) return 'The disk is full. Free some space on it, then try again.';
  if (/read-only|permission denied|access is denied|operation not permitted/i.test(error)) {
    return "Kavra may not write to its data folder. Check that the disk is not read-only and that you may change that folder, then try again.";
  }
  return null;
}

/** The system's error and what to do about it, as one text. */
function writeProblem(error: string): string {
  const advice = storageAdvice(error) ?? 'Try again. If it keeps failing, restart the computer.';
  return `${error.replace(/[.\s]+$/, '')}. ${advice}`;
}

/** The text shown for a change that could not be saved. */
export function settingsWriteText(error: string): string {
  return `This change was not saved: ${writeProblem(error)}`;
}

export const SETTINGS_NOT_SAVED_LEAD = 'Kavra could not save its settings, so your last changes may be lost when it closes.';

/** The key-value store as the settings service uses it (the shell's store service). */
export interface KeyValueFile {
  get<T>(key: string): Promise<T | undefined>;
  /** The name the shell kept a damaged file under when it opened it, if it did (known after a `get`). */
  readonly setAside?: string | null;
  set(key: string, value: unknown): Promise<void>;
  save(): Promise<void>;
}

export interface SettingsStoreDeps {
  /** True inside the desktop shell. */
  inShell: () => boolean;
  /** Opens the key-value file; rejects outside the shell. */
  openFile: () => Promise<KeyValueFile>;
  invoke: Invoke;
  localStorage: () => Storage | null;
  warn: (message: string, error: unknown) => void;
  /** Tells the person at the computer something they need to know. */
  tell: (message: string) => void;
}

export const SESSION_NOT_KEPT_TEXT =
  'The system keychain could not be used, so your sign-in is kept only while Kavra runs. The next time Kavra starts, it asks you to sign in again.';

function withoutTokens(record: AppSettings): AppSettings {
  const copy = { ...record };
  delete copy.accessToken;
  delete copy.refreshToken;
  return copy;
}

/** A copy without the fields whose value is undefined: such a field is cleared, as if never set. */
export function dropUndefined<T extends object>(record: T): T {
  const copy = { ...record };
  for (const key of Object.keys(copy) as Array<keyof T>) if (copy[key] === undefined) delete copy[key];
  return copy;
}

/**
 * The settings could not be read as they were: the file (or its folder) is
 * unreadable, or the shell found it damaged, kept its bytes beside it as
 * "<file>.corrupt" and started with an empty record.
 */
export interface SettingsLoadProblem {
  kind: 'unreadable' | 'set-aside';
  /** The system's error, or the name the damaged file was kept under. */
  detail: string;
}

const messageText = (error: unknown): string =>
  typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);

export class SettingsStore implements SettingsAccess {
  private record: AppSettings = {};
  /** The record as the file holds it: what a failed checked change goes back to. */
  private onDisk: AppSettings = {};
  /** Per top-level field, the number of the last save that changed it. */
  private readonly lastChange = new Map<string, number>();
  private saves = 0;
  private keychainInUse = false;
  private toldNotKept = false;
  private toldUnsaved = false;
  private problem: SettingsLoadProblem | null = null;
  private chain: Promise<void> = Promise.resolve();

  constructor(private readonly deps: SettingsStoreDeps) {}

  /** Reads the record once at start and keeps it as the in-memory copy. */
  async load(): Promise<AppSettings> {
    let file: KeyValueFile;
    let stored: AppSettings;
    this.problem = null;
    try {
      file = await this.deps.openFile();
      stored = ((await file.get<AppSettings>(SETTINGS_KEY)) ?? {}) as AppSettings;
    } catch (error) {
      this.record = this.readLocalCopy();
      // Inside the shell the file is the record: one that cannot be read is
      // no first start, and must not be treated as one.
      if (this.deps.inShell()) this.problem = { kind: 'unreadable', detail: messageText(error) };
      return this.record;
    }
    this.record = { ...stored };
    this.onDisk = withoutTokens(stored);
    if (!this.deps.inShell()) return this.record;
    try {
      await this.settleKeychain(file, stored);
    } catch (error) {
      this.deps.warn('Could not tidy the settings file:', error);
    }
    if (Object.keys(stored).length === 0 && file.setAside) this.problem = { kind: 'set-aside', detail: file.setAside };
    return this.record;
  }

  /** Why the record read at start may not be the whole story, or null. */
  loadProblem(): SettingsLoadProblem | null {
    return this.problem;
  }

  get(): AppSettings {
    return this.record;
  }

  /**
   * Merges the patch at once (a field given as undefined is cleared) and
   * queues a write of the whole record; resolves when this patch is on disk.
   * Never rejects: a failed write falls back to the local-storage copy and,
   * inside the shell, is told to the person once.
   */
  save(patch: Partial<AppSettings>): Promise<void> {
    return this.queue(patch).catch((error: unknown) => this.tellUnsaved(error));
  }

  saveChecked(patch: Partial<AppSettings>): Promise<void> {
    const number = this.saves + 1;
    return this.queue(patch).catch((error: unknown) => {
      this.putBack(patch, number);
      throw new SettingsWriteError(messageText(error));
    });
  }

  private queue(patch: Partial<AppSettings>): Promise<void> {
    this.saves += 1;
    for (const key of Object.keys(patch)) this.lastChange.set(key, this.saves);
    const shownAtStart = startState(this.record);
    this.record = dropUndefined({ ...this.record, ...patch });
    const touchesTokens = 'accessToken' in patch || 'refreshToken' in patch;
    if (touchesTokens || startState(this.record) !== shownAtStart) forgetStartSnapshot();
    const write = this.chain.then(() => this.write(touchesTokens));
    this.chain = write.catch(() => undefined);
    return write;
  }

  /** The fields of a failed change go back to the file's values, unless a later change set them again. */
  private putBack(patch: Partial<AppSettings>, number: number): void {
    const record: Record<string, unknown> = { ...this.record };
    for (const key of Object.keys(patch)) {
      if (key === 'accessToken' || key === 'refreshToken' || this.lastChange.get(key) !== number) continue;
      record[key] = (this.onDisk as Record<string, unknown>)[key];
    }
    this.record = dropUndefined(record as AppSettings);
  }

  /** A background write that failed: said once until a write works again, so the change does not vanish unseen. */
  private tellUnsaved(error: unknown): void {
    const text = messageText(error);
    this.deps.warn('Could not save the settings:', text);
    if (this.toldUnsaved) return;
    this.toldUnsaved = true;
    this.deps.tell(`${SETTINGS_NOT_SAVED_LEAD} ${writeProblem(text)}`);
  }

  private async settleKeychain(file: KeyValueFile, stored: AppSettings): Promise<void> {
    if (stored.accessToken !== undefined || stored.refreshToken !== undefined) {
      // Tokens an older run left in the file: into the keychain if it works,
      // else kept in memory for this run. The file is cleaned either way.
      this.keychainInUse = await this.moveTokensToKeychain();
      if (!this.keychainInUse) this.tellNotKept();
      await file.set(SETTINGS_KEY, withoutTokens(this.record));
      await file.save();
      return;
    }
    if (stored.sessionEnded) {
      // Signed out while the keychain failed: its old tokens must not sign this computer in again.
      if (await this.forgetKeychainTokens()) {
        this.record = dropUndefined({ ...this.record, sessionEnded: undefined });
        await file.set(SETTINGS_KEY, withoutTokens(this.record));
        await file.save();
      }
      return;
    }
    try {
      const [access, refresh] = await Promise.all([
        this.deps.invoke<string | null>('secret_get', { name: ACCESS_TOKEN_SECRET }),
        this.deps.invoke<string | null>('secret_get', { name: REFRESH_TOKEN_SECRET }),
      ]);
      this.keychainInUse = true;
      if (access) this.record.accessToken = access;
      if (refresh) this.record.refreshToken = refresh;
    } catch (error) {
      this.keychainInUse = false;
      this.deps.warn('Could not read the session from the keychain:', error);
    }
  }

  private async forgetKeychainTokens(): Promise<boolean> {
    try {
      await this.deps.invoke('secret_delete', { name: ACCESS_TOKEN_SECRET });
      await this.deps.invoke('secret_delete', { name: REFRESH_TOKEN_SECRET });
      return true;
    } catch (error) {
      this.deps.warn('Could not remove the session from the keychain:', error);
      return false;
    }
  }

  private tellNotKept(): void {
    if (this.toldNotKept) return;
    this.toldNotKept = true;
    this.deps.tell(SESSION_NOT_KEPT_TEXT);
  }

  private async moveTokensToKeychain(): Promise<boolean> {
    if (!this.deps.inShell()) return false;
    try {
      for (const [name, value] of [
        [ACCESS_TOKEN_SECRET, this.record.accessToken],
        [REFRESH_TOKEN_SECRET, this.record.refreshToken],
      ] as const) {
        if (value) await this.deps.invoke('secret_set', { name, value });
        else await this.deps.invoke('secret_delete', { name });
      }
      return true;
    } catch (error) {
      this.deps.warn('Keychain unavailable, keeping the session in memory only:', error);
      return false;
    }
  }

  private async write(touchesTokens: boolean): Promise<void> {
    if (touchesTokens) await this.storeTokens();
    // Taken when the write runs, so a later write always carries every earlier patch.
    // Inside the shell the tokens never reach the file, whether the keychain works or not.
    const record = this.deps.inShell() ? withoutTokens(this.record) : { ...this.record };
    try {
      const file = await this.deps.openFile();
      await file.set(SETTINGS_KEY, record);
      await file.save();
      this.onDisk = withoutTokens(record);
      this.toldUnsaved = false;
    } catch (error) {
      try {
        this.deps.localStorage()?.setItem(SETTINGS_FILE, JSON.stringify(record));
      } catch {
        // Nowhere left to write; the in-memory copy still holds the change.
      }
      // Inside the shell the next start reads the file, not the local copy:
      // the change is not kept, and whoever waits on it must hear so.
      if (this.deps.inShell()) throw error;
    }
  }

  private async storeTokens(): Promise<void> {
    this.keychainInUse = await this.moveTokensToKeychain();
    if (!this.deps.inShell()) return;
    const signedIn = Boolean(this.record.accessToken || this.record.refreshToken);
    if (!this.keychainInUse && signedIn) this.tellNotKept();
    // A sign-out the keychain could not carry out is remembered in the file
    // until a later start manages it; a session stored properly ends that.
    const sessionEnded = !this.keychainInUse && !signedIn ? true : this.keychainInUse ? undefined : this.record.sessionEnded;
    this.record = dropUndefined({ ...this.record, sessionEnded });
  }

  private readLocalCopy(): AppSettings {
    try {
      const text = this.deps.localStorage()?.getItem(SETTINGS_FILE);
      const parsed: unknown = text ? JSON.parse(text) : null;
      return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as AppSettings) : {};
    } catch {
      return {};
    }
  }
}

/**
 * The one way to change the install record: lays the patch over the current
 * record (or a new one), drops fields set to undefined, saves the whole
 * settings record and returns the new install record once it is on disk.
 * Fails with a `SettingsWriteError` when the record could not be written.
 */
export async function patchInstall(
  settings: SettingsAccess,
  patch: Partial<InstallRecord>,
  /** Other fields of the record written in the same save. */
  alongside: Partial<Omit<AppSettings, 'install'>> = {},
): Promise<InstallRecord> {
  const current: InstallRecord = settings.get().install ?? { mode: patch.mode ?? 'offline' };
  const record = dropUndefined({ ...current, ...patch }) as InstallRecord;
  await saveOrFail(settings, { ...alongside, install: record });
  return record;
}

/** Saves a change the person waits on; fails when it could not be written (where the service can tell). */
export function saveOrFail(settings: SettingsAccess, patch: Partial<AppSettings>): Promise<void> {
  return settings.saveChecked ? settings.saveChecked(patch) : settings.save(patch);
}

let openedFile: Promise<KeyValueFile> | null = null;

// The shell keeps one handle per file; it is opened once and reused. A failed
// open is not kept, so a later save tries again.
function shellFile(): Promise<KeyValueFile> {
  if (!openedFile) {
    openedFile = loadShellService<typeof import('../frame/shell/store')>('store').then(({ Store }) =>
      Store.load(SETTINGS_FILE, { autoSave: true }),
    );
    openedFile.catch(() => (openedFile = null));
  }
  return openedFile;
}

/** The page's settings service. */
export const settingsStore = new SettingsStore({
  inShell: () => inDesktopShell,
  openFile: shellFile,
  invoke: invokeNative,
  localStorage: () => (typeof localStorage === 'undefined' ? null : localStorage),
  warn: (message, error) => console.warn(message, error),
  tell: (message) => showToast(message, 'info'),
});
