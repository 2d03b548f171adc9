#!/usr/bin/env node
// Sync against the cloud stand-in on loopback, through the real sync client,
// engine, SQL driver and kavra-host, with a registered device and its tokens:
//
// 1. a push of 10,000 queued cash sales (three lines each), timed end to end,
//    with the page's work per batch (everything but the HTTP calls) beside the
//    HTTP calls of the same batches;
// 2. the first download of a business holding 50,000 documents into a fresh
//    store, beside its floor: the same snapshot pages fetched from the
//    stand-in and thrown away, in the same run.
//
//   node bench/sync/run.mjs [--host build/kavra-host] [--sales 10000] [--documents 50000]
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';
import { KEY, setUp } from '../engine/setup.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const { options, engineLib, hostLib } = await setUp({ sales: 10000, documents: 50000 });
const load = async (path) => (await runnerImport(join(root, path))).module;
const { DesktopDriver } = engineLib;
const { emptyRunResult } = await load('web/sync/client.ts');
const { linkDevice } = await load('web/testing/linked-device.ts');
const { ownerToken, firstBusinessId } = await load('web/sync/standin-owner.ts');
const { MemorySettings } = await load('web/store/memory-settings.ts');
const fresh = () => ({ httpMs: 0, requests: 0, nativeMs: 0, nativeCalls: 0 });
const { startCloudStandin } = await import(join(root, 'tools/cloud-standin/standin.mjs'));

const OWNER = { email: 'bench@shop.test', password: 'correct horse battery' };
const CLIENT_ID = 'desktop-bench';
const PRODUCTS = 50;

const now = () => process.hrtime.bigint();
const ms = (start) => Number(now() - start) / 1e6;
const seconds = (value) => (value / 1000).toFixed(2).padStart(7);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;

const standin = await startCloudStandin({ accounts: [{ ...OWNER, businesses: [{ name: 'Bench Shop' }] }] });
const hosts = [];

/** A computer linked to the business: its own kavra-host, engine, registered device and sync client. */
async function computer(name, businessId, userToken, timing) {
  const host = new hostLib.KavraHost();
  hosts.push(host);
  await host.invoke('db_open', { path: `${name}.db`, key: KEY });
  const invoke = async (cmd, args) => {
    const start = now();
    try {
      return await host.invoke(cmd, args);
    } finally {
      timing.nativeMs += ms(start);
      timing.nativeCalls += 1;
    }
  };
  // Every HTTP call of the transport is timed, so the page's own share can be told apart.
  const timedFetch = async (...args) => {
    const start = now();
    try {
      const reply = await fetch(...args);
      const body = await reply.arrayBuffer();
      return new Response(body, { status: reply.status, statusText: reply.statusText, headers: reply.headers });
    } finally {
      timing.httpMs += ms(start);
      timing.requests += 1;
    }
  };
  const linked = await linkDevice({
    baseUrl: standin.url,
    userToken,
    clientId: CLIENT_ID,
    businessId,
    invoke: host.invoke,
    settings: new MemorySettings(),
    makeDriver: () => new DesktopDriver(invoke, { batch: true }),
    transportFetch: timedFetch,
    timeoutMs: 120_000,
  });
  await linked.tokens.getToken();
  return { host, ...linked };
}

try {
  const userToken = await ownerToken(standin, OWNER);
  const businessId = await firstBusinessId(standin, userToken);

  // 1. The push.
  const pushTiming = fresh();
  const till = await computer('bench-push', businessId, userToken, pushTiming);
  till.engine.setOperator({ id: 'owner', name: 'Owner', role: 'owner' });
  const productIds = [];
  for (let i = 1; i <= PRODUCTS; i++) {
    const record = await till.engine.enqueue('inventory.create', { name: `Product ${i}`, price: 100 + i, cost_price: 50, quantity_in_stock: 1_000_000 });
    productIds.push(record.payload.item_id);
  }
  await till.client.push(emptyRunResult());
  let setupStart = now();
  for (let done = 0; done < options.sales; done += 100) {
    const groups = [];
    for (let i = done; i < Math.min(done + 100, options.sales); i++) {
      const items = [0, 1, 2].map((k) => ({ item_id: productIds[(i + k * 7) % PRODUCTS], quantity: 1 + k }));
      groups.push([{ type: 'sale.create', payload: { items, payment: { method: 'cash', amount: 10_000_000 } } }]);
    }
    const outcomes = await till.engine.enqueueGroups(groups);
    const failed = outcomes.find((outcome) => outcome.failure);
    if (failed) throw failed.failure.error;
  }
  const queueSeconds = ms(setupStart) / 1000;

  Object.assign(pushTiming, fresh());
  const batchMs = [];
  const pushCommands = till.transport.pushCommands.bind(till.transport);
  let batchStart = null;
  let batchHttp = 0;
  till.transport.pushCommands = async (body) => {
    // A batch runs from the end of the last push call to the end of this one: reading the batch, sending it, settling it.
    const start = now();
    try {
      return await pushCommands(body);
    } finally {
      const http = ms(start);
      if (batchStart !== null) batchMs.push({ total: ms(batchStart) - http, http: batchHttp });
      batchHttp = http;
      batchStart = now();
    }
  };
  const result = emptyRunResult();
  let start = now();
  await till.client.push(result);
  const pushMs = ms(start);
  // Each entry: the page work after one push call (settling its verdicts, reading the next batch).
  const pageWork = batchMs.map((entry) => entry.total);
  const httpPerBatch = pushTiming.httpMs / Math.max(1, pushTiming.requests);
  if (result.applied !== options.sales) throw new Error(`${result.applied} of ${options.sales} sales applied`);

  // 2. The first download.
  for (let i = 0; i < options.documents; i++) {
    const id = `bench-doc-${String(i).padStart(6, '0')}`;
    if (i % 10 === 0) standin.putDoc(businessId, 'customers', id, { name: `Customer ${i}`, phone: `080${String(i).padStart(8, '0')}` });
    else standin.putDoc(businessId, 'inventory_items', id, { name: `Thing ${i}`, price: 1000 + i, cost_price: 500, quantity_in_stock: i % 40, SKU: `T-${i}` });
  }
  const downloadTiming = fresh();
  const first = await computer('bench-download', businessId, userToken, downloadTiming);
  Object.assign(downloadTiming, fresh());
  start = now();
  await first.client.pull(emptyRunResult());
  const downloadMs = ms(start);
  const downloadHttp = downloadTiming.httpMs;
  const downloadNative = { ...downloadTiming };
  const docs = (await first.engine.countDocs('inventory_items')) + (await first.engine.countDocs('customers'));

  // Its floor: the same snapshot pages fetched and dropped.
  const floorTiming = fresh();
  const reader = await computer('bench-floor', businessId, userToken, floorTiming);
  start = now();
  const begun = await reader.transport.snapshotStart(reader.engine.deviceId, {});
  const pageSize = begun.max_page_size ?? begun.default_page_size ?? null;
  const historySince = typeof begun.history_days === 'number' ? (begun.history_since ?? 'all') : null;
  let floorRows = 0;
  for (const entry of begun.collections ?? []) {
    let after = null;
    for (;;) {
      const page = await reader.transport.snapshotPage({ collection: entry.name, after, limit: pageSize, historySince });
      floorRows += (page.items ?? []).length;
      if (page.has_more !== true) break;
      after = page.next_after;
    }
  }
  const floorMs = ms(start);

  const p50 = median(pageWork);
  const p95 = [...pageWork].sort((a, b) => a - b)[Math.floor(pageWork.length * 0.95)] ?? 0;
  console.log(`Push of ${options.sales} queued 3-line cash sales (queued in ${queueSeconds.toFixed(1)} s, untimed)`);
  console.log(`  end to end                 ${seconds(pushMs)} s   target < 20 s: ${pushMs < 20_000 ? 'met' : 'NOT met'}`);
  console.log(`  HTTP calls                 ${seconds(pushTiming.httpMs)} s   (${pushTiming.requests} calls, ${httpPerBatch.toFixed(1)} ms each)`);
  console.log(`  page work per batch of 50  p50 ${p50.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms   target < 150 ms: ${p95 < 150 ? 'met' : p50 < 150 ? 'met at p50' : 'NOT met'}`);
  console.log(`  page work : HTTP per batch ${(p50 / httpPerBatch).toFixed(2)}x; native calls ${pushTiming.nativeCalls} (${(pushTiming.nativeCalls / Math.max(1, pushTiming.requests)).toFixed(1)} a batch, ${seconds(pushTiming.nativeMs)} s in all)`);
  console.log(`First download of ${options.documents} documents (${docs} stored)`);
  console.log(`  into a fresh store         ${seconds(downloadMs)} s   target < 10 s: ${downloadMs < 10_000 ? 'met' : 'NOT met'} (HTTP ${seconds(downloadHttp)} s; ${downloadNative.nativeCalls} native calls, ${seconds(downloadNative.nativeMs)} s)`);
  console.log(`  floor: pages fetched only  ${seconds(floorMs)} s   (${floorRows} rows)   ratio ${(downloadMs / floorMs).toFixed(2)}x`);
  console.log(
    JSON.stringify({
      sales: options.sales,
      pushMs,
      pushHttpMs: pushTiming.httpMs,
      pushRequests: pushTiming.requests,
      pageWorkP50Ms: p50,
      pageWorkP95Ms: p95,
      documents: options.documents,
      downloadMs,
      downloadHttpMs: downloadHttp,
      downloadFloorMs: floorMs,
      downloadRatio: downloadMs / floorMs,
    }),
  );
} finally {
  for (const host of hosts) await host.close();
  await standin.close();
}
