// Every screen whole at the smallest window and at the usual one: an offline
// store holding the largest amounts it allows and long names, walked as its
// owner, a manager and a cashier at 1024 x 768 and 1280 x 800. On each screen
// no table column may be narrower than its title, no amount cut or broken, no
// element past the window's edge out of reach, and no two texts drawn over
// each other. Then, from the keyboard, every form dialog of the walk opens and
// closes and hands focus back to where it was opened. The screenshots of the
// walk stay in the folder the run prints.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { appShown, saveCloudSettings, startOwnStandin } from '../lib/cloud.mjs';
import { assert, assertEqual, sleep, waitFor } from '../lib/harness.mjs';
import { layoutProblems, setViewport } from '../lib/layout.mjs';
import { CASHIER_OFFLINE, MANAGER_OFFLINE, OWNER_IN_BOTH_MODES, OWNER_OFFLINE, takeErrors, watchErrors } from '../lib/routes.mjs';
import { addProduct, addStaff, CASHIER, MANAGER, putInCart, setUpStore, signIn, startShift, switchUser } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const SIZES = [
  [1024, 768],
  [1280, 800],
];

// The dearest product the store takes, in the largest stock it takes, with a
// long name; and one sold by the loaf.
const DEAR = { name: 'Adunni family-size sliced agege bread with butter', category: 'Bakery', price: '99999999.99', stock: '100000' };
const LOAF = { name: 'Agege bread', category: 'Bakery', price: '850', stock: '15', unit: 'loaf' };

/**
 * Each path a role lands on once, with a text its screen shows (the home
 * screen's "Dashboard" is the sidebar's, which a collapsed sidebar hides).
 */
const landings = (table) => [...new Map(table.map(([, lands, shows]) => [lands, lands === '/' ? '' : shows])).entries()];

const slug = (path) => path.replace(/^\//, '').replace(/[^a-z0-9]+/gi, '-') || 'home';

/** The folder the screenshots of the walks go to, named once per run. */
let shotFolder = null;
function shots() {
  if (!shotFolder) {
    shotFolder = process.env.KAVRA_E2E_SHOTS ?? mkdtempSync(join(tmpdir(), 'kavra-layout-'));
    mkdirSync(shotFolder, { recursive: true });
    console.log(`# layout screenshots in ${shotFolder}`);
  }
  return shotFolder;
}

/**
 * Opens each [path, text shown] at both sizes as `role`, shoots it and gives
 * its layout faults, one line each.
 */
async function walkLayouts(ui, role, table) {
  const problems = [];
  for (const [width, height] of SIZES) {
    await setViewport(ui.session, width, height);
    for (const [path, shows] of table) {
      await ui.go(path);
      try {
        await ui.waitForPath(path, path, 15_000);
        await ui.see(shows, 15_000);
        await waitFor(() => ui.session.execute(`return !document.querySelector('[aria-busy="true"]')`), { timeout: 15_000, what: 'the screen loaded' });
      } catch (error) {
        problems.push(`${width}x${height} ${path}: ${error.message}`);
        continue;
      }
      await ui.dismissToasts().catch(() => {});
      // The screen's figures and fonts settle a moment after it first draws.
      await sleep(400);
      writeFileSync(join(shots(), `${role}-${width}-${slug(path)}.png`), Buffer.from(await ui.session.screenshot(), 'base64'));
      for (const problem of await layoutProblems(ui.session)) problems.push(`${width}x${height} ${path}: ${problem}`);
    }
  }
  return problems;
}

export async function layoutSuite(t, h) {
  const app = await h.launch();
  const ui = new Ui(app.session);
  await setViewport(app.session, 1280, 800);
  let productPath = null;

  await t.test('an owner sets up a store with the largest amounts it allows and sells the dearest product', async () => {
    await setUpStore(ui);
    await ui.waitForPath('/', 'the dashboard after set-up', 30_000);
    await watchErrors(ui);
    await addProduct(ui, DEAR);
    await addLoaf(ui);
    await startShift(ui);
    // The notice that the shift started leaves the customer's "Add" uncovered.
    const covered = await ui.session.execute(`
      const add = [...document.querySelectorAll('[aria-label="Payment"] button')].find((b) => b.innerText.trim().startsWith('Add'));
      const a = add.getBoundingClientRect();
      const toasts = [...document.querySelectorAll('.kavra-toast')];
      return { shown: toasts.map((t) => t.innerText.trim()), over: toasts.some((t) => { const r = t.getBoundingClientRect(); return r.left < a.right && r.right > a.left && r.top < a.bottom && r.bottom > a.top; }) };`);
    assert(covered.shown.some((text) => text.includes('Your shift has started.')), `the shift's notice did not show: ${JSON.stringify(covered.shown)}`);
    assertEqual(covered.over, false, "a notice over the customer's Add");
    await putInCart(ui, 'family-size', DEAR.name);
    await ui.see('₦99,999,999.99');
    await ui.click('Transfer', { startsWith: true });
    await ui.click('Complete sale', { startsWith: true });
    await ui.see('Scan the next item to start a new sale', 20_000);
    // The owner's till keeps the dearest product in its cart for the walk.
    await putInCart(ui, 'family-size', DEAR.name);
    await ui.go('/inventory');
    await ui.see('15 loaves', 15_000);
    await ui.session.execute(`[...document.querySelectorAll('tr')].find((r) => r.innerText.includes(arguments[0])).click()`, DEAR.name);
    await waitFor(async () => /^\/inventory\/[^/]+$/.test(await ui.path()), { what: 'the product page' });
    productPath = await ui.path();
    await addStaff(ui, MANAGER);
    await addStaff(ui, CASHIER);
    assertEqual(await takeErrors(ui), [], 'console errors');
  });

  const walk = (role, table) => walkLayouts(ui, role, table);

  await t.test("the owner's screens are whole at both sizes", async () => {
    assert(productPath, 'the set-up made no product page');
    await setViewport(app.session, 1280, 800);
    await ui.go('/');
    const name = await ui.session.execute(`
      const name = document.querySelector('aside[aria-label="Sidebar"] span[title]');
      return { text: name?.innerText.replace(/\\s+/g, ' '), cut: !name || name.scrollHeight > name.clientHeight + 1 || name.scrollWidth > name.clientWidth + 1 };`);
    assertEqual(name, { text: 'Mama Put Provisions', cut: false }, "the sidebar's store name at 1280 x 800");
    assertEqual(await walk('owner', [...landings(OWNER_OFFLINE), [productPath, 'Stock history']]), [], 'layout faults');
  });

  await t.test('every form dialog opened from the keyboard hands focus back to its opener when it closes', async () => {
    assert(productPath, 'the set-up made no product page');
    await setViewport(app.session, 1024, 768);
    const missed = [];
    for (const [path, opener, item] of keyboardDialogs(productPath)) {
      const what = `${path} ${opener}${item ? ` › ${item}` : ''}`;
      try {
        const landed = await openAndCloseByKeyboard(ui, path, opener, item);
        // The till hands focus to its scan field when its own dialogs close, ready for the next scan.
        const fine = landed === 'opener' || (path === '/pos' && landed === 'home');
        if (!fine) missed.push(`${what}: focus went to ${landed}`);
      } catch (error) {
        missed.push(`${what}: ${error.message}`);
        // Whatever stayed open (a menu, a dialog) closes, so the next step starts clean.
        for (let i = 0; i < 3; i += 1) await press(ui, ESCAPE);
        await ui.go('/');
      }
    }
    assertEqual(missed, [], 'dialogs that left focus elsewhere');
  });

  await t.test("a manager's screens are whole at both sizes", async () => {
    await ui.go('/');
    await switchUser(ui);
    await signIn(ui, MANAGER);
    await ui.waitForPath('/', 'the manager on the dashboard', 20_000);
    assertEqual(await walk('manager', landings(MANAGER_OFFLINE)), [], 'layout faults');
  });

  await t.test("a cashier's screens are whole at both sizes", async () => {
    await ui.go('/');
    await switchUser(ui);
    await signIn(ui, CASHIER);
    await ui.waitForPath('/pos', 'the cashier on the till', 20_000);
    assertEqual(await walk('cashier', landings(CASHIER_OFFLINE)), [], 'layout faults');
  });

  await app.closeButton();
}

// A linked owner's online screens, with an order for a customer of a long
// name and the largest amounts.
const CLIENT_ID = 'kavra-desktop-e2e';
const ONLINE_OWNER = { email: 'ada@suya.example', password: 'Suya-Spot-2026', user: { name: 'Ada Eze' } };
const CUSTOMER = { id: 'c-adunni', name: 'Adunni Oluwaseun Bakare-Williams', phone_no: '08031234567', email: 'adunni@mail.example' };
const SUYA = { id: 'p-suya', name: 'Beef suya family tray', price: 9_999_999_999, cost_price: 0, quantity_in_stock: 100_000, SKU: 'SKU-SUYA' };
const ORDER = {
  id: 'o-adunni',
  reference: 'ORD-1001',
  items: [{ item_id: SUYA.id, name: SUYA.name, quantity: 100, price: SUYA.price / 100 }],
  owner: { name: CUSTOMER.name, phone_no: CUSTOMER.phone_no, email: CUSTOMER.email },
  customer_id: CUSTOMER.id,
  eta: '2026-12-24T12:00:00.000Z',
  location: 'Lekki Phase 1',
  timeline: [{ date: '2026-12-01T09:00:00.000Z', status: 'created', note: null, location: null }],
  created_at: '2026-12-01T09:00:00.000Z',
};
const BUSINESS = { id: 'b-suya-layout', name: 'Suya Spot Lekki', seed: { orders: [ORDER] } };
const ONLINE_ONLY = [
  ['/orders', 'ORD-1001'],
  [`/orders/${ORDER.id}`, 'Lekki Phase 1'],
  ['/orders/new', 'Choose a customer'],
  ['/custom-orders', ''],
  ['/wallet', ''],
  ['/ledger', ''],
  ['/sync', ''],
  ['/settings/locations', ''],
  ['/settings/team', ''],
  ['/settings/roles', ''],
];

export async function layoutOnlineSuite(t, h) {
  const standin = await startOwnStandin({ clientId: CLIENT_ID, accounts: [{ ...ONLINE_OWNER, businesses: [BUSINESS] }] });
  standin.putDoc(BUSINESS.id, 'customers', CUSTOMER.id, CUSTOMER);
  standin.putDoc(BUSINESS.id, 'inventory_items', SUYA.id, SUYA);
  try {
    saveCloudSettings(h, { apiBaseUrl: standin.address, clientId: CLIENT_ID });
    const app = await h.launch();
    const ui = new Ui(app.session);
    await setViewport(app.session, 1280, 800);
    let signedIn = false;
    await t.test('a linked owner signs in', async () => {
      await ui.see('How do you want to run kavra?', 20_000);
      await ui.clickText('Use my Kavra online account');
      await ui.fill('Email', ONLINE_OWNER.email);
      await ui.fill('Password', ONLINE_OWNER.password);
      await ui.click('Sign in');
      await appShown(app, 'the application after signing in');
      signedIn = true;
    });
    if (!signedIn) {
      t.skip("the linked owner's screens", 'the sign-in did not land');
      return;
    }
    await t.test("a linked owner's screens are whole at both sizes, the online ones with the largest amounts", async () => {
      // The screens both modes share were walked offline; these differ when linked.
      const linked = new Set(['/', '/pos', '/inventory', '/customers', '/settings/taxes', '/settings/users']);
      const table = [...landings(OWNER_IN_BOTH_MODES).filter(([path]) => linked.has(path)), ...ONLINE_ONLY];
      assertEqual(await walkLayouts(ui, 'linked', table), [], 'layout faults');
    });
    await app.closeButton();
  } finally {
    await standin.close?.();
  }
}

const ACCOUNT = 'the account menu';

/** [path, the control that opens the dialog, the menu item when the control opens a menu]. */
const keyboardDialogs = (productPath) => [
  ['/inventory', 'New product'],
  ['/inventory', 'Import'],
  ['/inventory', 'Categories'],
  ['/customers', 'New customer'],
  ['/settings/users', 'Add staff member'],
  [productPath, 'Edit product'],
  [productPath, 'More', 'Add stock'],
  [productPath, 'More', 'Count stock'],
  [productPath, 'More', 'Show barcode'],
  [productPath, 'More', 'Delete product'],
  ['/pos', 'Type a code'],
  ['/pos', 'Add'],
  ['/pos', 'Discount'],
  ['/pos', 'Clear'],
  ['/pos', 'Cash', 'Add cash'],
  ['/pos', 'Cash', 'Pay cash out'],
  ['/', ACCOUNT, 'Keyboard shortcuts'],
  ['/', ACCOUNT, 'Switch user'],
  ['/', ACCOUNT, 'Sign out'],
];

const ENTER = '\uE007';
const ESCAPE = '\uE00C';

async function press(ui, key) {
  await ui.session.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }] });
  await ui.session.call('DELETE', '/actions').catch(() => {});
}

const dialogOpen = (ui) => ui.session.execute(`return [...document.querySelectorAll('[role="dialog"][aria-modal="true"]')].some((d) => d.checkVisibility())`);

/**
 * On `path`, focuses the control named `opener` and presses Enter (then, for
 * a menu, Enter on `item`), waits for the dialog, presses Escape and says
 * where focus went: "opener", or what has it.
 */
async function openAndCloseByKeyboard(ui, path, opener, item) {
  await ui.go(path);
  await ui.waitForPath(path, path, 15_000);
  await ui.dismissToasts().catch(() => {});
  // Twice: a screen may still move focus a frame after it settles (the till
  // hands it to its scan field), and Enter must reach the control itself.
  for (const settle of [0, 300]) {
    await sleep(settle);
    await focusOpener(ui, opener);
  }
  await press(ui, ENTER);
  if (item) {
    await waitFor(
      () =>
        ui.session.execute(
          `const item = [...document.querySelectorAll('[role="menuitem"]')].find((i) => i.innerText.trim().startsWith(arguments[0]));
           if (!item) return false;
           item.focus();
           return document.activeElement === item;`,
          item,
        ),
      { what: `the menu item "${item}" focused` },
    );
    await press(ui, ENTER);
  }
  await waitFor(() => dialogOpen(ui), { what: 'the dialog open' });
  // A dialog gives its first field the focus as it opens; Escape closes it wherever the focus is.
  await waitFor(() => ui.session.execute(`return document.querySelector('[role="dialog"][aria-modal="true"]')?.contains(document.activeElement) ?? false`), {
    timeout: 2_000,
    what: 'focus inside the dialog',
  }).catch(() => {});
  await press(ui, ESCAPE);
  await waitFor(async () => !(await dialogOpen(ui)), { what: 'the dialog closed by Escape' });
  await sleep(100);
  return ui.session.execute(`
    const active = document.activeElement;
    if (active?.hasAttribute('data-walk-opener')) return 'opener';
    if (active?.hasAttribute('data-focus-home')) return 'home';
    return active ? active.tagName.toLowerCase() + ' "' + (active.getAttribute('aria-label') || active.innerText || '').trim().slice(0, 40) + '"' : 'nothing';`);
}

/** Marks the control named `opener` as the opener and gives it focus. */
function focusOpener(ui, opener) {
  return waitFor(
    () =>
      ui.session.execute(
        `const [text, account] = arguments;
         document.querySelectorAll('[data-walk-opener]').forEach((e) => e.removeAttribute('data-walk-opener'));
         const own = (b) => [...b.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent).join('').trim();
         const button = account
           ? document.querySelector('button[aria-label^="Signed in:"]')
           : [...document.querySelectorAll('button, a')].find((b) => b.checkVisibility() && !b.disabled && (own(b) === text || b.innerText.trim() === text || b.innerText.trim().split(/\\s+/).slice(0, -1).join(' ') === text));
         if (!button) return false;
         button.setAttribute('data-walk-opener', '');
         button.focus();
         return document.activeElement === button;`,
        opener,
        opener === ACCOUNT,
      ),
    { timeout: 15_000, what: `the control "${opener}" focused` },
  );
}

/** Adds the product sold by the loaf, with its unit. */
async function addLoaf(ui) {
  await ui.go('/inventory');
  await ui.click('New product');
  await ui.see('Name, category, price and stock are needed.');
  await ui.fill('Name', LOAF.name);
  await ui.selectByCss('[role="dialog"] select', LOAF.category);
  await ui.fill('Selling price (₦)', LOAF.price);
  await ui.fill('In stock now', LOAF.stock);
  await ui.clickText('Cost and reorder');
  await ui.fill('Unit', LOAF.unit);
  await ui.click('Add product');
  await ui.see(LOAF.name);
}
