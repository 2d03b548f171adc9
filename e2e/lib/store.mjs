// An offline store as its owner makes it on a fresh computer, and signing in:
// shared by the suites that need a store to work in.
import { assert, waitFor } from './harness.mjs';
import { Ui } from './ui.mjs';

export const OWNER = { name: 'Amaka Obi', username: 'amaka', password: 'Plantain-Stall-2026' };
export const CASHIER = { name: 'Tunde Bello', username: 'tunde', password: 'Groundnut-Till-2026', role: 'Cashier' };
export const MANAGER = { name: 'Ngozi Okafor', username: 'ngozi', password: 'Pepper-Soup-2026', role: 'Manager' };
export const STORE = 'Mama Put Provisions';
const ORDINALS = ['first', 'second', 'third', 'fourth', 'fifth', 'sixth', 'seventh', 'eighth'];

export async function answerRecoveryCheck(ui) {
  await ui.see('Save your recovery code', 20_000);
  // The code is made natively after the step shows.
  const code = await waitFor(
    async () => (await ui.bodyText()).replace(/\s+/g, '').match(/(?:[A-Z0-9]{4}-){7}[A-Z0-9]{4}/)?.[0],
    { timeout: 20_000, what: 'the recovery code' },
  );
  const groups = code.split('-');
  await ui.session.click(await ui.field('I have saved my recovery code somewhere safe.'));
  await ui.see('To be sure, type the');
  const asked = (await ui.bodyText()).match(/type the (\w+) and (\w+) groups/);
  assert(asked, 'the check does not say which groups to type');
  for (const ordinal of [asked[1], asked[2]]) {
    await ui.fillCss(`input[placeholder="${ordinal} group"]`, groups[ORDINALS.indexOf(ordinal)]);
  }
  await ui.click('Continue');
}

/**
 * Sets up a new offline store as its owner. With `backup` {folder, password}
 * the owner keeps backups in that folder (the caller has preset the file
 * chooser's answer), else they skip the backup.
 */
export async function setUpStore(ui, { backup = null } = {}) {
  await startSetUp(ui);
  await answerRecoveryCheck(ui);
  await ui.see('Keep a copy of your store safe');
  if (backup) {
    await ui.click('Choose folder');
    await ui.see(backup.folder);
    await ui.fill('Backup password', backup.password);
    await ui.fill('Type the backup password again', backup.password);
    await ui.click('Save and continue');
    return;
  }
  await skipBackup(ui);
}

/** From the first start to the recovery step: the store's details and the owner. */
export async function startSetUp(ui) {
  await ui.see('How do you want to run kavra?', 20_000);
  await ui.clickText('Work offline on this computer');
  await ui.clickText('Set up a new store');

  await ui.see('This appears on receipts and reports.');
  await ui.fillCss('#store-name', STORE);
  await ui.fillCss('#store-phone', '08031234567');
  await ui.click('Continue');

  await ui.see('Create the owner account');
  await ui.fill('Your name', OWNER.name);
  await ui.fill('Sign-in name', OWNER.username);
  await ui.fill('Password', OWNER.password);
  await ui.fill('Type the password again', OWNER.password);
  await ui.click('Continue');
}

export async function skipBackup(ui) {
  await ui.see('Keep a copy of your store safe');
  await ui.click('Skip for now');
  await ui.click('Skip anyway, without a backup');
}

/**
 * Waits for the signed-in application on the dashboard. The set-up and the
 * sign-in are at "/" too, so the path alone does not say they are over.
 */
export async function waitForDashboard(ui, timeout = 30_000) {
  await waitFor(() => ui.session.execute(`return document.querySelector('aside[aria-label="Sidebar"]') !== null`), {
    timeout,
    what: 'the application after the start screens',
  });
  await ui.waitForPath('/', 'the dashboard');
}

export async function signIn(ui, person) {
  await ui.see('Sign in to start selling.', 20_000);
  await ui.selectByCss('#login-user', person.name);
  await ui.fillCss('#login-pass', person.password);
  await ui.click('Sign in');
}

/**
 * Adds a staff member on the staff screen: `secret` is their password in an
 * offline store, their PIN in a linked one.
 */
export async function addStaff(ui, person, { secretLabel = 'Password', secret = person.password } = {}) {
  await ui.go('/settings/users');
  await ui.click('Add staff member');
  await ui.fill('Name', person.name);
  await ui.fill('Sign-in name', person.username);
  await ui.selectByCss('#staff-role', person.role);
  await ui.fill(secretLabel, secret);
  await ui.click('Save');
  await ui.see(`${person.role} · signs in as ${person.username}`);
}

/** Adds a product on the inventory screen, in a category it makes first unless `existing` says it is there. */
export async function addProduct(ui, { name, category, price, stock, existing = false }) {
  await ui.go('/inventory');
  await ui.click('New product');
  await ui.see('Name, category, price and stock are needed.');
  await ui.fill('Name', name);
  if (existing) {
    await ui.selectByCss('[role="dialog"] select', category);
  } else {
    await ui.click('New category');
    await ui.fillCss('input[aria-label="New category name"]', category);
    await ui.click('Add');
    await waitFor(
      () =>
        ui.session.execute(
          `return [...document.querySelectorAll('select')].some((s) => s.selectedOptions[0]?.textContent === arguments[0])`,
          category,
        ),
      { what: 'the new category chosen' },
    );
  }
  await ui.fill('Selling price (₦)', price);
  await ui.fill('In stock now', stock);
  await ui.click('Add product');
  await ui.see(name);
}

export const SCAN_FIELD = 'input[aria-label="Scan a barcode, or search products by name or code"]';

/** Opens the till and starts a shift with this cash in the drawer. */
export async function startShift(ui, cash = '5000') {
  await ui.go('/pos');
  await ui.see('Start your shift', 20_000);
  // The till asks by itself the first time; after that its banner's button asks.
  const asked = await waitFor(() => ui.session.execute(`return document.body.innerText.includes('Cash in your drawer')`), {
    timeout: 3_000,
    what: 'the till asking for the cash',
  }).catch(() => false);
  if (!asked) {
    await ui.dismissNotices();
    await ui.click('Start shift');
  }
  await ui.fill('Cash in your drawer (₦)', cash);
  await ui.click('Start shift', { inDialog: true });
  // The dialog hands the focus back as it closes: typing into the till before
  // that would have the focus taken from under the search.
  await waitFor(() => ui.session.execute('return !document.getElementById("shift-open-form")'), {
    timeout: 20_000,
    what: 'the shift started and its dialog closed',
  });
}

/**
 * Finds a product at the till by a search and puts it in the cart. A full run
 * has twice seen the till show nothing for a search that finds the product on
 * every other try; what the till showed then is written to the log before the
 * search is typed once more, as a person would, so the cause can be found.
 */
export async function putInCart(ui, search, name) {
  const option = `//*[@role='option' and contains(normalize-space(), '${name}')]`;
  await ui.fillCss(SCAN_FIELD, search);
  let found = await ui.findXPath(option, `${name} found`).catch(() => null);
  if (!found) {
    const seen = await ui.session.execute(
      `const list = document.getElementById('till-results');
       return { typed: document.querySelector(arguments[0])?.value ?? null, list: list ? list.innerText : null,
                focus: document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.tagName ?? null, hasFocus: document.hasFocus() };`,
      SCAN_FIELD,
    );
    console.log(`# the till showed no "${name}" for "${search}": ${JSON.stringify(seen)}; typing it again`);
    await ui.fillCss(SCAN_FIELD, search);
    found = await ui.findXPath(option, `${name} found`);
  }
  await ui.session.click(found);
}

/** Offline, signs the person out through the account menu's "Switch user", keeping any shift open. */
export async function switchUser(ui) {
  await ui.session.click(await ui.findXPath(`//button[starts-with(@aria-label, 'Signed in:')]`, 'the account menu'));
  await ui.click('Switch user');
  await ui.click('Sign out', { inDialog: true });
  const next = await waitFor(
    async () => {
      const text = await ui.bodyText();
      if (text.includes('End your shift first?')) return 'shift';
      return text.includes('Sign in to start selling.') ? 'signed out' : null;
    },
    { what: 'the sign-in or the open shift question' },
  );
  if (next === 'shift') await ui.click('Keep it open', { inDialog: true, startsWith: true });
}

/**
 * Closes the application with its close button and starts it again; with
 * `shiftOpen`, answers the question about the open shift by keeping it open.
 */
export async function restart(h, app, { shiftOpen = false } = {}) {
  const started = h.launches().filter(([kind]) => kind === 'start').length;
  await app.closeButton();
  if (shiftOpen) {
    const ui = new Ui(app.session);
    await ui.see('End your shift first?');
    await ui.click('Keep it open', { inDialog: true, startsWith: true });
  }
  await h.exitStatus(started - 1, 15_000);
  return h.launch();
}

