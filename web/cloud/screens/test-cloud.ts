// The fake cloud the account screens' tests talk to: every request goes to
// the given handler, the settings live in memory, and the connection is up.

import { vi } from 'vitest';
import { setSettingsService } from '../config';
import { fakeTransport, memorySettings, pointCloudAtFake, type Handler } from '../fakes';
import { setFetchImplementation } from '../transport';

/** For `beforeEach`: sends the page's requests to `handler`; the returned transport records them. */
export function connectFakeCloud(handler: Handler): ReturnType<typeof fakeTransport> {
  const transport = fakeTransport(handler);
  setSettingsService(memorySettings({}));
  pointCloudAtFake(transport);
  return transport;
}

/** For `afterEach`: real timers, the real fetch and no settings service again. */
export function disconnectFakeCloud(): void {
  vi.useRealTimers();
  setFetchImplementation(null);
  setSettingsService(null);
}
