// Turning an offline store into the local copy of a cloud business: register
// the device, push the whole outbox under a link id, complete the link on the
// server, and switch the settings record to linked mode with the same database
// file and key. A link id kept in the engine's meta table lets an interrupted
// link carry on where it stopped.

import type { Engine } from '../engine/engine';
import { patchInstall, type InstallRecord, type SettingsAccess } from '../store/settings';
import { SyncClient, type SyncClientOptions, type SyncRunResult, type SyncTransportCalls } from './client';
import { DEFAULT_SYNC_TIMEOUT_MS, SYNC_PREFIX, TransportError, isTransportError, syncRequest, type SyncFetch } from './transport';

export { LinkError, type LinkErrorKind } from './link-error';
import { LinkError } from './link-error';

export const MERGE_LIMITS = Object.freeze({ products: 20_000, customers: 20_000, categories: 2_000 });
export const MAX_LINK_RUNS = 200;
export const LINK_BATCH_SIZE = 200;
export const NOT_SET_UP_TEXT = 'This store is not set up.';
export const TOO_LONG_TEXT = 'The import is taking too long; try again to continue.';
export const OTHER_BUSINESS_TEXT =
  'Part of this store was already sent to another business, so the link must be finished there. Sign in with the account that owns that business to continue.';

export const META_LINK_ID = 'link_id';
export const META_LINK_TOTAL = 'link_total';
export const META_LINK_STOCK_REVIEW = 'link_stock_review';
/** The business the saved link was begun in. */
export const META_LINK_BUSINESS = 'link_business';
/** "replace" or "merge": how the saved link was begun, so a resumed merge stays a merge. */
export const META_LINK_MODE = 'link_mode';

export interface StockReviewEntry {
  name: string;
}

export interface LinkRunResult {
  linkId: string;
  resumed: boolean;
  total: number;
  applied: number;
  attention: number;
  rejected: number;
  pending: number;
  commandsApplied: number | null;
  stockReview: StockReviewEntry[];
}

export interface MergeConflict {
  collection: string;
  local_id: string;
  field: string;
  name?: string;
  cloud: unknown;
  local: unknown;
}

export interface LinkResolutions {
  default: 'cloud';
  overrides: { collection: string; local_id: string; field: string; choose: string }[];
}

export interface MergeOptions {
  planId: string;
  resolutions: LinkResolutions;
  confirmBusinessName: string;
}

export interface MergePlan {
  plan_id: string;
  expires_at: string;
  counts: Record<string, number>;
  conflicts: MergeConflict[];
  stock_review: StockReviewEntry[];
}

/** What a link run needs of the engine. */
export type LinkEngine = Pick<
  Engine,
  'deviceId' | 'getMeta' | 'setMeta' | 'deleteMeta' | 'pendingCount' | 'commandCounts' | 'subscribe' | 'historyDays' | 'listDocs'
> &
  ConstructorParameters<typeof SyncClient>[0];

const isText = (value: unknown): value is string => typeof value === 'string';
const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

// ---------------------------------------------------------------------------
// Error mapping

function detailOf(message: string): { message?: string; counts?: Record<string, number> } {
  try {
    const parsed: unknown = JSON.parse(message);
    if (isObject(parsed)) {
      return {
        message: isText(parsed.message) ? parsed.message : undefined,
        counts: isObject(parsed.counts) ? (parsed.counts as Record<string, number>) : undefined,
      };
    }
    return {};
  } catch {
    return { message };
  }
}

const STALE_WORDS = /plan|chang|expire|dry run/i;

/** A failed link call as the wizard words it; a LinkError or any other error passes unchanged. */
export function toLinkError(error: unknown, merge = false): unknown {
  if (!isTransportError(error)) return error;
  const detail = detailOf(error.message);
  const status = error.status;
  const text = detail.message ?? error.message;
  if (status === 409 && detail.counts) {
    return new LinkError('business_not_empty', detail.message ?? 'The cloud business already has data.', { counts: detail.counts, status });
  }
  if (status === 409 && merge && STALE_WORDS.test(detail.message ?? error.message)) {
    return new LinkError('plan_stale', detail.message ?? 'The cloud changed since the check. Run the check again.', { status });
  }
  if (status === 409) return new LinkError('link_in_progress', text, { status });
  if (status === 403) return new LinkError('not_owner', text, { status });
  if (status === 401) return new LinkError('unauthorized', text, { status });
  if (status === 400 && merge) return new LinkError('name_mismatch', detail.message ?? 'The business name does not match.', { status });
  if (status === 404 && merge) return new LinkError('plan_stale', detail.message ?? 'The check was not found. Run it again.', { status });
  if (error.kind === 'network' || error.kind === 'server' || error.kind === 'rate_limited') {
    return new LinkError('interrupted', `The connection was interrupted: ${error.message}. Try again to continue.`, { status });
  }
  if (error.kind === 'auth') return new LinkError('unauthorized', error.message, { status });
  return new LinkError('failed', text, { status });
}

// ---------------------------------------------------------------------------
// Link calls

export interface LinkCallOptions {
  baseUrl: string;
  clientId: string;
  userToken: string;
  businessId: string;
  fetch: SyncFetch;
  timeoutMs?: number;
  merge?: boolean;
}

async function linkCall<T>(options: LinkCallOptions, method: string, path: string, body?: unknown): Promise<T> {
  try {
    return await syncRequest<T>(
      options.fetch,
      `${options.baseUrl.replace(/\/+$/, '')}${SYNC_PREFIX}${path}`,
      {
        method,
        headers: {
          Authorization: `Bearer ${options.userToken}`,
          'client-id': options.clientId,
          'X-Business-ID': options.businessId,
          Accept: 'application/json',
          'Content-Type': 'application/json',
        },
        body: body === undefined ? undefined : JSON.stringify(body),
      },
      options.timeoutMs ?? DEFAULT_SYNC_TIMEOUT_MS,
    );
  } catch (error) {
    throw toLinkError(error, options.merge === true);
  }
}

interface LinkReply {
  link_id?: unknown;
  device_id?: unknown;
  status?: unknown;
  commands_applied?: unknown;
}

/** GET link; a 404 (no link) answers null. */
async function currentLink(options: LinkCallOptions): Promise<LinkReply | null> {
  try {
    return await linkCall<LinkReply>(options, 'GET', '/link');
  } catch (error) {
    if (error instanceof LinkError && error.status === 404) return null;
    throw error;
  }
}

async function forgetLink(engine: Pick<Engine, 'deleteMeta'>): Promise<void> {
  for (const key of [META_LINK_ID, META_LINK_TOTAL, META_LINK_BUSINESS, META_LINK_MODE]) await engine.deleteMeta(key);
}

async function saveLink(engine: Pick<Engine, 'setMeta'>, linkId: string, businessId: string, merge: boolean): Promise<void> {
  await engine.setMeta(META_LINK_ID, linkId);
  await engine.setMeta(META_LINK_BUSINESS, businessId);
  await engine.setMeta(META_LINK_MODE, merge ? 'merge' : 'replace');
}

/**
 * Whether any command of this store has had the server's verdict. An offline
 * store sends nothing but a link, so these are the saved link's commands:
 * they are no longer pending and would never reach another business.
 */
async function linkHasSent(engine: Pick<Engine, 'commandCounts'>): Promise<boolean> {
  const counts = await engine.commandCounts();
  return counts.applied + counts.adjusted + counts.attention + counts.rejected > 0;
}

export interface SavedLink {
  linkId: string;
  /** The business it was begun in; null for a link saved without it. */
  businessId: string | null;
  mode: 'replace' | 'merge';
  /** Commands of this store already reached that business. */
  sent: boolean;
}

/** The link this store began and did not finish, or null. */
export async function savedLink(engine: Pick<Engine, 'getMeta' | 'commandCounts'>): Promise<SavedLink | null> {
  const linkId = await engine.getMeta(META_LINK_ID);
  if (!linkId) return null;
  return {
    linkId,
    businessId: (await engine.getMeta(META_LINK_BUSINESS)) || null,
    mode: (await engine.getMeta(META_LINK_MODE)) === 'merge' ? 'merge' : 'replace',
    sent: await linkHasSent(engine),
  };
}

/** Gives up the saved link before linking elsewhere; refused once any of its commands reached its business. */
export async function abandonSavedLink(engine: Pick<Engine, 'getMeta' | 'deleteMeta' | 'commandCounts'>): Promise<void> {
  if (await linkHasSent(engine)) throw new LinkError('failed', OTHER_BUSINESS_TEXT);
  await forgetLink(engine);
}

function beginBody(deviceId: string, merge?: MergeOptions): Record<string, unknown> {
  if (!merge) return { device_id: deviceId, mode: 'replace' };
  return {
    device_id: deviceId,
    mode: 'merge',
    plan_id: merge.planId,
    resolutions: merge.resolutions,
    confirm_business_name: merge.confirmBusinessName,
  };
}

export type BeginOutcome =
  | { state: 'resumed'; linkId: string }
  | { state: 'begun'; linkId: string }
  | { state: 'completed'; linkId: string; commandsApplied: number | null };

/**
 * Resumes the saved link when the server still has it begun for this device,
 * else begins a new one. A saved link of another business is given up only
 * while none of its commands reached that business.
 */
export async function beginOrResumeLink(
  engine: Pick<Engine, 'deviceId' | 'getMeta' | 'setMeta' | 'deleteMeta' | 'commandCounts'>,
  options: LinkCallOptions,
  merge?: MergeOptions,
): Promise<BeginOutcome> {
  const deviceId = engine.deviceId;
  const saved = await engine.getMeta(META_LINK_ID);
  const savedBusiness = await engine.getMeta(META_LINK_BUSINESS);
  if (saved && savedBusiness && savedBusiness !== options.businessId) {
    await abandonSavedLink(engine);
  } else if (saved) {
    const reply = await currentLink(options);
    if (reply && reply.link_id === saved && reply.device_id === deviceId && reply.status === 'begun') {
      return { state: 'resumed', linkId: saved };
    }
    if (reply && reply.link_id === saved && reply.status === 'completed') {
      const applied = typeof reply.commands_applied === 'number' ? reply.commands_applied : null;
      return { state: 'completed', linkId: saved, commandsApplied: applied };
    }
    await forgetLink(engine);
  }
  let linkId: string;
  try {
    const reply = await linkCall<{ link_id?: unknown }>(options, 'POST', '/link/begin', beginBody(deviceId, merge));
    if (!isText(reply?.link_id) || reply.link_id === '') throw new LinkError('failed', 'The server did not start the link.');
    linkId = reply.link_id;
  } catch (error) {
    if (!(error instanceof LinkError) || error.kind !== 'link_in_progress') throw error;
    let reply: LinkReply | null = null;
    try {
      reply = await currentLink(options);
    } catch {
      reply = null;
    }
    if (reply && isText(reply.link_id) && reply.device_id === deviceId && reply.status === 'begun') {
      await saveLink(engine, reply.link_id, options.businessId, merge !== undefined);
      return { state: 'resumed', linkId: reply.link_id };
    }
    throw error;
  }
  await saveLink(engine, linkId, options.businessId, merge !== undefined);
  return { state: 'begun', linkId };
}

function readStockReview(text: string | null): StockReviewEntry[] {
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter((entry): entry is StockReviewEntry => isObject(entry) && isText(entry.name)) : [];
  } catch {
    return [];
  }
}

function stockReviewOf(reply: unknown): StockReviewEntry[] {
  if (!isObject(reply) || !Array.isArray(reply.stock_review)) return [];
  return reply.stock_review.filter((entry): entry is StockReviewEntry => isObject(entry) && isText(entry.name)).map((entry) => ({ name: entry.name }));
}

export interface LinkProgress {
  applied: number;
  total: number;
}

export interface LinkToCloudDeps {
  engine: LinkEngine;
  baseUrl: string;
  clientId: string;
  userToken: string;
  businessId: string;
  fetch: SyncFetch;
  transport: SyncTransportCalls;
  onProgress?: (progress: LinkProgress) => void;
  merge?: MergeOptions;
  timeoutMs?: number;
  syncOptions?: SyncClientOptions;
  maxRuns?: number;
  /** The sync client a run uses; a real one unless a test gives its own. */
  makeClient?: (engine: LinkEngine, transport: SyncTransportCalls, options: SyncClientOptions) => { run(): Promise<SyncRunResult> };
}

/**
 * Reports {applied, total} whenever it changes, after every engine change that
 * touches commands; reports never overlap, and a change during one makes it
 * check again.
 */
function progressReporter(engine: LinkEngine, total: number, report?: (progress: LinkProgress) => void) {
  let last = -1;
  let running: Promise<void> | null = null;
  let again = false;
  const check = async (): Promise<void> => {
    if (!report) return;
    if (running) {
      again = true;
      return running;
    }
    running = (async () => {
      do {
        again = false;
        try {
          const applied = Math.max(0, total - (await engine.pendingCount()));
          if (applied !== last) {
            last = applied;
            report({ applied, total });
          }
        } catch {
          // A failed count leaves the last report standing.
        }
      } while (again);
    })().finally(() => {
      running = null;
    });
    return running;
  };
  const unsubscribe = engine.subscribe((event) => {
    if (event.commands) void check();
  });
  return { check, stop: unsubscribe };
}

/** The verdicts the link's commands have had so far, on this computer and in earlier attempts. */
async function settledSoFar(engine: Pick<Engine, 'commandCounts'>): Promise<Pick<LinkRunResult, 'applied' | 'attention' | 'rejected'>> {
  const counts = await engine.commandCounts();
  return { applied: counts.applied + counts.adjusted, attention: counts.attention, rejected: counts.rejected };
}

async function fetchStockReview(engine: LinkEngine, call: LinkCallOptions): Promise<StockReviewEntry[]> {
  let review: unknown = null;
  try {
    review = await linkCall(call, 'GET', '/link/review');
  } catch {
    review = null;
  }
  const stockReview = stockReviewOf(review);
  await engine.setMeta(META_LINK_STOCK_REVIEW, JSON.stringify(stockReview));
  return stockReview;
}

/**
 * Runs the sync client until nothing is pending, at most `maxRuns` times on
 * every path; a retryable failure that made progress runs again at once.
 */
async function pushAll(
  client: { run(): Promise<SyncRunResult> },
  start: number,
  maxRuns: number,
  merge: boolean,
  result: LinkRunResult,
): Promise<void> {
  let pending = start;
  for (let runs = 1; ; runs += 1) {
    const run: SyncRunResult = await client.run();
    result.applied += run.applied + run.adjusted;
    result.attention += run.attention;
    result.rejected += run.rejected;
    const progress = pending - run.pending;
    pending = run.pending;
    result.pending = pending;
    if (pending === 0) return;
    if (!run.ok && run.error) {
      if (!run.error.retryable) throw toLinkError(new TransportError(run.error.kind as TransportError['kind'], run.error.message), merge);
      if (progress <= 0) throw new LinkError('interrupted', `The import was interrupted: ${run.error.message}. Try again to continue.`);
    }
    if (runs >= maxRuns) throw new LinkError('interrupted', TOO_LONG_TEXT);
  }
}

/** Sends the whole outbox under a link and completes it; resumes a link this computer began before. */
export async function linkToCloud(deps: LinkToCloudDeps): Promise<LinkRunResult> {
  const { engine } = deps;
  const call: LinkCallOptions = {
    baseUrl: deps.baseUrl,
    clientId: deps.clientId,
    userToken: deps.userToken,
    businessId: deps.businessId,
    fetch: deps.fetch,
    timeoutMs: deps.timeoutMs,
    merge: deps.merge !== undefined,
  };
  const begun = await beginOrResumeLink(engine, call, deps.merge);
  // A resumed merge stays a merge: its errors read as a merge's and its stock review is kept.
  call.merge = call.merge || (await engine.getMeta(META_LINK_MODE)) === 'merge';
  if (begun.state === 'completed') {
    let stockReview = readStockReview(await engine.getMeta(META_LINK_STOCK_REVIEW));
    if (call.merge && stockReview.length === 0) stockReview = await fetchStockReview(engine, call);
    const settled = await settledSoFar(engine);
    await forgetLink(engine);
    return {
      linkId: begun.linkId,
      resumed: true,
      total: 0,
      ...settled,
      pending: await engine.pendingCount(),
      commandsApplied: begun.commandsApplied,
      stockReview,
    };
  }
  const resumed = begun.state === 'resumed';
  const pending = await engine.pendingCount();
  const savedTotal = Number(await engine.getMeta(META_LINK_TOTAL));
  const total = resumed && Number.isFinite(savedTotal) && savedTotal > 0 ? savedTotal : pending;
  await engine.setMeta(META_LINK_TOTAL, String(total));

  // A resumed link counts the verdicts of its earlier attempts too.
  const earlier = resumed ? await settledSoFar(engine) : { applied: 0, attention: 0, rejected: 0 };
  const result: LinkRunResult = {
    linkId: begun.linkId,
    resumed,
    total,
    ...earlier,
    pending,
    commandsApplied: null,
    stockReview: [],
  };
  const progress = progressReporter(engine, total, deps.onProgress);
  try {
    await progress.check();
    const historyDays = (await engine.historyDays()) === null ? 0 : undefined;
    const options: SyncClientOptions = {
      ...deps.syncOptions,
      batchSize: LINK_BATCH_SIZE,
      linkId: begun.linkId,
      ...(historyDays !== undefined ? { historyDays } : {}),
    };
    const client = deps.makeClient ? deps.makeClient(engine, deps.transport, options) : new SyncClient(engine, deps.transport, options);
    await pushAll(client, pending, deps.maxRuns ?? MAX_LINK_RUNS, call.merge === true, result);
    await progress.check();
    const completed = await linkCall<{ commands_applied?: unknown }>(call, 'POST', '/link/complete', {
      link_id: begun.linkId,
      device_id: engine.deviceId,
    });
    result.commandsApplied = typeof completed?.commands_applied === 'number' ? completed.commands_applied : null;
    if (call.merge) result.stockReview = await fetchStockReview(engine, call);
    await forgetLink(engine);
    return result;
  } finally {
    progress.stop();
  }
}

// ---------------------------------------------------------------------------
// Merge check

const PAGE = 500;

async function allDocs(engine: Pick<Engine, 'listDocs'>, collection: string): Promise<Record<string, unknown>[]> {
  const out: Record<string, unknown>[] = [];
  for (let offset = 0; ; offset += PAGE) {
    const rows = await engine.listDocs(collection, { limit: PAGE, offset });
    for (const row of rows) out.push({ ...row.data, id: row.data.id ?? row.id });
    if (rows.length < PAGE) return out;
  }
}

/** Drops fields that are missing, null or empty text. */
function compact(fields: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(fields)) if (value !== undefined && value !== null && value !== '') out[key] = value;
  return out;
}

const numberOnly = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);

function productForPlan(doc: Record<string, unknown>): Record<string, unknown> {
  const combos = Array.isArray(doc.variant_combinations) ? doc.variant_combinations : [];
  const variants = combos
    .filter((entry): entry is Record<string, unknown> => isObject(entry) && isText(entry.sku))
    .map((entry) => ({
      sku: entry.sku,
      combination: isObject(entry.combination) ? entry.combination : isObject(entry.attributes) ? entry.attributes : {},
    }));
  return {
    ...compact({
      id: doc.id,
      name: doc.name,
      barcode_ref: doc.barcode_ref ?? doc.barcode,
      price: numberOnly(doc.price),
      description: doc.description,
      quantity_in_stock: numberOnly(doc.quantity_in_stock),
    }),
    variants,
  };
}

function checkLimit(count: number, max: number, what: string): void {
  if (count > max) {
    throw new LinkError('failed', `This store has ${count} ${what}; a merge handles at most ${max}. Contact Kavra support.`);
  }
}

/** The merge check's body: this store's products, customers and categories. */
export async function mergePlanBody(engine: Pick<Engine, 'deviceId' | 'listDocs'>): Promise<Record<string, unknown>> {
  const [items, customers, categories] = await Promise.all([
    allDocs(engine, 'inventory_items'),
    allDocs(engine, 'customers'),
    allDocs(engine, 'categories'),
  ]);
  checkLimit(items.length, MERGE_LIMITS.products, 'products');
  checkLimit(customers.length, MERGE_LIMITS.customers, 'customers');
  checkLimit(categories.length, MERGE_LIMITS.categories, 'categories');
  return {
    device_id: engine.deviceId,
    items: items.map(productForPlan),
    customers: customers.map((doc) =>
      compact({ id: doc.id, name: doc.name, email: doc.email, phone_no: doc.phone_no, address: doc.address }),
    ),
    categories: categories.map((doc) => compact({ id: doc.id, name: doc.name, description: doc.description })),
  };
}

function normalisePlan(reply: unknown): MergePlan {
  const body = isObject(reply) ? reply : {};
  return {
    plan_id: isText(body.plan_id) ? body.plan_id : '',
    expires_at: isText(body.expires_at) ? body.expires_at : '',
    counts: isObject(body.counts) ? (body.counts as Record<string, number>) : {},
    conflicts: Array.isArray(body.conflicts) ? (body.conflicts as MergeConflict[]) : [],
    stock_review: stockReviewOf(body),
  };
}

export interface PlanMergeOptions {
  baseUrl: string;
  clientId: string;
  userToken: string;
  businessId: string;
  engine: Pick<Engine, 'deviceId' | 'listDocs'>;
  fetch: SyncFetch;
  timeoutMs?: number;
}

/** The merge check: a dry run that says what matches and what differs. */
export async function planMerge(options: PlanMergeOptions): Promise<MergePlan> {
  const body = await mergePlanBody(options.engine);
  const reply = await linkCall({ ...options, merge: true }, 'POST', '/link/plan', body);
  return normalisePlan(reply);
}

export const conflictKey = (conflict: Pick<MergeConflict, 'collection' | 'local_id' | 'field'>): string =>
  [conflict.collection, conflict.local_id, conflict.field].join(':');

/** The owner's choices as the begin call carries them: only the conflicts where this computer wins. */
export function linkResolutions(
  conflicts: readonly MergeConflict[],
  choices: Readonly<Record<string, string>>,
  fallback = 'cloud',
): LinkResolutions {
  const overrides: LinkResolutions['overrides'] = [];
  for (const conflict of conflicts) {
    const choose = choices[conflictKey(conflict)] ?? fallback;
    if (choose !== 'cloud') overrides.push({ collection: conflict.collection, local_id: conflict.local_id, field: conflict.field, choose });
  }
  return { default: 'cloud', overrides };
}

// ---------------------------------------------------------------------------
// Registration and the whole run

export interface RegisterForLinkDeps {
  engine: Pick<Engine, 'deviceId'>;
  userToken: string;
  businessId: string;
  deviceName: string;
  register(args: { userToken: string; businessId: string; deviceId: string; name: string }): Promise<unknown>;
}

/** Registers this computer with the business; a failure is thrown as it is. */
export async function registerForLink(deps: RegisterForLinkDeps): Promise<void> {
  await deps.register({ userToken: deps.userToken, businessId: deps.businessId, deviceId: deps.engine.deviceId, name: deps.deviceName });
}

export interface RegisterAndLinkDeps extends RegisterForLinkDeps {
  engine: LinkEngine;
  baseUrl: string;
  clientId: string;
  fetch: SyncFetch;
  registered?: boolean;
  merge?: MergeOptions;
  onProgress?: (progress: LinkProgress) => void;
  makeTransport(args: { businessId: string; deviceId: string }): SyncTransportCalls;
  linkToCloud?: (deps: LinkToCloudDeps) => Promise<LinkRunResult>;
}

export async function registerAndLink(deps: RegisterAndLinkDeps): Promise<LinkRunResult> {
  if (!deps.registered) await registerForLink(deps);
  const transport = deps.makeTransport({ businessId: deps.businessId, deviceId: deps.engine.deviceId });
  const run = deps.linkToCloud ?? linkToCloud;
  return run({
    engine: deps.engine,
    baseUrl: deps.baseUrl,
    clientId: deps.clientId,
    userToken: deps.userToken,
    businessId: deps.businessId,
    fetch: deps.fetch,
    transport,
    onProgress: deps.onProgress,
    ...(deps.merge ? { merge: deps.merge } : {}),
  });
}

// ---------------------------------------------------------------------------
// Settings

/**
 * Switches the install record to linked mode for the business. The database
 * file, its key entry, the device id, the profile and the backup settings stay,
 * so the linked store opens the same file with the same key.
 */
export async function markLinked(
  settings: SettingsAccess,
  args: { businessId: string; deviceId: string; now?: Date },
): Promise<InstallRecord> {
  const current = settings.get();
  if (!current.install) throw new Error(NOT_SET_UP_TEXT);
  const install: InstallRecord = {
    ...current.install,
    mode: 'linked',
    storeId: args.businessId,
    linkedAt: (args.now ?? new Date()).toISOString(),
  };
  delete install.linkTarget;
  await settings.save({
    install,
    deviceIds: { ...(current.deviceIds ?? {}), [args.businessId]: args.deviceId },
    registeredDevices: { ...(current.registeredDevices ?? {}), [args.businessId]: true },
    businessId: args.businessId,
  });
  return install;
}

export async function setLinkTarget(settings: SettingsAccess, target: { businessId: string; name: string }): Promise<void> {
  await patchInstall(settings, { linkTarget: { businessId: target.businessId, name: target.name } });
}

/** Whether an earlier link of this store did not finish (its id is still saved). */
export async function linkInProgress(engine: Pick<Engine, 'getMeta'>): Promise<boolean> {
  return Boolean(await engine.getMeta(META_LINK_ID));
}

