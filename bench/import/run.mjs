#!/usr/bin/env node
// The offline product import: a CSV of new products read, planned and carried
// out through the offline store API, the real engine and kavra-host, beside
// two figures from the same run: the same writes replayed as plain statements
// in the same transactions (the floor), and a smaller file carried out one
// command per transaction, as the import used to be.
//
//   node bench/import/run.mjs [--host build/kavra-host] [--rows 10000] [--single 1000]
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';
import { DEVICE_ID, KEY, setUp } from '../engine/setup.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const { options, engineLib, hostLib } = await setUp({ rows: 10000, single: 1000 });
const { DesktopDriver, Engine } = engineLib;
const importLib = (await runnerImport(join(root, 'web/products/import.ts'))).module;
const storeApi = (await runnerImport(join(root, 'web/store-api/index.ts'))).module;

const now = () => process.hrtime.bigint();
const seconds = (start) => Number(now() - start) / 1e9;

/** `count` new products over 25 categories, every column of the template filled. */
function productsCsv(count, prefix) {
  const lines = ['Name,Category,Price,Cost Price,Quantity in Stock,Reorder Point,Unit of Measure,Barcode,SKU,Description'];
  for (let i = 1; i <= count; i++) {
    lines.push(`${prefix} ${i},Category ${i % 25},${200 + (i % 70)},120,${i % 30},5,piece,${6_150_000_000_000 + i},${prefix}-${i},Imported`);
  }
  return lines.join('\r\n');
}

const form = (text, name) => {
  const data = new FormData();
  data.append('file', new File([text], name, { type: 'text/csv' }));
  data.append('update_existing', '1');
  data.append('set_stock', '0');
  return data;
};

/** An engine on a fresh store of its own; `writes` collects every write it sends, call by call. */
async function openStore(host, path) {
  await host.invoke('db_open', { path, key: KEY });
  const probe = { calls: 0, transactions: [] };
  const invoke = async (cmd, args) => {
    probe.calls += 1;
    if (cmd === 'db_batch' && probe.transactions) {
      if (args.begin) probe.transactions.push([]);
      const current = probe.transactions.at(-1);
      for (const statement of args.statements) if (!statement.rows && current) current.push({ sql: statement.sql, params: statement.params });
    }
    return host.invoke(cmd, args);
  };
  const driver = new DesktopDriver(invoke, { batch: true });
  const engine = await Engine.open({ driver, deviceId: DEVICE_ID });
  probe.calls = 0;
  probe.transactions = [];
  engine.setOperator({ id: 'owner', name: 'Owner', role: 'owner' });
  const api = storeApi.createOfflineStoreApi({ engine, productImport: importLib.productImportKit, business: { id: 'b', name: 'Bench' } });
  return { engine, api, probe };
}

const host = new hostLib.KavraHost();
try {
  // The import as the application runs it.
  const { engine, api, probe } = await openStore(host, 'bench-import.db');
  let reports = 0;
  let start = now();
  const outcome = await api.inventory.import(form(productsCsv(options.rows, 'Product'), 'products.csv'), true, () => (reports += 1));
  const importSeconds = seconds(start);
  const calls = probe.calls;
  const transactions = probe.transactions;
  probe.transactions = null;
  if (outcome.result.created !== options.rows) throw new Error(`imported ${outcome.result.created} of ${options.rows}: ${outcome.message}`);
  const count = await engine.countDocs('inventory_items');

  // The floor: the same writes in the same transactions, each one "db_batch" call, on a fresh store.
  await host.invoke('db_close');
  await host.invoke('db_open', { path: 'bench-import-floor.db', key: KEY });
  await Engine.open({ driver: new DesktopDriver(host.invoke, { batch: true }), deviceId: DEVICE_ID });
  start = now();
  for (const statements of transactions) await host.invoke('db_batch', { statements, begin: true, commit: true });
  const floorSeconds = seconds(start);

  // One command per transaction, as before, on a smaller file.
  await host.invoke('db_close');
  const single = await openStore(host, 'bench-import-single.db');
  single.probe.transactions = null;
  const oneByOne = {
    enqueueGroups: async (groups) => {
      const outcomes = [];
      for (const group of groups) {
        const records = [];
        let failure = null;
        for (const command of group) {
          try {
            records.push(await single.engine.enqueue(command.type, command.payload));
          } catch (error) {
            failure = { error };
            break;
          }
        }
        outcomes.push({ records, failure });
      }
      return outcomes;
    },
  };
  const kit = { ...importLib.productImportKit, runProductImport: (deps, ...rest) => importLib.runProductImport({ ...deps, engine: oneByOne }, ...rest) };
  const singleApi = storeApi.createOfflineStoreApi({ engine: single.engine, productImport: kit, business: { id: 'b', name: 'Bench' } });
  start = now();
  await singleApi.inventory.import(form(productsCsv(options.single, 'Single'), 'single.csv'), true);
  const singleSeconds = seconds(start);
  const singlePer10k = (singleSeconds / options.single) * options.rows;

  const ratio = importSeconds / floorSeconds;
  console.log(`Offline import of ${options.rows} new products (${transactions.length} transactions, ${calls} native calls, ${reports} progress reports)`);
  console.log(`  import through the store API   ${importSeconds.toFixed(2).padStart(7)} s   target < 10 s: ${importSeconds < 10 ? 'met' : 'NOT met'}`);
  console.log(`  floor: its writes replayed     ${floorSeconds.toFixed(2).padStart(7)} s   ratio ${ratio.toFixed(2)}x`);
  console.log(`  one command a transaction      ${singlePer10k.toFixed(2).padStart(7)} s   (${options.single} rows took ${singleSeconds.toFixed(2)} s, scaled to ${options.rows})`);
  console.log(`  speed-up over one command a transaction: ${(singlePer10k / importSeconds).toFixed(1)}x; products in the store: ${count}`);
  console.log(JSON.stringify({ rows: options.rows, importSeconds, floorSeconds, ratio, calls, transactions: transactions.length, progressReports: reports, singleSecondsPerRows: singlePer10k }));
} finally {
  await host.close();
}
