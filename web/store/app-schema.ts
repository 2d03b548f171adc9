// The two tables that sit beside the engine's in a store database: app_meta
// (which store this file is) and app_users (who may sign in here). Opening a
// store creates both; only the accounts' UsersRepo reads and writes app_users.

import type { DesktopDriver } from '../engine/driver';
import type { StoreProfile } from './settings';

/** What the accounts code needs of the SQL driver. */
export type AccountsDriver = Pick<DesktopDriver, 'run' | 'all' | 'transaction'>;

const APP_SCHEMA = [
  'CREATE TABLE IF NOT EXISTS app_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)',
  `CREATE TABLE IF NOT EXISTS app_users (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    username TEXT NOT NULL,
    role TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    failed_count INTEGER NOT NULL DEFAULT 0,
    locked_until TEXT
  )`,
  'CREATE UNIQUE INDEX IF NOT EXISTS app_users_username ON app_users (username COLLATE NOCASE)',
] as const;

/** Runs on every open; each statement is a no-op when its object exists. */
export async function ensureAppSchema(driver: Pick<DesktopDriver, 'run'>): Promise<void> {
  for (const sql of APP_SCHEMA) await driver.run(sql);
}

export const META = Object.freeze({
  storeId: 'store_id',
  storeProfile: 'store_profile',
  deviceId: 'device_id',
  recoveryBlob: 'recovery_blob',
  createdAt: 'created_at',
});

export class AppMeta {
  constructor(private readonly driver: Pick<DesktopDriver, 'run' | 'all'>) {}

  async get(key: string): Promise<string | null> {
    const rows = await this.driver.all<{ value: unknown }>('SELECT value FROM app_meta WHERE key = ?', [key]);
    return rows.length > 0 && typeof rows[0].value === 'string' ? rows[0].value : null;
  }

  async set(key: string, value: string): Promise<void> {
    await this.driver.run(
      'INSERT INTO app_meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value',
      [key, value],
    );
  }

  async getJson<T = unknown>(key: string): Promise<T | null> {
    return parseJson<T>(await this.get(key));
  }

  async setJson(key: string, value: unknown): Promise<void> {
    await this.set(key, JSON.stringify(value));
  }
}

function parseJson<T>(text: string | null): T | null {
  if (text === null) return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    return null;
  }
}

export interface StoreIdentity {
  storeId: string;
  deviceId: string;
  profile: StoreProfile;
  createdAt: string;
  recoveryBlob: string | null;
}

const EPOCH_ISO = new Date(0).toISOString();

/** The store identity, or null when this database is not one of our stores. */
export async function readIdentity(driver: Pick<DesktopDriver, 'all'>): Promise<StoreIdentity | null> {
  const keys = [META.storeId, META.deviceId, META.storeProfile, META.createdAt, META.recoveryBlob];
  const rows = await driver.all<{ key: string; value: unknown }>(
    `SELECT key, value FROM app_meta WHERE key IN (${keys.map(() => '?').join(', ')})`,
    keys,
  );
  const values = new Map<string, string>();
  for (const row of rows) if (typeof row.value === 'string') values.set(row.key, row.value);
  const storeId = values.get(META.storeId);
  const deviceId = values.get(META.deviceId);
  const profile = parseJson<StoreProfile>(values.get(META.storeProfile) ?? null);
  // A profile must be an object to be read; "null" or a bare number is no profile.
  if (!storeId || !deviceId || !profile || typeof profile !== 'object') return null;
  return {
    storeId,
    deviceId,
    profile,
    createdAt: values.get(META.createdAt) ?? EPOCH_ISO,
    recoveryBlob: values.get(META.recoveryBlob) ?? null,
  };
}
