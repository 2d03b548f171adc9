// The accounts service of a store: signs people in with a growing lock-out,
// creates and edits accounts, resets secrets and keeps one active owner.
// Secrets are passwords in an offline store and PINs for linked-store staff;
// they are only ever handed to the native hasher, never kept.

import type { Role } from '../frame/permissions';
import { secretProblem, usernameProblem } from './credentials';
import { lockedText, lockRemainingMs, wrongPasswordText, type SecretWord } from './lockout';
import type { LocalUser, UserChanges, UsersRepo } from './users-repo';

export type SignInFailure = 'unknown' | 'disabled' | 'locked' | 'wrong';

export type SignInResult =
  | { ok: true; user: LocalUser }
  | { ok: false; reason: SignInFailure; message: string; waitMs?: number };

/** A refusal of an accounts operation; its message is shown as it is. */
export class UserError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'UserError';
  }
}

export interface PasswordHasher {
  hash(secret: string): Promise<string>;
  verify(secret: string, hash: string): Promise<boolean>;
}

export interface LocalUsersOptions {
  repo: UsersRepo;
  hasher: PasswordHasher;
  /** Linked-store staff sign in with PINs. */
  allowPin?: boolean;
  now?: () => number;
  newId?: () => string;
}

export interface NewUser {
  name: string;
  username: string;
  password: string;
  role: Role;
}

export const USER_NOT_FOUND = 'That user was not found.';
/** A carried-over account of a linked store that has no PIN yet. */
export const noPinYetText = (name: string) => `${name} has no PIN yet. Give them one in Staff first.`;
const NAME_NEEDED = "Enter the person's name.";
const USERNAME_USED = 'That username is already used.';
const LAST_OWNER =
  'The store needs at least one active owner. Make someone else an owner first.';

/** An owner may reset anyone's secret, a manager only a cashier's. */
export function canResetFor(approverRole: Role, targetRole: Role): boolean {
  if (approverRole === 'owner') return true;
  return approverRole === 'manager' && targetRole === 'cashier';
}

// Attempts still running, per person. Every check of a person's secret waits
// for the one before it, so the lock a wrong secret sets holds back the tries
// sent with it, and a locked account has no secret checked at all.
const attemptsInFlight = new Map<string, Promise<void>>();

function onePerPerson<T>(userId: string, attempt: () => Promise<T>): Promise<T> {
  const before = attemptsInFlight.get(userId) ?? Promise.resolve();
  const result = before.then(attempt);
  const settled = result.then(
    () => undefined,
    () => undefined,
  );
  attemptsInFlight.set(userId, settled);
  void settled.then(() => {
    if (attemptsInFlight.get(userId) === settled) attemptsInFlight.delete(userId);
  });
  return result;
}

function sameUsername(a: string, b: string): boolean {
  return a.trim().toLowerCase() === b.trim().toLowerCase();
}

export class LocalUsers {
  readonly repo: UsersRepo;
  private readonly hasher: PasswordHasher;
  private readonly allowPin: boolean;
  /** The word the lock-out texts use: linked-store staff type a PIN. */
  private readonly secretWord: SecretWord;
  private readonly now: () => number;
  private readonly newId: () => string;

  constructor(options: LocalUsersOptions) {
    this.repo = options.repo;
    this.hasher = options.hasher;
    this.allowPin = options.allowPin ?? false;
    this.secretWord = this.allowPin ? 'PIN' : 'password';
    this.now = options.now ?? (() => Date.now());
    this.newId = options.newId ?? (() => crypto.randomUUID());
  }

  /** Sign-in, unlock and approval: one attempt at a time per person. */
  signIn(userId: string, secret: string): Promise<SignInResult> {
    return onePerPerson(userId, () => this.attemptSignIn(userId, secret));
  }

  private async attemptSignIn(userId: string, secret: string): Promise<SignInResult> {
    const user = await this.repo.get(userId);
    if (!user) return { ok: false, reason: 'unknown', message: USER_NOT_FOUND };
    if (!user.active) {
      return { ok: false, reason: 'disabled', message: 'This user has been switched off. Ask the owner.' };
    }
    // A linked-store account carried over without a PIN: nothing can match until it is given one.
    if (user.passwordHash === '') return { ok: false, reason: 'disabled', message: noPinYetText(user.name) };
    const waitMs = lockRemainingMs(user.lockedUntil, this.now());
    // While locked the secret is not even checked, so guessing gains nothing.
    if (waitMs > 0) return { ok: false, reason: 'locked', waitMs, message: lockedText(waitMs, this.secretWord) };

    if (!(await this.hasher.verify(secret, user.passwordHash))) {
      // Recorded before answering, so closing the page between tries cannot reset the count.
      const lock = await this.repo.recordFailure(user.id, this.now());
      const message = wrongPasswordText(lock.failedCount, this.secretWord);
      const lockedFor = lockRemainingMs(lock.lockedUntil, this.now());
      if (lockedFor > 0) return { ok: false, reason: 'locked', waitMs: lockedFor, message };
      return { ok: false, reason: 'wrong', message };
    }
    if (user.failedCount > 0 || user.lockedUntil !== null) await this.repo.recordSuccess(user.id);
    return { ok: true, user: { ...user, failedCount: 0, lockedUntil: null } };
  }

  async createUser({ name, username, password, role }: NewUser): Promise<LocalUser> {
    if (name.trim().length < 2) throw new UserError(NAME_NEEDED);
    this.refuse(usernameProblem(username));
    this.refuse(secretProblem(password, { username }, this.allowPin));
    if (await this.repo.getByUsername(username)) throw new UserError(USERNAME_USED);
    const id = this.newId();
    const passwordHash = await this.hasher.hash(password);
    await this.repo.insert({ id, name, username, role, passwordHash, createdAt: new Date(this.now()).toISOString() });
    const saved = await this.repo.get(id);
    if (!saved) throw new UserError('The user could not be saved.');
    return saved;
  }

  async updateUser(id: string, changes: UserChanges): Promise<void> {
    // One transaction from the owner count to the change: two owners demoting
    // each other at once cannot both see the other still an owner.
    await this.repo.inTransaction((repo) => this.applyUserChanges(repo, id, changes));
  }

  private async applyUserChanges(repo: UsersRepo, id: string, changes: UserChanges): Promise<void> {
    const user = await repo.get(id);
    if (!user) throw new UserError(USER_NOT_FOUND);
    if (changes.name !== undefined && changes.name.trim().length < 2) throw new UserError(NAME_NEEDED);
    // A change of capitals alone needs no checks: the name is still this user's.
    if (changes.username !== undefined && !sameUsername(changes.username, user.username)) {
      this.refuse(usernameProblem(changes.username));
      const other = await repo.getByUsername(changes.username);
      if (other && other.id !== user.id) throw new UserError(USERNAME_USED);
    }
    const losesOwner =
      (changes.role !== undefined && changes.role !== 'owner') || changes.active === false;
    if (user.role === 'owner' && user.active && losesOwner && (await repo.activeOwnerCount()) <= 1) {
      throw new UserError(LAST_OWNER);
    }
    await repo.update(id, changes);
  }

  async resetPassword(id: string, newSecret: string): Promise<void> {
    const user = await this.mustGet(id);
    await this.setSecret(user, newSecret);
  }

  async resetByApprover(approverId: string, approverSecret: string, targetId: string, newSecret: string): Promise<void> {
    if (approverId === targetId) throw new UserError('Ask someone else to approve resetting your PIN.');
    const approval = await this.signIn(approverId, approverSecret);
    if (!approval.ok) throw new UserError(approval.message);
    const target = await this.mustGet(targetId);
    if (!canResetFor(approval.user.role, target.role)) {
      throw new UserError("Only an owner can reset a manager's or an owner's PIN.");
    }
    await this.setSecret(target, newSecret);
  }

  changeOwnPassword(userId: string, current: string, next: string): Promise<void> {
    return onePerPerson(userId, () => this.attemptPasswordChange(userId, current, next));
  }

  private async attemptPasswordChange(userId: string, current: string, next: string): Promise<void> {
    const user = await this.mustGet(userId);
    const waitMs = lockRemainingMs(user.lockedUntil, this.now());
    if (waitMs > 0) throw new UserError(lockedText(waitMs, this.secretWord));
    if (!(await this.hasher.verify(current, user.passwordHash))) {
      const lock = await this.repo.recordFailure(user.id, this.now());
      const rest = wrongPasswordText(lock.failedCount, this.secretWord).replace(/^Wrong \w+\.\s*/, '');
      throw new UserError(`The current password is wrong. ${rest}`.trim());
    }
    await this.setSecret(user, next);
  }

  /** Only after the recovery code has been checked. */
  async resetOwnerAfterRecovery(userId: string, newPassword: string): Promise<void> {
    const user = await this.repo.get(userId);
    if (!user || user.role !== 'owner') throw new UserError('That is not an owner account.');
    // Checked before anything changes, so a refused password leaves a switched-off owner switched off.
    this.refuse(secretProblem(newPassword, { username: user.username }, this.allowPin));
    if (!user.active) await this.repo.update(user.id, { active: true });
    await this.setSecret(user, newPassword);
  }

  listAll(): Promise<LocalUser[]> {
    return this.repo.list();
  }

  async listSignInChoices(): Promise<LocalUser[]> {
    return (await this.repo.list()).filter((user) => user.active);
  }

  private async mustGet(id: string): Promise<LocalUser> {
    const user = await this.repo.get(id);
    if (!user) throw new UserError(USER_NOT_FOUND);
    return user;
  }

  private async setSecret(user: LocalUser, secret: string): Promise<void> {
    this.refuse(secretProblem(secret, { username: user.username }, this.allowPin));
    await this.repo.setPasswordHash(user.id, await this.hasher.hash(secret));
  }

  private refuse(problem: string | null): void {
    if (problem) throw new UserError(problem);
  }
}
