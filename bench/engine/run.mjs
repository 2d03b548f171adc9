#!/usr/bin/env node
// The engine benchmark: "sale.create" through the real engine and kavra-host on
// a keyed store holding one year of a busy shop, side by side with its floor,
// and a barcode-only line against a line given by product id.
//
//   node bench/engine/run.mjs [--host build/kavra-host] [--sales 1000] [--warmup 50]
//                             [--products 5000] [--history 70000] [--lookups 300]
//
// The engine's driver gathers statements into "db_batch" calls, as the
// application's does. Two floors: the same rows the engine wrote for a sale,
// sent to kavra-host as plain "db_run" statements between "db_begin" and
// "db_commit", and the same rows in one "db_batch" call with its begin and
// commit: the cost of the writes alone on the same database and transport,
// without the engine's reads, planning or JavaScript. Sales and floor runs
// alternate, so all see the same database as it grows.
import { barcodeOf, fillYear, productIdOf } from './history.mjs';
import { DEVICE_ID, KEY, setUp } from './setup.mjs';

const { options, engineLib, hostLib } = await setUp({ sales: 1000, warmup: 50, products: 5000, history: 70000, lookups: 300 });
const { DesktopDriver, Engine, deviceRefOf } = engineLib;

function summarise(micros) {
  const sorted = [...micros].sort((a, b) => a - b);
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.round(p * (sorted.length - 1)))];
  return { n: sorted.length, p50: at(0.5) / 1000, p95: at(0.95) / 1000, mean: sorted.reduce((s, v) => s + v, 0) / sorted.length / 1000 };
}
const ms = (value) => value.toFixed(2).padStart(7);
const now = () => process.hrtime.bigint();
const since = (start) => Number(now() - start) / 1000;

// A small fixed generator, so every run sells the same products.
let seed = 42;
const nextProduct = () => {
  seed = (seed * 1_103_515_245 + 12_345) % 2 ** 31;
  return (seed % options.products) + 1;
};

const host = new hostLib.KavraHost();
try {
  await host.invoke('db_open', { path: 'bench-engine.db', key: KEY });

  // Every engine call goes through here, so a sale's native calls and the rows it wrote can be seen.
  const probe = { calls: 0, nativeUs: 0, writes: null };
  const invoke = async (cmd, args) => {
    const start = now();
    try {
      return await host.invoke(cmd, args);
    } finally {
      probe.calls += 1;
      probe.nativeUs += since(start);
      if (probe.writes && cmd === 'db_run') probe.writes.push(args);
      if (probe.writes && cmd === 'db_batch') for (const statement of args.statements) if (!statement.rows) probe.writes.push(statement);
    }
  };
  const driver = new DesktopDriver(invoke, { batch: true });
  const engine = await Engine.open({ driver, deviceId: DEVICE_ID });

  let start = now();
  const counts = await fillYear(driver, {
    products: options.products,
    sales: options.history,
    deviceId: DEVICE_ID,
    deviceRef: deviceRefOf(DEVICE_ID),
  });
  const fillSeconds = since(start) / 1e6;
  engine.setOperator({ id: 'owner', name: 'Owner', role: 'owner' });
  await engine.openShift({ openingCash: 5_000_000 });

  // The floor: the rows of one sale, moved to keys of their own so they add rows as the sale did.
  const FLOOR_SEQ = 10_000_000;
  const floorStatement = ({ sql, params }) => {
    const p = [...params];
    if (sql.startsWith('INSERT INTO commands')) [p[0], p[1]] = [p[0] + FLOOR_SEQ, `floor-${p[1]}`];
    else if (sql.startsWith('INSERT INTO effects')) p[0] += FLOOR_SEQ;
    else if (sql.startsWith('INSERT OR REPLACE INTO docs') && p[0] === 'sales') p[1] = `${p[1]}-floor`;
    else if (sql.startsWith('INSERT INTO local_refs')) p[1] = `${p[1]}-floor`;
    else if (sql.startsWith('INSERT INTO meta')) p[0] = `${p[0]}_floor`;
    return { sql, params: p };
  };

  const saleTimes = [];
  const floorTimes = [];
  const oneCallTimes = [];
  const nativeShare = [];
  let callsPerSale = 0;
  let statementsPerFloor = 0;
  for (let i = 0; i < options.warmup + options.sales; i++) {
    const items = [1, 2, 3].map((quantity) => ({ item_id: productIdOf(nextProduct()), quantity }));
    probe.writes = [];
    probe.calls = 0;
    probe.nativeUs = 0;
    start = now();
    await engine.enqueue('sale.create', { items, payment: { method: 'cash', amount: 10_000_000 } });
    const saleUs = since(start);
    const writes = probe.writes.filter((w) => !/^\s*SELECT/i.test(w.sql)).map(floorStatement);
    probe.writes = null;
    const calls = probe.calls;
    const nativeUs = probe.nativeUs;

    start = now();
    await host.invoke('db_begin');
    for (const statement of writes) await host.invoke('db_run', statement);
    await host.invoke('db_commit');
    const floorUs = since(start);

    // The same rows once more under keys of their own, in one call.
    const again = writes.map(floorStatement).map(({ sql, params }) => ({ sql, params }));
    start = now();
    const reply = await host.invoke('db_batch', { statements: again, begin: true, commit: true });
    const oneCallUs = since(start);
    if (reply.failed) throw new Error(`the one-call floor failed: ${reply.failed.error}`);
    if (i >= options.warmup) {
      saleTimes.push(saleUs);
      floorTimes.push(floorUs);
      oneCallTimes.push(oneCallUs);
      nativeShare.push(nativeUs / saleUs);
      callsPerSale = calls;
      statementsPerFloor = writes.length + 2;
    }
  }

  const idTimes = [];
  const barcodeTimes = [];
  for (let i = 0; i < options.warmup + options.lookups; i++) {
    const n = nextProduct();
    for (const [line, times] of [
      [{ item_id: productIdOf(n), quantity: 1 }, idTimes],
      [{ barcode: barcodeOf(n), quantity: 1 }, barcodeTimes],
    ]) {
      start = now();
      const record = await engine.enqueue('sale.create', { items: [line], payment: { method: 'cash', amount: 10_000_000 } });
      if (record.payload.items[0].item_id !== productIdOf(n)) throw new Error('the lookup found the wrong product');
      if (i >= options.warmup) times.push(since(start));
    }
  }

  const sale = summarise(saleTimes);
  const floor = summarise(floorTimes);
  const oneCall = summarise(oneCallTimes);
  const byId = summarise(idTimes);
  const byBarcode = summarise(barcodeTimes);
  const share = summarise(nativeShare.map((x) => x * 1000));
  console.log(
    `store: ${options.products} products, ${options.history} sales over a year ` +
      `(${counts.docs} documents, ${counts.commands} commands, ${counts.movements} stock movements), filled in ${fillSeconds.toFixed(1)} s`,
  );
  console.log(`                                         p50 ms  p95 ms`);
  console.log(`sale.create, 3 lines (${sale.n} sales)         ${ms(sale.p50)} ${ms(sale.p95)}   ${callsPerSale} native calls a sale, ${(share.p50 * 100).toFixed(0)}% of the time in them (p50)`);
  console.log(`floor: the same rows as db_run, one tx ${ms(floor.p50)} ${ms(floor.p95)}   ${statementsPerFloor} native calls`);
  console.log(`floor: the same rows in one db_batch call ${ms(oneCall.p50)} ${ms(oneCall.p95)}   1 native call`);
  console.log(`ratio at p50 to the db_run floor: ${(sale.p50 / floor.p50).toFixed(2)} (target at most 4)`);
  console.log(`ratio at p50 to the one-call floor: ${(sale.p50 / oneCall.p50).toFixed(2)} (target at most 2); native round trips a sale: ${callsPerSale} (target at most 4)`);
  console.log(`one line by product id (${byId.n})           ${ms(byId.p50)} ${ms(byId.p95)}`);
  console.log(`one line by barcode only (${byBarcode.n})        ${ms(byBarcode.p50)} ${ms(byBarcode.p95)}`);
  console.log(`barcode minus id at p50: ${(byBarcode.p50 - byId.p50).toFixed(2)} ms (target at most 2)`);
  console.log(
    JSON.stringify({ sale, floor, oneCall, ratioP50: sale.p50 / floor.p50, oneCallRatioP50: sale.p50 / oneCall.p50, byId, byBarcode, callsPerSale, statementsPerFloor }),
  );
} finally {
  await host.close();
}
