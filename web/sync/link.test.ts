import { describe, expect, it } from 'vitest';
import type { SyncRunResult } from './client';
import {
  LinkError,
  META_LINK_BUSINESS,
  META_LINK_ID,
  META_LINK_MODE,
  META_LINK_STOCK_REVIEW,
  META_LINK_TOTAL,
  OTHER_BUSINESS_TEXT,
  TOO_LONG_TEXT,
  beginOrResumeLink,
  linkResolutions,
  linkToCloud,
  mergePlanBody,
  toLinkError,
  type MergeConflict,
} from './link';
import { TransportError } from './transport';

/** An engine with its meta table and command counts, and nothing else. */
function fakeEngine(meta: Record<string, string>, settled = 0, pending = 0) {
  return {
    deviceId: 'dev',
    meta,
    pending,
    getMeta: async (key: string) => meta[key] ?? null,
    setMeta: async (key: string, value: string) => void (meta[key] = value),
    deleteMeta: async (key: string) => void delete meta[key],
    commandCounts: async () => ({ pending, applied: settled, adjusted: 0, attention: 0, rejected: 0 }),
  };
}

/** A cloud answering each "METHOD /path" with the next of its answers (500 when none is left). */
function fakeFetch(answers: Record<string, Array<[number, unknown]>>) {
  const calls: string[] = [];
  const fetchFn = async (url: string, init?: RequestInit) => {
    const name = `${init?.method ?? 'GET'} ${new URL(url).pathname.replace('/api/v1/sync/v2', '')}`;
    calls.push(name);
    const [status, body] = answers[name]?.shift() ?? [500, {}];
    return new Response(JSON.stringify(body), { status });
  };
  return { calls, fetchFn };
}

const options = (fetchFn: (url: string, init?: RequestInit) => Promise<Response>, businessId = 'b') => ({
  baseUrl: 'https://cloud.test/api/v1',
  clientId: 'c',
  userToken: 't',
  businessId,
  fetch: fetchFn,
});

describe('link error mapping', () => {
  const detail = (body: unknown) => JSON.stringify(body);
  it.each<[string, TransportError, boolean, Partial<LinkError>]>([
    ['409 with counts', new TransportError('client', detail({ counts: { sales: 12, customers: 3 } }), 409), false, { kind: 'business_not_empty', message: 'The cloud business already has data.', counts: { sales: 12, customers: 3 }, status: 409 }],
    ['409 stale while merging', new TransportError('client', 'The business changed since the dry run', 409), true, { kind: 'plan_stale', message: 'The business changed since the dry run' }],
    ['409 with the same words outside a merge', new TransportError('client', 'The business changed since the dry run', 409), false, { kind: 'link_in_progress' }],
    ['409 otherwise', new TransportError('client', detail({ message: 'Busy' }), 409), true, { kind: 'link_in_progress', message: 'Busy' }],
    ['403', new TransportError('auth', 'Only the owner can link a store', 403), false, { kind: 'not_owner', status: 403 }],
    ['401', new TransportError('auth', 'Not authenticated', 401), false, { kind: 'unauthorized' }],
    ['400 while merging', new TransportError('client', 'HTTP 400', 400), true, { kind: 'name_mismatch', message: 'HTTP 400' }],
    ['400 with an object detail while merging', new TransportError('client', detail({ code: 1 }), 400), true, { kind: 'name_mismatch', message: 'The business name does not match.' }],
    ['404 while merging', new TransportError('client', detail({}), 404), true, { kind: 'plan_stale', message: 'The check was not found. Run it again.' }],
    ['network', new TransportError('network', 'Failed to fetch'), false, { kind: 'interrupted', message: 'The connection was interrupted: Failed to fetch. Try again to continue.', resumable: true }],
    ['server', new TransportError('server', 'HTTP 502', 502), false, { kind: 'interrupted', status: 502 }],
    ['auth without a status', new TransportError('auth', 'No token returned'), false, { kind: 'unauthorized', message: 'No token returned' }],
    ['other client error', new TransportError('client', 'Unknown device', 404), false, { kind: 'failed', message: 'Unknown device', resumable: false }],
  ])('%s', (_name, error, merge, expected) => {
    const mapped = toLinkError(error, merge);
    expect(mapped).toBeInstanceOf(LinkError);
    expect(mapped).toMatchObject(expected);
  });

  it('other errors pass unchanged', () => {
    const plain = new Error('disk I/O error');
    expect(toLinkError(plain)).toBe(plain);
  });
});

describe('merge choices and body', () => {
  const conflicts: MergeConflict[] = [
    { collection: 'inventory_items', local_id: 'a', field: 'price', cloud: 1, local: 2 },
    { collection: 'inventory_items', local_id: 'b', field: 'price', cloud: 1, local: 2 },
    { collection: 'customers', local_id: 'c', field: 'email', cloud: 'x', local: 'y' },
  ];
  it('only the conflicts where this computer wins become overrides', () => {
    expect(linkResolutions(conflicts, { 'inventory_items:b:price': 'local' })).toEqual({
      default: 'cloud',
      overrides: [{ collection: 'inventory_items', local_id: 'b', field: 'price', choose: 'local' }],
    });
    const allCloud = Object.fromEntries(conflicts.map((c) => [`${c.collection}:${c.local_id}:${c.field}`, 'cloud']));
    expect(linkResolutions(conflicts, allCloud).overrides).toEqual([]);
  });

  it('drops empty fields, reads the barcode and variants, and refuses a store over the limit', async () => {
    const docs: Record<string, { id: string; data: Record<string, unknown> }[]> = {
      inventory_items: [
        { id: 'i1', data: { id: 'i1', name: 'Soap', barcode: '123', price: 500, description: '', quantity_in_stock: 'x', variant_combinations: [{ sku: 'S-1', attributes: { size: 'L' } }, { sku: 2 }] } },
      ],
      customers: [{ id: 'c1', data: { id: 'c1', name: 'Bola', email: '', phone_no: null } }],
      categories: [],
    };
    const engine = {
      deviceId: 'dev',
      listDocs: async (collection: string, page: { offset?: number } = {}) => ((page.offset ?? 0) === 0 ? docs[collection] : []),
    };
    expect(await mergePlanBody(engine as never)).toEqual({
      device_id: 'dev',
      items: [{ id: 'i1', name: 'Soap', barcode_ref: '123', price: 500, variants: [{ sku: 'S-1', combination: { size: 'L' } }] }],
      customers: [{ id: 'c1', name: 'Bola' }],
      categories: [],
    });

    const many = Array.from({ length: 20_001 }, (_, i) => ({ id: `p${i}`, data: { id: `p${i}` } }));
    const big = { deviceId: 'dev', listDocs: async (c: string, p: { limit?: number; offset?: number } = {}) => (c === 'inventory_items' ? many.slice(p.offset ?? 0, (p.offset ?? 0) + (p.limit ?? 500)) : []) };
    await expect(mergePlanBody(big as never)).rejects.toMatchObject({
      kind: 'failed',
      message: 'This store has 20001 products; a merge handles at most 20000. Contact Kavra support.',
    });
  });
});

describe('begin or resume', () => {

  it.each<[string, Record<string, string>, Record<string, Array<[number, unknown]>>, string, string[]]>([
    ['a saved link still begun for this device is resumed', { link_id: 'L1', link_total: '500' }, { 'GET /link': [[200, { link_id: 'L1', device_id: 'dev', status: 'begun' }]] }, 'resumed', ['GET /link']],
    ['a saved link of another device is forgotten and a new one begun', { link_id: 'L1', link_total: '5' }, { 'GET /link': [[200, { link_id: 'L1', device_id: 'other', status: 'begun' }]], 'POST /link/begin': [[200, { link_id: 'L2' }]] }, 'begun', ['GET /link', 'POST /link/begin']],
    ['a saved link the server no longer knows is forgotten', { link_id: 'L1' }, { 'GET /link': [[404, { detail: 'No link' }]], 'POST /link/begin': [[200, { link_id: 'L2' }]] }, 'begun', ['GET /link', 'POST /link/begin']],
    ['a saved link already completed', { link_id: 'L1' }, { 'GET /link': [[200, { link_id: 'L1', device_id: 'dev', status: 'completed', commands_applied: 7 }]] }, 'completed', ['GET /link']],
    ['a begin refused as in progress adopts this device link', {}, { 'POST /link/begin': [[409, { detail: 'A link is in progress' }]], 'GET /link': [[200, { link_id: 'L9', device_id: 'dev', status: 'begun' }]] }, 'resumed', ['POST /link/begin', 'GET /link']],
  ])('%s', async (_name, meta, answers, state, calls) => {
    const engine = fakeEngine({ ...meta });
    const fake = fakeFetch(answers);
    const outcome = await beginOrResumeLink(engine, options(fake.fetchFn));
    expect(outcome.state).toBe(state);
    expect(fake.calls).toEqual(calls);
    if (state === 'begun') {
      expect(engine.meta[META_LINK_ID]).toBe('L2');
      expect(engine.meta[META_LINK_TOTAL]).toBeUndefined();
    }
    if (state === 'completed') expect(outcome).toMatchObject({ commandsApplied: 7 });
    if (_name.startsWith('a begin refused')) expect(engine.meta[META_LINK_ID]).toBe('L9');
  });

  it('a begin refused as in progress by another device stays refused', async () => {
    const fake = fakeFetch({ 'POST /link/begin': [[409, { detail: 'Busy' }]], 'GET /link': [[200, { link_id: 'L9', device_id: 'other', status: 'begun' }]] });
    await expect(beginOrResumeLink(fakeEngine({}), options(fake.fetchFn))).rejects.toMatchObject({ kind: 'link_in_progress', message: 'Busy' });
  });
});

describe('a saved link and the business it was begun in', () => {
  it('begins a new link and remembers its business and mode', async () => {
    const engine = fakeEngine({});
    const fake = fakeFetch({ 'POST /link/begin': [[200, { link_id: 'L1' }]] });
    const merge = { planId: 'P', confirmBusinessName: 'Shop', resolutions: { default: 'cloud' as const, overrides: [] } };
    await beginOrResumeLink(engine, options(fake.fetchFn), merge);
    expect(engine.meta).toEqual({ [META_LINK_ID]: 'L1', [META_LINK_BUSINESS]: 'b', [META_LINK_MODE]: 'merge' });
  });

  it('a link of another business that sent nothing is given up for a new one here', async () => {
    const engine = fakeEngine({ [META_LINK_ID]: 'L1', [META_LINK_TOTAL]: '6', [META_LINK_BUSINESS]: 'first', [META_LINK_MODE]: 'merge' });
    const fake = fakeFetch({ 'POST /link/begin': [[200, { link_id: 'L2' }]] });
    await expect(beginOrResumeLink(engine, options(fake.fetchFn, 'second'))).resolves.toEqual({ state: 'begun', linkId: 'L2' });
    expect(fake.calls).toEqual(['POST /link/begin']);
    expect(engine.meta).toEqual({ [META_LINK_ID]: 'L2', [META_LINK_BUSINESS]: 'second', [META_LINK_MODE]: 'replace' });
  });

  it('a link of another business that already sent commands is kept and the new one refused', async () => {
    const meta = { [META_LINK_ID]: 'L1', [META_LINK_TOTAL]: '6', [META_LINK_BUSINESS]: 'first', [META_LINK_MODE]: 'replace' };
    const engine = fakeEngine({ ...meta }, 2);
    const fake = fakeFetch({});
    await expect(beginOrResumeLink(engine, options(fake.fetchFn, 'second'))).rejects.toMatchObject({ kind: 'failed', message: OTHER_BUSINESS_TEXT });
    expect(fake.calls).toEqual([]);
    expect(engine.meta).toEqual(meta);
  });
});

describe('the link run', () => {
  const run = (pending: number, failure?: { retryable: boolean }): SyncRunResult => ({
    ok: !failure,
    pushed: 1,
    applied: 1,
    adjusted: 0,
    attention: 0,
    rejected: 0,
    pulled: 0,
    snapshotTaken: false,
    pending,
    durationMs: 0,
    ...(failure ? { error: { kind: failure.retryable ? 'network' : 'client', message: 'Failed to fetch', retryable: failure.retryable } } : {}),
  });

  function linkEngine(meta: Record<string, string>, pending: number, settled = 0) {
    return {
      ...fakeEngine(meta, settled, pending),
      pendingCount: async () => pending,
      subscribe: () => () => undefined,
      historyDays: async () => 30,
      listDocs: async () => [],
    };
  }

  const deps = (engine: ReturnType<typeof linkEngine>, fetchFn: (url: string, init?: RequestInit) => Promise<Response>, runs: () => SyncRunResult) => {
    let calls = 0;
    return {
      runCount: () => calls,
      deps: {
        ...options(fetchFn),
        engine: engine as never,
        transport: {} as never,
        maxRuns: 3,
        makeClient: () => ({
          run: async () => {
            calls += 1;
            return runs();
          },
        }),
      },
    };
  };

  it.each([
    ['runs that keep failing on a retryable error after some progress', true],
    ['runs that keep succeeding with more left', false],
  ])('%s stop at the cap of runs', async (_name, failing) => {
    let left = 1000;
    const engine = linkEngine({}, left);
    const fake = fakeFetch({ 'POST /link/begin': [[200, { link_id: 'L1' }]] });
    const link = deps(engine, fake.fetchFn, () => run((left -= 200), failing ? { retryable: true } : undefined));
    await expect(linkToCloud(link.deps)).rejects.toMatchObject({ kind: 'interrupted', message: TOO_LONG_TEXT });
    expect(link.runCount()).toBe(3);
    expect(fake.calls).toEqual(['POST /link/begin']);
    expect(engine.meta[META_LINK_ID]).toBe('L1');
  });

  it('a retryable failure without progress ends the run as interrupted', async () => {
    const engine = linkEngine({}, 5);
    const fake = fakeFetch({ 'POST /link/begin': [[200, { link_id: 'L1' }]] });
    const link = deps(engine, fake.fetchFn, () => run(5, { retryable: true }));
    await expect(linkToCloud(link.deps)).rejects.toMatchObject({
      kind: 'interrupted',
      message: 'The import was interrupted: Failed to fetch. Try again to continue.',
    });
    expect(link.runCount()).toBe(1);
  });

  it('a resumed merge stays a merge: it keeps its stock review and counts the earlier verdicts', async () => {
    const engine = linkEngine({ [META_LINK_ID]: 'L1', [META_LINK_TOTAL]: '6', [META_LINK_BUSINESS]: 'b', [META_LINK_MODE]: 'merge' }, 2, 4);
    const fake = fakeFetch({
      'GET /link': [[200, { link_id: 'L1', device_id: 'dev', status: 'begun' }]],
      'POST /link/complete': [[200, { commands_applied: 6 }]],
      'GET /link/review': [[200, { stock_review: [{ name: 'Rice' }] }]],
    });
    const link = deps(engine, fake.fetchFn, () => run(0));
    const result = await linkToCloud(link.deps);
    expect(result).toMatchObject({ resumed: true, total: 6, applied: 5, pending: 0, commandsApplied: 6, stockReview: [{ name: 'Rice' }] });
    expect(fake.calls).toEqual(['GET /link', 'POST /link/complete', 'GET /link/review']);
    expect(engine.meta).toEqual({ [META_LINK_STOCK_REVIEW]: '[{"name":"Rice"}]' });
  });

  it('a merge the server completed unheard still brings its stock review', async () => {
    const engine = linkEngine({ [META_LINK_ID]: 'L1', [META_LINK_BUSINESS]: 'b', [META_LINK_MODE]: 'merge' }, 0, 6);
    const fake = fakeFetch({
      'GET /link': [[200, { link_id: 'L1', device_id: 'dev', status: 'completed', commands_applied: 6 }]],
      'GET /link/review': [[200, { stock_review: [{ name: 'Rice' }] }]],
    });
    const link = deps(engine, fake.fetchFn, () => run(0));
    const result = await linkToCloud(link.deps);
    expect(result).toMatchObject({ resumed: true, applied: 6, stockReview: [{ name: 'Rice' }] });
    expect(link.runCount()).toBe(0);
  });
});
