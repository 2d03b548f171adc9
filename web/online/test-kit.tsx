// Test helpers of the online screens: the cloud transport faked by route,
// and the frame's contexts around a screen.

import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, beforeEach, vi } from 'vitest';
import { resetApiBaseUrl, setOfflineOnlyMode, setSettingsService } from '../cloud/config';
import { connectivity } from '../cloud/connectivity';
import { fakeTransport, json, memorySettings, TEST_BASE, type SentRequest } from '../cloud/fakes';
import { setLocalStoreApi } from '../cloud/local-store';
import { setFetchImplementation } from '../cloud/transport';
import { FrameHarness, type HarnessValues } from '../frame/contracts/FrameHarness';
import { ToastProvider } from '../ui/toast';

export type Route = (request: SentRequest) => Response | Promise<Response>;

export const cloud: {
  routes: Record<string, Route>;
  transport: ReturnType<typeof fakeTransport>;
} = { routes: {}, transport: fakeTransport() };

export const routeOf = (r: SentRequest): string => `${r.method} ${r.address.slice(TEST_BASE.length).split('?')[0]}`;
export const queryOf = (r: SentRequest): Record<string, string> =>
  Object.fromEntries(new URL(r.address).searchParams.entries());
export const sentTo = (route: string): SentRequest[] => cloud.transport.sent.filter((r) => routeOf(r) === route);

/** Wires the fake cloud for every test of the file that calls it. */
export function useFakeCloud(): void {
  beforeEach(() => {
    cloud.routes = {};
    cloud.transport = fakeTransport((request) => cloud.routes[routeOf(request)]?.(request) ?? json({ detail: 'Not found' }, 404));
    setFetchImplementation(cloud.transport.fetch);
    setSettingsService(memorySettings({ businessId: 'B1' }));
    resetApiBaseUrl(TEST_BASE);
    setOfflineOnlyMode(false);
    connectivity.reportSuccess();
    setLocalStoreApi(null);
  });
  afterEach(() => {
    vi.useRealTimers();
    setFetchImplementation(null);
    setSettingsService(null);
    localStorage.clear();
  });
}

export function show(ui: ReactElement, values: HarnessValues = {}) {
  return render(
    <ToastProvider>
      <FrameHarness values={{ session: { online: true }, ...values }}>{ui}</FrameHarness>
    </ToastProvider>,
  );
}

export { json };
