// The PIN lock of a store linked through the cloud stand-in: handing the till
// to a cashier first asks the account holder to set their own PIN; idle time
// locks the till and the holder's PIN takes it back, even right after a
// cashier's guesses; the dashboard's set-up
// step sets a PIN again after it was removed; and a restart asks for the PIN
// before the store shows.
import { appShown, saveCloudSettings, startOwnStandin } from '../lib/cloud.mjs';
import { endShift, openSaleAndShift } from '../lib/details.mjs';
import { assertEqual, waitFor } from '../lib/harness.mjs';
import { cashierLandings, homeFor, OWNER_IN_BOTH_MODES, OWNER_ONLY, shoot, takeErrors, walkRoutes, watchErrors } from '../lib/routes.mjs';
import { addStaff, putInCart, restart, startShift } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const ACCOUNT = { email: 'ada@kavra.example', password: 'Suya-Spot-2026', user: { name: 'Ada Eze' } };
const BUSINESS = { id: 'b-suya-lock', name: 'Suya Spot Yaba' };
const PRODUCT = { id: 'p-zobo', name: 'Zobo 50cl', price: 25_000, cost_price: 10_000, quantity_in_stock: 30, SKU: 'SKU-ZOBO' };
const CUSTOMER = { id: 'c-bola', name: 'Bola Ade', phone_no: '08031234567', email: 'bola@mail.example' };
const CASHIER = { name: 'Tunde Bello', username: 'tunde', role: 'Cashier', pin: '5791' };
const HOLDER_PIN = '2468';
const MANAGER = { name: 'Ngozi Okafor', username: 'ngozi', role: 'Manager', pin: '8642' };
const LOCKED = 'kavra is locked';

// Where the account holder lands in a linked store, and a text the screen shows.
const LINKED_OWNER = [
  ...OWNER_IN_BOTH_MODES,
  ['/orders', '/orders', 'Orders'],
  ['/orders/new', '/orders/new', 'New order'],
  ['/custom-orders', '/custom-orders', 'Custom orders'],
  ['/wallet', '/wallet', 'Wallet'],
  ['/ledger', '/ledger', 'Ledger'],
  ['/sync', '/sync', 'Sending to Kavra'],
  ['/settings/business', '/settings/business', 'Business details'],
  ['/settings/money', '/settings/money', 'Money and tax'],
  ['/settings/team', '/settings/team', 'Online team'],
  ['/settings/roles', '/settings/roles', 'Roles'],
  ['/settings/account', '/settings/account', 'Unsent changes stay on this computer'],
  ['/settings/security', '/settings/security', 'Password and two-step'],
  ['/settings/lock', '/settings/lock', 'Your PIN'],
  ['/settings/history', '/settings/history', 'Sales history'],
  ['/settings/backup', '/', 'Dashboard'],
  ['/settings/link', '/settings/account', 'Unsent changes stay on this computer'],
  ['/settings/locations', '/settings/locations', 'Locations'],
  ['/settings', '/settings/account', 'Unsent changes stay on this computer'],
];
const CLOUD_ONLY = ['/orders', '/orders/new', '/custom-orders', '/wallet', '/ledger', '/sync', '/settings/locations'];
// A manager is sent home from the cloud's pages and the owner's own; backup and
// link go where they go for everyone in a linked store.
const LINKED_MANAGER = homeFor(LINKED_OWNER, [...CLOUD_ONLY, ...OWNER_ONLY.filter((path) => !['/settings/backup', '/settings/link'].includes(path))]);
const LINKED_CASHIER = cashierLandings(LINKED_OWNER);

// What the holder's sale and the shift it was made in show on their own pages.
const DETAIL_ROWS = {
  saleRow: ['Walk-in', '₦250'],
  sale: { shows: [PRODUCT.name], matches: [/Sale #\S+/, /Total\s+₦250\b/] },
  shiftRow: [ACCOUNT.user.name, '₦5,250'],
  shift: {
    shows: [`${ACCOUNT.user.name}'s shift`, 'Balanced'],
    matches: [/Counted ₦5,250 · should be ₦5,250/, /Taken\s+₦250\b/, /1 sale · cash ₦250\b/],
  },
};

/** Moves the page's clock on, as if the till had been left alone that long. */
const leaveAlone = (ui, minutes) =>
  ui.session.execute(
    `if (!window.__e2eClock) {
       const real = Date.now.bind(Date);
       window.__e2eClock = { ahead: 0 };
       Date.now = () => real() + window.__e2eClock.ahead;
     }
     window.__e2eClock.ahead += arguments[0];`,
    minutes * 60_000,
  );

const operatorName = (ui) =>
  ui.session.execute(`return document.querySelector('button[aria-label^="Signed in:"]')?.getAttribute('aria-label') ?? null`);

async function setPin(ui, pin) {
  await ui.fill('New PIN (4 to 8 digits)', pin);
  await ui.fill('Repeat the PIN', pin);
  await ui.click('Save PIN', { inDialog: true });
}

/** Hands the till to `person` through the account menu's "Switch account". */
async function switchAccountTo(ui, person) {
  await ui.dismissNotices();
  await ui.session.click(await ui.findXPath(`//button[starts-with(@aria-label, 'Signed in:')]`, 'the account menu'));
  await ui.click('Switch account');
  await ui.session.click(await ui.findXPath(`//*[@role='dialog']//button[contains(normalize-space(), '${person.name}')]`, `${person.name} in the list`));
}

/** Hands the till to `person` with their PIN and waits until they hold it. */
async function takeTill(ui, person, pin) {
  await switchAccountTo(ui, person);
  await ui.fill('PIN', pin);
  await ui.click('Switch', { inDialog: true });
  await waitFor(async () => (await operatorName(ui))?.includes(person.name), { what: `${person.name} at the till` });
}

async function unlock(ui, pin) {
  await ui.fillCss('#lock-pin', pin);
  await ui.click('Unlock');
}

export async function lockSuite(t, h) {
  const standin = await startOwnStandin({ accounts: [{ ...ACCOUNT, businesses: [BUSINESS] }] });
  standin.putDoc(BUSINESS.id, 'inventory_items', PRODUCT.id, PRODUCT);
  standin.putDoc(BUSINESS.id, 'customers', CUSTOMER.id, CUSTOMER);
  try {
    saveCloudSettings(h, { apiBaseUrl: standin.address });
    let app = await h.launch();
    let ui = new Ui(app.session);

    await t.test('switching to a cashier first asks the holder for a PIN of their own, then hands over the till', async () => {
      await ui.see('How do you want to run kavra?', 20_000);
      await ui.clickText('Use my Kavra online account');
      await ui.fill('Email', ACCOUNT.email);
      await ui.fill('Password', ACCOUNT.password);
      await ui.click('Sign in');
      await appShown(app, 'the store after the first download');
      await watchErrors(ui);
      await addStaff(ui, CASHIER, { secretLabel: 'PIN', secret: CASHIER.pin });
      await addStaff(ui, MANAGER, { secretLabel: 'PIN', secret: MANAGER.pin });
      await switchAccountTo(ui, CASHIER);
      await ui.see("Set your PIN before you hand over the till. It's how you come back: nobody can switch to Ada Eze without it.");
      await setPin(ui, HOLDER_PIN);
      await ui.see('PIN set');
      await ui.fill('PIN', CASHIER.pin);
      await ui.click('Switch', { inDialog: true });
      await ui.waitForPath('/pos', 'the cashier at the till', 20_000);
      assertEqual((await operatorName(ui))?.includes(CASHIER.name), true, 'the cashier holds the till');
      assertEqual(await walkRoutes(ui, LINKED_CASHIER), [], "the cashier's paths");
    });

    await t.test('left alone, the till locks, and the holder takes it back with their PIN', async () => {
      await leaveAlone(ui, 16);
      await ui.see(LOCKED, 30_000);
      await ui.see('Who is selling?');
      // A cashier guessing five times makes that cashier wait, and nobody else.
      await ui.clickText(`${CASHIER.name} (Cashier)`);
      for (let attempt = 1; attempt <= 5; attempt += 1) {
        await unlock(ui, '1111');
        await waitFor(() => ui.session.execute(`return document.querySelector('#lock-pin')?.value === ''`), { what: 'the wrong PIN answered' });
      }
      await ui.see('Wrong PIN. Wait 30 seconds before trying again.');
      await ui.clickText(`${ACCOUNT.user.name} (account holder)`);
      await unlock(ui, '1111');
      await ui.see('Wrong PIN.');
      await unlock(ui, HOLDER_PIN);
      await waitFor(async () => !(await ui.bodyText()).includes(LOCKED), { what: 'the lock to lift' });
      await waitFor(async () => (await operatorName(ui))?.includes(ACCOUNT.user.name), { what: 'the holder back at the till' });
      assertEqual(await walkRoutes(ui, LINKED_OWNER), [], "the holder's paths");
      // The cashier's own wait runs out before the cashier comes back below.
      await leaveAlone(ui, 1);
    });

    await t.test('a manager takes the till with their PIN and lands where the role allows', async () => {
      await takeTill(ui, MANAGER, MANAGER.pin);
      assertEqual(await walkRoutes(ui, LINKED_MANAGER), [], "the manager's paths");
      await takeTill(ui, { name: ACCOUNT.user.name }, HOLDER_PIN);
    });

    await t.test("with the PIN removed, the dashboard's set-up step sets one again", async () => {
      await ui.go('/settings/lock');
      await ui.click('Remove PIN');
      await ui.fill('Enter the current PIN to remove it', HOLDER_PIN);
      await ui.click('Remove PIN', { inDialog: true });
      await ui.see('PIN removed');
      // The PIN step comes once the store has products, customers and a sale.
      await startShift(ui).catch(async (error) => {
        await shoot(app.session, 'lock-shift-failed');
        throw new Error(`${error.message}: ${(await ui.bodyText()).replace(/\s+/g, ' ').slice(0, 600)}`);
      });
      await putInCart(ui, 'Zobo', PRODUCT.name);
      await ui.click('500');
      await ui.click('Complete sale', { startsWith: true });
      await ui.see('Scan the next item to start a new sale', 20_000);
      await app.closeWhenShown('Print');
      await ui.go('/');
      await ui.see('One step left: set a PIN', 20_000);
      await ui.click('Set a PIN');
      await setPin(ui, HOLDER_PIN);
      await ui.see('PIN set');
      await waitFor(() => ui.session.execute(`return !document.querySelector('section[aria-label="Set-up steps"]')`), {
        what: 'the set-up steps done',
      });
      assertEqual(await takeErrors(ui), [], 'console errors');
    });

    await t.test("the sale's and its ended shift's pages open by their ids for the holder and a manager; a cashier is kept on the till", async () => {
      await endShift(ui, '5250');
      const details = await openSaleAndShift(ui, DETAIL_ROWS);
      await takeTill(ui, MANAGER, MANAGER.pin);
      assertEqual(await openSaleAndShift(ui, DETAIL_ROWS), details, "the manager's sale and shift pages");
      await takeTill(ui, CASHIER, CASHIER.pin);
      const refused = [details.salePath, details.shiftPath].map((path) => [path, '/pos', 'My sales']);
      assertEqual(await walkRoutes(ui, refused), [], "the cashier's sale and shift paths");
      await takeTill(ui, { name: ACCOUNT.user.name }, HOLDER_PIN);
      // The restart below finds the till as the holder left it: a shift open.
      await startShift(ui);
    });

    await t.test('after a restart the PIN lock comes first, and only the right PIN opens the store', async () => {
      app = await restart(h, app, { shiftOpen: true });
      ui = new Ui(app.session);
      await ui.see(LOCKED, 60_000);
      // The store's people come a moment after the lock and push its form down: type once they are there.
      await ui.see('Who is selling?');
      await unlock(ui, '0000');
      await ui.see('Wrong PIN.');
      await unlock(ui, HOLDER_PIN);
      await appShown(app, 'the store after the PIN');
      await waitFor(async () => !(await ui.bodyText()).includes(LOCKED), { what: 'the lock to lift' });
    });

    await app.closeButton();
  } finally {
    await standin.close();
  }
}
