// The cloud business's team, roles and locations: readers of their replies
// and the small rules of their forms.

import { humanize } from '../ui/format';

type Row = Record<string, unknown>;
const isRow = (value: unknown): value is Row => typeof value === 'object' && value !== null && !Array.isArray(value);

/** A list under the first key that holds one, or the bare list. */
export function listUnder(reply: unknown, keys: readonly string[]): Row[] {
  if (Array.isArray(reply)) return reply.filter(isRow);
  if (!isRow(reply)) return [];
  for (const key of keys) if (Array.isArray(reply[key])) return (reply[key] as unknown[]).filter(isRow);
  return [];
}

export function plainText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return String(value);
  if (isRow(value)) {
    for (const key of ['name', 'email', 'id']) {
      const v = value[key];
      if (typeof v === 'string' && v) return v;
    }
  }
  return '';
}

export function isOperatorActive(member: Row): boolean {
  if (typeof member.is_active === 'boolean') return member.is_active;
  if (typeof member.active === 'boolean') return member.active;
  return true;
}

export function operatorId(member: Row): string {
  const id = member.id ?? member._id;
  return id === undefined || id === null ? '' : String(id);
}

export interface CloudRole {
  id: string;
  name: string;
  permissions: string[];
  assigned_operators: number;
}

export function parseRoles(reply: unknown): CloudRole[] {
  return listUnder(reply, ['roles', 'data']).map((row) => ({
    id: String(row.id ?? row._id ?? ''),
    name: typeof row.name === 'string' ? row.name : '',
    permissions: Array.isArray(row.permissions) ? row.permissions.map(String) : [],
    assigned_operators: typeof row.assigned_operators === 'number' ? row.assigned_operators : 0,
  }));
}

export function resolveRoleId(reference: unknown, roles: readonly CloudRole[]): string {
  const candidates = typeof reference === 'string'
    ? [reference]
    : isRow(reference)
      ? ['id', 'role_id', 'role_name', 'name'].map((key) => reference[key])
      : [];
  for (const candidate of candidates) {
    if (typeof candidate !== 'string' || !candidate) continue;
    const found = roles.find((r) => r.id === candidate || r.name.toLowerCase() === candidate.toLowerCase());
    if (found) return found.id;
  }
  return '';
}

export function memberRoleLabel(reference: unknown, roles: readonly CloudRole[]): string {
  const id = resolveRoleId(reference, roles);
  const role = roles.find((r) => r.id === id);
  if (role) return role.name;
  const text = plainText(isRow(reference) ? reference.role_name : reference);
  return text ? text.charAt(0).toUpperCase() + text.slice(1) : '—';
}

export interface MemberForm {
  name: string;
  email: string;
  role_id: string;
}

export const isMemberFormValid = (form: MemberForm): boolean =>
  Boolean(form.name.trim() && form.email.trim() && form.role_id);

export function memberBody(form: MemberForm): Record<string, unknown> {
  return { name: form.name.trim(), email: form.email.trim(), role_id: form.role_id, role: form.role_id };
}

// ------------------------------------------------------------ roles editor

export interface PermissionChoice {
  id: string;
  identifier: string;
  label: string;
}

export interface PermissionGroup {
  area: string;
  title: string;
  permissions: PermissionChoice[];
}

const CATALOGUE_ROWS: ReadonlyArray<[string, string, string]> = [
  ['business', 'business:view', 'View business settings'],
  ['business', 'business:update', 'Update business profile'],
  ['business', 'business:delete', 'Deactivate business account'],
  ['inventory', 'inventory:view', 'View inventory items'],
  ['inventory', 'inventory:create', 'Create inventory item'],
  ['inventory', 'inventory:update', 'Update inventory item'],
  ['inventory', 'inventory:delete', 'Delete inventory item'],
  ['sales', 'sales:view', 'View POS sales'],
  ['sales', 'sales:create', 'Complete POS transaction'],
  ['sales', 'sales:return', 'Process sales return'],
  ['orders', 'order:view', 'View customer orders'],
  ['orders', 'order:create', 'Create new order'],
  ['orders', 'order:update', 'Update order status'],
  ['orders', 'order:delete', 'Delete customer order'],
  ['customer', 'customer:view', 'View customer list'],
  ['customer', 'customer:create', 'Create new customer'],
  ['customer', 'customer:update', 'Update customer info'],
  ['customer', 'customer:delete', 'Delete customer'],
  ['operator', 'operator:view', 'View staff operators'],
  ['operator', 'operator:create', 'Add new operator'],
  ['operator', 'operator:update', 'Update operator & roles'],
  ['operator', 'operator:delete', 'Delete operator'],
  ['role', 'role:view', 'View admin roles'],
  ['role', 'role:create', 'Create admin role'],
  ['role', 'role:update', 'Update admin role'],
  ['role', 'role:delete', 'Delete admin role'],
];

export const CLOUD_PERMISSION_CATALOGUE: ReadonlyArray<{ group: string; identifier: string; description: string }> =
  CATALOGUE_ROWS.map(([group, identifier, description]) => ({ group, identifier, description }));

function grouped(entries: Array<{ area: string; choice: PermissionChoice }>): PermissionGroup[] {
  const groups: PermissionGroup[] = [];
  for (const { area, choice } of entries) {
    let group = groups.find((g) => g.area === area);
    if (!group) {
      group = { area, title: humanize(area), permissions: [] };
      groups.push(group);
    }
    group.permissions.push(choice);
  }
  return groups;
}

/** The permission groups of the editor: the server's list by area, else the built-in catalogue. */
export function permissionGroups(reply: unknown): PermissionGroup[] {
  const rows = Array.isArray(reply) ? reply.filter(isRow) : [];
  if (rows.length === 0) {
    return grouped(
      CLOUD_PERMISSION_CATALOGUE.map((p) => ({
        area: p.group,
        choice: { id: p.identifier, identifier: p.identifier, label: p.description },
      })),
    );
  }
  return grouped(
    rows.map((row) => {
      const identifier = typeof row.identifier === 'string' ? row.identifier : '';
      const id = typeof row._id === 'string' && row._id ? row._id : identifier;
      const description = typeof row.description === 'string' ? row.description : '';
      return { area: identifier.split(':')[0] || 'general', choice: { id, identifier, label: description || identifier } };
    }),
  );
}

export function roleAccessLabel(count: number): string {
  if (count >= 15) return 'Full access';
  if (count >= 6) return 'Partial access';
  return 'Limited access';
}

export function roleSummary(role: CloudRole): string {
  const n = role.permissions.length;
  return `${roleAccessLabel(n)} · ${n} permission${n === 1 ? '' : 's'}`;
}

export function peopleCount(count: number): string {
  return count === 1 ? '1 person' : `${count} people`;
}

export function sameSelection(a: readonly string[], b: readonly string[]): boolean {
  const left = new Set(a);
  const right = new Set(b);
  return left.size === right.size && [...left].every((id) => right.has(id));
}

// ------------------------------------------------------------ locations

export const PRICING_CURRENCIES: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'NGN', label: 'Nigerian naira (NGN)' },
  { value: 'USD', label: 'US dollar (USD)' },
  { value: 'GBP', label: 'British pound (GBP)' },
];

export interface CloudLocation {
  id: string;
  name: string;
  address: string;
  pricing_currency: string;
  is_active: boolean;
}

export interface LocationForm {
  name: string;
  address: string;
  pricing_currency: string;
  is_active: boolean;
}

export const EMPTY_LOCATION: LocationForm = { name: '', address: '', pricing_currency: 'NGN', is_active: true };

export function parseLocations(reply: unknown): CloudLocation[] {
  const rows = Array.isArray(reply) ? reply.filter(isRow) : isRow(reply) ? [reply] : [];
  return rows.map((row) => ({
    id: String(row.id ?? row._id ?? ''),
    name: typeof row.name === 'string' ? row.name : '',
    address: typeof row.address === 'string' ? row.address : '',
    pricing_currency: typeof row.pricing_currency === 'string' ? row.pricing_currency : '',
    is_active: row.is_active === true,
  }));
}

/** The form of an existing location; a currency the form does not offer reads as naira. */
export function locationForm(location: CloudLocation): LocationForm {
  const known = PRICING_CURRENCIES.some((c) => c.value === location.pricing_currency);
  return {
    name: location.name,
    address: location.address,
    pricing_currency: known ? location.pricing_currency : 'NGN',
    is_active: location.is_active,
  };
}

export function locationBody(form: LocationForm): LocationForm {
  return { ...form, name: form.name.trim(), address: form.address.trim() };
}

export const sameLocationForm = (a: LocationForm, b: LocationForm): boolean =>
  a.name === b.name && a.address === b.address && a.pricing_currency === b.pricing_currency && a.is_active === b.is_active;
