// An offline store from its first start: set-up, the owner and a cashier,
// what each may open, the offline placeholder, and a sidebar choice that
// survives a restart.
import { assert, assertEqual, waitFor } from '../lib/harness.mjs';
import { Ui } from '../lib/ui.mjs';

const OWNER = { name: 'Amaka Obi', username: 'amaka', password: 'Plantain-Stall-2026' };
const CASHIER = { name: 'Tunde Bello', username: 'tunde', password: 'Groundnut-Till-2026' };
const STORE = 'Mama Put Provisions';
const ORDINALS = ['first', 'second', 'third', 'fourth', 'fifth', 'sixth', 'seventh', 'eighth'];

async function answerRecoveryCheck(ui) {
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

async function setUpStore(ui) {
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

  await answerRecoveryCheck(ui);

  await ui.see('Keep a copy of your store safe');
  await ui.click('Skip for now');
  await ui.click('Skip anyway, without a backup');
}

async function signIn(ui, person) {
  await ui.see('Sign in to start selling.', 20_000);
  await ui.selectByCss('#login-user', person.name);
  await ui.fillCss('#login-pass', person.password);
  await ui.click('Sign in');
}

const sidebarCollapsed = (session) =>
  session.execute(`const aside = document.querySelector('aside[aria-label="Sidebar"]');
    return aside ? [aside.hasAttribute('data-collapsed'), Math.round(aside.getBoundingClientRect().width)] : null;`);

async function restart(h, app) {
  await app.closeButton();
  await h.exitStatus(h.launches().filter(([kind]) => kind === 'start').length - 1, 15_000);
  return h.launch();
}

export async function gateSuite(t, h) {
  let app = await h.launch();
  let ui = new Ui(app.session);

  await t.test('a new offline store is set up and its owner lands signed in', async () => {
    await setUpStore(ui);
    await waitFor(async () => (await sidebarCollapsed(app.session)) !== null, { timeout: 30_000, what: 'the application' });
    assertEqual(await ui.path(), '/', 'the owner starts on the dashboard');
  });

  await t.test('the owner adds a cashier on the staff screen', async () => {
    await ui.go('/settings/users');
    await ui.click('Add staff member');
    await ui.fill('Name', CASHIER.name);
    await ui.fill('Sign-in name', CASHIER.username);
    await ui.fill('Password', CASHIER.password);
    await ui.click('Save');
    await ui.see(`Cashier · signs in as ${CASHIER.username}`);
  });

  await t.test('an offline owner opening a cloud-only page sees the placeholder', async () => {
    await ui.go('/wallet');
    await ui.see('Wallet is not available without a Kavra account');
    assertEqual(await ui.path(), '/wallet', 'the path stays');
  });

  await t.test('Ctrl+\\ collapses the sidebar, and the choice survives a restart', async () => {
    await ui.go('/');
    assertEqual(await sidebarCollapsed(app.session), [false, 216], 'open at first');
    await ui.ctrl('\\');
    await waitFor(async () => (await sidebarCollapsed(app.session))?.[1] === 72, { what: 'the sidebar to collapse' });
    app = await restart(h, app);
    ui = new Ui(app.session);
    await signIn(ui, OWNER);
    await waitFor(async () => (await sidebarCollapsed(app.session))?.[1] === 72, {
      timeout: 20_000,
      what: 'the collapsed sidebar after the restart',
    });
  });

  await t.test('a cashier is kept on the till and their own sales', async () => {
    app = await restart(h, app);
    ui = new Ui(app.session);
    await signIn(ui, CASHIER);
    await ui.waitForPath('/pos', 'the cashier on /pos', 20_000);
    for (const refused of ['/', '/reports', '/settings/users', '/wallet', '/inventory']) {
      await ui.go(refused);
      await ui.waitForPath('/pos', `${refused} to send the cashier to /pos`);
    }
    await ui.go('/my-sales');
    await ui.see('My sales');
    assertEqual(await ui.path(), '/my-sales', 'the cashier may open their own sales');
  });

  await app.closeButton();
}
