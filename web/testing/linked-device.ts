// A computer linked to a business of the cloud stand-in, set up as the linked
// store does on its first start: its device id, an engine on kavra-host, the
// device registered with its native key by the signed-in owner, device
// tokens, a sync transport and a sync client. The integration tests and the
// sync benchmark share it.
import { DesktopDriver } from '../engine/driver';
import { Engine } from '../engine/engine';
import type { Invoke } from '../frame/native';
import type { SettingsAccess } from '../store/settings';
import { SyncClient } from '../sync/client';
import { deviceIdFor, nativeDeviceKey, setUpDevice, type DeviceKey, type SetUpDeps } from '../sync/device';
import { DeviceTokenSource } from '../sync/device-token';
import { SyncTransport, type SyncFetch } from '../sync/transport';

/** The stand-in and the owner signed in to it. */
export interface StandinOwner {
  baseUrl: string;
  userToken: string;
  clientId: string;
}

/** What registering a device needs, answered for the signed-in owner of the stand-in. */
export function standinSetUpDeps(owner: StandinOwner, settings: SettingsAccess, invoke: Invoke): SetUpDeps {
  return {
    settings,
    invoke,
    accessToken: () => owner.userToken,
    refreshSession: async () => null,
    baseUrl: () => owner.baseUrl,
    clientId: () => owner.clientId,
    fetch,
  };
}

/** This computer's device id for the business, drawn and kept as the application does. */
export function standinDeviceId(businessId: string, settings: SettingsAccess, invoke: Invoke): Promise<string> {
  return deviceIdFor(businessId, { settings, invoke, randomUUID: () => crypto.randomUUID() });
}

export interface LinkedDeviceOptions extends StandinOwner {
  businessId: string;
  /** The computer's native calls: its kavra-host, a store database already open. */
  invoke: Invoke;
  settings: SettingsAccess;
  /** The engine's driver; by default one on `invoke`. */
  makeDriver?: () => DesktopDriver;
  /** The transport's fetch; by default the global one. */
  transportFetch?: SyncFetch;
  timeoutMs?: number;
}

export interface LinkedDevice {
  deviceId: string;
  engine: Engine;
  key: DeviceKey;
  tokens: DeviceTokenSource;
  transport: SyncTransport;
  client: SyncClient;
}

/** Opens the engine and registers this computer with the business, ready for its first sync. */
export async function linkDevice(options: LinkedDeviceOptions): Promise<LinkedDevice> {
  const { businessId, invoke, settings, baseUrl } = options;
  const deviceId = await standinDeviceId(businessId, settings, invoke);
  const engine = await Engine.open({ driver: options.makeDriver?.() ?? new DesktopDriver(invoke), deviceId });
  const key = nativeDeviceKey(deviceId, invoke);
  await setUpDevice(businessId, deviceId, key, standinSetUpDeps(options, settings, invoke));
  const tokens = new DeviceTokenSource({ baseUrl, businessId, deviceId, key, fetch });
  const transport = new SyncTransport({
    baseUrl,
    clientId: options.clientId,
    getToken: () => tokens.getToken(),
    fetch: options.transportFetch ?? fetch,
    timeoutMs: options.timeoutMs,
  });
  return { deviceId, engine, key, tokens, transport, client: new SyncClient(engine, transport) };
}
