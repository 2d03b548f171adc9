import { describe, expect, it } from 'vitest';
import type { NativeArgs } from '../frame/native';
import { MemorySettings } from '../store/memory-settings';
import type { AppSettings } from '../store/settings';
import { deviceIdFor, deviceName, setUpDevice, SIGN_IN_AGAIN_TEXT, type SetUpDeps } from './device';
import { TransportError, type SyncFetch } from './transport';

/** A native side with a keychain that can be told to fail. */
function nativeSide(keychain: Record<string, string> = {}, options: { failRead?: boolean; failWrite?: boolean; appInfo?: () => unknown } = {}) {
  const invoke = async <T,>(cmd: string, args: NativeArgs = {}): Promise<T> => {
    const name = String(args.name);
    if (cmd === 'secret_get') {
      if (options.failRead) throw 'Keychain error: locked';
      return (keychain[name] ?? null) as T;
    }
    if (cmd === 'secret_set') {
      if (options.failWrite) throw 'Keychain error: locked';
      keychain[name] = String(args.value);
      return null as T;
    }
    if (cmd === 'app_info') return (options.appInfo ?? (() => ({ platform: 'linux' })))() as T;
    throw `unexpected ${cmd}`;
  };
  return { invoke, keychain };
}

describe('deviceIdFor', () => {
  it.each<[string, AppSettings, Record<string, string>, { failRead?: boolean }, string, number]>([
    ['the settings record wins over the keychain', { deviceIds: { b1: 'from-settings' } }, { 'device-id-b1': 'from-keychain' }, {}, 'from-settings', 0],
    ['the keychain copy is taken when the settings record lost it', { deviceIds: { other: 'x' } }, { 'device-id-b1': 'from-keychain' }, {}, 'from-keychain', 1],
    ['a new id when neither has one', {}, {}, {}, 'new-uuid', 1],
    ['an unreadable keychain counts as none', {}, { 'device-id-b1': 'from-keychain' }, { failRead: true }, 'new-uuid', 1],
  ])('%s', async (_name, record, keychain, failures, expected, saves) => {
    const settings = new MemorySettings(record);
    const native = nativeSide({ ...keychain }, failures);
    const id = await deviceIdFor('b1', { settings, invoke: native.invoke, randomUUID: () => 'new-uuid' });
    expect(id).toBe(expected);
    expect(settings.record.deviceIds?.b1).toBe(expected);
    expect(settings.saves).toHaveLength(saves);
    if (!failures.failRead) expect(native.keychain['device-id-b1']).toBe(expected);
  });

  it('keeps the other businesses’ ids and survives a keychain that cannot be written', async () => {
    const settings = new MemorySettings({ deviceIds: { b0: 'old' } });
    const native = nativeSide({}, { failWrite: true });
    expect(await deviceIdFor('b1', { settings, invoke: native.invoke, randomUUID: () => 'fresh' })).toBe('fresh');
    expect(settings.record.deviceIds).toEqual({ b0: 'old', b1: 'fresh' });
  });
});

describe('deviceName', () => {
  it.each([
    ['the reported platform', () => ({ platform: 'linux' }), 'Kavra Desktop (linux)'],
    ['no platform', () => ({ platform: '' }), 'Kavra Desktop'],
    ['a failing app_info', () => Promise.reject('Task failed: boom'), 'Kavra Desktop'],
  ])('%s', async (_name, appInfo, expected) => {
    expect(await deviceName(nativeSide({}, { appInfo }).invoke)).toBe(expected);
  });
});

describe('setUpDevice', () => {
  const key = { publicKey: async () => 'PUBKEY', sign: async () => 'sig' };

  function deps(answers: number[], options: { token?: string | null; renewed?: string | null } = {}) {
    const settings = new MemorySettings({ registeredDevices: { b0: true } });
    const sent: { url: string; headers: Record<string, string>; body: unknown }[] = [];
    const fetchFn: SyncFetch = async (url, init = {}) => {
      sent.push({ url, headers: init.headers as Record<string, string>, body: JSON.parse(String(init.body)) });
      const status = answers.shift() ?? 200;
      return Response.json(status === 200 ? { ok: true } : { detail: `refused ${sent.length}` }, { status });
    };
    let refreshes = 0;
    const setUp: SetUpDeps = {
      settings,
      invoke: nativeSide().invoke,
      accessToken: () => ('token' in options ? (options.token ?? null) : 'user-token'),
      refreshSession: async () => {
        refreshes += 1;
        return 'renewed' in options ? (options.renewed ?? null) : 'renewed-token';
      },
      baseUrl: () => 'https://cloud.test/api/v1',
      clientId: () => 'desk',
      fetch: fetchFn,
    };
    return { setUp, settings, sent, refreshes: () => refreshes };
  }

  it('registers with the user token and marks the business, keeping other marks', async () => {
    const { setUp, settings, sent } = deps([200]);
    await setUpDevice('b1', 'd1', key, setUp);
    expect(sent).toEqual([
      {
        url: 'https://cloud.test/api/v1/sync/v2/devices',
        headers: {
          'Content-Type': 'application/json',
          Accept: 'application/json',
          Authorization: 'Bearer user-token',
          'client-id': 'desk',
          'X-Business-ID': 'b1',
        },
        body: { device_id: 'd1', name: 'Kavra Desktop (linux)', platform: 'desktop', public_key: 'PUBKEY' },
      },
    ]);
    expect(settings.record.registeredDevices).toEqual({ b0: true, b1: true });
  });

  it('without an access token asks to sign in again and sends nothing', async () => {
    const { setUp, sent } = deps([], { token: null });
    await expect(setUpDevice('b1', 'd1', key, setUp)).rejects.toThrow(SIGN_IN_AGAIN_TEXT);
    expect(sent).toEqual([]);
  });

  it('a 401 renews the session once and tries again with the new token', async () => {
    const { setUp, settings, sent } = deps([401, 200]);
    await setUpDevice('b1', 'd1', key, setUp);
    expect(sent.map((entry) => entry.headers.Authorization)).toEqual(['Bearer user-token', 'Bearer renewed-token']);
    expect(settings.record.registeredDevices?.b1).toBe(true);
  });

  it('a second 401 after a renewal is final, and the business is not marked', async () => {
    const { setUp, settings, refreshes } = deps([401, 401]);
    const failure = await setUpDevice('b1', 'd1', key, setUp).catch((error: unknown) => error);
    expect(failure).toMatchObject({ kind: 'auth', message: 'refused 2' });
    expect(refreshes()).toBe(1);
    expect(settings.record.registeredDevices?.b1).toBeUndefined();
  });

  it('a renewal that gives nothing fails with the first refusal', async () => {
    const { setUp, sent } = deps([403], { renewed: null });
    const failure = await setUpDevice('b1', 'd1', key, setUp).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(TransportError);
    expect(failure).toMatchObject({ status: 403, message: 'refused 1' });
    expect(sent).toHaveLength(1);
  });

  it('a failure other than auth is final at once', async () => {
    const { setUp, refreshes } = deps([500]);
    await expect(setUpDevice('b1', 'd1', key, setUp)).rejects.toMatchObject({ kind: 'server' });
    expect(refreshes()).toBe(0);
  });
});
