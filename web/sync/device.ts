// Who this computer is to the sync service: one device id and one P-256
// signing key per business, a name, and the one-time registration of the
// device with the signed-in user's access token.

import { currentAccessToken, refreshSession } from '../cloud/client';
import { clientId, cloudSettings, getApiBaseUrl } from '../cloud/config';
import { connectivity } from '../cloud/connectivity';
import { shellFetch } from '../cloud/transport';
import { invokeNative, type Invoke } from '../frame/native';
import type { SettingsAccess } from '../store/settings';
import { DEFAULT_SYNC_TIMEOUT_MS, SYNC_PREFIX, TransportError, syncRequest, type SyncFetch } from './transport';

export const DEVICE_PLATFORM = 'desktop';
export const PRODUCT_NAME = 'Kavra Desktop';
export const SIGN_IN_AGAIN_TEXT = 'Sign in again to set up this computer for offline use.';

export const deviceIdSecretName = (businessId: string): string => `device-id-${businessId}`;

/** The native device-key commands; the key never leaves the native side. */
export function deviceKeyCommands(invoke: Invoke = invokeNative) {
  return {
    /** Creates the key on first use; gives base64 DER SubjectPublicKeyInfo. */
    ensure: (deviceId: string) => invoke<string>('device_key_ensure', { deviceId }),
    /** Base64 DER ECDSA signature over SHA-256 of the message. */
    sign: (deviceId: string, message: string) => invoke<string>('device_key_sign', { deviceId, message }),
    delete: (deviceId: string) => invoke<null>('device_key_delete', { deviceId }),
  };
}

export interface DeviceKey {
  publicKey(): Promise<string>;
  sign(message: string): Promise<string>;
}

/** The signing key of one device id, kept by the native side. */
export function nativeDeviceKey(deviceId: string, invoke: Invoke = invokeNative): DeviceKey {
  const commands = deviceKeyCommands(invoke);
  return {
    publicKey: () => commands.ensure(deviceId),
    sign: (message) => commands.sign(deviceId, message),
  };
}

/** The client id the sync protocol sends: the settings record's, else the build's. */
export function syncClientId(): string {
  return clientId();
}

export interface DeviceIdDeps {
  settings: SettingsAccess;
  invoke: Invoke;
  randomUUID: () => string;
}

const defaultIdDeps = (): DeviceIdDeps => ({
  settings: cloudSettings(),
  invoke: invokeNative,
  randomUUID: () => crypto.randomUUID(),
});

/**
 * This computer's device id for the business: the settings record's, else the
 * keychain copy (which survives a lost settings record), else a new one. Both
 * places are brought up to date; a keychain failure is not fatal.
 */
export async function deviceIdFor(businessId: string, deps: DeviceIdDeps = defaultIdDeps()): Promise<string> {
  const held = deps.settings.get().deviceIds?.[businessId];
  let deviceId = typeof held === 'string' && held !== '' ? held : null;
  if (deviceId === null) {
    try {
      const stored = await deps.invoke<string | null>('secret_get', { name: deviceIdSecretName(businessId) });
      if (typeof stored === 'string' && stored !== '') deviceId = stored;
    } catch {
      // An unreadable keychain counts as no copy.
    }
  }
  deviceId ??= deps.randomUUID();
  if (deviceId !== held) {
    await deps.settings.save({ deviceIds: { ...(deps.settings.get().deviceIds ?? {}), [businessId]: deviceId } });
  }
  try {
    await deps.invoke('secret_set', { name: deviceIdSecretName(businessId), value: deviceId });
  } catch {
    // The settings record keeps the id.
  }
  return deviceId;
}

/** "Kavra Desktop (<platform>)" from the native application information, else "Kavra Desktop". */
export async function deviceName(invoke: Invoke = invokeNative): Promise<string> {
  try {
    const info = await invoke<{ platform?: unknown } | null>('app_info', {});
    const platform = info && typeof info.platform === 'string' ? info.platform : '';
    return platform ? `${PRODUCT_NAME} (${platform})` : PRODUCT_NAME;
  } catch {
    return PRODUCT_NAME;
  }
}

/** The cloud client's fetch, telling the connectivity monitor whether the cloud answered. */
export async function trackedFetch(url: string, init?: RequestInit): Promise<Response> {
  let response: Response;
  try {
    response = await shellFetch(url, init);
  } catch (error) {
    connectivity.reportFailure();
    throw error;
  }
  connectivity.reportSuccess();
  return response;
}

export interface RegisterDeviceOptions {
  baseUrl: string;
  userToken: string;
  clientId: string;
  businessId: string;
  deviceId: string;
  name: string;
  platform: string;
  key: DeviceKey;
  fetch: SyncFetch;
  timeoutMs?: number;
}

/** POST devices with the user's token; the reply is not used. */
export async function registerDevice(options: RegisterDeviceOptions): Promise<void> {
  const body = {
    device_id: options.deviceId,
    name: options.name,
    platform: options.platform,
    public_key: await options.key.publicKey(),
  };
  return syncRequest<void>(
    options.fetch,
    `${options.baseUrl.replace(/\/+$/, '')}${SYNC_PREFIX}/devices`,
    {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        Accept: 'application/json',
        Authorization: `Bearer ${options.userToken}`,
        'client-id': options.clientId,
        'X-Business-ID': options.businessId,
      },
      body: JSON.stringify(body),
    },
    options.timeoutMs ?? DEFAULT_SYNC_TIMEOUT_MS,
    // The registration's answer carries nothing the client needs; some servers send none.
    { replyUnused: true },
  );
}

export interface SetUpDeps {
  settings: SettingsAccess;
  invoke: Invoke;
  accessToken: () => string | null;
  refreshSession: () => Promise<string | null>;
  baseUrl: () => string;
  clientId: () => string;
  fetch: SyncFetch;
}

const defaultSetUpDeps = (): SetUpDeps => ({
  settings: cloudSettings(),
  invoke: invokeNative,
  accessToken: currentAccessToken,
  refreshSession,
  baseUrl: getApiBaseUrl,
  clientId: syncClientId,
  fetch: trackedFetch,
});

/**
 * Registers this computer with the business as the signed-in user. A refused
 * token is renewed once; the registration mark is set only on success.
 */
export async function setUpDevice(
  businessId: string,
  deviceId: string,
  key: DeviceKey,
  deps: SetUpDeps = defaultSetUpDeps(),
): Promise<void> {
  const name = await deviceName(deps.invoke);
  const token = deps.accessToken();
  if (!token) throw new Error(SIGN_IN_AGAIN_TEXT);
  const attempt = (userToken: string) =>
    registerDevice({
      baseUrl: deps.baseUrl(),
      userToken,
      clientId: deps.clientId(),
      businessId,
      deviceId,
      name,
      platform: DEVICE_PLATFORM,
      key,
      fetch: deps.fetch,
    });
  try {
    await attempt(token);
  } catch (error) {
    if (!(error instanceof TransportError) || error.kind !== 'auth') throw error;
    const renewed = await deps.refreshSession();
    if (!renewed) throw error;
    await attempt(renewed);
  }
  await deps.settings.save({ registeredDevices: { ...(deps.settings.get().registeredDevices ?? {}), [businessId]: true } });
}
