// The desktop runtime as the frame and the screens read it. The store
// lifecycle provides the real value; until it is mounted the defaults below
// apply (a linked store where every check passes, nothing signed in).

import { createContext, useContext } from 'react';
import type { Role } from '../permissions';

export type DesktopMode = 'start' | 'offline' | 'linked';

/** The signed-in local user of an offline store. */
export interface LocalUser {
  id: string;
  name: string;
  role: Role;
}

/** What the cloud session shows while the store runs offline. */
export interface SessionUser {
  id: string;
  name: string;
  email?: string;
}

export interface SessionBusiness {
  id: string;
  name: string;
  profile_photo_url?: string | null;
}

/** The install record, as the settings record keeps it. */
export type { InstallRecord } from '../../store/settings';
import type { InstallRecord } from '../../store/settings';

export interface BackupWarning {
  warn: boolean;
  level: 'none' | 'nudge' | 'urgent';
  /** Whole days since the last good backup (or since the store was made); null when neither is known. */
  days: number | null;
  never: boolean;
  failed: boolean;
  text: string;
}

export interface AppInfo {
  version: string;
  buildDate: string;
  platform: string;
  dataDir: string;
}

/** The members of the native bridge that screens reach through the runtime. */
export interface DesktopNative {
  appInfo(): Promise<AppInfo>;
  saveFileText(suggestedName: string, contents: string, extension?: string): Promise<string | null>;
}

export interface DesktopContextValue {
  mode: DesktopMode;
  loading: boolean;
  /** The user picked the cloud on the start screen. */
  cloudChosen: boolean;
  /** The signed-in local user (offline mode). */
  user: LocalUser | null;
  signedIn: boolean;
  authUser: SessionUser | null;
  authBusiness: SessionBusiness | null;
  /** Signs the local user out, ends the lock and empties the query cache. */
  signOut(): Promise<void> | void;
  /** Locks at once while a user is signed in. */
  lockNow(): void;
  /** A link to the cloud is running. */
  linkBusy: boolean;
  install: InstallRecord | null;
  native: DesktopNative | null;
  can(permission: string): boolean;
  backupWarn: BackupWarning;
  recoveryCheckDue: boolean;
  checkRecoveryCode(code: string): Promise<boolean>;
  recoveryCheckLater(): Promise<void>;
}

export const NO_BACKUP_WARNING: BackupWarning = Object.freeze({
  warn: false,
  level: 'none',
  days: null,
  never: false,
  failed: false,
  text: '',
}) as BackupWarning;

export const DEFAULT_DESKTOP: DesktopContextValue = Object.freeze({
  mode: 'linked',
  loading: false,
  cloudChosen: false,
  user: null,
  signedIn: false,
  authUser: null,
  authBusiness: null,
  signOut: () => undefined,
  lockNow: () => undefined,
  linkBusy: false,
  install: null,
  native: null,
  can: () => true,
  backupWarn: NO_BACKUP_WARNING,
  recoveryCheckDue: false,
  checkRecoveryCode: async () => false,
  recoveryCheckLater: async () => undefined,
}) as DesktopContextValue;

export const DesktopContext = createContext<DesktopContextValue>(DEFAULT_DESKTOP);
DesktopContext.displayName = 'DesktopContext';

export function useDesktop(): DesktopContextValue {
  return useContext(DesktopContext);
}

/** The text to show for a failure: a text unchanged, an error's message, anything else as text. */
export function messageOf(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return String(error);
}
