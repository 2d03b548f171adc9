// The linked-mode PIN lock of this computer. The holder's PIN lives hashed in
// the settings record; the lock is on at each start while a PIN exists
// (unless the holder has just signed in with their password), after the idle
// minutes, and on request.

import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import {
  AppLockContext,
  useAuth,
  useOperator,
  useStoreSession,
  type Person,
} from '../../frame/contracts';
import { invokeNative, inDesktopShell, nativeCommands } from '../../frame/native';
import { saveOrFail, settingsStore, type SettingsAccess } from '../../store/settings';
import type { PasswordHasher } from '../local-users';
import { FullAppLockContext, type AppLockState } from './AppLockContext';
import { clampLockMinutes, isSessionUnlocked, takeSessionUnlocked } from './lock-rules';
import {
  clearPin,
  hasPinHash,
  hasUnlockPassword,
  holderPinAttempts,
  savePin,
  unlockPasswordAttempts,
  verifyPin,
  verifyUnlockPassword,
} from './pin-lock';
import { PinLockScreen } from './PinLockScreen';
import { SetPinModal } from './SetPinModal';
import { useIdleLock } from './useIdleLock';

export const PIN_OFFER_INTRO =
  'Protect this computer with a PIN. Kavra will ask for it when it starts and after it has been idle for a while. You can skip this and set it later in Preferences.';

/** What the lock needs of the cloud session and the store; each defaults to the frame's contexts. */
export interface AppLockProviderProps {
  children: ReactNode;
  settings?: SettingsAccess;
  hasher?: PasswordHasher;
  available?: boolean;
  cloudUser?: { id: string; name: string } | null;
  businessName?: string | null;
  online?: boolean;
  pendingChanges?: number;
  sessionReady?: boolean;
  /** Ends the cloud session because the PIN is forgotten; the PIN goes with it. */
  signOutForgotPin?: () => Promise<void> | void;
}

const nativeHasher = nativeCommands(invokeNative).hasher;

// The PIN offer shows at most once per run of the application.
let pinOfferedThisRun = false;

export function resetPinOfferForTests(): void {
  pinOfferedThisRun = false;
}

export function AppLockProvider(props: AppLockProviderProps) {
  const auth = useAuth();
  const session = useStoreSession();
  const operator = useOperator();
  const settings = props.settings ?? settingsStore;
  const hasher = props.hasher ?? nativeHasher;
  const available = props.available ?? inDesktopShell;
  const authUser = auth.user;
  const cloudUser =
    props.cloudUser !== undefined
      ? props.cloudUser
      : authUser
        ? { id: authUser.id, name: authUser.name || authUser.email || '' }
        : null;
  const store = useMemo(() => ({ settings, hasher }), [settings, hasher]);
  const attempts = useMemo(() => holderPinAttempts(settings), [settings]);
  const passwordAttempts = useMemo(() => unlockPasswordAttempts(settings), [settings]);

  const [hasPin, setHasPin] = useState(() => hasPinHash(settings));
  // Read without spending the flag so the render stays pure; the effect below spends it.
  const [locked, setLocked] = useState(() => hasPinHash(settings) && !isSessionUnlocked());
  const [lockMinutes, setMinutes] = useState(() => clampLockMinutes(settings.get().lockMinutes));
  useEffect(() => {
    takeSessionUnlocked();
  }, []);

  const lockNow = useCallback(() => setLocked(hasPinHash(settings)), [settings]);
  const unlockNow = useCallback(() => setLocked(false), []);
  const cloudUserId = cloudUser?.id ?? null;

  const setPin = useCallback(
    async (pin: string) => {
      await savePin(store, pin, cloudUserId);
      setHasPin(true);
    },
    [store, cloudUserId],
  );
  const checkPin = useCallback(
    async (pin: string) => {
      const ok = await verifyPin(store, pin);
      if (ok) setLocked(false);
      return ok;
    },
    [store],
  );
  const removePin = useCallback(async () => {
    await clearPin(store);
    setHasPin(false);
    setLocked(false);
  }, [store]);
  const setLockMinutes = useCallback(
    async (minutes: number) => {
      const clamped = clampLockMinutes(minutes);
      setMinutes(clamped);
      try {
        await saveOrFail(settings, { lockMinutes: clamped });
      } catch (failure) {
        setMinutes(clampLockMinutes(settings.get().lockMinutes));
        throw failure;
      }
    },
    [settings],
  );

  useIdleLock(hasPin && !locked, lockMinutes, lockNow);

  const value = useMemo<AppLockState>(
    () => ({ available, hasPin, locked: hasPin && locked, lockMinutes, lockNow, unlockNow, setPin, checkPin, removePin, setLockMinutes }),
    [available, hasPin, locked, lockMinutes, lockNow, unlockNow, setPin, checkPin, removePin, setLockMinutes],
  );

  const holder: Person | null = operator.holder ?? (cloudUser ? { ...cloudUser, role: 'owner' } : null);
  const signOutForgotPin =
    props.signOutForgotPin ??
    (async () => {
      await settings.save({ pinHash: undefined, pinUserId: undefined, pinPrompted: undefined });
      await auth.logout();
    });

  return (
    <FullAppLockContext.Provider value={value}>
      <AppLockContext.Provider value={value}>
        {props.children}
        <SetPinPrompt
          settings={settings}
          eligible={available && (props.sessionReady ?? session.ready) && !hasPin}
        />
        {value.locked ? (
          <PinLockScreen
            businessName={props.businessName !== undefined ? props.businessName : (auth.business?.name ?? null)}
            cloudUserName={cloudUser?.name ?? ''}
            holder={holder}
            locals={operator.locals}
            online={props.online ?? session.online}
            pendingChanges={props.pendingChanges ?? session.status.pending}
            canUsePassword={hasUnlockPassword(settings, cloudUserId, available)}
            checkPin={checkPin}
            setPin={setPin}
            unlockNow={unlockNow}
            verifyPassword={(password) => verifyUnlockPassword(store, password)}
            switchTo={operator.switchTo}
            resetStaffPin={operator.resetStaffPin}
            signOutForgotPin={signOutForgotPin}
            attempts={attempts}
            passwordAttempts={passwordAttempts}
          />
        ) : null}
      </AppLockContext.Provider>
    </FullAppLockContext.Provider>
  );
}

/** Offers a PIN once per computer: the offer is remembered even when skipped. */
function SetPinPrompt({ settings, eligible }: { settings: SettingsAccess; eligible: boolean }) {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (!eligible || pinOfferedThisRun || settings.get().pinPrompted) return;
    pinOfferedThisRun = true;
    void settings.save({ pinPrompted: true });
    setOpen(true);
  }, [eligible, settings]);
  return <SetPinModal open={open} onClose={() => setOpen(false)} intro={PIN_OFFER_INTRO} />;
}
