// The online team (people who sign in to the business with their own e-mail),
// its roles and the permissions a role may hold.
import { HttpError, findIn, isText, recordId, removeFrom } from '../util.mjs';

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export const PERMISSIONS = [
  ['business:view', 'View business settings'],
  ['business:update', 'Update business profile'],
  ['business:delete', 'Deactivate business account'],
  ['inventory:view', 'View inventory items'],
  ['inventory:create', 'Create inventory item'],
  ['inventory:update', 'Update inventory item'],
  ['inventory:delete', 'Delete inventory item'],
  ['sales:view', 'View POS sales'],
  ['sales:create', 'Complete POS transaction'],
  ['sales:return', 'Process sales return'],
  ['order:view', 'View customer orders'],
  ['order:create', 'Create new order'],
  ['order:update', 'Update order status'],
  ['order:delete', 'Delete customer order'],
  ['customer:view', 'View customer list'],
  ['customer:create', 'Create new customer'],
  ['customer:update', 'Update customer info'],
  ['customer:delete', 'Delete customer'],
  ['operator:view', 'View staff operators'],
  ['operator:create', 'Add new operator'],
  ['operator:update', 'Update operator & roles'],
  ['operator:delete', 'Delete operator'],
  ['role:view', 'View admin roles'],
  ['role:create', 'Create admin role'],
  ['role:update', 'Update admin role'],
  ['role:delete', 'Delete admin role'],
].map(([identifier, description]) => ({ _id: identifier, identifier, description }));

const KNOWN = new Set(PERMISSIONS.map((entry) => entry.identifier));

/** The role fields of a body: a name and the permissions, sent under both keys alike. */
function roleFields(body, roles, current = null) {
  const name = typeof body.name === 'string' ? body.name.trim() : '';
  if (name === '') throw new HttpError(422, 'name is required');
  if (!Array.isArray(body.permissions) || !Array.isArray(body.permission_ids)) throw new HttpError(422, 'permissions and permission_ids must be lists');
  const permissions = [...new Set(body.permissions)];
  const ids = [...new Set(body.permission_ids)];
  if (permissions.length !== ids.length || permissions.some((entry) => !ids.includes(entry))) {
    throw new HttpError(422, 'permissions and permission_ids must hold the same permissions');
  }
  const unknown = permissions.find((entry) => !KNOWN.has(entry));
  if (unknown !== undefined) throw new HttpError(422, `Unknown permission: ${unknown}`);
  if (roles.some((role) => role !== current && role.name.toLowerCase() === name.toLowerCase())) {
    throw new HttpError(409, 'A role with this name already exists');
  }
  return { name, permissions };
}

function countHolders(online) {
  for (const role of online.roles) role.assigned_operators = online.operators.filter((entry) => entry.role_id === role.id).length;
}

/** The member fields of a body: name, e-mail and a role of this business. */
function memberFields(body, online, current = null) {
  const name = typeof body.name === 'string' ? body.name.trim() : '';
  const email = typeof body.email === 'string' ? body.email.trim() : '';
  if (name === '') throw new HttpError(422, 'name is required');
  if (!EMAIL.test(email)) throw new HttpError(422, 'Enter a valid email address');
  if (!isText(body.role_id)) throw new HttpError(422, 'role_id is required');
  if (body.role !== undefined && body.role !== body.role_id) throw new HttpError(422, 'role and role_id differ');
  const role = online.roles.find((entry) => entry.id === body.role_id);
  if (!role) throw new HttpError(404, 'Role not found');
  if (online.operators.some((entry) => entry !== current && entry.email.toLowerCase() === email.toLowerCase())) {
    throw new HttpError(409, 'Someone with this email is on the team already');
  }
  return { name, email, role_id: role.id, role: { id: role.id, name: role.name } };
}

export function teamRoutes(state) {
  const online = (request) => state.scoped(request).online;
  const switchTo = (active) => ({ request, params }) => {
    const member = findIn(online(request).operators, params.id, 'Operator');
    member.is_active = active;
    return member;
  };
  return {
    'GET /permissions/': ({ request }) => {
      state.userOf(request);
      return PERMISSIONS;
    },
    'GET /roles/': ({ request }) => {
      const business = online(request);
      countHolders(business);
      return business.roles;
    },
    'POST /roles/': ({ request, body }) => {
      const business = online(request);
      const role = { id: recordId(), ...roleFields(body, business.roles), assigned_operators: 0 };
      business.roles.push(role);
      return role;
    },
    'PUT /roles/:id': ({ request, params, body }) => {
      const business = online(request);
      const role = findIn(business.roles, params.id, 'Role');
      Object.assign(role, roleFields(body, business.roles, role));
      return role;
    },
    'DELETE /roles/:id': ({ request, params }) => {
      const business = online(request);
      const role = findIn(business.roles, params.id, 'Role');
      if (business.operators.some((entry) => entry.role_id === role.id)) throw new HttpError(409, 'People still hold this role; give them another first');
      removeFrom(business.roles, role);
      return { message: 'Role deleted' };
    },
    'GET /business/operators': ({ request }) => online(request).operators,
    'POST /business/operators': ({ request, body }) => {
      const business = online(request);
      const member = { id: recordId(), ...memberFields(body, business), is_active: true, created_at: new Date().toISOString() };
      business.operators.push(member);
      return member;
    },
    'PUT /business/operators': ({ request, query, body }) => {
      const business = online(request);
      const member = findIn(business.operators, query.get('operator_id'), 'Operator');
      Object.assign(member, memberFields(body, business, member));
      return member;
    },
    'DELETE /business/operators/:id': ({ request, params }) => {
      const business = online(request);
      const member = findIn(business.operators, params.id, 'Operator');
      removeFrom(business.operators, member);
      return { message: 'Operator removed' };
    },
    'POST /business/operators/activate/:id': switchTo(true),
    'POST /business/operators/deactivate/:id': switchTo(false),
  };
}
