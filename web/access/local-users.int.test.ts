// The accounts service on a real keyed database, with the real native hasher;
// the clock is moved by hand so lock-outs are tested without waiting.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { DesktopDriver } from '../engine/driver';
import { TEST_KEY } from '../engine/int-helpers';
import { nativeCommands } from '../frame/native';
import { KavraHost } from '../testing/kavra-host';
import { AppMeta, ensureAppSchema, META, readIdentity } from '../store/app-schema';
import { LocalUsers, UserError, type PasswordHasher, type SignInResult } from './local-users';
import { UsersRepo } from './users-repo';
import { STAFF_SECRETS_KEY, markAccountsForLinking, needsPin, settleLinkedAccounts } from './linked-staff';

const START = Date.parse('2026-03-09T10:00:00.000Z');
const GOOD = 'till-day-7';
const BAD = 'wrong-pass-1';

let host: KavraHost;
let driver: DesktopDriver;
let repo: UsersRepo;
let clock: { time: number };
let ids: number;
let dbCount = 0;

function service(allowPin = false, hasher: PasswordHasher = nativeCommands(host.invoke).hasher): LocalUsers {
  return new LocalUsers({
    repo,
    hasher,
    allowPin,
    now: () => clock.time,
    newId: () => `user-${++ids}`,
  });
}

beforeAll(() => {
  host = new KavraHost();
});
afterAll(async () => {
  await host.close();
});
beforeEach(async () => {
  // A fresh database file for each test, on the one host process.
  await host.invoke('db_close').catch(() => undefined);
  await host.invoke('db_open', { path: `accounts-${++dbCount}.db`, key: TEST_KEY });
  driver = new DesktopDriver(host.invoke);
  await ensureAppSchema(driver);
  repo = new UsersRepo(driver);
  clock = { time: START };
  ids = 0;
});

async function failure(result: Promise<unknown>): Promise<string> {
  const error = await result.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(UserError);
  return (error as UserError).message;
}

async function addOwner(users = service(), username = 'ada') {
  return users.createUser({ name: 'Ada Obi', username, password: GOOD, role: 'owner' });
}

describe('accounts tables', () => {
  it('are created idempotently, with the columns in order and a case-blind unique username', async () => {
    await ensureAppSchema(driver);
    await ensureAppSchema(driver);
    const columns = await driver.all<{ name: string }>('PRAGMA table_info(app_users)');
    expect(columns.map((c) => c.name)).toEqual([
      'id', 'name', 'username', 'role', 'password_hash', 'active', 'created_at', 'failed_count', 'locked_until',
    ]);
    await repo.insert({ id: 'a', name: 'A', username: 'Ada', role: 'owner', passwordHash: 'h', createdAt: 'now' });
    await expect(
      repo.insert({ id: 'b', name: 'B', username: 'ADA', role: 'cashier', passwordHash: 'h', createdAt: 'now' }),
    ).rejects.toMatch(/UNIQUE/);
  });

  it('insert keeps an existing id unchanged; update with no field runs nothing', async () => {
    await repo.insert({ id: 'a', name: ' Ada ', username: ' ada ', role: 'owner', passwordHash: 'h1', createdAt: 't' });
    await repo.insert({ id: 'a', name: 'Other', username: 'other', role: 'cashier', passwordHash: 'h2', createdAt: 't' });
    await repo.update('a', {});
    expect(await repo.get('a')).toEqual({
      id: 'a', name: 'Ada', username: 'ada', role: 'owner', passwordHash: 'h1', active: true, createdAt: 't',
      failedCount: 0, lockedUntil: null,
    });
  });

  it('lists owners, then managers, then everyone else, each by name without regard to case', async () => {
    const rows: [string, string, string][] = [
      ['c1', 'zed', 'cashier'], ['m1', 'bola', 'manager'], ['x1', 'Amaka', 'supervisor'],
      ['o1', 'Yemi', 'owner'], ['c2', 'ade', 'cashier'], ['o2', 'chidi', 'owner'],
    ];
    for (const [id, name, role] of rows) {
      await driver.run(
        "INSERT INTO app_users (id, name, username, role, password_hash, created_at) VALUES (?, ?, ?, ?, 'h', 't')",
        [id, name, id, role],
      );
    }
    const list = await repo.list();
    expect(list.map((u) => u.id)).toEqual(['o2', 'o1', 'm1', 'c2', 'x1', 'c1']);
    // A role this version does not know reads as the one with the least rights.
    expect(list.find((u) => u.id === 'x1')?.role).toBe('cashier');
  });
});

describe('store identity', () => {
  it('is null until store id, device id and a readable profile are all present', async () => {
    const meta = new AppMeta(driver);
    expect(await readIdentity(driver)).toBeNull();
    await meta.set(META.storeId, '0123456789abcdef');
    await meta.set(META.deviceId, 'dev-1');
    expect(await readIdentity(driver)).toBeNull();
    await meta.set(META.storeProfile, '{not json');
    expect(await meta.getJson(META.storeProfile)).toBeNull();
    expect(await readIdentity(driver)).toBeNull();

    await meta.setJson(META.storeProfile, { name: 'Mama Put', currency: 'NGN' });
    expect(await readIdentity(driver)).toEqual({
      storeId: '0123456789abcdef',
      deviceId: 'dev-1',
      profile: { name: 'Mama Put', currency: 'NGN' },
      createdAt: '1970-01-01T00:00:00.000Z',
      recoveryBlob: null,
    });
    await meta.set(META.createdAt, '2026-01-02T03:04:05.000Z');
    await meta.set(META.recoveryBlob, 'blob');
    await meta.set(META.recoveryBlob, 'blob-2');
    expect(await readIdentity(driver)).toMatchObject({ createdAt: '2026-01-02T03:04:05.000Z', recoveryBlob: 'blob-2' });
  });
});

describe('creating and editing users', () => {
  it('creates a user with a hashed password and finds it by name in any capitals', async () => {
    const users = service();
    const ada = await users.createUser({ name: '  Ada Obi ', username: ' Ada.Obi ', password: GOOD, role: 'owner' });
    expect(ada).toMatchObject({
      id: 'user-1', name: 'Ada Obi', username: 'Ada.Obi', role: 'owner', active: true,
      createdAt: '2026-03-09T10:00:00.000Z', failedCount: 0, lockedUntil: null,
    });
    expect(ada.passwordHash).toMatch(/^\$argon2id\$/);
    expect(ada.passwordHash).not.toContain(GOOD);
    expect((await repo.getByUsername('  ADA.obi '))?.id).toBe('user-1');
  });

  it.each([
    ['a name under two letters', { name: ' A ' }, "Enter the person's name."],
    ['a bad username', { username: 'ada obi' }, 'Use only letters, numbers and . _ - @ in the username.'],
    ['a letters-only password', { password: 'tomatoes' }, 'Add a number or a symbol so the password is harder to guess.'],
    ['a password holding the username', { username: 'bola', password: 'BOLA-2026' }, 'The password should not contain the username.'],
    ['a PIN in an offline store', { password: '4729' }, 'Use at least 8 characters.'],
    ['a username taken in other capitals', { username: 'ADA' }, 'That username is already used.'],
  ])('refuses %s', async (_case, change, message) => {
    const users = service();
    await addOwner(users);
    const user = { name: 'Bola', username: 'bola', password: GOOD, role: 'cashier' as const, ...change };
    expect(await failure(users.createUser(user))).toBe(message);
    expect(await repo.count()).toBe(1);
  });

  it('takes PINs for linked-store staff and holds them to the PIN rules', async () => {
    const users = service(true);
    expect(await failure(users.createUser({ name: 'Bola', username: 'bola', password: '1234', role: 'cashier' }))).toBe(
      'Choose a PIN that is not a simple run like 1234.',
    );
    const bola = await users.createUser({ name: 'Bola', username: 'bola', password: '4729', role: 'cashier' });
    expect(await users.signIn(bola.id, '4729')).toMatchObject({ ok: true });
  });

  it('checks a new username but lets a change of capitals through', async () => {
    const users = service();
    const ada = await addOwner(users);
    await users.createUser({ name: 'Bola', username: 'bola', password: GOOD, role: 'cashier' });
    expect(await failure(users.updateUser(ada.id, { username: ' BOLA ' }))).toBe('That username is already used.');
    expect(await failure(users.updateUser(ada.id, { username: 'a' }))).toBe(
      'The username must have at least 3 characters.',
    );
    expect(await failure(users.updateUser(ada.id, { name: 'x' }))).toBe("Enter the person's name.");
    expect(await failure(users.updateUser('nobody', { name: 'Someone' }))).toBe('That user was not found.');
    await users.updateUser(ada.id, { username: 'ADA', name: ' Ada O. ' });
    expect(await repo.get(ada.id)).toMatchObject({ username: 'ADA', name: 'Ada O.' });
  });

  it('keeps at least one active owner', async () => {
    const users = service();
    const ada = await addOwner(users);
    const last = 'The store needs at least one active owner. Make someone else an owner first.';
    expect(await failure(users.updateUser(ada.id, { role: 'manager' }))).toBe(last);
    expect(await failure(users.updateUser(ada.id, { active: false }))).toBe(last);

    const chidi = await users.createUser({ name: 'Chidi', username: 'chidi', password: GOOD, role: 'owner' });
    await users.updateUser(ada.id, { active: false });
    expect(await failure(users.updateUser(chidi.id, { role: 'cashier' }))).toBe(last);
    // A switched-off owner is no active owner and may be changed freely.
    await users.updateUser(ada.id, { role: 'manager' });
    await users.updateUser(chidi.id, { role: 'owner', name: 'Chidi E.' });
    expect(await repo.activeOwnerCount()).toBe(1);
    expect((await users.listSignInChoices()).map((u) => u.id)).toEqual([chidi.id]);
    expect((await users.listAll()).map((u) => u.id)).toEqual([chidi.id, ada.id]);
  });

  it('keeps an owner when owners demote and switch off each other at the same moment', async () => {
    const ada = await addOwner();
    const chidi = await service().createUser({ name: 'Chidi', username: 'chidi', password: GOOD, role: 'owner' });
    // Two screens, two services, one store.
    const [here, there] = [service(), service()];
    const outcomes = await Promise.allSettled([
      here.updateUser(ada.id, { role: 'manager' }),
      there.updateUser(chidi.id, { role: 'cashier' }),
      here.updateUser(chidi.id, { active: false }),
      there.updateUser(ada.id, { active: false }),
    ]);
    expect(await repo.activeOwnerCount()).toBe(1);
    const refusals = outcomes.flatMap((o) => (o.status === 'rejected' ? [(o.reason as Error).message] : []));
    expect(refusals.length).toBeGreaterThan(0);
    expect(new Set(refusals)).toEqual(new Set(['The store needs at least one active owner. Make someone else an owner first.']));
  });
});

describe('signing in', () => {
  async function wrong(users: LocalUsers, id: string, times: number): Promise<SignInResult> {
    let last: SignInResult | null = null;
    for (let i = 0; i < times; i += 1) last = await users.signIn(id, BAD);
    return last as SignInResult;
  }

  it('answers unknown and switched-off users without checking the secret', async () => {
    const users = service();
    const ada = await addOwner(users);
    const bola = await users.createUser({ name: 'Bola', username: 'bola', password: GOOD, role: 'cashier' });
    await users.updateUser(bola.id, { active: false });
    expect(await users.signIn('nobody', GOOD)).toEqual({ ok: false, reason: 'unknown', message: 'That user was not found.' });
    expect(await users.signIn(bola.id, GOOD)).toEqual({
      ok: false, reason: 'disabled', message: 'This user has been switched off. Ask the owner.',
    });
    expect(await users.signIn(ada.id, GOOD)).toEqual({ ok: true, user: expect.objectContaining({ id: ada.id }) });
  });

  it('counts wrong secrets down to a 30-second lock, refuses the right one during it, then resets', async () => {
    const users = service();
    const ada = await addOwner(users);
    const texts: string[] = [];
    for (let i = 0; i < 4; i += 1) {
      const result = await users.signIn(ada.id, BAD);
      expect(result).toMatchObject({ ok: false, reason: 'wrong' });
      texts.push(result.ok ? '' : result.message);
    }
    expect(texts).toEqual([
      'Wrong password. 4 tries left before a short wait.',
      'Wrong password. 3 tries left before a short wait.',
      'Wrong password. 2 tries left before a short wait.',
      'Wrong password. 1 try left before a short wait.',
    ]);
    expect(await users.signIn(ada.id, BAD)).toEqual({
      ok: false, reason: 'locked', waitMs: 30_000, message: 'Wrong password. Wait 30 seconds before trying again.',
    });

    clock.time += 10_000;
    expect(await users.signIn(ada.id, GOOD)).toEqual({
      ok: false, reason: 'locked', waitMs: 20_000, message: 'Too many wrong passwords. Wait 20 seconds and try again.',
    });
    // The lock is in the table, so a new service (a restart) still honours it.
    expect(await service().signIn(ada.id, GOOD)).toMatchObject({ ok: false, reason: 'locked' });

    clock.time += 20_000;
    const result = await users.signIn(ada.id, GOOD);
    expect(result).toMatchObject({ ok: true, user: { failedCount: 0, lockedUntil: null } });
    expect(await repo.get(ada.id)).toMatchObject({ failedCount: 0, lockedUntil: null });
    expect(await users.signIn(ada.id, BAD)).toMatchObject({ reason: 'wrong', message: 'Wrong password. 4 tries left before a short wait.' });
  });

  it('doubles the wait after each wrong try past the fifth, up to 15 minutes', async () => {
    const users = service();
    const ada = await addOwner(users);
    await wrong(users, ada.id, 5);
    const waits: [number, string][] = [];
    for (let n = 6; n <= 11; n += 1) {
      clock.time += 16 * 60_000;
      const result = await users.signIn(ada.id, BAD);
      if (result.ok) throw new Error('signed in with a wrong secret');
      waits.push([result.waitMs ?? 0, result.message]);
    }
    expect(waits).toEqual([
      [60_000, 'Wrong password. Wait 1 minute before trying again.'],
      [120_000, 'Wrong password. Wait 2 minutes before trying again.'],
      [240_000, 'Wrong password. Wait 4 minutes before trying again.'],
      [480_000, 'Wrong password. Wait 8 minutes before trying again.'],
      [900_000, 'Wrong password. Wait 15 minutes before trying again.'],
      [900_000, 'Wrong password. Wait 15 minutes before trying again.'],
    ]);
    expect(await repo.get(ada.id)).toMatchObject({ failedCount: 11 });
  });

  function countingHasher(): PasswordHasher & { checked: number } {
    const native = nativeCommands(host.invoke).hasher;
    const counted = {
      checked: 0,
      hash: (secret: string) => native.hash(secret),
      verify: (secret: string, hash: string) => {
        counted.checked += 1;
        return native.verify(secret, hash);
      },
    };
    return counted;
  }

  it('checks a burst of tries one at a time, and checks no secret once locked, the right one included', async () => {
    const hasher = countingHasher();
    const users = service(false, hasher);
    const ada = await addOwner(users);
    const burst = [...Array<string>(40).fill(BAD), GOOD];
    const results = await Promise.all(burst.map((secret) => users.signIn(ada.id, secret)));
    expect(results.map((r) => (r.ok ? 'ok' : r.reason))).toEqual([...Array(4).fill('wrong'), ...Array(37).fill('locked')]);
    expect(results.at(-1)).toEqual({
      ok: false, reason: 'locked', waitMs: 30_000, message: 'Too many wrong passwords. Wait 30 seconds and try again.',
    });
    expect(hasher.checked).toBe(5);
    expect(await repo.get(ada.id)).toMatchObject({ failedCount: 5, lockedUntil: new Date(START + 30_000).toISOString() });
  });

  it('leaves no count behind a success in a burst, and holds a burst of password changes to the same lock', async () => {
    const hasher = countingHasher();
    const users = service(false, hasher);
    const ada = await addOwner(users);
    const results = await Promise.all([BAD, BAD, GOOD].map((secret) => service(false, hasher).signIn(ada.id, secret)));
    expect(results.map((r) => r.ok)).toEqual([false, false, true]);
    expect(await repo.get(ada.id)).toMatchObject({ failedCount: 0, lockedUntil: null });

    hasher.checked = 0;
    const changes = await Promise.allSettled(
      Array.from({ length: 8 }, () => users.changeOwnPassword(ada.id, BAD, 'new-pass-word-9')),
    );
    expect(changes.map((c) => (c.status === 'rejected' ? (c.reason as Error).message : 'changed'))).toEqual([
      'The current password is wrong. 4 tries left before a short wait.',
      'The current password is wrong. 3 tries left before a short wait.',
      'The current password is wrong. 2 tries left before a short wait.',
      'The current password is wrong. 1 try left before a short wait.',
      'The current password is wrong. Wait 30 seconds before trying again.',
      ...Array(3).fill('Too many wrong passwords. Wait 30 seconds and try again.'),
    ]);
    expect(hasher.checked).toBe(5);
  });

  it('counts two wrong tries sent at once as two', async () => {
    const users = service();
    const ada = await addOwner(users);
    await Promise.all([users.signIn(ada.id, BAD), users.signIn(ada.id, BAD)]);
    expect(await repo.get(ada.id)).toMatchObject({ failedCount: 2 });
  });
});

describe('resetting secrets', () => {
  it('a new password ends a lock-out and replaces the old one', async () => {
    const users = service();
    const ada = await addOwner(users);
    for (let i = 0; i < 5; i += 1) await users.signIn(ada.id, BAD);
    expect(await failure(users.resetPassword(ada.id, 'short'))).toBe('Use at least 8 characters.');
    expect(await failure(users.resetPassword('nobody', 'new-pass-9'))).toBe('That user was not found.');
    await users.resetPassword(ada.id, 'new-pass-9');
    expect(await repo.get(ada.id)).toMatchObject({ failedCount: 0, lockedUntil: null });
    expect(await users.signIn(ada.id, GOOD)).toMatchObject({ ok: false, reason: 'wrong' });
    expect(await users.signIn(ada.id, 'new-pass-9')).toMatchObject({ ok: true });
  });

  it('lets an approver reset only the PINs their role allows', async () => {
    const users = service(true);
    const owner = await users.createUser({ name: 'Ada', username: 'ada', password: '4729', role: 'owner' });
    const manager = await users.createUser({ name: 'Bola', username: 'bola', password: '5820', role: 'manager' });
    const manager2 = await users.createUser({ name: 'Chidi', username: 'chidi', password: '6931', role: 'manager' });
    const cashier = await users.createUser({ name: 'Dayo', username: 'dayo', password: '7042', role: 'cashier' });

    expect(await failure(users.resetByApprover(manager.id, '5820', manager.id, '8153'))).toBe(
      'Ask someone else to approve resetting your PIN.',
    );
    expect(await failure(users.resetByApprover(manager.id, '5820', manager2.id, '8153'))).toBe(
      "Only an owner can reset a manager's or an owner's PIN.",
    );
    expect(await failure(users.resetByApprover(cashier.id, '7042', manager.id, '8153'))).toBe(
      "Only an owner can reset a manager's or an owner's PIN.",
    );
    expect(await failure(users.resetByApprover(manager.id, '5820', 'nobody', '8153'))).toBe('That user was not found.');
    expect(await failure(users.resetByApprover(manager.id, '5820', cashier.id, '1234'))).toBe(
      'Choose a PIN that is not a simple run like 1234.',
    );
    // A wrong approver PIN counts toward the approver's own lock-out, and is called a PIN.
    expect(await failure(users.resetByApprover(manager.id, '0000', cashier.id, '8153'))).toBe(
      'Wrong PIN. 4 tries left before a short wait.',
    );
    expect(await repo.get(manager.id)).toMatchObject({ failedCount: 1 });

    await users.resetByApprover(manager.id, '5820', cashier.id, '8153');
    await users.resetByApprover(owner.id, '4729', manager2.id, '9264');
    expect(await users.signIn(cashier.id, '8153')).toMatchObject({ ok: true });
    expect(await users.signIn(manager2.id, '9264')).toMatchObject({ ok: true });
  });

  it('changes one’s own password only with the current one, counting wrong tries', async () => {
    const users = service();
    const ada = await addOwner(users);
    expect(await failure(users.changeOwnPassword(ada.id, BAD, 'new-pass-9'))).toBe(
      'The current password is wrong. 4 tries left before a short wait.',
    );
    for (let i = 0; i < 3; i += 1) await failure(users.changeOwnPassword(ada.id, BAD, 'new-pass-9'));
    expect(await failure(users.changeOwnPassword(ada.id, BAD, 'new-pass-9'))).toBe(
      'The current password is wrong. Wait 30 seconds before trying again.',
    );
    expect(await failure(users.changeOwnPassword(ada.id, GOOD, 'new-pass-9'))).toBe(
      'Too many wrong passwords. Wait 30 seconds and try again.',
    );
    clock.time += 30_000;
    expect(await failure(users.changeOwnPassword(ada.id, GOOD, 'ada-is-me-1'))).toBe(
      'The password should not contain the username.',
    );
    await users.changeOwnPassword(ada.id, GOOD, 'new-pass-9');
    expect(await users.signIn(ada.id, 'new-pass-9')).toMatchObject({ ok: true });
  });

  it('after recovery, resets only an owner, and switches a switched-off owner on only with a good password', async () => {
    const users = service();
    const ada = await addOwner(users);
    // A second owner, so that Ada may be switched off.
    await users.createUser({ name: 'Chidi', username: 'chidi', password: GOOD, role: 'owner' });
    const bola = await users.createUser({ name: 'Bola', username: 'bola', password: GOOD, role: 'manager' });
    await users.updateUser(ada.id, { active: false });

    expect(await failure(users.resetOwnerAfterRecovery(bola.id, 'new-pass-9'))).toBe('That is not an owner account.');
    expect(await failure(users.resetOwnerAfterRecovery('nobody', 'new-pass-9'))).toBe('That is not an owner account.');
    expect(await failure(users.resetOwnerAfterRecovery(ada.id, 'tomatoes'))).toBe(
      'Add a number or a symbol so the password is harder to guess.',
    );
    expect(await repo.get(ada.id)).toMatchObject({ active: false });

    await users.resetOwnerAfterRecovery(ada.id, 'new-pass-9');
    expect(await users.signIn(ada.id, 'new-pass-9')).toMatchObject({ ok: true, user: { active: true } });
  });
});

describe('accounts of an offline store after it is linked', () => {
  it('keeps no owner, makes the others need a PIN once, and leaves PINs given since alone', async () => {
    const offline = service();
    await addOwner(offline);
    const cashier = await offline.createUser({ name: 'Bayo Cole', username: 'bayo', password: GOOD, role: 'cashier' });
    const manager = await offline.createUser({ name: 'Chi Eze', username: 'chi', password: GOOD, role: 'manager' });
    await offline.signIn(cashier.id, BAD);
    await markAccountsForLinking(driver);

    await settleLinkedAccounts(driver);
    const linked = service(true);
    const after = await linked.listAll();
    expect(after.map((user) => [user.username, user.role, needsPin(user), user.failedCount])).toEqual([
      ['chi', 'manager', true, 0],
      ['bayo', 'cashier', true, 0],
    ]);
    // Neither the old password nor an empty secret opens an account without a PIN.
    for (const secret of [GOOD, '']) {
      expect(await linked.signIn(cashier.id, secret)).toMatchObject({ ok: false, message: 'Bayo Cole has no PIN yet. Give them one in Staff first.' });
    }

    // Given a PIN, the cashier sells; settling again (every read of the staff does) changes nothing.
    await linked.resetPassword(cashier.id, '4829');
    await settleLinkedAccounts(driver);
    expect((await linked.signIn(cashier.id, '4829')).ok).toBe(true);
    expect(needsPin((await repo.get(manager.id))!)).toBe(true);
    expect(await new AppMeta(driver).get(STAFF_SECRETS_KEY)).toBeNull();
  });

  it('removes an owner account however it got into a linked store, without touching staff PINs', async () => {
    const linked = service(true);
    const cashier = await linked.createUser({ name: 'Bayo Cole', username: 'bayo', password: '4829', role: 'cashier' });
    await repo.insert({ id: 'sneaked', name: 'Old Owner', username: 'boss', role: 'owner', passwordHash: 'x', createdAt: new Date(START).toISOString() });
    await settleLinkedAccounts(driver);
    expect((await linked.listAll()).map((user) => user.username)).toEqual(['bayo']);
    expect((await linked.signIn(cashier.id, '4829')).ok).toBe(true);
  });
});
