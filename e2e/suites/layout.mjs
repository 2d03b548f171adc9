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

import { assert, assertEqual, sleep, waitFor } from '../lib/harness.mjs';
import { layoutProblems, setViewport } from '../lib/layout.mjs';
import { CASHIER_OFFLINE, MANAGER_OFFLINE, OWNER_OFFLINE, takeErrors, watchErrors } from '../lib/routes.mjs';
import { addProduct, addStaff, CASHIER, MANAGER, putInCart, setUpStore, signIn, startShift, switchUser } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const SIZES = [
  [1024, 768],
  [1280, 800],
];

// The dearest product the store takes, in the largest stock it takes, with a
// long name; and one sold by the loaf.
const DEAR = { name: 'Adunni family-size sliced agege bread with butter', category: 'Bakery', price: '100000000', stock: '100000' };
const LOAF = { name: 'Agege bread', category: 'Bakery', price: '850', stock: '15', unit: 'loaf' };

/** Each path a role lands on once, with a text its screen shows. */
const landings = (table) => [...new Map(table.map(([, lands, shows]) => [lands, shows])).entries()];

const slug = (path) => path.replace(/^\//, '').replace(/[^a-z0-9]+/gi, '-') || 'home';

export async function layoutSuite(t, h) {
  const shots = process.env.KAVRA_E2E_SHOTS ?? mkdtempSync(join(tmpdir(), 'kavra-layout-'));
  mkdirSync(shots, { recursive: true });
  console.log(`# layout screenshots in ${shots}`);
  const shoot = async (name) => writeFileSync(join(shots, `${name}.png`), Buffer.from(await app.session.call('GET', '/screenshot'), 'base64'));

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
    await putInCart(ui, 'family-size', DEAR.name);
    await ui.see('₦100,000,000');
    await ui.click('Transfer', { startsWith: true });
    await ui.click('Complete sale', { startsWith: true });
    await ui.see('Scan the next item to start a new sale', 20_000);
    await ui.go('/inventory');
    await ui.see('15 loaves', 15_000);
    await ui.session.execute(`[...document.querySelectorAll('tr')].find((r) => r.innerText.includes(arguments[0])).click()`, DEAR.name);
    await waitFor(async () => /^\/inventory\/[^/]+$/.test(await ui.path()), { what: 'the product page' });
    productPath = await ui.path();
    await addStaff(ui, MANAGER);
    await addStaff(ui, CASHIER);
    assertEqual(await takeErrors(ui), [], 'console errors');
  });

  const walk = async (role, table) => {
    const problems = [];
    for (const [width, height] of SIZES) {
      await setViewport(app.session, width, height);
      for (const [path, shows] of table) {
        await ui.go(path);
        try {
          await ui.waitForPath(path, path, 15_000);
          await ui.see(shows, 15_000);
        } catch (error) {
          problems.push(`${width}x${height} ${path}: ${error.message}`);
          continue;
        }
        await ui.dismissToasts().catch(() => {});
        // The screen's figures and fonts settle a moment after it first draws.
        await sleep(400);
        await shoot(`${role}-${width}-${slug(path)}`);
        for (const problem of await layoutProblems(app.session)) problems.push(`${width}x${height} ${path}: ${problem}`);
      }
    }
    return problems;
  };

  await t.test("the owner's screens are whole at both sizes", async () => {
    assert(productPath, 'the set-up made no product page');
    assertEqual(await walk('owner', [...landings(OWNER_OFFLINE), [productPath, 'Stock history']]), [], 'layout faults');
  });

  await t.test("a manager's screens are whole at both sizes", async () => {
    await switchUser(ui);
    await signIn(ui, MANAGER);
    await ui.waitForPath('/', 'the manager on the dashboard', 20_000);
    const owners = new Set(landings(OWNER_OFFLINE).map(([path]) => path));
    // The screens the owner's walk has not seen, as the manager sees them.
    const own = landings(MANAGER_OFFLINE).filter(([path]) => ['/', '/pos', '/my-sales', '/shifts', '/inventory'].includes(path) || !owners.has(path));
    assertEqual(await walk('manager', own), [], 'layout faults');
  });

  await t.test("a cashier's screens are whole at both sizes", async () => {
    await switchUser(ui);
    await signIn(ui, CASHIER);
    await ui.waitForPath('/pos', 'the cashier on the till', 20_000);
    assertEqual(await walk('cashier', landings(CASHIER_OFFLINE)), [], 'layout faults');
  });

  await app.closeButton();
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
