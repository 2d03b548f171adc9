// The operator of an offline store: the local user signed in on this
// computer, who is both the holder and the one selling.

import type { OperatorContextValue, Person } from '../../frame/contracts/operator';
import type { DesktopRuntime } from '../../store/desktop-context';

export const USE_SWITCH_USER_TEXT = 'Use Switch user.';
export const USE_USERS_PAGE_TEXT = 'Use the Users page.';

export function offlineOperatorValue(runtime: Pick<DesktopRuntime, 'user' | 'accounts' | 'can'>): OperatorContextValue {
  const { user } = runtime;
  const person: Person | null = user ? { id: user.id, name: user.name, role: user.role } : null;
  return {
    mode: 'offline',
    operator: person,
    holder: person,
    locals: [],
    accounts: runtime.accounts,
    can: runtime.can,
    switchTo: async () => ({ ok: false, message: USE_SWITCH_USER_TEXT }),
    resetStaffPin: async () => ({ ok: false, message: USE_USERS_PAGE_TEXT }),
    reload: () => undefined,
    pending: false,
  };
}
