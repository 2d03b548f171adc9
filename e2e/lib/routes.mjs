// Walking the route table in the real window: each path is opened, must land
// where it should and show its screen, never a stand-in or the crash view, and
// the page may log no error on the way. Screenshots go to KAVRA_E2E_SHOTS when
// it names a folder.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { sleep } from './harness.mjs';

export const STAND_IN = 'is not ready yet';
const CRASHED = ['Something went wrong', 'kavra keeps stopping here'];

/** Collects console errors and uncaught errors of the page from now on. */
export async function watchErrors(ui) {
  await ui.session.execute(`
    if (!window.__walkErrors) {
      window.__walkErrors = [];
      const original = console.error;
      console.error = (...args) => { window.__walkErrors.push(args.map(String).join(' ')); original(...args); };
      window.addEventListener('error', (e) => window.__walkErrors.push(e.message));
      window.addEventListener('unhandledrejection', (e) => window.__walkErrors.push(String(e.reason)));
    }`);
}

/** The errors collected since the last call. */
export function takeErrors(ui) {
  return ui.session.execute('return window.__walkErrors ? window.__walkErrors.splice(0) : [];');
}

export async function shoot(session, name) {
  const folder = process.env.KAVRA_E2E_SHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  const png = await session.screenshot();
  writeFileSync(join(folder, `${name}.png`), Buffer.from(png, 'base64'));
}

/**
 * Opens every [path, lands, shows] of the table and checks where it lands and
 * what it shows; returns the problems found, one line each.
 */
export async function walkRoutes(ui, table) {
  await watchErrors(ui);
  const problems = [];
  for (const [path, lands, shows] of table) {
    await ui.go(path);
    try {
      await ui.waitForPath(lands, `${path} landing on ${lands}`, 15_000);
      await ui.see(shows, 15_000);
    } catch (error) {
      const title = await ui.session.execute(`return document.querySelector('main h1, h1')?.innerText ?? ''`).catch(() => '');
      problems.push(`${path}: ${error.message} (titled "${title}")`);
      continue;
    }
    problems.push(...(await problemsOn(ui, lands)).map((problem) => `${path}: ${problem}`));
  }
  return problems;
}

/**
 * What is wrong with the screen that landed on `lands`, once it had a moment
 * to settle: it moved on, is a stand-in or the crash view, or logged errors.
 */
export async function problemsOn(ui, lands) {
  // A redirect or a late crash shows a moment after the screen first draws.
  await sleep(250);
  const problems = [];
  if ((await ui.path()) !== lands) problems.push(`moved on to ${await ui.path()}`);
  const text = await ui.bodyText();
  if (text.includes(STAND_IN)) problems.push('shows a stand-in');
  for (const crash of CRASHED) if (text.includes(crash)) problems.push('shows the crash view');
  const errors = await takeErrors(ui);
  if (errors.length) problems.push(`console errors ${JSON.stringify(errors)}`);
  return problems;
}

/** Paths an owner opens in either mode, where each lands, and a text its screen shows. */
export const OWNER_IN_BOTH_MODES = [
  ['/', '/', 'Dashboard'],
  ['/dashboard', '/', 'Dashboard'],
  ['/pos', '/pos', 'My sales'],
  ['/my-sales', '/my-sales', 'My sales'],
  ['/sales', '/sales', 'Sales'],
  ['/reports', '/reports', 'Reports'],
  ['/reports/end-of-day', '/reports/end-of-day', 'End of day'],
  ['/shifts', '/shifts', 'Shifts'],
  ['/inventory', '/inventory', 'Inventory'],
  ['/inventory/movements', '/inventory/movements', 'Stock movements'],
  ['/customers', '/customers', 'Customers'],
  ['/settings/taxes', '/settings/taxes', 'Taxes'],
  ['/settings/shifts', '/settings/shifts', 'Shifts and cash drawer'],
  ['/settings/till', '/settings/till', 'Sales open at once'],
  ['/settings/receipt', '/settings/receipt', 'Receipt'],
  ['/settings/users', '/settings/users', 'Staff'],
  ['/settings/export', '/settings/export', 'Export data'],
  ['/settings/help', '/settings/help', 'Help and support'],
  ['/no-such-page', '/', 'Dashboard'],
];

/** The paths only an owner may open, in either mode. */
export const OWNER_ONLY = ['/settings/business', '/settings/money', '/settings/taxes', '/settings/team', '/settings/roles', '/settings/users', '/settings/backup', '/settings/link'];

/** Where a cashier lands from each path: their own sales, or else the till. */
export const cashierLandings = (table) =>
  table.map(([path]) => (path === '/my-sales' ? [path, path, 'My sales'] : [path, '/pos', 'My sales']));

/** The owner's landings with the owner's own pages sending the role home to "/". */
export const homeFor = (table, refused) => [
  ...table.map(([path, lands, shows]) => (refused.includes(path) ? [path, '/', 'Dashboard'] : [path, lands, shows])),
  ...refused.filter((path) => !table.some(([p]) => p === path)).map((path) => [path, '/', 'Dashboard']),
];

// Path, where an offline owner lands, and a text the screen shows there.
export const OWNER_OFFLINE = [
  ...OWNER_IN_BOTH_MODES,
  ['/orders', '/orders', 'Orders is not available without a Kavra account'],
  ['/orders/new', '/orders/new', 'Orders is not available without a Kavra account'],
  ['/orders/o1', '/orders/o1', 'Orders is not available without a Kavra account'],
  ['/custom-orders', '/custom-orders', 'Custom orders is not available without a Kavra account'],
  ['/wallet', '/wallet', 'Wallet is not available without a Kavra account'],
  ['/ledger', '/ledger', 'Ledger is not available without a Kavra account'],
  ['/sync', '/sync', 'Sending to Kavra is not available without a Kavra account'],
  ['/settings/business', '/settings/business', 'Store name'],
  ['/settings/account', '/settings/account', 'Switch user'],
  ['/settings/security', '/settings/security', 'Password and recovery'],
  ['/settings/lock', '/settings/lock', 'Password and recovery'],
  ['/settings/backup', '/settings/backup', 'Backup'],
  ['/settings/link', '/settings/link', 'Link to cloud'],
  ['/settings/locations', '/settings/locations', 'Locations is not available without a Kavra account'],
  ['/settings', '/settings/account', 'Switch user'],
];

// A manager is sent home from the owner's own pages; a cashier has the till and their own sales.
export const MANAGER_OFFLINE = homeFor(OWNER_OFFLINE, OWNER_ONLY);
export const CASHIER_OFFLINE = cashierLandings(MANAGER_OFFLINE);
