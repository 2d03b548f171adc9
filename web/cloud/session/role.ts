// The role a cloud account holds in the chosen business, as this computer
// uses it for the till: owner, manager or cashier.

import type { CloudUser } from '../../frame/contracts/auth';
import type { Role } from '../../frame/permissions';

/** The business record fields the role depends on. */
export interface BusinessOwnership {
  owner_id?: string | null;
  owner_role_id?: string | number | null;
}

/** Any one of these makes a role holder a manager at the till. */
export const MANAGER_PERMISSIONS: readonly string[] = Object.freeze([
  'business:update',
  'inventory:create',
  'inventory:update',
  'inventory:delete',
]);

const isSet = (value: unknown): boolean => value !== undefined && value !== null && value !== '';

/**
 * The role of `user`. `business` is undefined while its read is still running
 * (the answer is then unknown, undefined), null when the read failed, else the
 * record. An account owner has no role at all and is always the owner.
 */
export function roleFromCloudUser(
  user: CloudUser,
  business: BusinessOwnership | null | undefined,
): Role | undefined {
  const role = user.role;
  if (!role) return 'owner';
  if (business === undefined) return undefined;
  const permissions = Array.isArray(role.permissions) ? role.permissions : [];
  if (business) {
    if (business.owner_id === user.id) return 'owner';
    if (isSet(business.owner_role_id) && isSet(role.role_id) && String(business.owner_role_id) === String(role.role_id)) {
      return 'owner';
    }
  } else if (permissions.includes('business:delete')) {
    return 'owner';
  }
  return permissions.some((p) => MANAGER_PERMISSIONS.includes(p)) ? 'manager' : 'cashier';
}
