// The store session of linked mode: opens the local copy of the chosen
// business, keeps it in step with the cloud, and offers it to the screens.

import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { connectivity, isCloudSilent } from '../cloud/connectivity';
import { clientId, getApiBaseUrl } from '../cloud/config';
import { setLocalStoreApi } from '../cloud/local-store';
import { DesktopDriver, Engine } from '../engine';
import { useAuth } from '../frame/contracts/auth';
import { StoreSessionContext, type StoreSessionValue } from '../frame/contracts/store-session';
import { inDesktopShell, invokeNative, nativeCommands, setStoreOpening } from '../frame/native';
import { useSessionQueryScope } from '../store/session-scope';
import { settingsStore } from '../store/settings';
import { createLocalStoreApi } from '../store-api/local-store-api';
import { deviceIdFor, nativeDeviceKey, setUpDevice, trackedFetch } from './device';
import { LinkedStoreController, type LinkedStoreDeps } from './linked-store';

export { useSessionQueryScope };

function defaultDeps(markStale: (key: string[]) => void, creatorName: () => string): LinkedStoreDeps {
  const native = nativeCommands(invokeNative);
  return {
    inShell: inDesktopShell,
    native,
    settings: settingsStore,
    deviceIdFor: (businessId) => deviceIdFor(businessId),
    makeDriver: () => new DesktopDriver(invokeNative, { batch: true }),
    openEngine: (driver, deviceId) => Engine.open({ driver, deviceId }),
    makeKey: (deviceId) => nativeDeviceKey(deviceId),
    setUpDevice: (businessId, deviceId, key) => setUpDevice(businessId, deviceId, key),
    isOnline: () => connectivity.isOnline(),
    subscribeConnectivity: (listener) => connectivity.subscribe(listener),
    baseUrl: getApiBaseUrl,
    clientId,
    fetch: trackedFetch,
    setStoreOpening,
    setLocalStoreApi,
    makeLocalStoreApi: (engine, syncNow) => createLocalStoreApi({ engine, syncNow, creatorName }),
    markStale,
  };
}

export interface LinkedStoreProviderProps {
  children: ReactNode;
  /** Replaces the native and cloud services (tests). */
  deps?: LinkedStoreDeps;
}

export function LinkedStoreProvider({ children, deps }: LinkedStoreProviderProps) {
  const auth = useAuth();
  const queryClient = useQueryClient();
  const businessId = auth.isAuthenticated ? (auth.business?.id ?? null) : null;
  useSessionQueryScope(auth.user?.id ?? null, businessId);

  const creator = useRef('');
  creator.current = auth.user?.name || (typeof auth.user?.email === 'string' ? auth.user.email : '') || '';
  const controller = useMemo(
    () =>
      new LinkedStoreController(
        deps ?? defaultDeps((key) => void queryClient.invalidateQueries({ queryKey: key }), () => creator.current),
      ),
    [deps, queryClient],
  );
  const state = useSyncExternalStore(controller.subscribe, controller.getState, controller.getState);

  const [online, setOnline] = useState(() => connectivity.isOnline());
  // Online, or offline for one of two reasons: this computer has no network,
  // or it has one and Kavra's servers did not answer (the screens say which).
  const [cloudSilent, setCloudSilent] = useState(false);
  useEffect(() => {
    connectivity.start();
    const follow = () => {
      setOnline(connectivity.isOnline());
      setCloudSilent(isCloudSilent(connectivity));
    };
    follow();
    const stop = connectivity.subscribe(follow);
    const events = typeof window === 'undefined' ? [] : (['online', 'offline'] as const);
    for (const name of events) window.addEventListener(name, follow);
    return () => {
      stop();
      for (const name of events) window.removeEventListener(name, follow);
      connectivity.stop();
    };
  }, []);

  const [onlineOnly, setOnlineOnly] = useState(false);
  const [retries, setRetries] = useState(0);
  useEffect(() => {
    if (!businessId) setOnlineOnly(false);
  }, [businessId]);

  useEffect(() => {
    void controller.open(businessId, { onlineOnly });
    return () => void controller.close();
  }, [controller, businessId, onlineOnly, retries]);

  // Queries that failed while the store was opening are asked again once it is ready.
  useEffect(() => {
    if (state.phase === 'ready') void queryClient.refetchQueries({ predicate: (query) => query.state.status === 'error' });
  }, [state.phase, queryClient]);

  const retry = useCallback(() => {
    void controller.retry().then((answer) => {
      if (answer === 'reopen') setRetries((n) => n + 1);
    });
  }, [controller]);
  const syncNow = useCallback(() => controller.syncNow(), [controller]);
  const useOnlineOnly = useCallback(() => setOnlineOnly(true), []);

  const value = useMemo<StoreSessionValue>(
    () => ({
      supported: inDesktopShell,
      phase: state.phase,
      ready: state.phase === 'ready',
      error: state.error,
      engine: state.engine,
      driver: state.driver,
      status: state.status,
      snapshotProgress: state.snapshotProgress,
      online,
      cloudSilent,
      syncNow,
      retry,
      useOnlineOnly,
      onlineOnly,
      deviceId: state.deviceId,
      storeId: state.storeId,
      mode: 'linked',
    }),
    [state, online, cloudSilent, syncNow, retry, useOnlineOnly, onlineOnly],
  );
  return <StoreSessionContext.Provider value={value}>{children}</StoreSessionContext.Provider>;
}
