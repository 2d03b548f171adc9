import { describe, expect, it } from 'vitest';
import type { CloudUser } from '../../frame/contracts/auth';
import { roleFromCloudUser, type BusinessOwnership } from './role';

const user = (role: CloudUser['role']): CloudUser => ({ id: 'u1', name: 'Ada', role });
const withPermissions = (...permissions: string[]) => user({ role_id: 'r7', role_name: 'Staff', permissions });

describe('roleFromCloudUser', () => {
  it.each<[string, CloudUser, BusinessOwnership | null | undefined, string | undefined]>([
    ['an account owner without a role, business still loading', user(null), undefined, 'owner'],
    ['a role holder while the business is still loading', withPermissions('business:update'), undefined, undefined],
    ['the business owner by id', withPermissions(), { owner_id: 'u1' }, 'owner'],
    ['the owner role of the business', withPermissions(), { owner_id: 'u9', owner_role_id: 'r7' }, 'owner'],
    ['an owner role id given as a number', user({ role_id: 7, permissions: [] }), { owner_role_id: '7' }, 'owner'],
    ['another role than the owner role', withPermissions(), { owner_id: 'u9', owner_role_id: 'r1' }, 'cashier'],
    ['no owner role set and no role id', user({ permissions: [] }), { owner_role_id: null }, 'cashier'],
    ['only inventory:update', withPermissions('inventory:update'), { owner_id: 'u9' }, 'manager'],
    ['only business:update', withPermissions('business:update', 'sales:view'), { owner_id: 'u9' }, 'manager'],
    ['selling rights only', withPermissions('sales:create', 'sales:view'), { owner_id: 'u9' }, 'cashier'],
    ['business:delete once the business read failed', withPermissions('business:delete'), null, 'owner'],
    ['business:delete with the record known', withPermissions('business:delete'), { owner_id: 'u9' }, 'cashier'],
    ['manager rights once the business read failed', withPermissions('inventory:create'), null, 'manager'],
  ])('%s', (_label, who, business, expected) => {
    expect(roleFromCloudUser(who, business)).toBe(expected);
  });
});
