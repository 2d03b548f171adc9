import { createContext, useContext } from 'react';

export interface AppLockState {
  /** The page runs inside the desktop shell. */
  available: boolean;
  hasPin: boolean;
  locked: boolean;
  lockMinutes: number;
  lockNow(): void;
  unlockNow(): void;
  setPin(pin: string): Promise<void>;
  checkPin(pin: string): Promise<boolean>;
  removePin(): Promise<void>;
  setLockMinutes(minutes: number): Promise<void>;
}

export const FullAppLockContext = createContext<AppLockState | null>(null);
FullAppLockContext.displayName = 'FullAppLockContext';

export function useAppLock(): AppLockState {
  const value = useContext(FullAppLockContext);
  if (!value) throw new Error('useAppLock must be used within AppLockProvider');
  return value;
}

export function useOptionalAppLock(): AppLockState | null {
  return useContext(FullAppLockContext);
}
