// The permission guard around the local store API. It offers only members it
// knows: reads pass through, every write checks the role in effect (or spends
// a one-shot approval) before it reaches the store, and anything else (the
// engine underneath, helpers of the groups) is simply not there.

import { takeApproval } from './approval';
import type { CustomersGroup, InventoryGroup, LocalStoreApi, SalesGroup } from '../../store-api/types';
import { isMarkedView, memberView, readCall } from './member-view';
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

/** How the guarded API offers each member of a group: passed through as a read, or checked as a write. */
export type MemberAccess = 'read' | StoreWrite;

// The members the guarded API offers, one line each, typed against the
// group's own type: a member the group gains without a line here does not
// compile, and a member missing here cannot be reached through the guard.
export const INVENTORY_MEMBERS = {
  list: 'read',
  get: 'read',
  movements: 'read',
  movementOperators: 'read',
  categories: 'read',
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
} satisfies Record<keyof InventoryGroup, MemberAccess>;

export const CUSTOMERS_MEMBERS = {
  list: 'read',
  get: 'read',
  create: 'customers.create',
  update: 'customers.update',
  remove: 'customers.remove',
} satisfies Record<keyof CustomersGroup, MemberAccess>;

export const SALES_MEMBERS = {
  list: 'read',
  get: 'read',
  report: 'read',
  find: 'read',
  insight: 'read',
  netRevenue: 'read',
  facets: 'read',
  byCardReference: 'read',
  usedDepositReferences: 'read',
  create: 'sales.create',
  return: 'sales.return',
  confirmPayment: 'sales.confirmPayment',
} satisfies Record<keyof SalesGroup, MemberAccess>;

type BusinessRecordApi = NonNullable<LocalStoreApi['business']>;
const BUSINESS_MEMBERS = { get: 'read' } satisfies Record<keyof BusinessRecordApi, MemberAccess>;

/**
 * The API's own members: its groups, offered through their tables; its
 * reads; a value read live; and the engine, which the guard never offers.
 */
export const STORE_API_MEMBERS = {
  engine: 'hidden',
  localOnly: 'value',
  inventory: INVENTORY_MEMBERS,
  customers: CUSTOMERS_MEMBERS,
  sales: SALES_MEMBERS,
  business: BUSINESS_MEMBERS,
  syncSoon: 'read',
  categoryNames: 'read',
  mappedItem: 'read',
} satisfies Record<keyof LocalStoreApi, 'hidden' | 'value' | MemberAccess | Record<string, MemberAccess>>;


/** What the guarded API offers: the store API without the engine underneath it. */
export type GuardedStoreApi = Omit<LocalStoreApi, 'engine'>;

/** True for an API that has not been through guardLocalStoreApi yet. */
export function needsGuard(api: LocalStoreApi | GuardedStoreApi): api is LocalStoreApi {
  return !isMarkedView(api);
}

/** True for an API that came out of guardLocalStoreApi. */
export function isGuardedStoreApi(api: unknown): boolean {
  return isMarkedView(api);
}

function guardedCall(target: object, fn: Function, action: StoreWrite, can: PermissionCheck): (...args: unknown[]) => Promise<unknown> {
  return async (...args: unknown[]) => {
    authorizeWrite(action, can);
    // Approvals never lift the discount rule: only the role in effect does.
    if (action === 'sales.create' && saleHasDiscount(args[0]) && !can(Permission.DISCOUNTS_MANAGE)) {
      throw new PermissionError(DISCOUNT_REFUSAL);
    }
    return Reflect.apply(fn, target, args);
  };
}

function groupView<T extends object>(group: T, table: Record<string, MemberAccess>, can: PermissionCheck): T {
  return memberView(group, table, (key, value) => {
    if (typeof value !== 'function') return { value: undefined, keep: false };
    const access = table[key];
    return { value: access === 'read' ? readCall(group, value) : guardedCall(group, value, access, can), keep: true };
  });
}

/**
 * The local store API as the screens may use it: every read, every write
 * behind the permission check of the role in effect, and nothing else.
 */
export function guardLocalStoreApi(api: LocalStoreApi, can: PermissionCheck): GuardedStoreApi {
  const table: Record<string, 'hidden' | 'value' | MemberAccess | Record<string, MemberAccess>> = STORE_API_MEMBERS;
  return memberView(
    api,
    table,
    (key, value) => {
      const access = table[key];
      if (access === 'hidden') return { value: undefined, keep: true };
      if (access === 'value') return { value, keep: false };
      if (typeof access === 'object') {
        return typeof value === 'object' && value !== null ? { value: groupView(value, access, can), keep: true } : { value: undefined, keep: false };
      }
      if (typeof value !== 'function') return { value: undefined, keep: false };
      return { value: access === 'read' ? readCall(api, value) : guardedCall(api, value, access, can), keep: true };
    },
    true,
  );
}
