// A walk through the whole application of an offline store, as its owner, in
// the real window: every path of the route table lands where it should, shows
// its screen (never a stand-in or the crash view) and logs no error; the
// reports show the day's sale and a product has its page. Screenshots of the
// till after a sale go to KAVRA_E2E_SHOTS when it names a folder.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { assert, assertEqual, sleep, waitFor } from '../lib/harness.mjs';
import { setUpStore } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

// Path, where an offline owner lands, and a text the screen shows there.
const OWNER_OFFLINE = [
  ['/', '/', 'Dashboard'],
  ['/dashboard', '/', 'Dashboard'],
  ['/pos', '/pos', 'My sales'],
  ['/my-sales', '/my-sales', 'My sales'],
  ['/orders', '/orders', 'Orders is not available without a Kavra account'],
  ['/orders/new', '/orders/new', 'Orders is not available without a Kavra account'],
  ['/orders/o1', '/orders/o1', 'Orders is not available without a Kavra account'],
  ['/sales', '/sales', 'Sales'],
  ['/reports', '/reports', 'Reports'],
  ['/reports/end-of-day', '/reports/end-of-day', 'End of day'],
  ['/shifts', '/shifts', 'Shifts'],
  ['/inventory', '/inventory', 'Inventory'],
  ['/inventory/movements', '/inventory/movements', 'Stock movements'],
  ['/customers', '/customers', 'Customers'],
  ['/custom-orders', '/custom-orders', 'Custom orders is not available without a Kavra account'],
  ['/wallet', '/wallet', 'Wallet is not available without a Kavra account'],
  ['/ledger', '/ledger', 'Ledger is not available without a Kavra account'],
  ['/sync', '/sync', 'Sending to Kavra is not available without a Kavra account'],
  ['/settings/business', '/settings/business', 'Store name'],
  ['/settings/taxes', '/settings/taxes', 'Taxes'],
  ['/settings/account', '/settings/account', 'Switch user'],
  ['/settings/security', '/settings/security', 'Password and recovery'],
  ['/settings/lock', '/settings/lock', 'Password and recovery'],
  ['/settings/shifts', '/settings/shifts', 'Shifts and cash drawer'],
  ['/settings/till', '/settings/till', 'Sales open at once'],
  ['/settings/receipt', '/settings/receipt', 'Receipt'],
  ['/settings/users', '/settings/users', 'Staff'],
  ['/settings/backup', '/settings/backup', 'Backup'],
  ['/settings/link', '/settings/link', 'Link to cloud'],
  ['/settings/export', '/settings/export', 'Export data'],
  ['/settings/locations', '/settings/locations', 'Locations is not available without a Kavra account'],
  ['/settings/help', '/settings/help', 'Help and support'],
  ['/settings', '/settings/account', 'Switch user'],
  ['/no-such-page', '/', 'Dashboard'],
];

const STAND_IN = 'is not ready yet';
const CRASHED = ['Something went wrong', 'kavra keeps stopping here'];

/** Collects console errors and uncaught errors of the page from now on. */
async function watchErrors(ui) {
  await ui.session.execute(`
    if (!window.__walkErrors) {
      window.__walkErrors = [];
      const original = console.error;
      console.error = (...args) => { window.__walkErrors.push(args.map(String).join(' ')); original(...args); };
      window.addEventListener('error', (e) => window.__walkErrors.push(e.message));
      window.addEventListener('unhandledrejection', (e) => window.__walkErrors.push(String(e.reason)));
    }`);
}

async function takeErrors(ui) {
  return ui.session.execute('const e = window.__walkErrors.splice(0); return e;');
}

async function shoot(session, name) {
  const folder = process.env.KAVRA_E2E_SHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  const png = await session.call('GET', '/screenshot');
  writeFileSync(join(folder, `${name}.png`), Buffer.from(png, 'base64'));
}

/** Opens every path and checks where it lands and what it shows; returns the problems found. */
async function walkRoutes(ui, table) {
  const problems = [];
  for (const [path, lands, shows] of table) {
    await ui.go(path);
    try {
      await ui.waitForPath(lands, `${path} landing on ${lands}`, 15_000);
      await ui.see(shows, 15_000);
    } catch (error) {
      problems.push(`${path}: ${error.message}`);
      continue;
    }
    await sleep(250);
    const text = await ui.bodyText();
    if (text.includes(STAND_IN)) problems.push(`${path}: shows a stand-in`);
    for (const crash of CRASHED) if (text.includes(crash)) problems.push(`${path}: shows the crash view`);
    const errors = await takeErrors(ui);
    if (errors.length) problems.push(`${path}: console errors ${JSON.stringify(errors)}`);
  }
  return problems;
}

export async function walkSuite(t, h) {
  const app = await h.launch();
  const ui = new Ui(app.session);
  await app.session.call('POST', '/window/rect', { width: 1280, height: 800 }).catch(() => {});

  await t.test('an offline owner sells once, and the receipt keeps the till in the window', async () => {
    await setUpStore(ui);
    await ui.waitForPath('/', 'the dashboard after set-up', 30_000);
    await watchErrors(ui);
    await ui.go('/inventory');
    await ui.click('New product');
    await ui.fill('Name', 'Zobo 50cl');
    await ui.click('New category');
    await ui.fillCss('input[aria-label="New category name"]', 'Drinks');
    await ui.click('Add');
    await waitFor(
      () => ui.session.execute(`return [...document.querySelectorAll('select')].some((s) => s.selectedOptions[0]?.textContent === 'Drinks')`),
      { what: 'the new category chosen' },
    );
    await ui.fill('Selling price (₦)', '250');
    await ui.fill('In stock now', '24');
    await ui.click('Add product');
    await ui.see('Zobo 50cl');
    await ui.go('/pos');
    await ui.see('Start your shift', 20_000);
    await ui.fill('Cash in your drawer (₦)', '5000');
    await ui.click('Start shift', { inDialog: true });
    await shoot(app.session, 'till-cart-empty');
    await ui.fillCss('input[aria-label="Scan a barcode, or search products by name or code"]', 'Zobo');
    const option = await ui.findXPath(`//*[@role='option' and contains(normalize-space(), 'Zobo 50cl')]`, 'the product found');
    await ui.session.click(option);
    await ui.see('₦250');
    await shoot(app.session, 'till-cart');
    const toggle = await ui.session.execute(`
      const s = document.querySelector('[role="switch"]');
      const r = s.getBoundingClientRect();
      return { name: s.getAttribute('aria-labelledby') && document.getElementById(s.getAttribute('aria-labelledby'))?.innerText, width: Math.round(r.width), height: Math.round(r.height) };`);
    assertEqual(toggle, { name: 'Print the receipt', width: 44, height: 26 }, 'the print switch');
    await ui.click('500');
    await ui.click('Complete sale', { startsWith: true });
    await ui.see('Scan the next item to start a new sale', 20_000);
    await sleep(500);
    await shoot(app.session, 'till-receipt');
    const fits = await ui.session.execute(`
      const hint = [...document.querySelectorAll('*')].find((e) => e.childElementCount === 0 && e.textContent === 'Scan the next item to start a new sale');
      const r = hint.getBoundingClientRect();
      return { hintInWindow: r.bottom <= window.innerHeight, pageScrolls: document.scrollingElement.scrollHeight > window.innerHeight };`);
    assertEqual(fits, { hintInWindow: true, pageScrolls: false }, 'the till after a sale at 1280 x 800');
    assertEqual(await takeErrors(ui), [], 'console errors while selling');
  });

  await t.test('every path of the route table lands on its screen for the owner', async () => {
    const problems = await walkRoutes(ui, OWNER_OFFLINE);
    assertEqual(problems, [], 'paths');
  });

  await t.test('the reports show the sale, and the product has its page', async () => {
    await ui.go('/reports');
    await ui.see('₦250', 20_000);
    await shoot(app.session, 'reports');
    await ui.go('/inventory');
    await ui.findXPath(`//tr[contains(normalize-space(), 'Zobo 50cl')]`, 'the product row');
    await ui.session.execute(`[...document.querySelectorAll('tr')].find((r) => r.innerText.includes('Zobo 50cl')).click()`);
    await waitFor(async () => /^\/inventory\/[^/]+$/.test(await ui.path()), { what: 'the product page' });
    await ui.see('Stock history', 15_000);
    await ui.see('23', 15_000);
    const text = await ui.bodyText();
    assert(!text.includes(STAND_IN), 'the product page is a stand-in');
    await shoot(app.session, 'product');
    assertEqual(await takeErrors(ui), [], 'console errors');
  });

  await app.closeButton();
}
