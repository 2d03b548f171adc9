// The recovery-code members of the desktop runtime: thin bindings of the
// recovery operations to the store, accounts and user that are current.

import { useCallback, useMemo } from 'react';
import type { LocalUsers } from '../access/local-users';
import {
  checkRecoveryCode,
  finishRecoveryReissue,
  recoveryCheckDue,
  recoveryCheckLater,
  resetOwnerWithRecoveryCode,
  startRecoveryReissue,
  type RecoveryDeps,
} from '../access/recovery/recovery-ops';
import { invokeNative, nativeCommands } from '../frame/native';
import type { DesktopRuntime, SignedInUser } from './desktop-context';
import type { OpenedStore } from './offline-store';
import { settingsStore, type InstallRecord } from './settings';

const native = nativeCommands(invokeNative);

type RecoveryMembers = Pick<
  DesktopRuntime,
  | 'resetOwnerWithRecoveryCode'
  | 'startRecoveryReissue'
  | 'finishRecoveryReissue'
  | 'recoveryCheckDue'
  | 'checkRecoveryCode'
  | 'recoveryCheckLater'
>;

export function useRecoveryMembers(input: {
  mode: DesktopRuntime['mode'];
  store: OpenedStore | null;
  accounts: LocalUsers | null;
  user: SignedInUser | null;
  install: InstallRecord | null;
  now: number;
  reloadInstall: () => void;
}): RecoveryMembers {
  const { mode, store, accounts, user, install, now, reloadInstall } = input;
  const deps = useCallback(
    (): RecoveryDeps => ({ native, settings: settingsStore, store, accounts, user, reloadInstall }),
    [store, accounts, user, reloadInstall],
  );
  return useMemo(
    () => ({
      resetOwnerWithRecoveryCode: (code, newPassword) => resetOwnerWithRecoveryCode(deps(), code, newPassword),
      startRecoveryReissue: (ownerPassword) => startRecoveryReissue(deps(), ownerPassword),
      finishRecoveryReissue: (blob) => finishRecoveryReissue(deps(), blob),
      recoveryCheckDue: recoveryCheckDue(mode, user, install, now),
      checkRecoveryCode: (code) => checkRecoveryCode(deps(), code),
      recoveryCheckLater: () => recoveryCheckLater(deps()),
    }),
    [deps, mode, user, install, now],
  );
}
