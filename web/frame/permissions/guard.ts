// The permission guard around the local store API. It offers only members it
// knows: reads pass through, every write checks the role in effect (or spends
// a one-shot approval) before it reaches the store, and anything else (the
// engine underneath, helpers of the groups) is simply not there.

import { takeApproval } from './approval';
import { ACTION_PERMISSIONS, Permission, type StoreWrite } from './permissions';

export const ROLE_REFUSAL = 'Your role does not allow this. Ask the owner.';
export const DISCOUNT_REFUSAL = 'Only a manager or the owner can give a discount.';

/** A refused write. The message is what the screens show. */
export class PermissionError extends Error {
  readonly permissionDenied = true;
  constructor(message: string = ROLE_REFUSAL) {
    super(message);
    this.name = 'PermissionError';
  }
}

/** The permission predicate of the role in effect, asked at the time of each call. */
export type PermissionCheck = (permission: string) => boolean;

type AnyFn = (...args: never[]) => unknown;
type Group = object;

/**
 * The shape the guard needs of a local store API. The real API has many more
 * members; they are carried through as they are.
 */
export interface GuardableStoreApi {
  inventory: Group;
  customers: Group;
  sales: Group;
  taxes?: Group;
  business?: unknown;
  syncSoon?: () => unknown;
}

/**
 * Lets a write through when the role holds its permission, else when a
 * pending approval for that permission can be spent; throws otherwise.
 */
export function authorizeWrite(action: StoreWrite, can: PermissionCheck): void {
  authorizePermission(ACTION_PERMISSIONS[action], can);
}

/** The same check for a write named by the permission it needs. */
export function authorizePermission(permission: string, can: PermissionCheck): void {
  if (can(permission)) return;
  if (takeApproval(permission)) return;
  throw new PermissionError(ROLE_REFUSAL);
}

interface SaleRequestLike {
  items?: unknown;
}

/** True when any line of the sale carries a discount above zero. */
export function saleHasDiscount(request: unknown): boolean {
  const items = (request as SaleRequestLike | null | undefined)?.items;
  if (!Array.isArray(items)) return false;
  return items.some((item) => {
    const discount = (item as { discount?: { amount?: unknown } } | null)?.discount;
    const amount = Number(discount?.amount);
    return Number.isFinite(amount) && amount > 0;
  });
}

type GroupName = 'inventory' | 'customers' | 'sales' | 'taxes';

// The members the guarded API offers, and nothing else: each group's reads,
// and its writes with the permission each is checked as. A member missing
// here (a helper, the engine underneath) cannot be reached through the guard.
const READS: Record<GroupName, readonly string[]> = {
  inventory: ['list', 'get', 'movements', 'movementOperators', 'categories'],
  customers: ['list', 'get'],
  sales: ['list', 'get', 'report', 'find', 'insight', 'facets', 'byCardReference'],
  taxes: ['get'],
};

const WRITES: Record<GroupName, Record<string, StoreWrite>> = {
  inventory: {
    create: 'inventory.create',
    update: 'inventory.update',
    remove: 'inventory.remove',
    duplicate: 'inventory.duplicate',
    restock: 'inventory.restock',
    // A stock correction changes stock the way a restock does.
    correctStock: 'inventory.restock',
    createCategory: 'inventory.createCategory',
    updateCategory: 'inventory.updateCategory',
    deleteCategory: 'inventory.deleteCategory',
    // An import creates (and may update) products.
    import: 'inventory.create',
  },
  customers: {
    create: 'customers.create',
    update: 'customers.update',
    remove: 'customers.remove',
  },
  sales: {
    create: 'sales.create',
    return: 'sales.return',
    confirmPayment: 'sales.confirmPayment',
  },
  taxes: {
    save: 'taxes.save',
  },
};

// Reads of the API itself besides its groups.
const API_READS = ['categoryNames', 'mappedItem'] as const;

const GUARDED = Symbol('guarded store API');

/** True for an API that came out of guardLocalStoreApi. */
export function isGuardedStoreApi(api: unknown): boolean {
  return typeof api === 'object' && api !== null && (api as Record<symbol, unknown>)[GUARDED] === true;
}

function memberOf(target: Group, member: string): AnyFn | null {
  const fn = (target as Record<string, unknown>)[member];
  return typeof fn === 'function' ? (fn as AnyFn) : null;
}

/** A read called on its own group, so `this` stays the group. */
function readCall(target: Group, member: string): (...args: unknown[]) => unknown {
  return (...args: unknown[]) => (memberOf(target, member) as (...a: unknown[]) => unknown).apply(target, args);
}

function guardedCall(
  target: Group,
  member: string,
  action: StoreWrite,
  can: PermissionCheck,
): (...args: unknown[]) => Promise<unknown> {
  return async (...args: unknown[]) => {
    authorizeWrite(action, can);
    // Approvals never lift the discount rule: only the role in effect does.
    if (action === 'sales.create' && saleHasDiscount(args[0]) && !can(Permission.DISCOUNTS_MANAGE)) {
      throw new PermissionError(DISCOUNT_REFUSAL);
    }
    const fn = (target as Record<string, unknown>)[member] as AnyFn;
    return (fn as (...a: unknown[]) => unknown).apply(target, args);
  };
}

/** The group's known reads and guarded writes, as a frozen object of its own. */
function guardGroup(group: Group, name: GroupName, can: PermissionCheck): Group {
  const view: Record<string, unknown> = {};
  for (const member of READS[name]) {
    if (memberOf(group, member)) view[member] = readCall(group, member);
  }
  for (const [member, action] of Object.entries(WRITES[name])) {
    if (memberOf(group, member)) view[member] = guardedCall(group, member, action, can);
  }
  return Object.freeze(view);
}

/** What the guarded API offers: the store API without the engine underneath it. */
export type GuardedStoreApi<T> = Omit<T, 'engine'>;

/**
 * The local store API as the screens may use it: every read, every write
 * behind the permission check of the role in effect, and nothing else.
 */
export function guardLocalStoreApi<T extends GuardableStoreApi>(api: T, can: PermissionCheck): GuardedStoreApi<T> {
  const view: Record<PropertyKey, unknown> = { [GUARDED]: true };
  for (const name of ['inventory', 'customers', 'sales', 'taxes'] as const) {
    const group = api[name];
    if (group && typeof group === 'object') view[name] = guardGroup(group, name, can);
  }
  const business = api.business as Group | undefined;
  if (business && typeof business === 'object' && memberOf(business, 'get')) {
    view.business = Object.freeze({ get: readCall(business, 'get') });
  }
  for (const member of API_READS) {
    if (memberOf(api, member)) view[member] = readCall(api, member);
  }
  if (typeof api.syncSoon === 'function') view.syncSoon = () => api.syncSoon?.();
  Object.defineProperty(view, 'localOnly', { get: () => (api as { localOnly?: unknown }).localOnly, enumerable: true });
  return Object.freeze(view) as unknown as GuardedStoreApi<T>;
}
