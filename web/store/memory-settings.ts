// The settings record in memory for tests: it merges a patch the way the real
// store does (a field given as undefined is cleared) and keeps every patch it
// was given, so a test can see both the record and what was saved.

import { dropUndefined, type AppSettings, type SettingsAccess } from './settings';

export class MemorySettings implements SettingsAccess {
  saves: Partial<AppSettings>[] = [];
  constructor(public record: AppSettings = {}) {}
  get(): AppSettings {
    return this.record;
  }
  async save(patch: Partial<AppSettings>): Promise<void> {
    this.saves.push(patch);
    this.record = dropUndefined({ ...this.record, ...patch });
  }
}
