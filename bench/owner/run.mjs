#!/usr/bin/env node
// The owner's screens in the real window, on a year of a busy shop beside a
// nearly empty store, in one run. Each store is set up through WebDriver as
// a user would (owner, offline), then filled straight into its tables
// through the application's own bridge (bench/owner/year.mjs: the year of
// bench/engine/history.mjs ending today, with customers, variants, returns
// and card payments), and the application is started again. Then, with the
// page's own clock, each step from the user's action to the first painted
// frame that holds the screen's content with nothing left loading: the
// sign-in to the dashboard, every list and page of the owner's walk, the
// reports and their last three months, a customer's panel, the year's sales
// export (with the rows it showed as it went), and a sale at the till from
// the search to the painted receipt. The web process's memory is read
// before and after the walk, and again once the screens are left.
//
//   node bench/owner/run.mjs [--app build/kavra] [--rounds 3]
//
// Needs the end-to-end environment (a display and an unlocked keyring; see
// bench/README.md).
import { readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { runnerImport } from 'vite';

import { Harness, repo, sleep, waitFor } from '../../e2e/lib/harness.mjs';
import { OWNER, restart, setUpStore, startShift, waitForDashboard } from '../../e2e/lib/store.mjs';
import { Ui } from '../../e2e/lib/ui.mjs';
import { fillOwnerYear, YEAR } from './year.mjs';

const { values } = parseArgs({
  options: {
    app: { type: 'string' },
    rounds: { type: 'string', default: '3' },
    sales: { type: 'string', default: String(YEAR.sales) },
    products: { type: 'string', default: String(YEAR.products) },
  },
});
const app = resolve(values.app ?? join(repo, 'build', 'kavra'));
const ROUNDS = Number(values.rounds);
/** Sales rung up at the till in each store, and how far apart two runs of one store's till land (a year within it is no slower). */
const TILL_SALES = 3;
const TILL_NOISE = 1.1;
const { module: ids } = await runnerImport(join(repo, 'web/engine/ids.ts'));

const DAY_MS = 86_400_000;
/** A nearly empty store: a few products, sales and customers. */
const FLOOR = { products: 3, sales: 30, customers: 2, variantEvery: 2 };
const STORES = [
  ...(process.env.KAVRA_BENCH_ONLY_YEAR ? [] : [['floor', FLOOR]]),
  ['year', { ...YEAR, sales: Number(values.sales), products: Number(values.products) }],
];

// Arms the probe: the clock starts now (the caller's action follows at once)
// and stops at the first animation frame after the screen is ready, once that
// frame has been painted. Ready: the path is shown, the text is there, and
// nothing on the page is still loading (no busy marker, no pulsing
// placeholder, no spinner).
const ARM = `
  const [path, text, holdMs, within] = arguments;
  const t0 = performance.now();
  window.__probe = { t0, ms: null, readyMs: null, calls: [], actedMs: null };
  const acted = () => { if (window.__probe.actedMs === null) window.__probe.actedMs = performance.now() - t0; };
  window.addEventListener('hashchange', acted, { once: true });
  window.addEventListener('click', acted, { once: true, capture: true });
  // Each native call the step makes, with when it left and came back (KAVRA_BENCH_DETAILS).
  const handler = window.webkit.messageHandlers.kavra;
  if (!handler.__timed) {
    const post = handler.postMessage.bind(handler);
    try {
      handler.postMessage = (message) => {
        const probe = window.__probe;
        const start = performance.now();
        let what = '?';
        try { const m = JSON.parse(message); what = m.cmd + ' ' + String((m.args && (m.args.sql || (m.args.statements && m.args.statements.map((s) => s.sql).join(' ; ')))) || '').replace(/\s+/g, ' ').slice(0, 140); } catch {}
        return post(message).finally(() => probe.calls.push([what, Math.round(start - probe.t0), Math.round(performance.now() - start)]));
      };
      handler.__timed = true;
    } catch {}
  }
  // An open menu is a choice still being made (its items may name what the step waits for).
  const loading = () =>
    document.querySelector('[aria-busy="true"], [role="menu"]') !== null ||
    document.getAnimations().some((a) => a.animationName === 'kitPulse' || a.animationName === 'spin');
  const ready = () => {
    const here = location.hash.replace(/^#/, '') || '/';
    if (path !== null && here.split('?')[0] !== path) return false;
    const main = document.querySelector('main');
    // The screen's own area must hold something: a frame with an empty main area is not the screen.
    if (!main || main.innerText.trim() === '') return false;
    // The text where the step shows it (a search's results), or anywhere on the page.
    const holders = within ? [...document.querySelectorAll(within)] : [document.body];
    if (!holders.some((holder) => holder.innerText.includes(text))) return false;
    return !loading();
  };
  let since = null;
  const frame = () => {
    if (!ready()) { since = null; return requestAnimationFrame(frame); }
    const now = performance.now();
    if (since === null) { since = now; window.__probe.readyMs = now - t0; }
    // Held for a while: a screen that paints and then clears again is not ready.
    if (now - since < holdMs) return requestAnimationFrame(frame);
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { window.__probe.ms = window.__probe.readyMs + (performance.now() - now); };
    channel.port2.postMessage(null);
  };
  requestAnimationFrame(frame);`;

/** Times `act` (run after the probe is armed) until `path` shows `text` with nothing loading. */
async function timed(ui, path, text, act, { timeout = 60_000, within = null } = {}) {
  await ui.session.execute(ARM, path, text, 300, within);
  await act();
  try {
    const ms = await waitFor(() => ui.session.execute('return window.__probe && window.__probe.ms'), { timeout, what: `${path} showing "${text}"`, interval: 25 });
    if (process.env.KAVRA_BENCH_DETAILS) {
      const calls = await ui.session.execute('return window.__probe.calls');
      const slow = calls.sort((a, b) => b[2] - a[2]).slice(0, 6);
      const actedMs = await ui.session.execute('return window.__probe.actedMs');
      console.error(`  ${path} ${Math.round(ms)} ms (acted at ${Math.round(actedMs ?? -1)}), ${calls.length} native calls; slowest: ${JSON.stringify(slow)}`);
    }
    return ms;
  } catch (error) {
    const shown = (await ui.bodyText()).replace(/\s+/g, ' ').slice(0, 300);
    throw new Error(`${error.message} (the page shows ${await ui.path()}: "${shown}")`);
  }
}

const go = (ui, path) => () => ui.session.execute('location.hash = arguments[0]', path);

/** The store's tables through the application's bridge, as the fill needs them. */
function bridgeDriver(appSession) {
  const call = async (cmd, args = {}) => {
    const reply = await appSession.invoke(cmd, args);
    if (!reply.ok) throw new Error(`${cmd} failed: ${reply.error ?? reply.thrown}`);
    return reply.value;
  };
  const run = (sql, params = []) => call('db_run', { sql, params });
  const all = (sql, params = []) => call('db_all', { sql, params });
  return {
    run,
    all,
    async transaction(body) {
      await call('db_begin');
      try {
        await body({ run, all });
        await call('db_commit');
      } catch (error) {
        await call('db_rollback').catch(() => undefined);
        throw error;
      }
    },
  };
}

/** Resident memory of the application's web processes, in MiB. */
function webMemory(h) {
  const appPid = String(h.lastPid());
  let kib = 0;
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
      if (parent !== appPid || !readFileSync(`/proc/${name}/cmdline`, 'utf8').includes('WebKitWebProcess')) continue;
      kib += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${name}/status`, 'utf8'))[1]);
    } catch {
      // The process ended while it was read.
    }
  }
  return kib / 1024;
}

/** Sets up an offline store through the window, fills it, and starts the application again on it. */
async function prepare(kind, shape) {
  const h = await Harness.start({ app });
  let appSession = await h.launch();
  let ui = new Ui(appSession.session);
  await setUpStore(ui);
  await waitForDashboard(ui);
  await appSession.session.setTimeouts({ script: 600_000 });
  const driver = bridgeDriver(appSession);
  const [row] = await driver.all("SELECT value FROM app_meta WHERE key = 'device_id'");
  const deviceId = (() => {
    try {
      return JSON.parse(row.value);
    } catch {
      return row.value;
    }
  })();
  const started = Date.now();
  // The year ends this morning, so today, this week and the last three months hold sales.
  const startMs = Date.now() - 365 * DAY_MS - 2 * 3_600_000;
  await fillOwnerYear(driver, { deviceId, deviceRef: ids.deviceRefOf(deviceId), shape, startMs });
  const fillSeconds = (Date.now() - started) / 1000;
  appSession = await restart(h, appSession);
  ui = new Ui(appSession.session);
  await appSession.session.setTimeouts({ script: 60_000 });
  return { kind, h, appSession, ui, fillSeconds };
}

/** One walk through the owner's screens after a fresh start of the page; each step's milliseconds. */
async function walk(store, round) {
  const { ui, appSession, h } = store;
  const steps = {};
  // A fresh page: the first open of every screen, as after a start of the day.
  await ui.session.execute('location.hash = "/"; location.reload()');
  await ui.see('Sign in to start selling.', 30_000);
  await ui.selectByCss('#login-user', OWNER.name);
  await ui.fillCss('#login-pass', OWNER.password);
  const memoryBefore = webMemory(h);
  steps['sign-in → dashboard'] = await timed(ui, '/', 'Today', () => ui.click('Sign in'));
  if (round === 0) await shot(appSession, `${store.kind}-dashboard`);
  steps['customers'] = await timed(ui, '/customers', 'Customer 1', go(ui, '/customers'));
  steps["a customer's panel"] = await timed(ui, '/customers', 'Spent with you', go(ui, '/customers?customer=cust-1'));
  steps['stock movements'] = await timed(ui, '/inventory/movements', 'Product', go(ui, '/inventory/movements'));
  steps['reports'] = await timed(ui, '/reports', 'Reports', go(ui, '/reports'));
  await ui.session.click(await ui.findXPath(`//button[starts-with(@aria-label, 'Period:')]`, 'the period menu'));
  await ui.see('Last 3 months');
  steps['reports › last 3 months'] = await timed(ui, '/reports', 'Last 3 months', () => ui.click('Last 3 months'));
  steps['sales list'] = await timed(ui, '/sales', 'Sales', go(ui, '/sales'));
  const saleId = (await bridgeDriver(appSession).all("SELECT id FROM docs WHERE collection = 'sales' ORDER BY rowid DESC LIMIT 1"))[0].id;
  steps["a sale's page"] = await timed(ui, `/sales/${saleId}`, 'Product', go(ui, `/sales/${saleId}`));
  steps['inventory'] = await timed(ui, '/inventory', 'Product', go(ui, '/inventory'));
  const productId = (await bridgeDriver(appSession).all("SELECT id FROM docs WHERE collection = 'inventory_items' ORDER BY id LIMIT 1"))[0].id;
  steps["a product's page"] = await timed(ui, `/inventory/${productId}`, 'Product 1', go(ui, `/inventory/${productId}`));
  steps['shifts'] = await timed(ui, '/shifts', 'Shifts', go(ui, '/shifts'));
  const memoryAfter = webMemory(h);
  return { steps, memoryBefore, memoryAfter };
}

/** The year's sales through the Export page: seconds to the saved notice, and the progress it showed. */
async function exportSales(store) {
  const { ui, h } = store;
  const file = join(h.home, `${store.kind}-sales.csv`);
  h.answerFileChoosers([file]);
  await ui.session.execute('location.hash = "/settings/export"');
  await ui.see('Export sales');
  const first = new Date(Date.now() - 366 * DAY_MS).toISOString().slice(0, 10);
  const today = new Date(Date.now() + DAY_MS).toISOString().slice(0, 10);
  // A date field takes no typed keys under WebDriver: its value is set as the browser's picker sets it.
  const setDay = (css, day) =>
    ui.session.execute(
      `const input = document.querySelector(arguments[0]);
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[1]);
       input.dispatchEvent(new Event('input', { bubbles: true }));`,
      css,
      day,
    );
  await setDay('#export-from', first);
  await setDay('#export-to', today);
  const progress = new Set();
  const started = Date.now();
  await ui.click('Export sales');
  await waitFor(
    async () => {
      const text = await ui.bodyText();
      const shown = /Exporting\.\.\. ([\d,]+) rows?/.exec(text);
      if (shown) progress.add(shown[1]);
      return /Saved [\d,]+ rows? to /.test(text);
    },
    { timeout: 300_000, interval: 50, what: 'the saved notice' },
  );
  const seconds = (Date.now() - started) / 1000;
  const rows = readFileSync(file, 'utf8').split('\r\n').length - 2;
  const bytes = statSync(file).size;
  rmSync(file, { force: true });
  return { seconds, rows, bytes, progressShown: progress.size };
}

/** One sale at the till: the search, the product into the cart, Complete to the painted receipt. */
async function tillSale(store, search) {
  const { ui } = store;
  const times = {};
  await ui.session.execute('location.hash = "/pos"');
  const scan = 'input[aria-label="Scan a barcode, or search products by name or code"]';
  await waitFor(() => ui.session.execute('return document.querySelector(arguments[0]) !== null', scan), { what: 'the till' });
  // The till opened, and settled: the step is the search, not the till's own start.
  await waitFor(() => ui.session.execute('return document.querySelector(\'[aria-busy="true"]\') === null'), { what: 'the till settled' });
  await sleep(500);
  // The product among the search's results: the last sale's receipt names it too.
  times['till: search to the product shown'] = await timed(ui, '/pos', search, () => ui.fillCss(scan, search), { within: '[role="option"]' });
  const option = await ui.findXPath(`//*[@role='option' and contains(normalize-space(), '${search}')]`, `${search} found`);
  await ui.session.click(option);
  await ui.see('1 item');
  await sleep(300);
  await ui.click('Exact');
  times['till: Complete → receipt'] = await timed(ui, '/pos', 'Scan the next item to start a new sale', () => ui.click('Complete sale', { startsWith: true }));
  return times;
}

async function shot(appSession, name) {
  const png = await appSession.session.screenshot();
  const { writeFileSync } = await import('node:fs');
  const path = join(process.env.KAVRA_BENCH_SHOTS ?? '/tmp', `kavra-owner-${name}.png`);
  writeFileSync(path, Buffer.from(png, 'base64'));
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor((list.length - 1) / 2)];

const results = {};
for (const [kind, shape] of STORES) {
  const store = await prepare(kind, shape);
  try {
    console.error(`${kind}: filled in ${store.fillSeconds.toFixed(1)} s`);
    const rounds = [];
    for (let round = 0; round < ROUNDS; round++) rounds.push(await walk(store, round));
    // The screens left: back to the till for a minute, as between customers.
    await store.ui.session.execute('location.hash = "/pos"');
    await sleep(60_000);
    const memoryLeft = webMemory(store.h);
    const exported = await exportSales(store);
    await startShift(store.ui);
    // A few sales: the till is measured by its own benchmark; these check that a year does not slow it.
    const till = [];
    for (let sale = 0; sale < TILL_SALES; sale++) {
      till.push(
        await tillSale(store, 'Product 1').catch(async (error) => {
          // A sale that could not be rung up leaves its steps out; the screens' figures still stand.
          console.error(`${kind}: till sale ${sale + 1} failed: ${error.message}`);
          await shot(store.appSession, `${kind}-till`).catch(() => undefined);
          return {};
        }),
      );
    }
    const steps = {};
    for (const name of Object.keys(rounds[0].steps)) steps[name] = median(rounds.map((r) => r.steps[name]));
    for (const name of new Set(till.flatMap((t) => Object.keys(t)))) steps[name] = median(till.flatMap((t) => (name in t ? [t[name]] : [])));
    results[kind] = {
      steps,
      rounds: rounds.map((r) => r.steps),
      memory: { start: rounds[0].memoryBefore, afterWalks: rounds.map((r) => r.memoryAfter), left: memoryLeft },
      exported,
    };
    console.error(`${kind}: ${JSON.stringify(results[kind])}`);
  } finally {
    // A web process still writing its shader cache can make removing the folder fail; the figures are in.
    await store.h.stop().catch((error) => console.error(`stopping the ${kind} store: ${error.message}`));
  }
}

if (!results.floor) {
  // Only the year was asked for (KAVRA_BENCH_ONLY_YEAR, to look at its native calls): no ratios to print.
  console.log(JSON.stringify(results));
  process.exit(0);
}
const { floor, year } = results;
console.log(`The owner's screens in the real window: a year of a busy shop beside a nearly empty store, median of ${ROUNDS} fresh starts of the page`);
console.log(`${''.padEnd(36)}   year ms  floor ms   ratio  target`);
for (const name of Object.keys(year.steps)) {
  if (floor.steps[name] === undefined) continue;
  const ratio = year.steps[name] / floor.steps[name];
  const target = name.startsWith('till') ? (ratio <= TILL_NOISE ? 'no slower' : 'SLOWER') : ratio <= 1.5 && year.steps[name] <= 1000 ? 'met' : 'NOT met';
  console.log(`${name.padEnd(36)} ${year.steps[name].toFixed(0).padStart(9)} ${floor.steps[name].toFixed(0).padStart(9)} ${ratio.toFixed(2).padStart(7)}  ${target}`);
}
for (const [kind, r] of Object.entries(results)) {
  const e = r.exported;
  console.log(`export of the ${kind}'s sales: ${e.rows} rows, ${(e.bytes / 1e6).toFixed(1)} MB in ${e.seconds.toFixed(2)} s (${Math.round(e.rows / e.seconds)} rows/s), progress shown ${e.progressShown} times`);
}
for (const [kind, r] of Object.entries(results)) {
  const m = r.memory;
  const peak = Math.max(...m.afterWalks);
  console.log(`web process, ${kind}: ${m.start.toFixed(0)} MiB at sign-in, ${m.afterWalks.map((v) => v.toFixed(0)).join(' / ')} MiB after each walk (growth ${(peak - m.start).toFixed(0)} MiB), ${m.left.toFixed(0)} MiB a minute after leaving the screens`);
}
console.log(JSON.stringify(results));
