// The open store's session: phase, readiness, sync status and connectivity.
// Without a provider nothing is open and the cloud counts as unreachable, so
// online-only pages show their notice rather than failing.

import { createContext, useContext } from 'react';
import type { Engine } from '../../engine/engine';

export type StorePhase = 'off' | 'opening' | 'first-sync' | 'ready' | 'error';

export interface SyncStatus {
  state: string;
  pending: number;
  attention: number;
  lastSyncAt: string | null;
  nextTryAt: string | null;
  lastError: string | null;
  /** The snapshot being taken during a sync run, or null. */
  snapshot?: { active: true; collection: string; done: number; total: number | null } | null;
}

export interface StoreSessionValue {
  /** The page runs in the desktop shell. */
  supported: boolean;
  phase: StorePhase;
  ready: boolean;
  /** Why the store could not be opened, or null. */
  error: string | null;
  engine: Engine | null;
  driver: unknown;
  status: SyncStatus;
  /** First-download progress per collection; total is null while the server has not said how many. */
  snapshotProgress: Record<string, { done: number; total: number | null }>;
  online: boolean;
  /** This computer is online but Kavra's servers did not answer the last request; false or absent otherwise. */
  cloudSilent?: boolean;
  syncNow(): Promise<unknown>;
  /** Opens the store again after a failure. */
  retry(): void;
  /** Chooses to work with the cloud alone, without a local copy. */
  useOnlineOnly(): void;
  onlineOnly: boolean;
  deviceId: string | null;
  storeId: string | null;
  mode: 'offline' | 'linked';
}

export const IDLE_SYNC_STATUS: SyncStatus = Object.freeze({
  state: 'idle',
  pending: 0,
  attention: 0,
  lastSyncAt: null,
  nextTryAt: null,
  lastError: null,
}) as SyncStatus;

export const DEFAULT_STORE_SESSION: StoreSessionValue = Object.freeze({
  supported: false,
  phase: 'off',
  ready: false,
  error: null,
  engine: null,
  driver: null,
  status: IDLE_SYNC_STATUS,
  snapshotProgress: {},
  online: false,
  syncNow: async () => null,
  retry: () => undefined,
  useOnlineOnly: () => undefined,
  onlineOnly: false,
  deviceId: null,
  storeId: null,
  mode: 'linked',
}) as StoreSessionValue;

export const StoreSessionContext = createContext<StoreSessionValue>(DEFAULT_STORE_SESSION);
StoreSessionContext.displayName = 'StoreSessionContext';

export function useStoreSession(): StoreSessionValue {
  return useContext(StoreSessionContext);
}
