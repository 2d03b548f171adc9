// Who may help whom on the sign-in screen, and the role words the local
// account screens share.

import { canResetFor } from '../local-users';
import type { LocalUser } from '../users-repo';
import { messageOf } from '../../frame/contracts/desktop';
import { ROLE_LABELS, type Role } from '../../frame/permissions';

/** "Ada Obi (Manager)": how a person appears in the sign-in lists. */
export function userChoiceLabel(user: Pick<LocalUser, 'name' | 'role'>): string {
  return `${user.name} (${ROLE_LABELS[user.role]})`;
}

const SIGN_IN_HINTS: Record<Role, string> = {
  owner: 'Forgot it? Your recovery code sets a new one.',
  manager: 'Forgot it? The owner can set a new one here, on this computer.',
  cashier: 'Forgot it? A manager or the owner can set a new one here, on this computer.',
};

export function signInHint(role: Role): string {
  return SIGN_IN_HINTS[role];
}

/** The people on the sign-in list who may set a new password for `target`, in list order. */
export function approversFor(target: Pick<LocalUser, 'id' | 'role'>, choices: readonly LocalUser[]): LocalUser[] {
  return choices.filter((user) => user.id !== target.id && canResetFor(user.role, target.role));
}

/** Why nobody can help, pointing at the one step that would change that. */
export function noApproverText(targetRole: Role): string {
  const way = targetRole === 'cashier' ? 'add a manager, or ask the owner' : 'ask the owner';
  return `Nobody on this computer can set it: ${way}.`;
}

/** "Wrong recovery code" from the native side, in any case and wording around it. */
export function isWrongRecoveryCode(error: unknown): boolean {
  return /wrong recovery code/i.test(messageOf(error));
}
