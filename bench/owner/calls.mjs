#!/usr/bin/env node
// The owner's screens' reads, timed apart on a year of a busy shop and on a
// nearly empty store, through the real engine, the SQL driver and kavra-host:
// which call of a screen costs what, before the window adds its own work.
//
//   node bench/owner/calls.mjs [--host build/kavra-host] [--runs 3]
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';
import { HISTORY_START_MS } from '../engine/history.mjs';
import { DEVICE_ID, KEY, setUp } from '../engine/setup.mjs';
import { msSince, now, timeIt } from '../lib/table.mjs';
import { fillOwnerYear, YEAR } from './year.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const { options, engineLib, hostLib } = await setUp({ runs: 3 });
const { DesktopDriver, Engine, deviceRefOf } = engineLib;
const load = async (path) => (await runnerImport(join(root, path))).module;
const reportsData = await load('web/reports/data.ts');
const periods = await load('web/reports/periods.ts');
const exportData = await load('web/store/screens/export-data.ts');
const customers = await load('web/products/customers.ts');

const DAY_MS = 86_400_000;
const FLOOR = { products: 3, sales: 30, customers: 2, variantEvery: 2 };

async function open(host, name, shape) {
  await host.invoke('db_open', { path: name, key: KEY });
  const driver = new DesktopDriver(host.invoke, { batch: true });
  const engine = await Engine.open({ driver, deviceId: DEVICE_ID });
  const start = now();
  await fillOwnerYear(driver, { deviceId: DEVICE_ID, deviceRef: deviceRefOf(DEVICE_ID), shape });
  return { engine, driver, fillSeconds: msSince(start) / 1000 };
}

async function measure(engine, runs) {
  const at = HISTORY_START_MS + 364 * DAY_MS + 6 * 3_600_000;
  const day = { from: at - 6 * 3_600_000, to: at + 18 * 3_600_000 };
  const month = { from: at - 18 * DAY_MS, to: at };
  const customer = { id: 'cust-12', name: 'Customer 12', phone_no: '08000000012', email: 'customer12@example.com' };
  const saver = { saveFileText: async () => '/dev/null' };
  // The periods Reports opens on (this week, beside the same days of the week before) and its "Last 3 months".
  const report = (period) => {
    const range = periods.reportRange(period, at, 0);
    return { range, before: periods.comparisonFor(period, range, at, 0).range };
  };
  const week = report('this_week');
  const months = report('last_3_months');
  const calls = [
    ['dashboard: a day\'s insight', () => engine.salesInsight(day)],
    ['dashboard: seven days of insight', () => Promise.all(Array.from({ length: 7 }, (_, i) => engine.salesInsight({ from: day.from - i * DAY_MS, to: day.to - i * DAY_MS })))],
    ['facets: sellers', () => engine.salesPeople()],
    ['facets: customers', () => engine.salesCustomers()],
    ['facets: unconfirmed', () => engine.unconfirmedPayments()],
    ['facets: coverage', () => engine.salesCoverage()],
    ['stock movements: first page', () => engine.listStockMovements({ limit: 25 })],
    ['stock movements: operators', () => engine.stockMovementOperators()],
    ['stock movements: operators of a product', () => engine.stockMovementOperators('65f0c1aa0000000000000010')],
    ['customer panel: one customer\'s sales and figures', async () => customers.customerPurchaseStats(await engine.customerSales(customer), customer)],
    ['customers list', () => engine.queryCustomers({ limit: 20 })],
    // The sales list opens on this month, beside the month before, with its first page.
    ['sales list: a month, and the net of the one before', () => Promise.all([engine.salesInsight(month), engine.salesNetRevenue({ from: month.from - 30 * DAY_MS, to: month.from })])],
    ['sales list: first page', () => Promise.all([engine.listSalesFiltered({ ...month, limit: 20 }), engine.countSalesFiltered(month)])],
    // A sales list page (and the dashboard's recent sales) carries the all-time revenue.
    ['sales list: all-time revenue', () => engine.salesRevenueTotal()],
    ['sales list: the whole summary it replaced', () => engine.salesSummary({})],
    ['reports: this week, its overview', () => reportsData.loadReportData(engine, week.range, { detail: 'overview' })],
    ['reports: the week before, as its comparison', () => reportsData.loadReportData(engine, week.before, { detail: 'comparison' })],
    ['reports: last 3 months, its overview', () => reportsData.loadReportData(engine, months.range, { detail: 'overview' })],
    ['reports: the 3 months before, as their comparison', () => reportsData.loadReportData(engine, months.before, { detail: 'comparison' })],
    // What the other tabs and the files read.
    ['reports: last 3 months, whole', () => reportsData.loadReportData(engine, months.range)],
    ['export: every sale', () => exportData.exportDataCsv(engine, saver, 'sales', { fromDay: '2025-01-01', toDay: '2026-12-31' })],
  ];
  const out = {};
  for (const [label, call] of calls) out[label] = (await timeIt(call, runs)).ms;
  return out;
}

const h = new hostLib.KavraHost();
try {
  const year = await open(h, 'owner-year.db', YEAR);
  console.log(`year filled in ${year.fillSeconds.toFixed(1)} s`);
  const yearTimes = await measure(year.engine, options.runs);
  await h.invoke('db_close', {});
  const floor = await open(h, 'owner-floor.db', FLOOR);
  const floorTimes = await measure(floor.engine, options.runs);
  console.log(`${''.padEnd(44)}  year ms  floor ms  ratio`);
  for (const [label, ms] of Object.entries(yearTimes)) {
    console.log(`${label.padEnd(44)} ${ms.toFixed(1).padStart(8)} ${floorTimes[label].toFixed(1).padStart(9)} ${(ms / floorTimes[label]).toFixed(1).padStart(6)}`);
  }
  console.log(JSON.stringify({ year: yearTimes, floor: floorTimes }));
} finally {
  await h.close();
}
