// The online screens of a linked owner against the cloud stand-in, which
// refuses what the cloud refuses: two-step sign-in, taxes, locations, roles,
// the team, delivery and custom orders, the wallet, the ledger, the password
// and two-step settings, signing out, the password link, and a new account
// confirming its e-mail and creating its store.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { appShown, callsTo, saveCloudSettings, startOwnStandin } from '../lib/cloud.mjs';
import { assert, assertEqual, sleep, waitFor } from '../lib/harness.mjs';
import { Ui } from '../lib/ui.mjs';

const CLIENT_ID = 'kavra-desktop-e2e';
const OWNER = { email: 'ada@suya.example', password: 'Suya-Spot-2026', user: { name: 'Ada Eze' }, twoStep: true };
const PAYOUT = { account_number: '0123456789', account_name: 'ADA EZE', bank_code: '058', bank_name: 'Guaranty Trust Bank', currency: 'NGN', is_default: true };
const VAT = { id: 'a1'.repeat(12), name: 'VAT', kind: 'percent', rate_bp: 750, compound: false, position: 1, active: true };
const TAXES = {
  taxes: [VAT],
  groups: [{ id: 'b2'.repeat(12), name: 'Standard', treatment: 'taxable', tax_ids: [VAT.id] }],
  default_group_id: 'b2'.repeat(12),
  prices_include_tax: true,
};
const BUSINESS = {
  id: 'b-suya-online',
  name: 'Suya Spot Lekki',
  seed: { taxes: TAXES, wallet: { balances: { NGN: 250_000 }, payoutAccounts: [PAYOUT] } },
};
const CUSTOMER = { id: 'c-bola', name: 'Bola Ade', phone_no: '08031234567', email: 'bola@mail.example' };
const PRODUCT = { id: 'p-beef-suya', name: 'Beef suya', price: 150_000, cost_price: 90_000, quantity_in_stock: 40, SKU: 'SKU-SUYA' };

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

/** Saves what the window shows when KAVRA_E2E_SHOTS names a folder, to look at afterwards. */
async function shot(app, name) {
  const folder = process.env.KAVRA_E2E_SHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `online-${name}.png`), Buffer.from(await app.session.screenshot(), 'base64'));
}

/** The value of the field labelled `label`. */
async function valueOf(ui, label) {
  const element = await ui.field(label);
  return ui.session.call('GET', `/element/${element}/property/value`);
}

/** Closes the toasts on screen, which would otherwise cover the header buttons of the next screen. */
async function closeToasts(ui) {
  await waitFor(
    () =>
      ui.session.execute(`
        const toasts = document.querySelectorAll('[data-sonner-toast]');
        document.querySelectorAll('[data-close-button]').forEach((button) => button.click());
        return toasts.length === 0;`),
    { timeout: 5_000, what: 'the toasts to close' },
  );
}

/** Adds what the page shows to the failure of a step. */
async function showing(ui, step) {
  await closeToasts(ui).catch(() => {});
  try {
    return await step();
  } catch (error) {
    await shot({ session: ui.session }, `failed-${Date.now()}`).catch(() => {});
    const text = await ui.bodyText().catch(() => '');
    throw new Error(`${error.message} (the page at ${await ui.path().catch(() => '?')} shows: "${text.replace(/\s+/g, ' ').slice(0, 500)}")`);
  }
}

/** Clicks a button once the toasts that may cover it are closed. */
async function press(ui, text, options) {
  await closeToasts(ui);
  await ui.click(text, options);
}

async function clickXPath(ui, xpath, what) {
  await ui.session.click(await ui.findXPath(xpath, what));
}

/** The first result of the product list a search field opens. */
const productResult = (name) => `//*[@aria-label='Products found']//button[contains(normalize-space(), '${name}')]`;

/** The reads of each online screen, and what it shows once they answer. */
const READING_SCREENS = [
  { path: '/', reads: ['/orders/'], what: ['the recent orders'], records: CUSTOMER.name, empty: 'No orders yet. New orders show up here.' },
  { path: '/orders', reads: ['/orders/'], what: ['the orders'], records: CUSTOMER.name, empty: 'No orders yet' },
  { path: '/custom-orders', reads: ['/custom-orders/'], what: ['the custom orders'], records: CUSTOMER.name, empty: 'No custom orders yet' },
  { path: '/settings/locations', reads: ['/business/locations'], what: ['your locations'], records: 'Lekki shop', empty: 'No locations yet' },
  { path: '/settings/roles', reads: ['/roles/'], what: ['the roles'], records: 'Till cashier', empty: 'No roles yet' },
  { path: '/settings/team', reads: ['/business/operators', '/users/'], what: ['your team'], records: 'Kemi Bello', empty: 'Nobody else signs in yet' },
  { path: '/wallet', reads: ['/wallet/', '/wallet/deposits'], what: ['the wallet', 'deposits'], records: 'Withdraw funds' },
  {
    path: '/ledger',
    reads: ['/business-ledger/summary/slim', '/business-ledger/audit-trail/slim'],
    what: ["the period's totals", 'the ledger'],
    records: 'Generator fuel',
    empty: 'Nothing in this period',
  },
];

/** Presses every "Try again" on the page until `records` shows and no load error is left. */
async function tryAgainUntil(ui, records) {
  await waitFor(
    () =>
      ui.session.execute(
        `const text = document.body.innerText;
         if (text.includes(arguments[0]) && !text.includes('Could not load')) return true;
         for (const button of document.querySelectorAll('button')) {
           if (button.textContent.trim() === 'Try again' && !button.disabled) button.click();
         }
         return false;`,
        records,
      ),
    { timeout: 30_000, interval: 500, what: `"${records}" after "Try again"` },
  );
}

/** Starts the page again, so no read is kept from before. */
async function reloadPage(app, ui) {
  await ui.go('/settings/taxes');
  await app.session.call('POST', '/refresh', {});
  await appShown(app, 'the application after a reload');
}

export async function onlineSuite(t, h) {
  const standin = await startOwnStandin({ clientId: CLIENT_ID, accounts: [{ ...OWNER, businesses: [BUSINESS] }] });
  const business = standin.business(BUSINESS.id);
  standin.putDoc(BUSINESS.id, 'customers', CUSTOMER.id, CUSTOMER);
  standin.putDoc(BUSINESS.id, 'inventory_items', PRODUCT.id, PRODUCT);
  standin.putDoc(BUSINESS.id, 'tax_config', 'business', TAXES);
  try {
    saveCloudSettings(h, { apiBaseUrl: standin.address, clientId: CLIENT_ID });
    const app = await h.launch();
    const ui = new Ui(app.session);
    let signedIn = false;

    await t.test('an owner with two-step sign-in types the e-mailed code and lands in the store', () => showing(ui, async () => {
      await ui.see('How do you want to run kavra?', 20_000);
      await ui.clickText('Use my Kavra online account');
      await ui.fill('Email', OWNER.email);
      await ui.fill('Password', OWNER.password);
      await ui.click('Sign in');
      await ui.see('This account uses two-step sign-in. Check your email for the code.', 20_000);
      const code = standin.lastMail(OWNER.email, 'login')?.code;
      assert(code, 'no sign-in code was e-mailed');
      await ui.fill('Verification code', code);
      await ui.click('Verify and sign in');
      await appShown(app, 'the application after the two-step sign-in');
      signedIn = true;
    }));
    if (!signedIn) {
      t.skip('the online screens of a linked owner', 'the sign-in did not land');
      return;
    }

    await t.test('saved taxes show at once, and still after the sync brings them into the store', () => showing(ui, async () => {
      await ui.go('/settings/taxes');
      await waitFor(async () => (await valueOf(ui, 'Rate (%)')) === '7.5', { what: 'the downloaded VAT rate' });
      await ui.fill('Rate (%)', '10');
      // The first pull after the save fails, so the store's copy holds 7.5 a while longer; the form must not go back to it.
      standin.failNext('GET', '/sync/v2/changes', 503, { detail: 'Busy' });
      const changesBefore = callsTo(standin, 'GET', '/sync/v2/changes');
      await ui.click('Save changes');
      await ui.see('Taxes saved');
      await waitFor(() => callsTo(standin, 'GET', '/sync/v2/changes') > changesBefore, { timeout: 30_000, what: 'the failed pull' });
      for (let i = 0; i < 5; i += 1) {
        assertEqual(await valueOf(ui, 'Rate (%)'), '10', 'the rate right after saving');
        await sleep(200);
      }
      assertEqual(business.online.taxes.taxes[0].rate_bp, 1000, 'the rate the cloud keeps');
      await waitFor(() => callsTo(standin, 'GET', '/sync/v2/changes') > changesBefore + 1, { timeout: 90_000, what: 'the sync after the save' });
      await ui.go('/');
      await ui.go('/settings/taxes');
      await waitFor(async () => (await valueOf(ui, 'Rate (%)')) === '10', { what: 'the synced rate read from the store' });
      await shot(app, 'taxes');
    }));

    await t.test('adds a location', () => showing(ui, async () => {
      await ui.go('/settings/locations');
      await press(ui, 'Add a location');
      await ui.fill('Name', 'Lekki shop');
      await ui.fill('Address', '3 Admiralty Way, Lekki');
      await ui.click('Add location', { inDialog: true });
      await ui.see('Location added');
      await ui.see('3 Admiralty Way, Lekki · Prices in NGN');
      assertEqual(
        business.online.locations.map(({ name, address, pricing_currency, is_active }) => ({ name, address, pricing_currency, is_active })),
        [{ name: 'Lekki shop', address: '3 Admiralty Way, Lekki', pricing_currency: 'NGN', is_active: true }],
        'the locations the cloud keeps',
      );
      await shot(app, 'locations');
    }));

    await t.test('renames a role and gives it one more permission', () => showing(ui, async () => {
      await ui.go('/settings/roles');
      await ui.clickText('Cashier');
      await ui.fill('Role name', 'Till cashier');
      await ui.clickText('Process sales return');
      await ui.click('Save changes');
      await ui.see('Role saved');
      const role = business.online.roles.find((entry) => entry.name === 'Till cashier');
      assert(role, 'the cloud has no role named Till cashier');
      assert(role.permissions.includes('sales:return'), `the role holds ${role.permissions.join(', ')}`);
      await shot(app, 'roles');
    }));

    await t.test('invites a team member and removes them again', () => showing(ui, async () => {
      await ui.go('/settings/team');
      await press(ui, 'Invite someone');
      await ui.fill('Name', 'Emeka Obi');
      await ui.fill('Email', 'emeka@suya.example');
      await ui.click('Add', { inDialog: true });
      await ui.see('Emeka Obi added');
      assertEqual(business.online.operators.map((member) => member.email), ['emeka@suya.example'], 'the team the cloud keeps');
      await ui.clickText('Emeka Obi');
      await ui.click('Remove', { inDialog: true });
      await ui.see('Remove Emeka Obi?');
      await ui.click('Remove', { inDialog: true });
      await ui.see('Emeka Obi removed');
      assertEqual(business.online.operators.length, 0, 'members left in the cloud');
    }));

    await t.test('makes a delivery order and follows its status in the history', () => showing(ui, async () => {
      await ui.go('/orders/new');
      await ui.click('Choose a customer');
      await clickXPath(ui, `//*[@aria-label='Customers']//button[contains(normalize-space(), '${CUSTOMER.name}')]`, 'the saved customer');
      await ui.fillCss('input[aria-label="Search products"]', 'Beef');
      await clickXPath(ui, productResult(PRODUCT.name), 'the product found');
      await ui.fill('Where is the order now?', 'Ikeja');
      await ui.click('Create order', { startsWith: true });
      await ui.see(`Order for ${CUSTOMER.name} created.`);
      const order = business.online.orders[0];
      assert(order, 'the cloud has no order');
      assertEqual(order.items.map((item) => [item.item_id, item.quantity]), [[PRODUCT.id, 1]], 'the order lines');
      await ui.go(`/orders/${order.id}`);
      await press(ui, 'Update status');
      await ui.click('Mark in transit', { inDialog: true });
      await ui.see('Order marked in transit.');
      assertEqual(order.timeline.map((entry) => entry.status), ['processing', 'in transit'], 'the history the cloud keeps');
      await ui.see('In transit');
      await shot(app, 'order');
    }));

    await t.test('takes a custom request and e-mails its invoice', () => showing(ui, async () => {
      await ui.go('/custom-orders');
      await press(ui, 'New request');
      await ui.fill('Name', CUSTOMER.name);
      await ui.fill('Phone', CUSTOMER.phone_no);
      await ui.fill('Email (optional)', CUSTOMER.email);
      await ui.fill('What they want', 'Suya party tray for twenty');
      await ui.click('Add request', { inDialog: true });
      await ui.see('Request added');
      const request = business.online.customOrders[0];
      assert(request, 'the cloud has no custom request');
      await ui.clickText(request.reference);
      await ui.click('Send invoice', { inDialog: true });
      await ui.fillCss('input[aria-label="Find a product"]', 'Beef');
      await clickXPath(ui, productResult(PRODUCT.name), 'the product found for the invoice');
      // The results leave once the search's pause has passed, and the dialog shrinks and moves with them:
      // a person reaches for "Send invoice" after that.
      await waitFor(() => ui.session.execute(`return !document.querySelector('[aria-label="Products found"]')`), {
        what: 'the products found gone',
      });
      await ui.click('Send invoice', { inDialog: true });
      await ui.see(`Invoice sent to ${CUSTOMER.email}`);
      assertEqual(request.invoices.map((invoice) => invoice.items.map((item) => [item.item_id, item.quantity])), [[[PRODUCT.id, 1]]], 'the invoice lines');
      assert(standin.lastMail(CUSTOMER.email, 'invoice'), 'no invoice e-mail to the customer');
    }));

    await t.test('sets the wallet PIN and withdraws with it and the e-mailed code', () => showing(ui, async () => {
      await ui.go('/wallet');
      await press(ui, 'Create PIN');
      await ui.fill('PIN', '402913');
      await ui.fill('Type it again', '402913');
      await ui.click('Create PIN', { inDialog: true });
      await ui.see('Your PIN is set. You can withdraw now.');
      await press(ui, 'Withdraw funds');
      await ui.fill('Amount (NGN)', '20000');
      await ui.fill('PIN', '402913');
      await ui.click('Withdraw ₦20,000', { inDialog: true });
      await ui.see('Check your email');
      const code = standin.lastMail(OWNER.email, 'withdrawal')?.code;
      assert(code, 'no withdrawal code was e-mailed');
      await ui.fill('Code from the email', code);
      await ui.click('Withdraw ₦20,000', { inDialog: true });
      await ui.see('₦20,000 is on its way.');
      assertEqual(business.online.wallet.balances.NGN, 250_000 - 20_025, 'the balance after the withdrawal and its fee');
      await shot(app, 'wallet');
    }));

    await t.test('adds an expense to the ledger and exports it', () => showing(ui, async () => {
      await ui.go('/ledger');
      await press(ui, 'Add an expense');
      await ui.fill('Amount (₦)', '1500');
      await ui.fill('What was it?', 'Generator fuel');
      await ui.click('Add expense', { inDialog: true });
      await ui.see('added.');
      assertEqual(business.online.expenses.map((entry) => [entry.amount, entry.description]), [[1500, 'Generator fuel']], 'the expenses the cloud keeps');
      await ui.see('Generator fuel');
      await press(ui, 'Export');
      await ui.see('The ledger is saved in your Downloads folder.');
      assert(callsTo(standin, 'GET', '/business-ledger/export/csv') > 0, 'the export never asked the cloud');
      await shot(app, 'ledger');
    }));

    // Each read fails once the way a cloud fails: an error, a request to slow down, a server that never answers.
    const FAULTS = [
      { name: 'a server error', set: (path) => standin.failNext('GET', path, 500, { detail: 'Internal error' }) },
      {
        name: 'too many requests with Retry-After',
        set: (path) => standin.failNext('GET', path, 429, { detail: 'Too many requests' }, 1, { 'Retry-After': '1' }),
        says: 'Too many requests. Try again in',
      },
      {
        name: 'a stalled reply',
        set: (path) => standin.stallNext('GET', path, { closeAfterMs: 300 }),
        says: "Kavra's servers didn't answer.",
        never: ['need the internet', 'needs an internet connection'],
      },
    ];
    const role = business.online.roles.find((entry) => entry.name === 'Till cashier') ?? business.online.roles[0];
    business.online.operators.push({
      id: 'op-kemi',
      name: 'Kemi Bello',
      email: 'kemi@suya.example',
      role_id: role.id,
      role: { id: role.id, name: role.name },
      is_active: true,
      created_at: new Date().toISOString(),
    });
    for (const fault of FAULTS) {
      await t.test(`every online read answered with ${fault.name} shows its error with "Try again", then its records`, () => showing(ui, async () => {
        await reloadPage(app, ui);
        for (const screen of READING_SCREENS) {
          for (const path of screen.reads) fault.set(path);
          await ui.go(screen.path);
          for (const what of screen.what) await ui.see(`Could not load ${what}`, 40_000);
          if (fault.says) await ui.see(fault.says);
          const text = await ui.bodyText();
          for (const wrong of [screen.empty, ...(fault.never ?? [])].filter(Boolean)) {
            assert(!text.includes(wrong), `${screen.path} shows "${wrong}" for a read that failed`);
          }
          if (screen.path === '/ledger') await shot(app, `failed-ledger-${fault.name.replace(/\W+/g, '-')}`);
          await tryAgainUntil(ui, screen.records);
        }
        await shot(app, `failures-${fault.name.replace(/\W+/g, '-')}`);
      }));
    }

    const NEW_PASSWORD = 'Suya-Spot-2027';
    await t.test('changes the password with an e-mailed code, then turns two-step sign-in off', () => showing(ui, async () => {
      await ui.go('/settings/security');
      await press(ui, 'Change password');
      await ui.fill('Current password', OWNER.password);
      await ui.fill('New password', NEW_PASSWORD);
      await ui.fill('Confirm new password', NEW_PASSWORD);
      await ui.click('Email me a code', { inDialog: true });
      const code = await waitFor(() => standin.lastMail(OWNER.email, 'password_change')?.code, { what: 'the password code' });
      await ui.fill('Code we emailed you', code);
      await ui.click('Update password', { inDialog: true });
      await ui.see('Password updated');
      await closeToasts(ui);
      await clickXPath(ui, "//*[@aria-labelledby='two-step-title']", 'the two-step switch');
      await ui.see('Turn off two-step sign-in');
      const offCode = await waitFor(() => standin.lastMail(OWNER.email, 'disable_2fa')?.code, { what: 'the code to turn two-step off' });
      await ui.fill('Verification code', offCode);
      await ui.click('Turn off', { inDialog: true });
      await ui.see('Two-step sign-in is off');
    }));

    await t.test('signs out back to the sign-in', () => showing(ui, async () => {
      await ui.go('/');
      const menu = await waitFor(
        () => app.session.execute(`return document.querySelector('button[aria-label^="Signed in:"]')`),
        { what: 'the account menu' },
      );
      await ui.session.click(menu[ELEMENT_KEY]);
      await ui.click('Sign out');
      await ui.see('Sign in to open your store and start selling.', 20_000);
      assert(callsTo(standin, 'POST', '/auth/logout') > 0, 'the cloud was never told of the sign-out');
    }));

    await t.test('asks for a password link, then signs in with the new password and no code', () => showing(ui, async () => {
      await ui.click('Forgot password?');
      await ui.fill('Email', OWNER.email);
      await ui.click('Email me a link');
      await ui.see('Check your email');
      assert(standin.lastMail(OWNER.email, 'reset'), 'no password link was e-mailed');
      await ui.click('Back to sign in');
      await ui.fill('Password', NEW_PASSWORD);
      await ui.click('Sign in');
      await appShown(app, 'the application after signing in again');
    }));

    await t.test('a session the cloud refuses to renew ends at the sign-in, and signing in again brings the store back', () => showing(ui, async () => {
      const refreshes = callsTo(standin, 'POST', '/auth/refresh');
      standin.failNext('GET', '/business/locations', 401, { detail: 'Token expired' });
      standin.failNext('POST', '/auth/refresh', 401, { detail: 'Refresh token revoked' });
      await ui.go('/settings/locations');
      await ui.see('Sign in to open your store and start selling.', 20_000);
      assertEqual(callsTo(standin, 'POST', '/auth/refresh'), refreshes + 1, 'renewals asked');
      await ui.fill('Email', OWNER.email);
      await ui.fill('Password', NEW_PASSWORD);
      await ui.click('Sign in');
      await appShown(app, 'the application after signing in again');
      await ui.go('/settings/locations');
      await ui.see('Lekki shop');
    }));

    await t.test('a new account confirms its e-mail with the mailed link and creates its store', () => showing(ui, async () => {
      const menu = await waitFor(
        () => app.session.execute(`return document.querySelector('button[aria-label^="Signed in:"]')`),
        { what: 'the account menu' },
      );
      await ui.session.click(menu[ELEMENT_KEY]);
      await ui.click('Sign out');
      await ui.click('Create an account');
      await ui.fill('Your name', 'Chidi Obi');
      await ui.fill('Email', 'chidi@grill.example');
      await ui.fill('Password', 'Grill-House-2026');
      await ui.click('Create account');
      await ui.see('Confirm your email', 20_000);
      const link = standin.lastMail('chidi@grill.example', 'confirm');
      assert(link, 'no confirmation e-mail was sent');
      await ui.fill('Or paste the link or code from the email', `https://kavra.example/confirm?token=${encodeURIComponent(link.token)}`);
      await ui.click('Confirm');
      await ui.see('Your store', 20_000);
      await ui.fill('Store name', 'Chidi Grill House');
      await ui.fill('Area or street', '5 Allen Avenue, Ikeja');
      await ui.fill('Phone number', '08039876543');
      await ui.click('Create my store');
      await appShown(app, 'the new store after its creation');
      assert(callsTo(standin, 'POST', '/business/') === 1, 'the cloud was not asked once to create the business');
    }));

    await app.closeButton();
  } finally {
    await standin.close();
  }
}
