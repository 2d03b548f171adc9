// A stand-in for the SQL driver that keeps the users table in memory and
// answers the few statements the accounts code sends. Tests of the operator
// see real sign-ins, lock-out counts and PIN changes without a database.

import type { AccountsDriver } from '../../store/app-schema';
import type { Role } from '../../frame/permissions';

export interface UserRow {
  id: string;
  name: string;
  username: string;
  role: Role;
  password_hash: string;
  active: number;
  created_at: string;
  failed_count: number;
  locked_until: string | null;
}

type Params = readonly unknown[];

const ORDER: Record<string, number> = { owner: 0, manager: 1, cashier: 2 };

export class MemoryUsersDriver implements AccountsDriver {
  readonly rows = new Map<string, UserRow>();
  readonly meta = new Map<string, string>();
  statements: string[] = [];

  constructor(rows: UserRow[] = []) {
    for (const row of rows) this.rows.set(row.id, { ...row });
  }

  async run(sql: string, params: Params = []): Promise<void> {
    this.statements.push(sql);
    if (/^\s*CREATE/i.test(sql)) return;
    if (/^DELETE FROM app_users WHERE role = 'owner'$/.test(sql)) {
      for (const [id, row] of this.rows) if (row.role === 'owner') this.rows.delete(id);
      return;
    }
    if (/^UPDATE app_users SET password_hash = '', failed_count = 0, locked_until = NULL$/.test(sql)) {
      for (const row of this.rows.values()) Object.assign(row, { password_hash: '', failed_count: 0, locked_until: null });
      return;
    }
    if (/^DELETE FROM app_meta WHERE key = \?$/.test(sql)) {
      this.meta.delete(String(params[0]));
      return;
    }
    const row = this.rows.get(String(params[params.length - 1]));
    if (!row) return;
    if (/SET password_hash = \?, failed_count = 0, locked_until = NULL/.test(sql)) {
      Object.assign(row, { password_hash: params[0], failed_count: 0, locked_until: null });
    } else if (/SET failed_count = \?, locked_until = \?/.test(sql)) {
      Object.assign(row, { failed_count: params[0], locked_until: params[1] });
    } else {
      throw new Error(`statement not handled by the stand-in: ${sql}`);
    }
  }

  async all<T>(sql: string, params: Params = []): Promise<T[]> {
    this.statements.push(sql);
    if (/FROM app_meta WHERE key = \?/.test(sql)) {
      const value = this.meta.get(String(params[0]));
      return (value === undefined ? [] : [{ value }]) as T[];
    }
    if (/WHERE id = \?/.test(sql)) {
      const row = this.rows.get(String(params[0]));
      return (row ? [{ ...row }] : []) as T[];
    }
    if (/FROM app_users ORDER BY/.test(sql)) {
      const list = [...this.rows.values()].sort((a, b) => ORDER[a.role] - ORDER[b.role] || a.name.localeCompare(b.name));
      return list.map((row) => ({ ...row })) as T[];
    }
    throw new Error(`query not handled by the stand-in: ${sql}`);
  }

  async transaction<T>(work: (tx: AccountsDriver) => Promise<T>): Promise<T> {
    return work(this);
  }
}

/** A row whose PIN the fake hasher of the lock tests accepts. */
export function staffRow(id: string, role: Role, pin: string, extra: Partial<UserRow> = {}): UserRow {
  return {
    id,
    name: id.charAt(0).toUpperCase() + id.slice(1),
    username: id,
    role,
    password_hash: `fake$${pin.split('').reverse().join('')}`,
    active: 1,
    created_at: '2025-03-04T10:00:00.000Z',
    failed_count: 0,
    locked_until: null,
    ...extra,
  };
}
