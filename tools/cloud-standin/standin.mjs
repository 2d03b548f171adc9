// A stand-in for the cloud service on loopback, for tests and demos: the
// account and business calls the desktop client makes, and the sync protocol
// (device registration, challenge sign-in, push with verdicts, changes,
// snapshots and the link calls). Everything lives in memory; nothing here is a
// feature beyond what the client needs.
import { createPublicKey, randomBytes, randomUUID, verify } from 'node:crypto';
import { createServer } from 'node:http';

/** The start of the text a device signs; the desktop client holds the same constant. */
export const CHALLENGE_PREFIX = 'KAVRA-SYNC-V2';
export const API_PATH = '/api/v1';
const SYNC = '/sync/v2';
const MAX_PAGE = 500;
const DEFAULT_PAGE = 200;
const MAX_BODY_BYTES = 8 * 1024 * 1024;

class HttpError extends Error {
  constructor(status, detail, headers = {}) {
    super(typeof detail === 'string' ? detail : JSON.stringify(detail));
    this.status = status;
    this.detail = detail;
    this.headers = headers;
  }
}

const token = () => randomBytes(24).toString('base64url');
const isText = (value) => typeof value === 'string' && value !== '';
const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
const kobo = (naira) => (typeof naira === 'number' && Number.isFinite(naira) ? Math.floor(naira * 100 + 0.5) : 0);
const num = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

function deviceRef(deviceId) {
  return 'D' + deviceId.replace(/[^A-Za-z0-9]/g, '').slice(0, 4).toUpperCase();
}

function without(object, ...keys) {
  const copy = { ...object };
  for (const key of keys) delete copy[key];
  return copy;
}

/** One business: its documents, the change log, devices, commands seen and links. */
class Business {
  constructor(record) {
    this.record = record;
    this.docs = new Map();
    this.log = [];
    this.seq = 0;
    this.oldestCursor = 0;
    this.devices = new Map();
    this.verdicts = new Map();
    this.links = [];
  }

  collection(name) {
    if (!this.docs.has(name)) this.docs.set(name, new Map());
    return this.docs.get(name);
  }

  get(collection, id) {
    return this.docs.get(collection)?.get(id) ?? null;
  }

  write(collection, id, payload) {
    this.collection(collection).set(id, payload);
    this.seq += 1;
    this.log.push({ seq: this.seq, op: 'upsert', collection, doc_id: id, payload });
  }

  remove(collection, id) {
    this.docs.get(collection)?.delete(id);
    this.seq += 1;
    this.log.push({ seq: this.seq, op: 'delete', collection, doc_id: id });
  }

  counts() {
    const out = {};
    for (const [name, docs] of this.docs) if (docs.size > 0) out[name] = docs.size;
    return out;
  }

  hasData() {
    return Object.keys(this.counts()).length > 0;
  }
}

// ---- what a pushed command does to the server's documents ------------------

function saleFromCommand(business, command, adjustments) {
  const payload = command.payload;
  const items = [];
  let subtotal = 0;
  let totalDiscount = 0;
  let total = 0;
  for (const line of Array.isArray(payload.items) ? payload.items : []) {
    const itemId = line.item_id;
    const product = isText(itemId) ? business.get('inventory_items', itemId) : null;
    const quantity = num(line.quantity);
    const price = num(line.unit_price);
    const discount = isObject(line.discount) ? num(line.discount.amount) : 0;
    const lineSubtotal = price * quantity - discount;
    const tax = isObject(line.tax) ? line.tax : null;
    const added = tax && tax.prices_include_tax === false && Array.isArray(tax.lines)
      ? tax.lines.reduce((sum, entry) => sum + num(entry?.amount_kobo), 0)
      : 0;
    subtotal += lineSubtotal;
    totalDiscount += discount;
    total += lineSubtotal + added;
    items.push({
      item_id: itemId,
      name: product?.name ?? '',
      sku: line.sku ?? product?.SKU ?? null,
      quantity,
      price,
      discount: line.discount ?? null,
      subtotal: lineSubtotal,
      ...(tax ? { tax } : {}),
    });
    if (product && typeof product.quantity_in_stock === 'number') {
      const left = product.quantity_in_stock - quantity;
      if (left < 0) adjustments.push({ type: 'oversold', short_by: -left });
      business.write('inventory_items', itemId, { ...product, quantity_in_stock: left });
    }
  }
  const payment = isObject(payload.payment) ? payload.payment : {};
  const reference = `${deviceRef(command.device_id)}-${command.device_seq}`;
  const sale = {
    id: payload.sale_id,
    items,
    subtotal,
    total_discount: totalDiscount,
    total,
    payment,
    change: payment.method === 'cash' ? Math.max(0, num(payment.amount) - total) : 0,
    status: 'completed',
    source: 'pos',
    reference,
    local_ref: reference,
    customer_info: payload.customer_data ?? null,
    created_at: command.occurred_at,
    device_id: command.device_id,
  };
  if (command.operator) sale.operator = command.operator;
  if (isText(payload.shift_id)) sale.shift_id = payload.shift_id;
  return sale;
}

const ID_FIELDS = { customer: ['customers', 'customer_id'], category: ['categories', 'category_id'], inventory: ['inventory_items', 'item_id'] };

/** The server's own verdict on one command, writing what it changes. */
function applyCommand(business, command) {
  const payload = isObject(command.payload) ? command.payload : {};
  const [group, action] = String(command.type).split('.');
  const adjustments = [];
  if (command.type === 'sale.create') {
    if (!isText(payload.sale_id)) return { status: 'rejected', error: 'sale_id is required.' };
    business.write('sales', payload.sale_id, saleFromCommand(business, { ...command, payload }, adjustments));
  } else if (ID_FIELDS[group] && ['create', 'update', 'delete', 'adjust_stock'].includes(action)) {
    const [collection, idField] = ID_FIELDS[group];
    const id = payload[idField];
    if (!isText(id)) return { status: 'rejected', error: `${idField} is required.` };
    const current = business.get(collection, id);
    if (action === 'delete') {
      if (current) business.remove(collection, id);
    } else if (action === 'adjust_stock') {
      if (!current) return { status: 'needs_attention', error: 'The product does not exist.' };
      business.write(collection, id, { ...current, quantity_in_stock: num(current.quantity_in_stock) + num(payload.quantity) });
    } else {
      const fields = without(payload, idField);
      if (group === 'inventory') {
        if ('price' in payload) fields.price = kobo(payload.price);
        if ('cost_price' in payload) fields.cost_price = kobo(payload.cost_price);
      }
      if (action === 'update' && !current) return { status: 'needs_attention', error: 'The record does not exist.' };
      const doc = { ...(current ?? { id }), ...fields };
      if (group === 'inventory' && action === 'create' && !isText(doc.SKU)) doc.SKU = `SKU-${id.slice(-6).toUpperCase()}`;
      business.write(collection, id, doc);
      if (group === 'inventory' && action === 'create') return { status: 'applied', result: { sku: doc.SKU, variants: [] } };
    }
  }
  return adjustments.length > 0 ? { status: 'adjusted', adjustments } : { status: 'applied' };
}

// ---- the server -------------------------------------------------------------

/**
 * Starts the stand-in. Options: port (0 for any free one), host (loopback),
 * accounts [{email, password, user?, businesses?}], deviceTokenTtlSeconds,
 * challengePrefix, and verdict(command, business) to replace a verdict
 * (return undefined to keep the server's own, null to give none).
 */
export async function startCloudStandin(options = {}) {
  const host = options.host ?? '127.0.0.1';
  const prefix = options.challengePrefix ?? CHALLENGE_PREFIX;
  const deviceTtl = options.deviceTokenTtlSeconds ?? 3600;
  const accounts = [];
  const businesses = new Map();
  const userTokens = new Map();
  const refreshTokens = new Map();
  const deviceTokens = new Map();
  const challenges = new Map();
  const requests = [];
  const failures = [];
  const snapshots = new Map();

  function addBusiness(account, record) {
    const business = new Business({
      email: account.user.email,
      phone_no: '',
      address: '',
      default_currency: 'NGN',
      created_at: new Date().toISOString(),
      owner_id: account.user.id,
      ...record,
      id: record.id ?? randomUUID(),
    });
    businesses.set(business.record.id, business);
    account.businessIds.push(business.record.id);
    return business;
  }

  for (const given of options.accounts ?? []) {
    const account = {
      email: given.email,
      password: given.password,
      user: { id: randomUUID(), name: given.email, email: given.email, is_active: true, status: 'active', ...given.user },
      businessIds: [],
    };
    account.user.email = given.email;
    accounts.push(account);
    for (const record of given.businesses ?? []) addBusiness(account, record);
  }

  function userOf(request) {
    const header = request.headers.authorization ?? '';
    const account = userTokens.get(header.replace(/^Bearer /, ''));
    if (!header.startsWith('Bearer ') || !account) throw new HttpError(401, 'Not authenticated');
    return account;
  }

  function deviceOf(request) {
    const header = request.headers.authorization ?? '';
    const grant = deviceTokens.get(header.replace(/^Bearer /, ''));
    if (!header.startsWith('Bearer ') || !grant || grant.expiresAt <= Date.now()) throw new HttpError(401, 'Invalid or expired device token');
    return { ...grant, business: businesses.get(grant.businessId) };
  }

  /** The business named by X-Business-ID (else the account's first), which the account must hold. */
  function businessFor(request, account, required = true) {
    const id = request.headers['x-business-id'] ?? account.businessIds[0];
    if (!id) {
      if (required) throw new HttpError(404, 'No business');
      return null;
    }
    if (!account.businessIds.includes(id)) throw new HttpError(403, 'You do not have access to this business');
    return businesses.get(id);
  }

  function ownedBusiness(request, account) {
    const business = businessFor(request, account);
    if (business.record.owner_id !== account.user.id) throw new HttpError(403, 'Only the owner can link a store');
    return business;
  }

  function issueUserTokens(account) {
    const access = token();
    const refresh = token();
    userTokens.set(access, account);
    refreshTokens.set(refresh, account);
    return { access_token: access, refresh_token: refresh, token_type: 'bearer' };
  }

  const routes = {
    'POST /auth/login': ({ body }) => {
      const account = accounts.find((entry) => entry.email === body.email && entry.password === body.password);
      if (!account) throw new HttpError(401, 'Incorrect email or password');
      return issueUserTokens(account);
    },
    'POST /auth/refresh': ({ body }) => {
      const account = refreshTokens.get(body.refresh_token);
      if (!account) throw new HttpError(401, 'Invalid refresh token');
      refreshTokens.delete(body.refresh_token);
      return issueUserTokens(account);
    },
    'POST /auth/logout': () => ({}),
    'GET /users/me': ({ request }) => {
      const account = userOf(request);
      return { ...account.user, has_business: account.businessIds.length > 0 };
    },
    'GET /users/businesses': ({ request }) => {
      const account = userOf(request);
      const list = account.businessIds.map((id) => businesses.get(id).record);
      return { total_businesses: list.length, business: list };
    },
    'GET /business/': ({ request }) => businessFor(request, userOf(request)).record,
    'POST /business/': ({ request, body }) => {
      const account = userOf(request);
      if (!isText(body.name)) throw new HttpError(422, 'name is required');
      return addBusiness(account, without(body, 'id', 'owner_id')).record;
    },

    [`POST ${SYNC}/devices`]: ({ request, body }) => {
      const business = businessFor(request, userOf(request));
      if (!isText(body.device_id) || !isText(body.public_key)) throw new HttpError(422, 'device_id and public_key are required');
      let key;
      try {
        key = createPublicKey({ key: Buffer.from(body.public_key, 'base64'), format: 'der', type: 'spki' });
      } catch {
        throw new HttpError(422, 'public_key is not a DER SubjectPublicKeyInfo');
      }
      if (key.asymmetricKeyType !== 'ec' || key.asymmetricKeyDetails?.namedCurve !== 'prime256v1') {
        throw new HttpError(422, 'public_key must be a P-256 key');
      }
      business.devices.set(body.device_id, { key, name: body.name, platform: body.platform, publicKey: body.public_key });
      return { device_id: body.device_id, registered: true };
    },
    [`POST ${SYNC}/auth/challenge`]: ({ body }) => {
      const business = businesses.get(body.business_id);
      if (!business || !business.devices.has(body.device_id)) throw new HttpError(404, 'Unknown device');
      const challenge = token();
      challenges.set(`${body.business_id}|${body.device_id}`, challenge);
      return { challenge };
    },
    [`POST ${SYNC}/auth/token`]: ({ body }) => {
      const business = businesses.get(body.business_id);
      const device = business?.devices.get(body.device_id);
      if (!device) throw new HttpError(404, 'Unknown device');
      const slot = `${body.business_id}|${body.device_id}`;
      const expected = challenges.get(slot);
      // A challenge serves one sign-in only.
      challenges.delete(slot);
      if (!isText(body.challenge) || body.challenge !== expected) throw new HttpError(401, 'Unknown or used challenge');
      const text = [prefix, body.business_id, body.device_id, body.challenge].join('|');
      let good = false;
      try {
        good = verify('sha256', Buffer.from(text, 'utf8'), device.key, Buffer.from(String(body.signature), 'base64'));
      } catch {
        good = false;
      }
      if (!good) throw new HttpError(401, 'Invalid signature');
      const access = token();
      deviceTokens.set(access, { businessId: body.business_id, deviceId: body.device_id, expiresAt: Date.now() + deviceTtl * 1000 });
      return { access_token: access, expires_in: deviceTtl };
    },
    [`POST ${SYNC}/commands`]: ({ request, body }) => {
      const { business, deviceId } = deviceOf(request);
      if (body.device_id !== deviceId) throw new HttpError(403, 'The device id does not match the token');
      if (!Array.isArray(body.commands)) throw new HttpError(422, 'commands must be a list');
      const link = isText(body.link_id) ? business.links.find((entry) => entry.link_id === body.link_id) : null;
      if (isText(body.link_id) && (!link || link.device_id !== deviceId || link.status !== 'begun')) {
        throw new HttpError(409, 'No link in progress with this id');
      }
      const results = [];
      for (const command of body.commands) {
        if (!isObject(command) || !isText(command.command_id)) continue;
        const seen = business.verdicts.get(command.command_id);
        if (seen) {
          results.push(seen);
          continue;
        }
        const wire = { ...command, device_id: deviceId };
        const override = options.verdict?.(wire, business);
        if (override === null) continue;
        const outcome = override ?? applyCommand(business, wire);
        const verdict = { command_id: command.command_id, ...outcome };
        if (verdict.status !== 'retry') business.verdicts.set(command.command_id, verdict);
        if (link && verdict.status !== 'retry') link.commands_applied += 1;
        results.push(verdict);
      }
      return { results };
    },
    [`GET ${SYNC}/changes`]: ({ request, query }) => {
      const { business } = deviceOf(request);
      const cursor = Number(query.get('cursor') ?? '0');
      if (!Number.isFinite(cursor) || cursor < 0) throw new HttpError(422, 'cursor must be a number');
      if (cursor < business.oldestCursor) return { changes: [], next_cursor: cursor, has_more: false, resnapshot_required: true };
      const limit = Math.min(MAX_PAGE, Number(query.get('limit')) || MAX_PAGE);
      const after = business.log.filter((entry) => entry.seq > cursor);
      const page = after.slice(0, limit);
      return {
        changes: page.map(({ op, collection, doc_id, payload }) =>
          op === 'delete' ? { op, collection, doc_id } : { op, collection, doc_id, payload },
        ),
        next_cursor: page.length > 0 ? page[page.length - 1].seq : Math.max(cursor, business.seq),
        has_more: after.length > page.length,
        resnapshot_required: false,
      };
    },
    [`GET ${SYNC}/snapshot/start`]: ({ request, query }) => {
      const grant = deviceOf(request);
      const { business } = grant;
      const days = query.has('history_days') ? Number(query.get('history_days')) : null;
      const since = days ? new Date(Date.now() - days * 86_400_000).toISOString() : null;
      // The pages read a frozen copy, so the snapshot is consistent with its seq.
      const frozen = new Map();
      for (const [name, docs] of business.docs) {
        let rows = [...docs.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
        if (name === 'sales' && since) rows = rows.filter(([, doc]) => !isText(doc.created_at) || doc.created_at >= since);
        frozen.set(name, rows);
      }
      snapshots.set(`${grant.businessId}|${grant.deviceId}`, frozen);
      const reply = {
        snapshot_seq: business.seq,
        collections: [...frozen].map(([name, rows]) => ({ name, count: rows.length })),
        max_page_size: MAX_PAGE,
        default_page_size: DEFAULT_PAGE,
      };
      if (days !== null && Number.isFinite(days)) Object.assign(reply, { history_days: days, history_since: since });
      return reply;
    },
    [`GET ${SYNC}/snapshot`]: ({ request, query }) => {
      const grant = deviceOf(request);
      const frozen = snapshots.get(`${grant.businessId}|${grant.deviceId}`);
      if (!frozen) throw new HttpError(409, 'Start a snapshot first');
      const rows = frozen.get(query.get('collection')) ?? [];
      const limit = Math.min(MAX_PAGE, Number(query.get('limit')) || DEFAULT_PAGE);
      const after = query.get('after');
      const start = after ? rows.findIndex(([id]) => id > after) : 0;
      const page = start < 0 ? [] : rows.slice(start, start + limit);
      const hasMore = start >= 0 && start + limit < rows.length;
      return {
        items: page.map(([doc_id, payload]) => ({ doc_id, payload })),
        next_after: page.length > 0 ? page[page.length - 1][0] : (after ?? ''),
        has_more: hasMore,
      };
    },

    [`GET ${SYNC}/link`]: ({ request }) => {
      const business = ownedBusiness(request, userOf(request));
      const link = business.links[business.links.length - 1];
      if (!link) throw new HttpError(404, 'No link');
      return { link_id: link.link_id, device_id: link.device_id, status: link.status, commands_applied: link.commands_applied };
    },
    [`POST ${SYNC}/link/begin`]: ({ request, body }) => {
      const business = ownedBusiness(request, userOf(request));
      if (!business.devices.has(body.device_id)) throw new HttpError(404, 'Unknown device');
      if (business.links.some((entry) => entry.status === 'begun')) throw new HttpError(409, 'A link of this business is in progress');
      let plan = null;
      if (body.mode === 'merge') {
        plan = business.plans?.get(body.plan_id);
        if (!plan || plan.expiresAt <= Date.now()) throw new HttpError(404, 'The dry run was not found or has expired');
        if (plan.seq !== business.seq) throw new HttpError(409, 'The business changed since the dry run');
        const typed = String(body.confirm_business_name ?? '').trim().toLowerCase();
        if (typed !== String(business.record.name).trim().toLowerCase()) throw new HttpError(400, 'The business name does not match');
      } else if (business.hasData()) {
        throw new HttpError(409, { message: 'The cloud business already has data.', counts: business.counts() });
      }
      const link = {
        link_id: randomUUID(),
        device_id: body.device_id,
        status: 'begun',
        mode: body.mode,
        commands_applied: 0,
        stock_review: plan?.stock_review ?? [],
      };
      business.links.push(link);
      return { link_id: link.link_id };
    },
    [`POST ${SYNC}/link/plan`]: ({ request, body }) => {
      const business = ownedBusiness(request, userOf(request));
      const byName = (collection) => new Map([...business.collection(collection).values()].map((doc) => [String(doc.name ?? '').toLowerCase(), doc]));
      const items = byName('inventory_items');
      const customers = byName('customers');
      const conflicts = [];
      const stockReview = [];
      let itemsMatched = 0;
      for (const item of Array.isArray(body.items) ? body.items : []) {
        const cloud = items.get(String(item.name ?? '').toLowerCase());
        if (!cloud) continue;
        itemsMatched += 1;
        // Both prices are documents' prices, in kobo; the conflict shows them in naira.
        if (typeof item.price === 'number' && typeof cloud.price === 'number' && item.price !== cloud.price) {
          conflicts.push({
            collection: 'inventory_items',
            local_id: item.id,
            field: 'price',
            name: item.name,
            cloud: cloud.price / 100,
            local: item.price / 100,
          });
        }
        if (typeof item.quantity_in_stock === 'number' && typeof cloud.quantity_in_stock === 'number') stockReview.push({ name: item.name });
      }
      const localCustomers = Array.isArray(body.customers) ? body.customers : [];
      const customersMatched = localCustomers.filter((entry) => customers.has(String(entry.name ?? '').toLowerCase())).length;
      business.plans ??= new Map();
      const plan = { plan_id: randomUUID(), expiresAt: Date.now() + 15 * 60_000, seq: business.seq, stock_review: stockReview };
      business.plans.set(plan.plan_id, plan);
      return {
        plan_id: plan.plan_id,
        expires_at: new Date(plan.expiresAt).toISOString(),
        counts: {
          items_matched: itemsMatched,
          items_new: (Array.isArray(body.items) ? body.items.length : 0) - itemsMatched,
          customers_matched: customersMatched,
          customers_new: localCustomers.length - customersMatched,
        },
        conflicts,
        stock_review: stockReview,
      };
    },
    [`POST ${SYNC}/link/complete`]: ({ request, body }) => {
      const business = ownedBusiness(request, userOf(request));
      const link = business.links.find((entry) => entry.link_id === body.link_id);
      if (!link || link.device_id !== body.device_id) throw new HttpError(404, 'No such link');
      link.status = 'completed';
      return { commands_applied: link.commands_applied };
    },
    [`GET ${SYNC}/link/review`]: ({ request }) => {
      const business = ownedBusiness(request, userOf(request));
      const link = [...business.links].reverse().find((entry) => entry.mode === 'merge');
      if (!link) throw new HttpError(404, 'No merge');
      return { stock_review: link.stock_review };
    },
  };
  function readBody(request) {
    return new Promise((resolve, reject) => {
      const chunks = [];
      let size = 0;
      request.on('data', (chunk) => {
        size += chunk.length;
        if (size > MAX_BODY_BYTES) {
          reject(new HttpError(413, 'Request body too large'));
          request.destroy();
        } else chunks.push(chunk);
      });
      request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
      request.on('error', reject);
    });
  }

  function send(response, status, body, headers = {}) {
    const text = JSON.stringify(body);
    response.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text), ...headers });
    response.end(text);
  }

  async function handle(request, response) {
    const url = new URL(request.url ?? '/', 'http://standin');
    const path = url.pathname.startsWith(API_PATH) ? url.pathname.slice(API_PATH.length) : null;
    const name = `${request.method} ${path}`;
    requests.push({ method: request.method, path: path ?? url.pathname, query: url.search, headers: { ...request.headers } });
    try {
      const text = await readBody(request);
      const injected = failures.findIndex((entry) => entry.method === request.method && entry.path === path);
      if (injected >= 0) {
        const failure = failures[injected];
        if (--failure.times <= 0) failures.splice(injected, 1);
        return send(response, failure.status, failure.body ?? {}, failure.headers);
      }
      const route = path === null ? undefined : routes[name];
      if (!route) throw new HttpError(404, 'Not Found');
      let body = {};
      if (text !== '') {
        try {
          body = JSON.parse(text);
        } catch {
          throw new HttpError(400, 'The body is not JSON');
        }
      }
      if (!isObject(body)) throw new HttpError(422, 'The body must be an object');
      send(response, 200, await route({ request, body, query: url.searchParams }));
    } catch (error) {
      if (error instanceof HttpError) send(response, error.status, { detail: error.detail }, error.headers);
      else send(response, 500, { detail: 'Internal error' });
    }
  }

  const server = createServer((request, response) => void handle(request, response));
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, host, resolve);
  });
  const { port } = server.address();
  const origin = `http://${host}:${port}`;

  return {
    /** The API base address to configure in the client. */
    url: origin + API_PATH,
    origin,
    port,
    /** Every request received, oldest first (headers included, for checks). */
    requests,
    business: (id) => businesses.get(id) ?? null,
    /** Writes a server document as another device would, with a change log entry. */
    putDoc(businessId, collection, id, payload) {
      businesses.get(businessId).write(collection, id, payload);
    },
    deleteDoc(businessId, collection, id) {
      businesses.get(businessId).remove(collection, id);
    },
    docs(businessId, collection) {
      return Object.fromEntries(businesses.get(businessId)?.docs.get(collection) ?? []);
    },
    /** Makes cursors older than now too old: the next change request asks for a snapshot. */
    forgetLog(businessId) {
      const business = businesses.get(businessId);
      business.oldestCursor = business.seq;
    },
    /** Forgets a device, as a service that dropped its registration would. */
    forgetDevice(businessId, deviceId) {
      businesses.get(businessId)?.devices.delete(deviceId);
      for (const [key, grant] of deviceTokens) if (grant.deviceId === deviceId) deviceTokens.delete(key);
    },
    /** Answers the next `times` requests of method and path (under the API base) with this status and body. */
    failNext(method, path, status, body = {}, times = 1, headers = {}) {
      failures.push({ method, path, status, body, times, headers });
    },
    close() {
      return new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      });
    },
  };
}
