// Who is selling, and the role in effect. Without a provider nobody is acting,
// so nothing is permitted.

import { createContext, useContext } from 'react';
import type { Role } from '../permissions';
import type { DesktopMode } from './desktop';

export interface Person {
  id: string;
  name: string;
  role: Role;
}

export interface LocalStaff extends Person {
  active: boolean;
  /** Empty for an account that has no PIN yet (carried over from an offline store). */
  passwordHash?: string;
}

export interface SwitchResult {
  ok: boolean;
  message?: string;
}

export interface OperatorContextValue {
  mode: DesktopMode;
  operator: Person | null;
  /** The cloud account holder (the local user in offline mode). */
  holder: Person | null;
  locals: LocalStaff[];
  accounts: unknown;
  can(permission: string): boolean;
  switchTo(id: string, pin: string): Promise<SwitchResult>;
  /** An approver (the holder or a manager or owner) sets a new PIN for a staff member. */
  resetStaffPin(approverId: string, approverPin: string, targetId: string, newPin: string): Promise<SwitchResult>;
  reload(): Promise<void> | void;
  /** The role of the holder, or the chosen staff member, is still being settled. */
  pending: boolean;
}

export const DEFAULT_OPERATOR: OperatorContextValue = Object.freeze({
  mode: 'linked',
  operator: null,
  holder: null,
  locals: [],
  accounts: null,
  can: () => false,
  switchTo: async () => ({ ok: false, message: 'The store is not ready.' }),
  resetStaffPin: async () => ({ ok: false, message: '' }),
  reload: () => undefined,
  pending: false,
}) as OperatorContextValue;

export const OperatorContext = createContext<OperatorContextValue>(DEFAULT_OPERATOR);
OperatorContext.displayName = 'OperatorContext';

export function useOperator(): OperatorContextValue {
  return useContext(OperatorContext);
}

/** Whether the role in effect holds a permission; false while the operator is being settled. */
export function useCan(): (permission: string) => boolean {
  const { can, pending } = useOperator();
  return pending ? () => false : can;
}
