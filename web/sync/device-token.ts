// Short-lived device tokens: the device signs a server challenge with its key
// and gets a token for the sync data calls. The token is kept in memory only
// and renewed a minute before it runs out.

import type { DeviceKey } from './device';
import { DEFAULT_SYNC_TIMEOUT_MS, SYNC_PREFIX, TransportError, syncRequest, type SyncFetch } from './transport';
import { challengeText } from './wire';

export const TOKEN_RENEW_MARGIN_MS = 60_000;
export const NO_TOKEN_TEXT = 'No token returned';

export interface DeviceTokenSourceOptions {
  baseUrl: string;
  businessId: string;
  deviceId: string;
  key: DeviceKey;
  fetch: SyncFetch;
  /** Milliseconds since the epoch; the platform clock by default. */
  now?: () => number;
}

interface CachedToken {
  token: string;
  expiresAt: number;
}

export class DeviceTokenSource {
  private cached: CachedToken | null = null;
  private signingIn: Promise<string> | null = null;
  // Bumped by invalidate, so a sign-in that started before it does not refill the cache.
  private generation = 0;
  private readonly now: () => number;
  private readonly baseUrl: string;

  constructor(private readonly options: DeviceTokenSourceOptions) {
    this.now = options.now ?? Date.now;
    this.baseUrl = options.baseUrl.replace(/\/+$/, '');
  }

  /** The cached token while it has more than a minute left, else one shared sign-in. */
  getToken(): Promise<string> {
    if (this.cached && this.cached.expiresAt - this.now() > TOKEN_RENEW_MARGIN_MS) return Promise.resolve(this.cached.token);
    if (!this.signingIn) {
      this.signingIn = this.signIn().finally(() => {
        this.signingIn = null;
      });
    }
    return this.signingIn;
  }

  invalidate(): void {
    this.cached = null;
    this.generation += 1;
  }

  private post<T>(path: string, body: unknown): Promise<T> {
    return syncRequest<T>(
      this.options.fetch,
      `${this.baseUrl}${SYNC_PREFIX}${path}`,
      { method: 'POST', headers: { 'Content-Type': 'application/json', Accept: 'application/json' }, body: JSON.stringify(body) },
      DEFAULT_SYNC_TIMEOUT_MS,
    );
  }

  private async signIn(): Promise<string> {
    const generation = this.generation;
    const { businessId, deviceId, key } = this.options;
    const asked = await this.post<{ challenge?: unknown }>('/auth/challenge', { business_id: businessId, device_id: deviceId });
    const challenge = asked?.challenge;
    if (typeof challenge !== 'string' || challenge === '') throw new TransportError('auth', 'No challenge returned');
    const signature = await key.sign(challengeText(businessId, deviceId, challenge));
    const reply = await this.post<{ access_token?: unknown; expires_in?: unknown }>('/auth/token', {
      business_id: businessId,
      device_id: deviceId,
      challenge,
      signature,
    });
    const token = reply?.access_token;
    if (typeof token !== 'string' || token === '') throw new TransportError('auth', NO_TOKEN_TEXT);
    const lifetime = reply.expires_in;
    // Without a usable lifetime the token serves this call only.
    const expiresAt = typeof lifetime === 'number' && Number.isFinite(lifetime) ? this.now() + lifetime * 1000 : 0;
    if (generation === this.generation) this.cached = { token, expiresAt };
    return token;
  }
}

/** The server has forgotten this device (404 "unknown device"). */
export function isUnknownDevice(error: unknown): boolean {
  return error instanceof TransportError && error.status === 404 && /unknown device/i.test(error.message);
}

/**
 * A token getter that registers the device again when the server no longer
 * knows it (only while online), then signs in once more. Callers failing
 * meanwhile share one re-registration.
 */
export function deviceTokenWithReregister(
  source: Pick<DeviceTokenSource, 'getToken' | 'invalidate'>,
  reregister: () => Promise<void>,
  isOnline: () => boolean,
): () => Promise<string> {
  let registering: Promise<void> | null = null;
  return async () => {
    try {
      return await source.getToken();
    } catch (error) {
      if (!isUnknownDevice(error) || !isOnline()) throw error;
      if (!registering) {
        registering = reregister().finally(() => {
          registering = null;
        });
      }
      await registering;
      source.invalidate();
      return source.getToken();
    }
  };
}
