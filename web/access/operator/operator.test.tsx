import { act, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getLocalStoreApi, setLocalStoreApi } from '../../cloud/local-store';
import type { CloudUser } from '../../frame/contracts/auth';
import type { DesktopContextValue } from '../../frame/contracts/desktop';
import { FrameHarness, type HarnessValues } from '../../frame/contracts/FrameHarness';
import type { OperatorContextValue } from '../../frame/contracts/operator';
import { clearApproval, ROLE_REFUSAL } from '../../frame/permissions';
import { DEFAULT_RUNTIME, type DesktopRuntime } from '../../store/desktop-context';
import type { LocalStoreApi } from '../../store-api/types';
import { MemorySettings } from '../../store/memory-settings';
import { fakeHasher } from '../lock/test-fakes';
import type { LocalUsers } from '../local-users';
import { useApproval, type Approval } from './approval';
import { OperatorProvider, useOperator } from './OperatorProvider';
import { MemoryUsersDriver, staffRow, type UserRow } from './test-driver';

const ADA: CloudUser = { id: 'u1', name: '', email: 'ada@example.com', role: { role_id: 'r1', permissions: [] } };
const OWNED = { owner_id: 'u1' };
const HOLDER_PIN = '7391';
const holderPinHash = fakeHasher.hash(HOLDER_PIN);

function memoryStorage() {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    removeItem: (key: string) => void items.delete(key),
  };
}

interface Setup {
  rows?: UserRow[];
  user?: CloudUser | null;
  business?: () => Promise<object>;
  pin?: boolean;
  stored?: string;
  ready?: boolean;
  runtime?: Partial<DesktopRuntime>;
  permission?: string;
}

const seen: { op: OperatorContextValue | null; approval: Approval | null } = { op: null, approval: null };

function Probe({ permission }: { permission: string }) {
  seen.op = useOperator();
  seen.approval = useApproval(permission);
  return null;
}

const op = () => seen.op as OperatorContextValue;
const approval = () => seen.approval as Approval;

async function setup({
  rows = [],
  user = ADA,
  business = async () => OWNED,
  pin = true,
  stored,
  ready = true,
  runtime = {},
  permission = 'sales:update',
}: Setup = {}) {
  const driver = new MemoryUsersDriver(rows);
  const engine = { setOperator: vi.fn() };
  const settings = new MemorySettings(pin ? { pinHash: await holderPinHash, pinUserId: 'u1' } : {});
  const storage = memoryStorage();
  if (stored) storage.setItem('kavra.operator.u1', stored);
  const desktop = { ...DEFAULT_RUNTIME, mode: 'linked', ...runtime } as DesktopRuntime;
  const values = (who: CloudUser | null): HarnessValues => ({
    desktop: desktop as unknown as Partial<DesktopContextValue>,
    auth: { user: who, isAuthenticated: who !== null },
    session: { mode: desktop.mode === 'offline' ? 'offline' : 'linked', ready, driver, engine },
  });
  const tree = (who: CloudUser | null) => (
    <FrameHarness values={values(who)}>
      <OperatorProvider deps={{ settings, hasher: fakeHasher, storage }} readBusiness={business}>
        <Probe permission={permission} />
      </OperatorProvider>
    </FrameHarness>
  );
  const view = render(tree(user));
  const signInAs = (who: CloudUser | null) => view.rerender(tree(who));
  return { driver, engine, settings, storage, signInAs };
}

const settled = () => waitFor(() => expect(op().pending).toBe(false));

/** A local store API whose writes only record that they ran, behind the real guard. */
function installStoreApi() {
  const remove = vi.fn(async () => undefined);
  const confirmPayment = vi.fn(async () => undefined);
  setLocalStoreApi({ inventory: { remove }, customers: {}, sales: { confirmPayment }, syncSoon: () => undefined } as unknown as LocalStoreApi);
  const api = getLocalStoreApi() as unknown as { inventory: { remove(id: string): Promise<void> }; sales: { confirmPayment(id: string): Promise<void> } };
  return { api, remove, confirmPayment };
}

beforeEach(() => {
  clearApproval();
  seen.op = null;
  seen.approval = null;
});

afterEach(() => {
  setLocalStoreApi(null);
});

describe('an offline store', () => {
  it('is the signed-in local user, with the runtime deciding what is allowed', async () => {
    const can = vi.fn((p: string) => p === 'sales:create');
    const user = { id: 'l1', name: 'Bayo', username: 'bayo', role: 'manager' as const, createdAt: '' };
    await setup({ runtime: { mode: 'offline', user, can } });
    const value = op();
    expect(value).toMatchObject({ mode: 'offline', pending: false, locals: [] });
    expect(value.operator).toEqual({ id: 'l1', name: 'Bayo', role: 'manager' });
    expect(value.holder).toEqual(value.operator);
    expect(value.can('sales:create')).toBe(true);
    expect(value.can('inventory:create')).toBe(false);
    expect(await value.switchTo('x', '1234')).toEqual({ ok: false, message: 'Use Switch user.' });
    expect(await value.resetStaffPin('a', '1', 'b', '2')).toEqual({ ok: false, message: 'Use the Users page.' });
    expect(approval().secretWord).toBe('password');
  });
});

describe('a linked store', () => {
  it('permits nothing while the business record is still loading', async () => {
    await setup({ business: () => new Promise(() => undefined) });
    await act(async () => undefined);
    expect(op()).toMatchObject({ pending: true, operator: null, holder: null });
    for (const permission of ['sales:view', 'sales:create', 'users:manage']) expect(op().can(permission)).toBe(false);
  });

  it('lets the holder sell, named by e-mail when the account has no name, and tells the engine', async () => {
    const { engine } = await setup();
    await settled();
    expect(op().operator).toEqual({ id: 'u1', name: 'ada@example.com', role: 'owner' });
    expect(op().can('users:manage')).toBe(true);
    expect(engine.setOperator).toHaveBeenLastCalledWith({ id: 'u1', name: 'ada@example.com', role: 'owner' });
    expect(approval().secretWord).toBe('PIN');
  });

  it('counts a failed business read as a missing record', async () => {
    const cashierRole = { ...ADA, role: { role_id: 'r3', permissions: ['sales:create'] } };
    await setup({ user: cashierRole, business: () => Promise.reject(new Error('offline')) });
    await waitFor(() => expect(op().holder?.role).toBe('cashier'));
  });

  it('switches to a staff member with their PIN, remembers the choice per holder and checks the role in effect', async () => {
    const { engine, storage } = await setup({ rows: [staffRow('chi', 'cashier', '2580')] });
    await settled();
    const { api, remove } = installStoreApi();

    let result;
    await act(async () => {
      result = await op().switchTo('chi', '2580');
    });
    expect(result).toEqual({ ok: true });
    expect(storage.items.get('kavra.operator.u1')).toBe('chi');
    await waitFor(() => expect(op().operator).toEqual({ id: 'chi', name: 'Chi', role: 'cashier' }));
    expect(engine.setOperator).toHaveBeenLastCalledWith({ id: 'chi', name: 'Chi', role: 'cashier' });
    expect(op().can('sales:create')).toBe(true);
    expect(op().can('inventory:delete')).toBe(false);
    await expect(api.inventory.remove('p1')).rejects.toThrow(ROLE_REFUSAL);
    expect(remove).not.toHaveBeenCalled();
  });

  it('refuses a wrong staff PIN and counts it toward the lock-out', async () => {
    const { driver, storage } = await setup({ rows: [staffRow('chi', 'cashier', '2580')] });
    await settled();
    let result;
    await act(async () => {
      result = await op().switchTo('chi', '0000');
    });
    expect(result).toEqual({ ok: false, message: 'Wrong PIN.' });
    expect(driver.rows.get('chi')?.failed_count).toBe(1);
    expect(storage.items.has('kavra.operator.u1')).toBe(false);
    expect(op().operator?.id).toBe('u1');
  });

  it('starts with the remembered staff member once the staff list is read', async () => {
    await setup({ rows: [staffRow('bayo', 'manager', '1357')], stored: 'bayo' });
    await settled();
    expect(op().operator).toEqual({ id: 'bayo', name: 'Bayo', role: 'manager' });
    expect(op().can('inventory:create')).toBe(true);
    expect(op().can('users:manage')).toBe(false);
  });

  it('drops a remembered choice of somebody switched off, and the holder sells', async () => {
    const { storage } = await setup({ rows: [staffRow('chi', 'cashier', '2580', { active: 0 })], stored: 'chi' });
    await settled();
    await waitFor(() => expect(storage.items.has('kavra.operator.u1')).toBe(false));
    expect(op().operator?.id).toBe('u1');
  });

  it('gives the till back to the holder only with the holder PIN', async () => {
    const { storage } = await setup({ rows: [staffRow('chi', 'cashier', '2580')], stored: 'chi' });
    await settled();
    expect(await op().switchTo('u1', '0000')).toEqual({ ok: false, message: 'Wrong PIN.' });
    await act(async () => {
      expect(await op().switchTo('u1', HOLDER_PIN)).toEqual({ ok: true });
    });
    expect(storage.items.has('kavra.operator.u1')).toBe(false);
    expect(op().operator?.id).toBe('u1');
  });

  it('tells a holder without a PIN here how to take the till back', async () => {
    await setup({ rows: [staffRow('chi', 'cashier', '2580')], stored: 'chi', pin: false });
    await settled();
    expect(await op().switchTo('u1', '1234')).toEqual({
      ok: false,
      message: "ada@example.com has no PIN on this computer. Sign out, then sign in with the account's password.",
    });
  });

  it('forgets the choice of an account that signs out', async () => {
    const { storage, signInAs } = await setup({ rows: [staffRow('chi', 'cashier', '2580')], stored: 'chi' });
    await settled();
    signInAs(null);
    await waitFor(() => expect(storage.items.has('kavra.operator.u1')).toBe(false));
    expect(op().operator).toBeNull();
  });

  it('resets a staff PIN with the holder PIN, and refuses a wrong one', async () => {
    const { driver } = await setup({ rows: [staffRow('chi', 'cashier', '2580')] });
    await settled();
    expect(await op().resetStaffPin('u1', '0000', 'chi', '4826')).toEqual({ ok: false, message: 'Wrong PIN.' });
    await act(async () => {
      expect(await op().resetStaffPin('u1', HOLDER_PIN, 'chi', '4826')).toEqual({ ok: true });
    });
    expect(driver.rows.get('chi')?.password_hash).toBe(await fakeHasher.hash('4826'));
  });

  it('without a store open, nothing is checked locally and switching is refused', async () => {
    await setup({ ready: false });
    await settled();
    expect(op().accounts).toBeNull();
    expect(await op().switchTo('chi', '2580')).toEqual({ ok: false, message: 'The store is not ready.' });
    expect(await op().resetStaffPin('u1', HOLDER_PIN, 'chi', '4826')).toEqual({ ok: false, message: 'The store is not ready.' });
  });
});

describe('the role in effect', () => {
  it.each<[string, string, boolean]>([
    ['cashier', 'sales:create', true],
    ['cashier', 'sales:update', false],
    ['cashier', 'inventory:create', false],
    ['manager', 'inventory:create', true],
    ['manager', 'shifts:close_any', true],
    ['manager', 'inventory:delete', false],
    ['manager', 'users:manage', false],
  ])('%s: %s is %s', async (role, permission, allowed) => {
    await setup({ rows: [staffRow('pat', role as UserRow['role'], '1357')], stored: 'pat' });
    await waitFor(() => expect(op().operator?.id).toBe('pat'));
    expect(op().can(permission)).toBe(allowed);
  });

  it('a local account with the owner role is no door in a linked store: it goes, and the holder keeps the owner rights', async () => {
    const { driver } = await setup({ rows: [staffRow('pat', 'owner', '1357'), staffRow('chi', 'cashier', '2580')], stored: 'pat' });
    await waitFor(() => expect(op().locals.map((user) => user.id)).toEqual(['chi']));
    expect(driver.rows.has('pat')).toBe(false);
    expect(op().operator?.id).toBe('u1');
    expect(op().can('users:manage')).toBe(true);
    expect(op().can('link:manage')).toBe(true);
    let result;
    await act(async () => {
      result = await op().switchTo('pat', '1357');
    });
    expect(result).toMatchObject({ ok: false });
  });
});

describe('approval', () => {
  const staff = [staffRow('bayo', 'manager', '1357'), staffRow('chi', 'cashier', '2580'), staffRow('dami', 'manager', '9642')];

  it('lists the holder with a PIN and the staff whose role holds the permission, never the one selling', async () => {
    await setup({ rows: staff, stored: 'bayo' });
    await waitFor(() => expect(approval().approvers.map((p) => p.id)).toEqual(['u1', 'dami']));
  });

  it('leaves out a holder without a PIN here', async () => {
    await setup({ rows: staff, stored: 'chi', pin: false });
    await waitFor(() => expect(approval().approvers.map((p) => p.id)).toEqual(['bayo', 'dami']));
  });

  it('lets the guarded action through once after an approval', async () => {
    await setup({ rows: staff, stored: 'chi' });
    await waitFor(() => expect(approval().approvers).toHaveLength(3));
    const { api, confirmPayment } = installStoreApi();
    await expect(api.sales.confirmPayment('s1')).rejects.toThrow(ROLE_REFUSAL);

    expect(await approval().approve('chi', '2580')).toEqual({ ok: false, message: 'Pick who is approving.' });
    expect(await approval().approve('bayo', '0000')).toEqual({ ok: false, message: 'Wrong PIN.' });
    expect(await approval().approve('u1', '0000')).toEqual({ ok: false, message: 'Wrong PIN.' });
    expect(await approval().approve('bayo', '1357')).toEqual({ ok: true, by: { id: 'bayo', name: 'Bayo', role: 'manager' } });

    await api.sales.confirmPayment('s1');
    expect(confirmPayment).toHaveBeenCalledOnce();
    await expect(api.sales.confirmPayment('s2')).rejects.toThrow(ROLE_REFUSAL);
  });

  it('offline, checks the approver password and passes on the lock-out', async () => {
    const manager = { id: 'm1', name: 'Bayo', username: 'bayo', role: 'manager' as const, active: true };
    const results = [
      { ok: false, reason: 'wrong', message: 'Wrong password. 4 tries left before a short wait.' },
      { ok: false, reason: 'locked', message: 'Too many wrong tries. Wait 30 seconds.' },
    ];
    const accounts = {
      listSignInChoices: vi.fn(async () => [manager]),
      signIn: vi.fn(async () => results.shift()),
    } as unknown as LocalUsers;
    const cashier = { id: 'c1', name: 'Chi', username: 'chi', role: 'cashier' as const, createdAt: '' };
    await setup({ runtime: { mode: 'offline', user: cashier, accounts, can: () => false } });
    await waitFor(() => expect(approval().approvers.map((p) => p.id)).toEqual(['m1']));
    expect(await approval().approve('m1', 'nope')).toEqual({ ok: false, message: 'Wrong password.' });
    expect(await approval().approve('m1', 'nope')).toEqual({ ok: false, message: 'Too many wrong tries. Wait 30 seconds.' });
    expect(accounts.signIn).toHaveBeenCalledWith('m1', 'nope');
  });
});
