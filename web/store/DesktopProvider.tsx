// The desktop runtime: loads the settings record, decides the mode of this
// computer, opens and closes the offline store, signs local users in and out,
// and publishes all of it as one context. Restore, recovery, backups and close
// handling are members of the same context; their rules live in their own
// modules and are only wired here.

import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { AppMeta, META } from './app-schema';
import { LocalUsers, type SignInResult } from '../access/local-users';
import { clampLockMinutes, DEFAULT_LOCK_MINUTES } from '../access/lock/lock-rules';
import { useIdleLock } from '../access/lock/useIdleLock';
import { UsersRepo } from '../access/users-repo';
import { loadSettings, setOfflineOnlyMode } from '../cloud/config';
import { writeCache } from '../cloud/cache';
import { setLocalStoreApi } from '../cloud/local-store';
import { DesktopDriver } from '../engine/driver';
import { DesktopContext } from '../frame/contracts/desktop';
import { inDesktopShell, invokeNative, nativeCommands, setStoreOpening } from '../frame/native';
import { guardLocalStoreApi, hasPermission } from '../frame/permissions';
import { listen } from '../frame/shell/event';
import { lazyProductImportKit } from '../products/import-kit';
import { BackupManager } from './backup-manager';
import { backupWarningFor, messageOf } from './backup-policy';
import { BackupScheduler, schedulerStateFor } from './backup-scheduler';
import { closeGuardWanted, useCloseGuard } from './close-guard';
import type { DesktopRuntime, OwnerCredentials, RestoreFailure, SignedInUser } from './desktop-context';
import { OfflineStoreController, openOfflineSchema, type OpenedStore } from './offline-store';
import { useRecoveryMembers } from './recovery-members';
import {
  decryptBackup,
  discardDecrypted,
  installDecrypted,
  runRestore,
  storeIdentityWith,
  unlockWithRecoveryCode,
} from './restore';
import { settleInterruptedRestore } from './restore-recovery';
import { KEYRING_PROMPT_EVENT } from './secret-store-help';
import { bindEngineOperator, installMode, isSetUp, type StoreProblem } from './runtime';
import { patchInstall, settingsStore, type InstallRecord, type SettingsLoadProblem, type StoreProfile } from './settings';
import { signInOwnerByUsername } from '../access/setup/wizard';
import { markAccountsForLinking } from '../access/linked-staff';
import { DEFAULT_STORE_SESSION, type StoreSessionValue } from '../frame/contracts/store-session';

const native = nativeCommands(invokeNative);
const makeDriver = () => new DesktopDriver(invokeNative, { batch: true });
const BACKUP_WARNING_REFRESH_MS = 300_000;

type Mode = DesktopRuntime['mode'];

function signedInUserOf(user: { id: string; name: string; username: string; role: SignedInUser['role']; createdAt: string }) {
  return { id: user.id, name: user.name, username: user.username, role: user.role, createdAt: user.createdAt };
}

type StoreApiModule = typeof import('../store-api');
let storeApiModule: StoreApiModule | null = null;

/**
 * The local store API's code. It comes with the engine when a store first
 * opens, so the start screens never wait for either; everything that uses it
 * runs only once a store is open.
 */
function storeApi(): StoreApiModule {
  if (!storeApiModule) throw new Error('The store is not open yet.');
  return storeApiModule;
}

/** Opens the accounts tables, the identity and the engine of a freshly opened database. */
const openSchema = async (driver: DesktopDriver): Promise<OpenedStore> => {
  const [opened, api] = await Promise.all([openOfflineSchema(driver, () => native.dbClose()), import('../store-api')]);
  storeApiModule = api;
  return opened;
};

/** Whether the system is asking the user to unlock the keyring right now, as the shell tells it. */
function useKeyringPrompt(): boolean {
  const [asking, setAsking] = useState(false);
  useEffect(() => {
    if (!inDesktopShell) return undefined;
    let live = true;
    let stop: (() => void) | null = null;
    listen<{ asking?: unknown } | null>(KEYRING_PROMPT_EVENT, (event) => setAsking(event.payload?.asking === true)).then(
      (unlisten) => {
        if (live) stop = unlisten;
        else unlisten();
      },
      () => undefined,
    );
    return () => {
      live = false;
      stop?.();
    };
  }, []);
  return asking;
}

export function DesktopProvider({ children }: { children: ReactNode }) {
  const queryClient = useQueryClient();
  const [loading, setLoading] = useState(true);
  const [mode, setMode] = useState<Mode>('linked');
  const [install, setInstall] = useState<InstallRecord | null>(null);
  const [cloudChosen, setCloudChosen] = useState(false);
  const [settingsProblem, setSettingsProblem] = useState<SettingsLoadProblem | null>(null);
  const [store, setStore] = useState<OpenedStore | null>(null);
  const [problem, setProblem] = useState<StoreProblem | null>(null);
  const [user, setUser] = useState<SignedInUser | null>(null);
  const [locked, setLocked] = useState(false);
  const [lockMinutes, setLockMinutesState] = useState(DEFAULT_LOCK_MINUTES);
  const [linkBusy, setLinkBusy] = useState(false);
  const [retries, setRetries] = useState(0);
  const [now, setNow] = useState(() => Date.now());
  const pendingOwner = useRef<OwnerCredentials | null>(null);
  const keyringAsking = useKeyringPrompt();

  const reloadInstall = useCallback(() => setInstall(settingsStore.get().install ?? null), []);
  const backup = useMemo(() => new BackupManager({ native, settings: settingsStore }), []);

  // Start-up: the settings record decides the mode once.
  useEffect(() => {
    let live = true;
    void loadSettings()
      .catch(() => settingsStore.get())
      .then((record) => {
        if (!live) return;
        setInstall(record.install ?? null);
        setLockMinutesState(clampLockMinutes(record.lockMinutes ?? DEFAULT_LOCK_MINUTES));
        const decided = installMode(record);
        if (decided === 'start-screen') setSettingsProblem(settingsStore.loadProblem());
        if (decided === 'offline') setOfflineOnlyMode(true);
        setMode(decided === 'start-screen' ? 'start' : decided);
        setLoading(false);
      });
    return () => {
      live = false;
    };
  }, []);

  const controller = useMemo(
    () =>
      new OfflineStoreController({
        native,
        makeDriver,
        openSchema,
        markStale: (key) => void queryClient.invalidateQueries({ queryKey: key }),
        makeScheduler: () =>
          new BackupScheduler({
            state: () => schedulerStateFor(settingsStore.get().install),
            run: async () => {
              const result = await backup.run('auto');
              setInstall(settingsStore.get().install ?? null);
              if (!result.ok) throw new Error(result.error);
            },
          }),
        settleRestore: () =>
          settleInterruptedRestore({ native, settings: settingsStore, openStoreSchema: () => openSchema(makeDriver()) }),
        currentInstall: () => settingsStore.get().install,
        onOpened: setStore,
        onClosed: () => setStore(null),
        onProblem: setProblem,
      }),
    [queryClient, backup],
  );

  // The offline store is open while this computer is an offline store that finished set-up.
  const shouldOpen = mode === 'offline' && isSetUp(install) && inDesktopShell;
  const dbName = install?.dbName;
  const secretName = install?.secretName;
  useEffect(() => {
    if (!shouldOpen) {
      void controller.close();
      return undefined;
    }
    void controller.open(settingsStore.get().install ?? { mode: 'offline' });
    return () => void controller.close();
  }, [controller, shouldOpen, dbName, secretName, retries]);

  const closeOfflineStore = useCallback(async () => {
    setLocalStoreApi(null);
    await controller.close();
  }, [controller]);

  const accounts = useMemo(
    () => (store ? new LocalUsers({ repo: new UsersRepo(store.driver), hasher: native.hasher }) : null),
    [store],
  );

  const clearSession = useCallback(() => {
    setUser(null);
    setLocked(false);
    queryClient.clear();
  }, [queryClient]);

  const signIn = useCallback(
    async (userId: string, password: string): Promise<SignInResult> => {
      if (!store || !accounts) return { ok: false, reason: 'unknown', message: 'The store is not open yet.' };
      const result = await accounts.signIn(userId, password);
      if (result.ok) {
        const signedIn = signedInUserOf(result.user);
        const current = settingsStore.get().install;
        const profile = current?.store ?? store.identity.profile;
        await writeCache('me', storeApi().toOfflineUser(signedIn));
        await writeCache('business', storeApi().toOfflineBusiness(store.identity.storeId, profile, store.identity.createdAt), true);
        setUser(signedIn);
        setLocked(false);
      }
      return result;
    },
    [store, accounts],
  );

  // The owner who just finished set-up is signed in as soon as the new store is open.
  useEffect(() => {
    if (!store || !accounts || user || !pendingOwner.current) return;
    const credentials = pendingOwner.current;
    pendingOwner.current = null;
    void signInOwnerByUsername(new UsersRepo(store.driver), { signIn }, credentials);
  }, [store, accounts, user, signIn]);

  const signOut = useCallback(async () => clearSession(), [clearSession]);
  const lockNow = useCallback(() => setLocked((was) => was || user !== null), [user]);
  const unlock = useCallback(
    async (password: string): Promise<SignInResult> => {
      if (!accounts || !user) return { ok: false, reason: 'unknown', message: 'Sign in again.' };
      const result = await accounts.signIn(user.id, password);
      if (result.ok) setLocked(false);
      return result;
    },
    [accounts, user],
  );
  // The offline idle lock: runs while somebody is signed in and the lock is off.
  useIdleLock(mode === 'offline' && user !== null && !locked, lockMinutes, lockNow);

  const setLockMinutes = useCallback(async (minutes: number) => {
    const clamped = clampLockMinutes(minutes);
    setLockMinutesState(clamped);
    try {
      await settingsStore.saveChecked({ lockMinutes: clamped });
    } catch (failure) {
      // Not saved: the screen goes back to what the next start would use.
      setLockMinutesState(clampLockMinutes(settingsStore.get().lockMinutes ?? DEFAULT_LOCK_MINUTES));
      throw failure;
    }
  }, []);

  const startOffline = useCallback(async () => {
    setOfflineOnlyMode(true);
    setInstall(await patchInstall(settingsStore, { mode: 'offline' }));
    setMode('offline');
  }, []);

  const confirmLinkedMode = useCallback(async () => {
    if (settingsStore.get().install?.mode !== 'linked') await patchInstall(settingsStore, { mode: 'linked' });
    reloadInstall();
    setOfflineOnlyMode(false);
    setMode('linked');
  }, [reloadInstall]);

  const setupFinished = useCallback((next: InstallRecord, credentials?: OwnerCredentials | null) => {
    pendingOwner.current = credentials ?? null;
    setInstall(next);
    setMode('offline');
  }, []);

  const completeLink = useCallback(
    async (businessId: string) => {
      const deviceId = store?.engine.deviceId ?? settingsStore.get().install?.deviceId;
      if (!deviceId) throw new Error('This store is not open.');
      // Its accounts hold offline passwords and an owner: the linked store settles them on first use.
      if (store) await markAccountsForLinking(store.driver);
      await closeOfflineStore();
      // Linking runs once in a store's life, so its code loads only then.
      const { markLinked } = await import('../sync/link');
      const next = await markLinked(settingsStore, { businessId, deviceId });
      setOfflineOnlyMode(false);
      clearSession();
      setInstall(next);
      setMode('linked');
    },
    [store, closeOfflineStore, clearSession],
  );

  const updateProfile = useCallback(
    async (profile: StoreProfile) => {
      if (!store) return;
      await new AppMeta(store.driver).setJson(META.storeProfile, profile);
      await patchInstall(settingsStore, { store: profile });
      reloadInstall();
      void queryClient.invalidateQueries({ queryKey: ['business'] });
    },
    [store, reloadInstall, queryClient],
  );

  const reopen = useCallback(() => setRetries((n) => n + 1), []);

  const [restoreFailure, setRestoreFailure] = useState<RestoreFailure | null>(null);
  const clearRestoreFailure = useCallback(() => setRestoreFailure(null), []);
  const restore = useCallback<DesktopRuntime['restore']>(
    async (request) => {
      let closed = false;
      setRestoreFailure(null);
      await runRestore(
        {
          closeStore: () => {
            closed = true;
            return closeOfflineStore();
          },
          decrypt: (r) => decryptBackup({ native, settings: settingsStore }, r),
          // On the opening chain: no open (nor its clean-up of an interrupted
          // restore) can run while the files are being swapped.
          install: (r, decrypted) =>
            controller.exclusive(() =>
              installDecrypted({ native, settings: settingsStore, openStoreSchema: () => openSchema(makeDriver()) }, r, decrypted),
            ),
          discard: (decrypted) => discardDecrypted(native, decrypted, settingsStore),
          onRestored: (next) => {
            clearSession();
            setOfflineOnlyMode(true);
            setInstall(next);
            setMode('offline');
          },
          reopen,
        },
        request,
      ).catch((failure: unknown) => {
        // The screen that asked may be gone with the closed store: keep the
        // message for the one that comes back.
        if (closed) setRestoreFailure({ message: messageOf(failure), fresh: request.fresh, path: request.path });
        throw failure;
      });
    },
    [closeOfflineStore, clearSession, reopen, controller],
  );

  const unlockWithCode = useCallback(
    (code: string) =>
      unlockWithRecoveryCode(
        {
          native,
          settings: settingsStore,
          identityBlob: () => store?.identity.recoveryBlob,
          opensStore: (dbName, key) =>
            controller.exclusive(async () => {
              const deps = { native, openStoreSchema: () => openSchema(makeDriver()) };
              return (await storeIdentityWith(deps, dbName, key)) !== null;
            }),
          reopen,
        },
        code,
      ),
    [store, reopen, controller],
  );

  const recovery = useRecoveryMembers({ mode, store, accounts, user, install, now, reloadInstall });

  // The offline store's local store API, installed before the screens paint.
  useLayoutEffect(() => {
    if (mode !== 'offline') return undefined;
    const offlineWithoutUser = () => {
      setLocalStoreApi(null);
      if (inDesktopShell) setStoreOpening(true);
    };
    if (!store || !user) {
      offlineWithoutUser();
      return undefined;
    }
    const profile = install?.store ?? store.identity.profile;
    const { createOfflineStoreApi, toOfflineBusiness } = storeApi();
    const api = createOfflineStoreApi({
      engine: store.engine,
      creatorName: user.name ?? '',
      business: toOfflineBusiness(store.identity.storeId, profile, store.identity.createdAt),
      productImport: lazyProductImportKit,
    });
    const role = user.role;
    setLocalStoreApi(guardLocalStoreApi(api, (permission) => hasPermission(role, permission)));
    return offlineWithoutUser;
  }, [mode, store, user?.id, user?.role, user?.name, install?.store]);

  // Who is acting, for the engine's records.
  useEffect(() => {
    if (!store) return undefined;
    bindEngineOperator(store.engine, user ? { id: user.id, name: user.name, role: user.role } : null);
    return () => void bindEngineOperator(store.engine, null);
  }, [store, user?.id, user?.name, user?.role]);

  // The backup warning's day count moves on while the application stays open.
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), BACKUP_WARNING_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  const backupWarn = useMemo(() => backupWarningFor(install, now), [install, now]);

  useCloseGuard(closeGuardWanted({ storeOpen: store !== null, inShell: inDesktopShell, install }), {
    closeGuardSet: native.closeGuardSet,
    appExit: native.appExit,
    listen: (event, handler) => listen(event, handler),
    lastSuccessAt: () => settingsStore.get().install?.lastSuccessfulBackupAt,
    runCloseBackup: () => backup.run('close'),
  });

  const signedIn = user !== null && store !== null;
  const offlineValue = useMemo<StoreSessionValue>(
    () => ({
      ...DEFAULT_STORE_SESSION,
      supported: inDesktopShell,
      phase: store && user ? 'ready' : problem ? 'error' : 'opening',
      ready: Boolean(store && user),
      error: problem?.message ?? null,
      engine: store?.engine ?? null,
      driver: store?.driver ?? null,
      online: false,
      syncNow: async () => undefined,
      retry: reopen,
      deviceId: store?.identity.deviceId ?? null,
      storeId: store?.identity.storeId ?? null,
      mode: 'offline',
    }),
    [store, user, problem, reopen],
  );

  const value = useMemo<DesktopRuntime>(
    () => ({
      loading,
      mode,
      native,
      settings: settingsStore,
      makeDriver,
      install,
      needsSetup: mode === 'offline' && !isSetUp(install),
      store,
      problem,
      retryOpen: reopen,
      accounts,
      user,
      signedIn,
      authUser: store && user ? storeApi().toOfflineUser(user) : null,
      authBusiness:
        store && install?.store ? storeApi().toOfflineBusinessSummary(store.identity.storeId, install.store) : null,
      signIn,
      signOut,
      locked,
      lockNow,
      unlock,
      lockMinutes,
      setLockMinutes,
      can: (permission: string) => (mode === 'offline' ? hasPermission(user?.role ?? null, permission) : true),
      cloudChosen,
      chooseCloud: () => setCloudChosen(true),
      backToStart: () => setCloudChosen(false),
      startOffline,
      settingsProblem,
      setSettingsProblemAside: () => setSettingsProblem(null),
      setupFinished,
      reloadInstall,
      confirmLinkedMode,
      backup,
      backupWarn,
      restore,
      restoreFailure,
      clearRestoreFailure,
      unlockWithRecoveryCode: unlockWithCode,
      ...recovery,
      linkBusy,
      setLinkBusy,
      completeLink,
      updateProfile,
      offlineValue,
      keyringAsking,
    }),
    [
      loading, mode, install, store, problem, reopen, accounts, user, signedIn, signIn, signOut, locked, lockNow,
      unlock, lockMinutes, setLockMinutes, cloudChosen, startOffline, settingsProblem, setupFinished, reloadInstall, confirmLinkedMode,
      backup, backupWarn, restore, restoreFailure, clearRestoreFailure, unlockWithCode, recovery, linkBusy, completeLink, updateProfile, offlineValue,
      keyringAsking,
    ],
  );

  return <DesktopContext.Provider value={value}>{children}</DesktopContext.Provider>;
}
