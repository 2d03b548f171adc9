import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearApproval, grantApproval, takeApproval, type Approver } from './approval';
import type { LocalStoreApi } from '../../store-api/types';
import { DISCOUNT_REFUSAL, ROLE_REFUSAL, guardLocalStoreApi as guardStoreApi, isGuardedStoreApi, type PermissionCheck } from './guard';
import { hasPermission, Permission, type Role } from './permissions';

const boss: Approver = { id: 'u1', name: 'Ada', role: 'manager' };

describe('the approval slot', () => {
  beforeEach(() => clearApproval());

  it('is good once within 60 s, for its own permission only', () => {
    grantApproval(Permission.SALES_UPDATE, boss, 1_000);
    expect(takeApproval(Permission.INVENTORY_UPDATE, 1_000 + 59_000)).toBeNull();
    expect(takeApproval(Permission.SALES_UPDATE, 1_000 + 59_000)).toEqual(boss);
    expect(takeApproval(Permission.SALES_UPDATE, 1_000 + 59_001)).toBeNull();
  });

  it('holds at exactly 60 s and is dropped at 60.001 s', () => {
    grantApproval(Permission.SALES_UPDATE, boss, 0);
    expect(takeApproval(Permission.SALES_UPDATE, 60_000)).toEqual(boss);
    grantApproval(Permission.SALES_UPDATE, boss, 0);
    expect(takeApproval(Permission.SALES_UPDATE, 60_001)).toBeNull();
    // dropped, not merely refused: the clock going back does not revive it
    expect(takeApproval(Permission.SALES_UPDATE, 10)).toBeNull();
  });

  it('keeps only the latest grant, and clearApproval empties it', () => {
    grantApproval(Permission.SALES_UPDATE, boss, 0);
    grantApproval(Permission.INVENTORY_UPDATE, boss, 0);
    expect(takeApproval(Permission.SALES_UPDATE, 1)).toBeNull();
    expect(takeApproval(Permission.INVENTORY_UPDATE, 1)).toEqual(boss);
    grantApproval(Permission.SALES_UPDATE, boss, 0);
    clearApproval();
    expect(takeApproval(Permission.SALES_UPDATE, 1)).toBeNull();
  });
});

/** A fake local store API whose writes record that they ran. */
function fakeApi(withImport = true) {
  const ran: string[] = [];
  const write = (name: string) => vi.fn(async (..._args: unknown[]) => (ran.push(name), `${name}:done`));
  class Sales {
    private tag = 'sales-this';
    create = write('sales.create');
    return = write('sales.return');
    confirmPayment = write('sales.confirmPayment');
    // A prototype method that reads `this`, as a class-based group would.
    list() {
      return this.tag;
    }
  }
  const inventory: Record<string, unknown> = {
    list: vi.fn(async () => ({ inventory: [] })),
    create: write('inventory.create'),
    update: write('inventory.update'),
    remove: write('inventory.remove'),
    duplicate: write('inventory.duplicate'),
    restock: write('inventory.restock'),
    correctStock: write('inventory.correctStock'),
    createCategory: write('inventory.createCategory'),
    updateCategory: write('inventory.updateCategory'),
    deleteCategory: write('inventory.deleteCategory'),
  };
  if (withImport) inventory.import = write('inventory.import');
  const api = {
    inventory,
    customers: {
      get: vi.fn(async () => ({ id: 'c' })),
      create: write('customers.create'),
      update: write('customers.update'),
      remove: write('customers.remove'),
    },
    sales: new Sales(),
    business: { get: vi.fn() },
    syncSoon: vi.fn(),
  };
  return { api, ran };
}

// The fakes carry only what each case calls; the guarded view is read loosely.
type LooseCall = (...args: any[]) => any;
type LooseView = Record<string, Record<string, LooseCall> & LooseCall>;
const guardLocalStoreApi = (api: object, can: PermissionCheck) =>
  guardStoreApi(api as unknown as LocalStoreApi, can) as unknown as LooseView;

const byRole = (role: Role | null) => (p: string) => hasPermission(role, p);

// group.member, then whether each role may run it: cashier, manager, owner
const writes: Array<[string, string, boolean, boolean, boolean]> = [
  ['inventory', 'create', false, true, true],
  ['inventory', 'update', false, true, true],
  ['inventory', 'remove', false, false, true],
  ['inventory', 'duplicate', false, true, true],
  ['inventory', 'restock', false, true, true],
  ['inventory', 'correctStock', false, true, true],
  ['inventory', 'createCategory', false, true, true],
  ['inventory', 'updateCategory', false, true, true],
  ['inventory', 'deleteCategory', false, false, true],
  ['inventory', 'import', false, true, true],
  ['customers', 'create', false, true, true],
  ['customers', 'update', false, true, true],
  ['customers', 'remove', false, false, true],
  ['sales', 'create', true, true, true],
  ['sales', 'return', false, true, true],
  ['sales', 'confirmPayment', false, true, true],
];

describe('guardLocalStoreApi', () => {
  beforeEach(() => clearApproval());
  afterEach(() => vi.useRealTimers());

  describe.each([
    ['cashier', 2],
    ['manager', 3],
    ['owner', 4],
  ] as Array<[Role, number]>)('as %s', (role, column) => {
    it.each(writes)('%s.%s', async (...row) => {
      const [group, member] = row;
      const allowed = row[column] as boolean;
      const { api, ran } = fakeApi();
      const guarded = guardLocalStoreApi(api, byRole(role));
      const call = guarded[group][member];
      const result = call({ items: [{ quantity: 1 }] });
      if (allowed) {
        await expect(result).resolves.toBeTruthy();
        expect(ran).toHaveLength(1);
      } else {
        await expect(result).rejects.toThrow(ROLE_REFUSAL);
        expect(ran).toEqual([]);
      }
    });
  });

  it('refuses every write when no one is acting, while reads still work', async () => {
    const { api, ran } = fakeApi();
    const guarded = guardLocalStoreApi(api, () => false);
    await expect(guarded.sales.create({ items: [] })).rejects.toThrow(ROLE_REFUSAL);
    await expect((guarded.inventory.create as () => Promise<unknown>)()).rejects.toThrow(ROLE_REFUSAL);
    await expect((guarded.inventory.list as () => Promise<unknown>)()).resolves.toEqual({ inventory: [] });
    await expect(guarded.customers.get()).resolves.toEqual({ id: 'c' });
    expect(ran).toEqual([]);
  });

  it('passes arguments through and keeps `this` for class-based groups', async () => {
    const { api } = fakeApi();
    const guarded = guardLocalStoreApi(api, byRole('owner'));
    await guarded.sales.return('s1', { items: [], reason: 'x' });
    expect(api.sales.return).toHaveBeenCalledWith('s1', { items: [], reason: 'x' });
    expect(guarded.sales.list()).toBe('sales-this');
  });

  it('reads business through, forwards syncSoon, and offers no member it does not know', () => {
    const { api } = fakeApi();
    const extra = { ...api, engine: { enqueue: vi.fn() }, inventory: { ...api.inventory, categoryFinder: vi.fn() } };
    const guarded = guardLocalStoreApi(extra, byRole('cashier'));
    void guarded.business?.get();
    expect(api.business.get).toHaveBeenCalledTimes(1);
    expect(Object.keys(guarded.business ?? {})).toEqual(['get']);
    expect('engine' in guarded).toBe(false);
    expect('categoryFinder' in guarded.inventory).toBe(false);
    expect(isGuardedStoreApi(guarded)).toBe(true);
    expect(isGuardedStoreApi(api)).toBe(false);
    guarded.syncSoon();
    expect(api.syncSoon).toHaveBeenCalledTimes(1);
    expect(guarded).not.toBe(api);
  });

  it('leaves import out when the API has none', () => {
    const { api } = fakeApi(false);
    const guarded = guardLocalStoreApi(api, byRole('owner'));
    expect('import' in guarded.inventory).toBe(false);
    expect(guarded.inventory.import).toBeUndefined();
  });

  it("lets a cashier's return through once with a manager's approval from 59 s ago", async () => {
    vi.useFakeTimers();
    vi.setSystemTime(100_000);
    const { api, ran } = fakeApi();
    const guarded = guardLocalStoreApi(api, byRole('cashier'));
    grantApproval(Permission.SALES_UPDATE, boss, Date.now() - 59_000);
    await expect((guarded.inventory.update as () => Promise<unknown>)()).rejects.toThrow(ROLE_REFUSAL);
    await expect(guarded.sales.return('s1', {})).resolves.toBe('sales.return:done');
    await expect(guarded.sales.return('s1', {})).rejects.toThrow(ROLE_REFUSAL);
    expect(ran).toEqual(['sales.return']);
  });

  it('refuses an approval that is 60.001 s old', async () => {
    vi.useFakeTimers();
    vi.setSystemTime(100_000);
    const { api } = fakeApi();
    const guarded = guardLocalStoreApi(api, byRole('cashier'));
    grantApproval(Permission.SALES_UPDATE, boss, Date.now() - 60_001);
    await expect(guarded.sales.return('s1', {})).rejects.toThrow(ROLE_REFUSAL);
  });

  it('holds the discount rule against approvals, and does not spend them on it', async () => {
    const { api, ran } = fakeApi();
    const cashier = guardLocalStoreApi(api, byRole('cashier'));
    const discounted = { items: [{ quantity: 1 }, { quantity: 2, discount: { type: 'manual', amount: 500 } }] };
    grantApproval(Permission.SALES_CREATE, boss);
    await expect(cashier.sales.create(discounted)).rejects.toThrow(DISCOUNT_REFUSAL);
    grantApproval(Permission.DISCOUNTS_MANAGE, boss);
    await expect(cashier.sales.create(discounted)).rejects.toThrow(DISCOUNT_REFUSAL);
    expect(ran).toEqual([]);
    // the cashier holds sales:create, so the approval was never needed
    expect(takeApproval(Permission.DISCOUNTS_MANAGE)).toEqual(boss);

    const zeroDiscount = { items: [{ quantity: 1, discount: { type: 'manual', amount: 0 } }] };
    await expect(cashier.sales.create(zeroDiscount)).resolves.toBe('sales.create:done');
    const manager = guardLocalStoreApi(api, byRole('manager'));
    await expect(manager.sales.create(discounted)).resolves.toBe('sales.create:done');
  });

  it('asks the predicate at the time of each call', async () => {
    const { api } = fakeApi();
    let role: Role | null = null;
    const guarded = guardLocalStoreApi(api, (p) => hasPermission(role, p));
    await expect(guarded.customers.create({})).rejects.toThrow(ROLE_REFUSAL);
    role = 'manager';
    await expect(guarded.customers.create({})).resolves.toBe('customers.create:done');
  });
});
