// The only code that reads and writes the app_users table. Every call goes
// through the serialised SQL driver.

import { isRole, type Role } from '../frame/permissions';
import type { AccountsDriver } from '../store/app-schema';
import { lockoutAfterFailure, type LockState } from './lockout';

export interface LocalUser {
  id: string;
  name: string;
  username: string;
  role: Role;
  passwordHash: string;
  active: boolean;
  createdAt: string;
  failedCount: number;
  lockedUntil: string | null;
}

export interface NewUserRow {
  id: string;
  name: string;
  username: string;
  role: Role;
  passwordHash: string;
  createdAt: string;
}

export interface UserChanges {
  name?: string;
  username?: string;
  role?: Role;
  active?: boolean;
}

interface UserRow {
  id: string;
  name: string;
  username: string;
  role: unknown;
  password_hash: string;
  active: unknown;
  created_at: string;
  failed_count: unknown;
  locked_until: unknown;
}

const COLUMNS = 'id, name, username, role, password_hash, active, created_at, failed_count, locked_until';
const ORDER = "CASE role WHEN 'owner' THEN 0 WHEN 'manager' THEN 1 ELSE 2 END, name COLLATE NOCASE";

export function userFromRow(row: UserRow): LocalUser {
  const failed = Number(row.failed_count);
  return {
    id: row.id,
    name: row.name,
    username: row.username,
    // An unknown role gets the least rights rather than an error.
    role: isRole(row.role) ? row.role : 'cashier',
    passwordHash: row.password_hash,
    active: row.active === 1,
    createdAt: row.created_at,
    failedCount: Number.isFinite(failed) ? failed : 0,
    lockedUntil: typeof row.locked_until === 'string' ? row.locked_until : null,
  };
}

export class UsersRepo {
  constructor(private readonly driver: AccountsDriver) {}

  /** Runs body with a repo whose statements all belong to one transaction. */
  inTransaction<T>(body: (repo: UsersRepo) => Promise<T>): Promise<T> {
    return this.driver.transaction((tx) => {
      const joined: AccountsDriver = { run: tx.run, all: tx.all, transaction: (inner) => inner(tx) };
      return body(new UsersRepo(joined));
    });
  }

  async list(): Promise<LocalUser[]> {
    const rows = await this.driver.all<UserRow>(`SELECT ${COLUMNS} FROM app_users ORDER BY ${ORDER}`);
    return rows.map(userFromRow);
  }

  async get(id: string): Promise<LocalUser | null> {
    const rows = await this.driver.all<UserRow>(`SELECT ${COLUMNS} FROM app_users WHERE id = ?`, [id]);
    return rows.length > 0 ? userFromRow(rows[0]) : null;
  }

  async getByUsername(username: string): Promise<LocalUser | null> {
    const rows = await this.driver.all<UserRow>(
      `SELECT ${COLUMNS} FROM app_users WHERE username = ? COLLATE NOCASE`,
      [username.trim()],
    );
    return rows.length > 0 ? userFromRow(rows[0]) : null;
  }

  async count(): Promise<number> {
    const rows = await this.driver.all<{ n: number }>('SELECT COUNT(*) AS n FROM app_users');
    return Number(rows[0]?.n ?? 0);
  }

  async activeOwnerCount(): Promise<number> {
    const rows = await this.driver.all<{ n: number }>(
      "SELECT COUNT(*) AS n FROM app_users WHERE role = 'owner' AND active = 1",
    );
    return Number(rows[0]?.n ?? 0);
  }

  async insert(user: NewUserRow): Promise<void> {
    await this.driver.run(
      `INSERT INTO app_users (id, name, username, role, password_hash, active, created_at, failed_count, locked_until)
       VALUES (?, ?, ?, ?, ?, 1, ?, 0, NULL) ON CONFLICT(id) DO NOTHING`,
      [user.id, user.name.trim(), user.username.trim(), user.role, user.passwordHash, user.createdAt],
    );
  }

  /** Sets only the fields given; column names come from this list, never from the caller. */
  async update(id: string, changes: UserChanges): Promise<void> {
    const sets: string[] = [];
    const params: (string | number)[] = [];
    if (changes.name !== undefined) {
      sets.push('name = ?');
      params.push(changes.name.trim());
    }
    if (changes.username !== undefined) {
      sets.push('username = ?');
      params.push(changes.username.trim());
    }
    if (changes.role !== undefined) {
      sets.push('role = ?');
      params.push(changes.role);
    }
    if (changes.active !== undefined) {
      sets.push('active = ?');
      params.push(changes.active ? 1 : 0);
    }
    if (sets.length === 0) return;
    await this.driver.run(`UPDATE app_users SET ${sets.join(', ')} WHERE id = ?`, [...params, id]);
  }

  /** A new secret also ends any lock-out. */
  async setPasswordHash(id: string, hash: string): Promise<void> {
    await this.driver.run(
      'UPDATE app_users SET password_hash = ?, failed_count = 0, locked_until = NULL WHERE id = ?',
      [hash, id],
    );
  }

  async setLock(id: string, { failedCount, lockedUntil }: LockState): Promise<void> {
    await this.driver.run('UPDATE app_users SET failed_count = ?, locked_until = ? WHERE id = ?', [
      failedCount,
      lockedUntil,
      id,
    ]);
  }

  async recordSuccess(id: string): Promise<void> {
    await this.setLock(id, { failedCount: 0, lockedUntil: null });
  }

  /** Read and write in one transaction, so two quick wrong attempts count as two. */
  async recordFailure(id: string, now: number): Promise<LockState> {
    return this.driver.transaction(async (tx) => {
      const rows = await tx.all<{ failed_count: unknown }>('SELECT failed_count FROM app_users WHERE id = ?', [id]);
      const current = Number(rows[0]?.failed_count ?? 0);
      const next = lockoutAfterFailure(Number.isFinite(current) ? current : 0, now);
      await tx.run('UPDATE app_users SET failed_count = ?, locked_until = ? WHERE id = ?', [
        next.failedCount,
        next.lockedUntil,
        id,
      ]);
      return next;
    });
  }
}
