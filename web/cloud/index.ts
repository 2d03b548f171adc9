// The cloud client: connectivity, the HTTP client and its switches, the
// offline read cache, the local-first endpoint groups and the direct account
// requests used while linking a store.

export * from './connectivity';
export {
  BASE_URL_REFUSAL,
  CONFIGURED_API_BASE_URL,
  CONFIGURED_CLIENT_ID,
  OFFLINE_ONLY_TEXT,
  clientId,
  cloudSettings,
  getApiBaseUrl,
  isAcceptableBaseUrl,
  isOfflineOnlyMode,
  loadSettings,
  setApiBaseUrl,
  setOfflineOnlyMode,
  setSettingsService,
  type CloudSettings,
} from './config';
export * from './errors';
export * from './timestamps';
export {
  DEFAULT_TIMEOUT_MS,
  setFetchImplementation,
  shellFetch,
  shellFetchAdapter,
  withDeviceHeader,
} from './transport';
export type { FetchLike } from './transport';
export * from './client';
export * from './cache';
export * from './local-store';
export * from './routing';
export * from './endpoints';
export * from './account-requests';
