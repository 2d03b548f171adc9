// The facts about this computer, this store and its sending state that a user
// hands to support: as groups of rows for the help page, and as plain text for
// the clipboard or an e-mail. Nothing secret is among them.

import type { SyncStatus } from '../frame/contracts/store-session';
import { formatDateTime } from '../ui/format';

export type StoreKind = 'linked' | 'offline' | 'online-only' | 'browser';

export const STORE_KINDS: Readonly<Record<StoreKind, string>> = Object.freeze({
  linked: 'Linked to a Kavra online account',
  offline: 'Offline store, on this computer only',
  'online-only': 'Kavra online only (nothing kept on this computer)',
  browser: 'Kavra in a web browser',
});

export const BACKUP_GROUP_TITLE = 'Backups';

export interface SupportFacts {
  kind: StoreKind;
  app: { version?: string | null; buildDate?: string | null; platform?: string | null } | null;
  online: boolean;
  storeName: string | null;
  storeId: string | null;
  deviceId: string | null;
  signedIn: { name: string; role?: string | null } | null;
  /** Linked stores: the sync status and the engine's change-feed cursor. */
  sync: { status: SyncStatus; cursor: number | string | null } | null;
  lastGoodBackup: string | null;
}

export interface SupportRow {
  label: string;
  value: string;
}

export interface SupportGroup {
  title: string;
  rows: SupportRow[];
}

const EN_DASH = '–';

const blank = (value: unknown): boolean =>
  value === null || value === undefined || (typeof value === 'string' && value.trim() === '');

/** A text for a row: an en dash for nothing. */
export function shown(value: string | number | null | undefined): string {
  return blank(value) ? EN_DASH : String(value);
}

/** A time for a row, or what stands for a missing one. */
export function shownTime(value: string | null | undefined, missing: string): string {
  if (blank(value)) return missing;
  const text = formatDateTime(value);
  return text === '—' ? String(value) : text;
}

const PLATFORMS: Record<string, string> = { macos: 'macOS', windows: 'Windows', linux: 'Linux' };

export function platformName(platform: string | null | undefined): string {
  if (blank(platform)) return EN_DASH;
  return PLATFORMS[String(platform).toLowerCase()] ?? String(platform);
}

function appGroup(facts: SupportFacts): SupportGroup {
  const rows: SupportRow[] = [{ label: 'Version', value: shown(facts.app?.version) }];
  if (!blank(facts.app?.buildDate)) rows.push({ label: 'Built', value: String(facts.app?.buildDate) });
  rows.push({ label: 'Computer', value: platformName(facts.app?.platform) });
  rows.push({ label: 'Internet', value: facts.online ? 'Connected' : 'Not connected' });
  return { title: 'This app', rows };
}

function storeGroup(facts: SupportFacts): SupportGroup {
  const rows: SupportRow[] = [{ label: 'Kind', value: STORE_KINDS[facts.kind] }];
  if (!blank(facts.storeName)) rows.push({ label: 'Name', value: String(facts.storeName) });
  rows.push({ label: 'Store ID', value: shown(facts.storeId) });
  if (facts.kind === 'linked' || facts.kind === 'offline') {
    rows.push({ label: 'This computer', value: shown(facts.deviceId) });
  }
  if (facts.signedIn) {
    const { name, role } = facts.signedIn;
    rows.push({ label: 'Signed in', value: blank(role) ? shown(name) : `${shown(name)} (${role})` });
  }
  return { title: 'Your store', rows };
}

function syncGroup(sync: NonNullable<SupportFacts['sync']>): SupportGroup {
  const { status, cursor } = sync;
  const rows: SupportRow[] = [
    { label: 'State', value: shown(status.state) },
    { label: 'Waiting to send', value: String(status.pending) },
    { label: 'Need a look', value: String(status.attention) },
    { label: 'Last sent', value: shownTime(status.lastSyncAt, 'Never') },
    { label: 'Next try', value: shownTime(status.nextTryAt, EN_DASH) },
  ];
  if (!blank(status.lastError)) rows.push({ label: 'Last problem', value: String(status.lastError) });
  rows.push({ label: 'Feed position', value: shown(cursor) });
  return { title: 'Sending to Kavra', rows };
}

export function supportGroups(facts: SupportFacts): SupportGroup[] {
  const groups = [appGroup(facts), storeGroup(facts)];
  if (facts.kind === 'linked' && facts.sync) groups.push(syncGroup(facts.sync));
  if (facts.kind === 'offline') {
    const lastGood = shownTime(facts.lastGoodBackup, 'Never');
    groups.push({ title: BACKUP_GROUP_TITLE, rows: [{ label: 'Last good backup', value: lastGood }] });
  }
  return groups;
}

export function supportText(facts: SupportFacts, now: Date): string {
  const lines = [`Kavra desktop, details for support (${now.toISOString()})`];
  for (const group of supportGroups(facts)) {
    lines.push('', group.title, ...group.rows.map((row) => `${row.label}: ${row.value}`));
  }
  return lines.join('\n');
}
