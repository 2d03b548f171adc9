// What the operator code needs from outside React: the settings record (the
// holder's PIN hash), the password hasher and the web view's local storage
// (the chosen operator per holder). Tests hand in their own.

import { createContext, useContext } from 'react';
import { cloudSettings } from '../../cloud/config';
import { invokeNative, nativeCommands } from '../../frame/native';
import type { SettingsAccess } from '../../store/settings';
import type { PasswordHasher } from '../local-users';
import { pageStorage } from '../../ui/pageStorage';

export interface OperatorDeps {
  settings: SettingsAccess;
  hasher: PasswordHasher;
  storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
}

export function defaultOperatorDeps(): OperatorDeps {
  return { settings: cloudSettings(), hasher: nativeCommands(invokeNative).hasher, storage: pageStorage() };
}

export const OperatorDepsContext = createContext<OperatorDeps | null>(null);

let fallback: OperatorDeps | null = null;

/** The same object on every render (it feeds effect dependencies), rebuilt only when the settings service changes. */
function sharedDefaults(): OperatorDeps {
  if (!fallback || fallback.settings !== cloudSettings()) fallback = defaultOperatorDeps();
  return fallback;
}

export function useOperatorDeps(): OperatorDeps {
  return useContext(OperatorDepsContext) ?? sharedDefaults();
}

/** The local-storage key of the operator a holder chose. */
export const operatorChoiceKey = (holderId: string): string => `kavra.operator.${holderId}`;

export function readChoice(deps: OperatorDeps, holderId: string): string | null {
  try {
    return deps.storage?.getItem(operatorChoiceKey(holderId)) || null;
  } catch {
    return null;
  }
}

export function writeChoice(deps: OperatorDeps, holderId: string, id: string | null): void {
  try {
    if (id === null) deps.storage?.removeItem(operatorChoiceKey(holderId));
    else deps.storage?.setItem(operatorChoiceKey(holderId), id);
  } catch {
    // A full or blocked storage only means the choice is not remembered.
  }
}
