import { describe, expect, it } from 'vitest';
import { IDLE_SYNC_STATUS } from '../frame/contracts/store-session';
import { contactMethods, contactSeparators } from './support-contacts';
import { platformName, supportGroups, supportText, type SupportFacts } from './support-details';

const facts = (over: Partial<SupportFacts> = {}): SupportFacts => ({
  kind: 'linked',
  app: { version: '1.4.2', buildDate: '2025-03-01', platform: 'linux' },
  online: true,
  storeName: 'Corner shop',
  storeId: 'store-1',
  deviceId: 'device-1',
  signedIn: { name: 'Ada', role: 'manager' },
  sync: { status: IDLE_SYNC_STATUS, cursor: null },
  lastGoodBackup: null,
  ...over,
});

const rowsOf = (f: SupportFacts) =>
  Object.fromEntries(supportGroups(f).map((g) => [g.title, Object.fromEntries(g.rows.map((r) => [r.label, r.value]))]));

describe('supportGroups', () => {
  it('an offline store: app, store with this computer, and the backup group saying Never', () => {
    const groups = rowsOf(facts({ kind: 'offline', sync: null }));
    expect(Object.keys(groups)).toEqual(['This app', 'Your store', 'Backups']);
    expect(groups['Your store']).toEqual({
      Kind: 'Offline store, on this computer only',
      Name: 'Corner shop',
      'Store ID': 'store-1',
      'This computer': 'device-1',
      'Signed in': 'Ada (manager)',
    });
    expect(groups.Backups).toEqual({ 'Last good backup': 'Never' });
  });

  it('a linked store that has not synced yet', () => {
    const groups = rowsOf(facts());
    expect(groups['Sending to Kavra']).toEqual({
      State: 'idle',
      'Waiting to send': '0',
      'Need a look': '0',
      'Last sent': 'Never',
      'Next try': '–',
      'Feed position': '–',
    });
    expect(groups['This app']).toEqual({ Version: '1.4.2', Built: '2025-03-01', Computer: 'Linux', Internet: 'Connected' });
  });

  it('a linked store with a problem shows its times, the problem and the cursor', () => {
    const status = {
      state: 'backoff',
      pending: 3,
      attention: 1,
      lastSyncAt: '2025-02-03T14:05:00Z',
      nextTryAt: '2025-02-03T14:10:00Z',
      lastError: 'Network Error',
    };
    const rows = rowsOf(facts({ sync: { status, cursor: 812 } }))['Sending to Kavra'];
    expect(rows['Waiting to send']).toBe('3');
    expect(rows['Last sent']).toMatch(/^03 Feb 2025, \d\d:\d\d$/);
    expect(rows['Next try']).toMatch(/^03 Feb 2025, \d\d:\d\d$/);
    expect(rows['Last problem']).toBe('Network Error');
    expect(rows['Feed position']).toBe('812');
  });

  it('in a browser: no computer row, dashes for a missing app, no sending group', () => {
    const groups = rowsOf(facts({ kind: 'browser', app: null, online: false, signedIn: null, sync: null }));
    expect(Object.keys(groups)).toEqual(['This app', 'Your store']);
    expect(groups['This app']).toEqual({ Version: '–', Computer: '–', Internet: 'Not connected' });
    expect(groups['Your store']).toEqual({ Kind: 'Kavra in a web browser', Name: 'Corner shop', 'Store ID': 'store-1' });
  });

  it('online-only: no computer row', () => {
    const groups = rowsOf(facts({ kind: 'online-only', storeName: ' ', storeId: null, signedIn: { name: 'Ada', role: '' } }));
    expect(groups['Your store']).toEqual({
      Kind: 'Kavra online only (nothing kept on this computer)',
      'Store ID': '–',
      'Signed in': 'Ada',
    });
  });

  it.each([
    ['macos', 'macOS'],
    ['Windows', 'Windows'],
    ['LINUX', 'Linux'],
    ['freebsd', 'freebsd'],
    ['', '–'],
    [null, '–'],
  ])('platform %j shows as %j', (platform, text) => expect(platformName(platform)).toBe(text));
});

describe('supportText', () => {
  it('starts with the stamped details line, then a blank line before each group', () => {
    const text = supportText(facts({ kind: 'offline', sync: null }), new Date('2025-02-03T14:05:06.789Z'));
    const lines = text.split('\n');
    expect(lines.slice(0, 8)).toEqual([
      'Kavra desktop, details for support (2025-02-03T14:05:06.789Z)',
      '',
      'This app',
      'Version: 1.4.2',
      'Built: 2025-03-01',
      'Computer: Linux',
      'Internet: Connected',
      '',
    ]);
    expect(lines[8]).toBe('Your store');
    expect(lines.slice(-3)).toEqual(['', 'Backups', 'Last good backup: Never']);
  });
});

describe('contacts', () => {
  it.each([
    [1, ['.']],
    [2, [' or ', '.']],
    [3, [', ', ', or ', '.']],
  ])('%i methods are joined by %j', (count, separators) => expect(contactSeparators(count)).toEqual(separators));

  it('lists only configured methods, in order, with their links', () => {
    const methods = contactMethods({ email: 'help@kavra.test', phone: null, whatsapp: '+2348012345678' });
    expect(methods.map((m) => [m.verb, m.text, m.href])).toEqual([
      ['write to', 'help@kavra.test', 'mailto:help@kavra.test'],
      ['send a WhatsApp to', '+234 801 234 5678', 'https://wa.me/2348012345678'],
    ]);
  });

  it('the e-mail opens a message carrying the support details', () => {
    const [email] = contactMethods({ email: 'help@kavra.test', phone: null, whatsapp: null });
    const url = email.target(() => 'Version: 1.4.2');
    expect(url.startsWith('mailto:help@kavra.test?subject=')).toBe(true);
    expect(decodeURIComponent(url.split('&body=')[1])).toContain('Version: 1.4.2');
  });
});
