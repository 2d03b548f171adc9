// The settings record: everything the page remembers between runs apart from
// the store's own data. One JSON object under the key "settings" of the
// shell's key-value store, written back whole after every change, one write
// at a time. Session tokens live in the system keychain; when it cannot be
// used they are kept in memory only, never in the file.

import { inDesktopShell, invokeNative, type Invoke } from '../frame/native';
import { loadShellService } from '../frame/shellServices';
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

/** What `patchInstall` and the lifecycle need of the settings service. */
export interface SettingsAccess {
  get(): AppSettings;
  save(patch: Partial<AppSettings>): Promise<void>;
}

/** The key-value store as the settings service uses it (the shell's store service). */
export interface KeyValueFile {
  get<T>(key: string): Promise<T | undefined>;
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

export class SettingsStore implements SettingsAccess {
  private record: AppSettings = {};
  private keychainInUse = false;
  private toldNotKept = false;
  private chain: Promise<void> = Promise.resolve();

  constructor(private readonly deps: SettingsStoreDeps) {}

  /** Reads the record once at start and keeps it as the in-memory copy. */
  async load(): Promise<AppSettings> {
    let stored: AppSettings;
    try {
      const file = await this.deps.openFile();
      stored = ((await file.get<AppSettings>(SETTINGS_KEY)) ?? {}) as AppSettings;
      this.record = { ...stored };
      if (this.deps.inShell()) await this.settleKeychain(file, stored);
    } catch {
      this.record = this.readLocalCopy();
    }
    return this.record;
  }

  get(): AppSettings {
    return this.record;
  }

  /**
   * Merges the patch at once (a field given as undefined is cleared) and
   * queues a write of the whole record; resolves when this patch is on disk.
   * Never rejects: a failed write falls back to the local-storage copy.
   */
  save(patch: Partial<AppSettings>): Promise<void> {
    this.record = dropUndefined({ ...this.record, ...patch });
    const touchesTokens = 'accessToken' in patch || 'refreshToken' in patch;
    const write = this.chain.then(() => this.write(touchesTokens));
    this.chain = write.catch(() => undefined);
    return this.chain;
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
    } catch {
      try {
        this.deps.localStorage()?.setItem(SETTINGS_FILE, JSON.stringify(record));
      } catch {
        // Nowhere left to write; the in-memory copy still holds the change.
      }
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
 */
export async function patchInstall(
  settings: SettingsAccess,
  patch: Partial<InstallRecord>,
  /** Other fields of the record written in the same save. */
  alongside: Partial<Omit<AppSettings, 'install'>> = {},
): Promise<InstallRecord> {
  const current: InstallRecord = settings.get().install ?? { mode: patch.mode ?? 'offline' };
  const record = dropUndefined({ ...current, ...patch }) as InstallRecord;
  await settings.save({ ...alongside, install: record });
  return record;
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
