// An offline store as its owner makes it on a fresh computer, and signing in:
// shared by the suites that need a store to work in.
import { assert, waitFor } from './harness.mjs';

export const OWNER = { name: 'Amaka Obi', username: 'amaka', password: 'Plantain-Stall-2026' };
export const CASHIER = { name: 'Tunde Bello', username: 'tunde', password: 'Groundnut-Till-2026' };
export const STORE = 'Mama Put Provisions';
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

export async function setUpStore(ui) {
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

export async function signIn(ui, person) {
  await ui.see('Sign in to start selling.', 20_000);
  await ui.selectByCss('#login-user', person.name);
  await ui.fillCss('#login-pass', person.password);
  await ui.click('Sign in');
}


/** Closes the application with its close button and starts it again. */
export async function restart(h, app) {
  await app.closeButton();
  await h.exitStatus(h.launches().filter(([kind]) => kind === 'start').length - 1, 15_000);
  return h.launch();
}

