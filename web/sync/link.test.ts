import { describe, expect, it } from 'vitest';
import { LinkError, META_LINK_ID, META_LINK_TOTAL, beginOrResumeLink, linkResolutions, mergePlanBody, toLinkError, type MergeConflict } from './link';
import { TransportError } from './transport';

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
  function fakeEngine(meta: Record<string, string>) {
    return {
      deviceId: 'dev',
      meta,
      getMeta: async (key: string) => meta[key] ?? null,
      setMeta: async (key: string, value: string) => void (meta[key] = value),
      deleteMeta: async (key: string) => void delete meta[key],
    };
  }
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
  const options = (fetchFn: (url: string, init?: RequestInit) => Promise<Response>) => ({
    baseUrl: 'https://cloud.test/api/v1',
    clientId: 'c',
    userToken: 't',
    businessId: 'b',
    fetch: fetchFn,
  });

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
