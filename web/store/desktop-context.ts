// The desktop runtime as every screen of the store lifecycle and the local
// accounts reads it. It is published through the frame's DesktopContext (one
// React context), so the frame sees its own smaller view of the same value;
// this module adds the full type and the default used outside the provider.

import { useContext } from 'react';
import type { StoreIdentity } from './app-schema';
import type { LocalUsers, SignInResult } from '../access/local-users';
import type { LocalUser } from '../access/users-repo';
import type { DesktopDriver, Engine } from '../engine';
import {
  DEFAULT_DESKTOP,
  DesktopContext,
  NO_BACKUP_WARNING,
  type DesktopContextValue as FrameDesktopValue,
} from '../frame/contracts/desktop';
import { DEFAULT_STORE_SESSION, type StoreSessionValue } from '../frame/contracts/store-session';
import { inDesktopShell, invokeNative, nativeCommands, type NativeCommands } from '../frame/native';
import type { Role } from '../frame/permissions';
import type { StoreProblem } from './runtime';
import type { AppSettings, InstallRecord, SettingsAccess, SettingsLoadProblem, StoreProfile } from './settings';

/** The signed-in local user as the screens see it. */
export interface SignedInUser {
  id: string;
  name: string;
  username: string;
  role: Role;
  createdAt: string;
}

export interface OpenStore {
  driver: DesktopDriver;
  engine: Engine;
  identity: StoreIdentity;
}

export interface OwnerCredentials {
  username: string;
  password: string;
}

export interface RestoreRequest {
  path: string;
  passphrase: string;
  /** No store on this computer yet (the start screen). */
  fresh: boolean;
  /** Runs just before the current store is replaced (the safety backup). */
  beforeReplace?: () => Promise<void>;
}

/**
 * A restore that failed after the store was closed. Closing the store takes
 * down the screen that started the restore; the screen that comes back shows
 * this message in the same restore form.
 */
export interface RestoreFailure {
  message: string;
  fresh: boolean;
  path: string;
}

/** The backup manager as the runtime's screens reach it; its own module has the full type. */
export interface BackupRunner {
  run(reason: string, passphrase?: string): Promise<{ ok: boolean; error?: string; path?: string }>;
}

export interface DesktopRuntime extends Omit<FrameDesktopValue, 'user' | 'install'> {
  native: NativeCommands;
  settings: SettingsAccess | null;
  makeDriver: () => DesktopDriver;
  install: InstallRecord | null;
  needsSetup: boolean;
  store: OpenStore | null;
  problem: StoreProblem | null;
  retryOpen(): void;
  accounts: LocalUsers | null;
  user: SignedInUser | null;
  signIn(userId: string, password: string): Promise<SignInResult>;
  locked: boolean;
  unlock(password: string): Promise<SignInResult>;
  lockMinutes: number;
  setLockMinutes(minutes: number): Promise<void>;
  chooseCloud(): void;
  backToStart(): void;
  startOffline(): Promise<void>;
  /** The settings could not be read at start, so this may not be a first start; null when they were read. */
  settingsProblem: SettingsLoadProblem | null;
  /** The owner chose to set this computer up anew despite the settings problem. */
  setSettingsProblemAside(): void;
  setupFinished(install: InstallRecord, credentials?: OwnerCredentials | null): void;
  reloadInstall(): void;
  confirmLinkedMode(): Promise<void>;
  backup: BackupRunner | null;
  restore(request: RestoreRequest): Promise<void>;
  restoreFailure: RestoreFailure | null;
  clearRestoreFailure(): void;
  unlockWithRecoveryCode(code: string): Promise<void>;
  resetOwnerWithRecoveryCode(code: string, newPassword: string): Promise<void>;
  startRecoveryReissue(ownerPassword: string): Promise<{ code: string; blob: string }>;
  finishRecoveryReissue(blob: string): Promise<void>;
  setLinkBusy(busy: boolean): void;
  completeLink(businessId: string): Promise<void>;
  updateProfile(profile: StoreProfile): Promise<void>;
  offlineValue: StoreSessionValue;
  /** True while the system asks the user to unlock the keyring (the store waits for its key). */
  keyringAsking?: boolean;
}

const nothing = () => undefined;
const notOpen = async (): Promise<SignInResult> => ({ ok: false, reason: 'unknown', message: '' });

/** Outside the provider: a linked computer with nothing open where every action does nothing. */
export const DEFAULT_RUNTIME: DesktopRuntime = Object.freeze({
  ...DEFAULT_DESKTOP,
  loading: false,
  mode: 'linked',
  native: nativeCommands(invokeNative),
  settings: null,
  makeDriver: () => {
    throw new Error('The store is not open.');
  },
  install: null,
  needsSetup: false,
  store: null,
  problem: null,
  retryOpen: nothing,
  accounts: null,
  user: null,
  signedIn: false,
  signIn: notOpen,
  signOut: nothing,
  locked: false,
  lockNow: nothing,
  unlock: notOpen,
  lockMinutes: 15,
  setLockMinutes: async () => undefined,
  can: () => true,
  cloudChosen: false,
  chooseCloud: nothing,
  backToStart: nothing,
  startOffline: async () => undefined,
  settingsProblem: null,
  setSettingsProblemAside: nothing,
  setupFinished: nothing,
  reloadInstall: nothing,
  confirmLinkedMode: async () => undefined,
  backup: null,
  backupWarn: NO_BACKUP_WARNING,
  restore: async () => undefined,
  restoreFailure: null,
  clearRestoreFailure: nothing,
  unlockWithRecoveryCode: async () => undefined,
  resetOwnerWithRecoveryCode: async () => undefined,
  startRecoveryReissue: async () => Promise.reject(new Error('The store is not open.')),
  finishRecoveryReissue: async () => undefined,
  recoveryCheckDue: false,
  checkRecoveryCode: async () => false,
  recoveryCheckLater: async () => undefined,
  linkBusy: false,
  setLinkBusy: nothing,
  completeLink: async () => undefined,
  updateProfile: async () => undefined,
  offlineValue: { ...DEFAULT_STORE_SESSION, supported: inDesktopShell, mode: 'offline' },
}) as DesktopRuntime;

/** The desktop runtime; the default above outside its provider. */
export function useDesktop(): DesktopRuntime {
  const value = useContext(DesktopContext);
  return value === DEFAULT_DESKTOP ? DEFAULT_RUNTIME : (value as DesktopRuntime);
}

export type { AppSettings, LocalUser };
