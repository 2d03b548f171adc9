import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CommandRecord } from '../engine/commands';
import { pendingCommand } from './test-commands';
import { SyncTransport, TransportError, jitterBackoff, retryAfterMs, syncRequest, type SyncFetch } from './transport';
import { challengeText, commandToWire, pushBody } from './wire';

const URL_ = 'https://cloud.test/api/v1/sync/v2/commands';

function answer(status: number, body: string, headers: Record<string, string> = {}): SyncFetch {
  return async () => new Response(body, { status, headers });
}

const failureOf = (promise: Promise<unknown>) => promise.then(() => null, (error: unknown) => error);

describe('syncRequest', () => {
  it('returns the parsed body of a 2xx reply', async () => {
    expect(await syncRequest(answer(201, '{"results":[]}'), URL_)).toEqual({ results: [] });
  });

  it.each([
    ['401', 401, '', { kind: 'auth', retryable: false, message: 'HTTP 401' }],
    ['403 with a text detail', 403, '{"detail":"Not the owner"}', { kind: 'auth', message: 'Not the owner' }],
    ['404 without a detail', 404, '{"error":"x"}', { kind: 'client', retryable: false, message: 'HTTP 404' }],
    ['409 with an object detail', 409, '{"detail":{"message":"Has data","counts":{"sales":12}}}', { kind: 'client', message: '{"message":"Has data","counts":{"sales":12}}' }],
    ['422 with a list detail', 422, '{"detail":[{"loc":["body"]}]}', { kind: 'client', message: '[{"loc":["body"]}]' }],
    ['500 with a body that is not JSON', 500, '<html>oops</html>', { kind: 'server', retryable: true, message: 'HTTP 500' }],
    ['502', 502, '', { kind: 'server', retryable: true, message: 'HTTP 502' }],
    ['429 without Retry-After', 429, '{}', { kind: 'rate_limited', retryable: true, message: 'HTTP 429', retryAfterMs: undefined }],
  ])('%s', async (_name, status, body, expected) => {
    const error = await failureOf(syncRequest(answer(status, body), URL_));
    expect(error).toBeInstanceOf(TransportError);
    expect(error).toMatchObject({ name: 'TransportError', status, ...expected });
  });

  it.each([
    ['7', 7000],
    ['1.5', 1500],
    ['0', undefined],
    ['-3', undefined],
    ['Wed, 21 Oct 2026 07:28:00 GMT', undefined],
    ['soon', undefined],
    ['0x10', undefined],
  ])('Retry-After %j gives a wait of %j ms', async (header, wait) => {
    const error = await failureOf(syncRequest(answer(429, '{}', { 'Retry-After': header }), URL_));
    expect((error as TransportError).retryAfterMs).toBe(wait);
    expect(retryAfterMs(header)).toBe(wait);
  });

  it('a 2xx reply that is not JSON fails with an ordinary error', async () => {
    for (const body of ['', 'OK']) {
      const error = await failureOf(syncRequest(answer(200, body), URL_));
      expect(error).toBeInstanceOf(Error);
      expect(error).not.toBeInstanceOf(TransportError);
    }
  });

  it('a request that cannot be sent is a network failure with its own message, or a generic one', async () => {
    const refused = await failureOf(syncRequest(async () => Promise.reject(new TypeError('connect ECONNREFUSED')), URL_));
    expect(refused).toMatchObject({ kind: 'network', message: 'connect ECONNREFUSED', retryable: true, status: undefined });
    const silent = await failureOf(syncRequest(async () => Promise.reject(new Error('')), URL_));
    expect(silent).toMatchObject({ kind: 'network', message: 'Network request failed' });
  });

  describe('time-out', () => {
    afterEach(() => {
      vi.useRealTimers();
    });

    it('ends a request whose head does not arrive in time, even when the fetch ignores the abort', async () => {
      vi.useFakeTimers();
      let signal: AbortSignal | undefined;
      const hung: SyncFetch = (_url, init) => {
        signal = init?.signal ?? undefined;
        return new Promise(() => {});
      };
      const pending = failureOf(syncRequest(hung, URL_, {}, 30_000));
      await vi.advanceTimersByTimeAsync(29_999);
      expect(signal?.aborted).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(await pending).toMatchObject({ kind: 'network', retryable: true });
      expect(signal?.aborted).toBe(true);
    });

    it.each([
      ['a success whose body stalls', 200],
      ['a failure whose body stalls', 503],
    ])('ends the whole exchange at the time-out: %s', async (_, status) => {
      vi.useFakeTimers();
      let release: () => void = () => {};
      const slowBody: SyncFetch = async () => {
        const stream = new ReadableStream<Uint8Array>({
          start(controller) {
            release = () => {
              controller.enqueue(new TextEncoder().encode('{"ok":true}'));
              controller.close();
            };
          },
        });
        return new Response(stream, { status });
      };
      const pending = syncRequest(slowBody, URL_, {}, 1000).catch((e: unknown) => e);
      await vi.advanceTimersByTimeAsync(1000);
      const outcome = await pending;
      if (status === 200) expect(outcome).toMatchObject({ kind: 'network', retryable: true, message: 'The request timed out after 1000 ms' });
      else expect(outcome).toMatchObject({ kind: 'server', status: 503, message: 'HTTP 503' });
      release();
    });

    it('reads a body that arrives in time, and counts a connection reset half-way as a network failure', async () => {
      vi.useFakeTimers();
      let release: () => void = () => {};
      const slowBody: SyncFetch = async () =>
        new Response(
          new ReadableStream<Uint8Array>({
            start(controller) {
              release = () => {
                controller.enqueue(new TextEncoder().encode('{"ok":true}'));
                controller.close();
              };
            },
          }),
          { status: 200 },
        );
      const pending = syncRequest(slowBody, URL_, {}, 1000);
      await vi.advanceTimersByTimeAsync(900);
      release();
      expect(await pending).toEqual({ ok: true });

      const reset: SyncFetch = async () =>
        new Response(
          new ReadableStream<Uint8Array>({
            start(controller) {
              controller.enqueue(new TextEncoder().encode('{"results":['));
              controller.error(new TypeError('socket hang up'));
            },
          }),
          { status: 200 },
        );
      await expect(syncRequest(reset, URL_, {}, 1000)).rejects.toMatchObject({ kind: 'network', message: 'socket hang up' });
    });
  });
});

describe('jitterBackoff', () => {
  it.each([
    [0, 0.999, 999],
    [1, 0.999, 1998],
    [3, 0.5, 4000],
    [9, 0.999, 511_488],
    [10, 0.999, 899_100],
    [20, 0.999, 899_100],
    [-4, 0.5, 500],
  ])('failures %i with random() = %d waits %i ms', (failures, random, wait) => {
    expect(jitterBackoff(failures, { random: () => random })).toBe(wait);
  });
});

describe('SyncTransport', () => {
  function recording(reply = '{}') {
    const calls: { url: string; init: RequestInit }[] = [];
    const fetchFn: SyncFetch = async (url, init = {}) => {
      calls.push({ url, init });
      return new Response(reply, { status: 200 });
    };
    let tokens = 0;
    const transport = new SyncTransport({
      baseUrl: 'https://cloud.test/api/v1/',
      clientId: 'desk',
      getToken: async () => `t${++tokens}`,
      fetch: fetchFn,
    });
    return { calls, transport };
  }

  it('asks for a token before every call and sends the data headers; a body only with its type', async () => {
    const { calls, transport } = recording();
    await transport.getChanges({ cursor: null, deviceId: 'dev 1' });
    await transport.pushCommands({ device_id: 'dev 1', commands: [] });
    expect(calls[0].url).toBe('https://cloud.test/api/v1/sync/v2/changes?cursor=0&device_id=dev+1');
    expect(calls[0].init.headers).toEqual({ Authorization: 'Bearer t1', 'client-id': 'desk', Accept: 'application/json' });
    expect(calls[0].init.body).toBeUndefined();
    expect(calls[1].init).toMatchObject({
      method: 'POST',
      headers: { Authorization: 'Bearer t2', 'client-id': 'desk', Accept: 'application/json', 'Content-Type': 'application/json' },
      body: '{"device_id":"dev 1","commands":[]}',
    });
  });

  it('a failing token getter fails the call with that same error, sending nothing', async () => {
    const refusal = new TransportError('auth', 'No token returned');
    const calls: string[] = [];
    const transport = new SyncTransport({
      baseUrl: 'https://cloud.test',
      clientId: 'desk',
      getToken: async () => Promise.reject(refusal),
      fetch: async (url) => {
        calls.push(url);
        return new Response('{}');
      },
    });
    expect(await failureOf(transport.getChanges({ cursor: 5, deviceId: 'd' }))).toBe(refusal);
    expect(calls).toEqual([]);
  });

  it.each([
    ['changes with a cursor and a limit', (t: SyncTransport) => t.getChanges({ cursor: 42, limit: 100, deviceId: 'd' }), '/sync/v2/changes?cursor=42&device_id=d&limit=100'],
    ['snapshot start without a window', (t: SyncTransport) => t.snapshotStart('d'), '/sync/v2/snapshot/start?device_id=d'],
    ['snapshot start for all history', (t: SyncTransport) => t.snapshotStart('d', { historyDays: 0 }), '/sync/v2/snapshot/start?device_id=d&history_days=0'],
    ['a first snapshot page', (t: SyncTransport) => t.snapshotPage({ collection: 'sales', after: '', limit: 0, historySince: null }), '/sync/v2/snapshot?collection=sales'],
    [
      'a later snapshot page',
      (t: SyncTransport) => t.snapshotPage({ collection: 'sales', after: 'k/2', limit: 500, historySince: '2026-01-01T00:00:00Z' }),
      '/sync/v2/snapshot?collection=sales&history_since=2026-01-01T00%3A00%3A00Z&after=k%2F2&limit=500',
    ],
  ])('%s', async (_name, call, path) => {
    const { calls, transport } = recording();
    await call(transport);
    expect(calls[0].url).toBe(`https://cloud.test/api/v1${path}`);
    expect(calls[0].init.method).toBe('GET');
  });
});

describe('wire format', () => {
  const command = (operator: CommandRecord['operator']): CommandRecord =>
    pendingCommand({ seq: 7, commandId: 'c7', payload: { sale_id: 's1' }, operator });

  it('sends the operator only when there is one, and its role only when it has one', () => {
    expect(commandToWire(command({ id: 'u1', name: 'Ada', role: 'cashier' }))).toEqual({
      command_id: 'c7',
      device_seq: 7,
      type: 'sale.create',
      payload: { sale_id: 's1' },
      occurred_at: '2026-03-09T10:00:00.000Z',
      operator: { id: 'u1', name: 'Ada', role: 'cashier' },
    });
    expect(JSON.stringify(commandToWire(command({ id: 'u1', name: 'Ada' })).operator)).toBe('{"id":"u1","name":"Ada"}');
    expect('operator' in commandToWire(command(null))).toBe(false);
  });

  it('adds the link id only while linking', () => {
    expect(pushBody('d', [])).toEqual({ device_id: 'd', commands: [] });
    expect(pushBody('d', [], 'L1')).toEqual({ device_id: 'd', commands: [], link_id: 'L1' });
  });

  it('the challenge text is the prefix, then business, device and challenge after one bar each', () => {
    expect(challengeText('b1', 'd1', 'xyz')).toBe('KAVRA-SYNC-V2|b1|d1|xyz');
  });
});
