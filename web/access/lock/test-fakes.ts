// Stand-ins for the settings record and the native hasher in page tests. The
// fake hash is not a hash at all; it only lets tests see what was stored.
import type { AppSettings, SettingsAccess } from '../../store/settings';
import type { PasswordHasher } from '../local-users';

export class MemorySettings implements SettingsAccess {
  saves: Partial<AppSettings>[] = [];
  constructor(public record: AppSettings = {}) {}
  get(): AppSettings {
    return this.record;
  }
  async save(patch: Partial<AppSettings>): Promise<void> {
    this.saves.push(patch);
    const next: AppSettings = { ...this.record, ...patch };
    for (const key of Object.keys(next) as (keyof AppSettings)[]) if (next[key] === undefined) delete next[key];
    this.record = next;
  }
}

export const fakeHasher: PasswordHasher = {
  hash: async (secret) => `fake$${secret.split('').reverse().join('')}`,
  verify: async (secret, hash) => hash === `fake$${secret.split('').reverse().join('')}`,
};
