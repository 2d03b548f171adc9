// Two tills of one shop against the cloud stand-in. A brand-new owner links
// the offline store without leaving the link wizard: the account is made
// there, the cloud wants the e-mail confirmed before it makes a business, and
// the mailed link does it. Afterwards the owner is one person (the account
// holder) and the cashier carried over needs a PIN. The shift opened on this
// till reaches the cloud; a second computer signs in, shows that shift, and
// says it cannot end it there.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { appShown, startOwnStandin } from '../lib/cloud.mjs';
import { openFromList } from '../lib/details.mjs';
import { assert, assertEqual, waitFor } from '../lib/harness.mjs';
import { shoot } from '../lib/routes.mjs';
import { CASHIER, OWNER, STORE, addStaff, putInCart, setUpStore, startShift, waitForDashboard } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

// The owner signs up with the name the offline store knows them by, so a second entry would show.
const ACCOUNT = { name: OWNER.name, email: 'amaka.obi@kavra.example', password: 'Plantain-Cloud-2026' };

function settingsIn(dataHome) {
  return JSON.parse(readFileSync(join(dataHome, 'com.kavra.desktop', 'kavra-desktop-store.json'), 'utf8')).settings ?? {};
}

/** The people the account menu's "Switch account" lists, as their rows read. */
async function switchList(ui) {
  await ui.dismissNotices();
  await ui.session.click(await ui.findXPath(`//button[starts-with(@aria-label, 'Signed in:')]`, 'the account menu'));
  await ui.click('Switch account');
  await ui.findXPath(`//*[@role='dialog']//li`, 'the people to switch to');
  const rows = await ui.session.execute(`return [...document.querySelectorAll('[role="dialog"] li')].map((li) => li.innerText.replace(/\\s+/g, ' ').trim())`);
  await ui.session.execute(`document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`);
  return rows;
}

// Sold on the second computer; by the time the sale reaches the cloud, the
// cloud's price and stock have moved and the till's clock ran a day ahead.
const PUFF = { id: 'p-puff-puff', name: 'Puff puff (6)', price: 50_000, quantity_in_stock: 5, SKU: 'SKU-PUFF6' };
const LATE_PRICE = 60_000;

/** The cloud as it stands when the second till's sale arrives: its own rules then give their notes. */
function meanwhile(command, business) {
  if (command.type !== 'sale.create' || !command.payload.items?.some((line) => line.item_id === PUFF.id)) return undefined;
  business.write('inventory_items', PUFF.id, { ...business.get('inventory_items', PUFF.id), price: LATE_PRICE, quantity_in_stock: 0 });
  command.occurred_at = new Date(Date.now() + 86_400_000).toISOString();
  command.payload.payment = { ...command.payload.payment, amount: 40_000 };
  return undefined;
}

export async function tillsSuite(t, h) {
  const standin = await startOwnStandin({ accounts: [], verdict: meanwhile });
  try {
    const apiBaseUrl = standin.address;
    const folder = join(h.dataHome, 'com.kavra.desktop');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'kavra-desktop-store.json'), JSON.stringify({ settings: { pinPrompted: true, apiBaseUrl } }), { mode: 0o600 });
    let app = await h.launch();
    let ui = new Ui(app.session);
    let businessId = null;

    await t.test('a new owner creates the account inside the link wizard, confirms the e-mail by its link, and links', async () => {
      await setUpStore(ui);
      await waitForDashboard(ui);
      await addStaff(ui, CASHIER);

      await ui.go('/settings/link');
      await ui.click('Start');
      await ui.see('Sign in to Kavra');
      await ui.click('I do not have an account yet');
      await ui.see('Create your Kavra account');
      await ui.fill('Your name', ACCOUNT.name);
      await ui.fill('Email', ACCOUNT.email);
      await ui.fill('Password', ACCOUNT.password);
      await ui.click('Create account');
      await ui.see('Choose the cloud business', 20_000);
      await ui.click('Create and choose it');

      // The cloud makes no business for an unconfirmed e-mail: the wizard says where the link went.
      await ui.see(`We sent a link to ${ACCOUNT.email}. Open it, then come back here and press Continue.`, 20_000);
      await ui.click('I have confirmed, continue');
      await ui.see('We have not seen your confirmation yet.');
      await shoot(app.session, 'tills-confirm-email');
      const mail = standin.lastMail(ACCOUNT.email, 'confirm');
      assert(mail?.token, 'no confirmation e-mail was sent');
      await ui.fill('Or paste the link or code from the email', `https://kavra.example/confirm-email?token=${mail.token}`);
      await ui.click('Confirm');

      // Confirmed, the wizard carries on with the business it was making.
      await ui.see(`Ready to link to "${STORE}"`, 20_000);
      await ui.see(`This computer's data becomes the cloud copy of "${STORE}".`);
      await ui.click('Link now');
      await ui.see('Done. Your store is now on your Kavra online account', 60_000);
      await waitFor(() => settingsIn(h.dataHome).install?.mode === 'linked', { timeout: 60_000, what: 'the store switched to linked mode' });
      await appShown(app, 'the linked application');
      businessId = settingsIn(h.dataHome).businessId;
      assertEqual(standin.business(businessId)?.record.name, STORE, 'the business made in the cloud');
    });

    if (!businessId) {
      t.skip('after linking the owner is one person, and the cashier carried over needs a PIN', 'the store was not linked');
      t.skip("a second computer signs in and shows the first one's shift", 'the store was not linked');
      t.skip("the second till's sale comes back with the cloud's notes, each in words", 'the store was not linked');
    } else {
      await t.test('after linking the owner is one person, and the cashier carried over needs a PIN', async () => {
        await ui.go('/settings/users');
        await ui.see(`Cashier · signs in as ${CASHIER.username}`, 20_000);
        await ui.see('Needs a PIN');
        const staff = await ui.bodyText();
        assert(!staff.includes(`signs in as ${OWNER.username}`), 'the offline owner is still a local account');
        assertEqual(await switchList(ui), [`TB ${CASHIER.name} Cashier · needs a PIN`], 'the people Switch account offers');
        await shoot(app.session, 'tills-staff-after-link');
      });

      await t.test("a second computer signs in and shows the first one's shift", async () => {
        await startShift(ui, '5000');
        await waitFor(() => Object.values(standin.docs(businessId, 'shifts'))[0], { timeout: 90_000, interval: 250, what: 'the shift at the stand-in' });
        await app.closeButton();
        await ui.see('End your shift first?');
        await ui.click('Keep it open', { inDialog: true, startsWith: true });
        await h.exitStatus(h.launches().filter(([kind]) => kind === 'start').length - 1, 15_000);

        standin.putDoc(businessId, 'inventory_items', PUFF.id, { id: PUFF.id, ...PUFF });
        // Another computer: its own data folder and an empty keyring.
        const second = join(h.home, 'second-computer');
        mkdirSync(join(second, 'com.kavra.desktop'), { recursive: true });
        writeFileSync(join(second, 'com.kavra.desktop', 'kavra-desktop-store.json'), JSON.stringify({ settings: { pinPrompted: true, apiBaseUrl } }), { mode: 0o600 });
        try {
          execFileSync('secret-tool', ['clear', 'service', 'com.kavra.desktop'], { stdio: 'ignore', env: h.env });
        } catch {
          // Nothing stored: nothing to clear.
        }
        h.launchWith(`export XDG_DATA_HOME='${second}'`);
        app = await h.launch();
        ui = new Ui(app.session);
        await ui.see('How do you want to run kavra?', 20_000);
        await ui.clickText('Use my Kavra online account');
        await ui.fill('Email', ACCOUNT.email);
        await ui.fill('Password', ACCOUNT.password);
        await ui.click('Sign in');
        // Until its first download is in, the computer says what it is doing rather than show empty screens.
        await ui.see('Setting up this computer', 30_000);
        await shoot(app.session, 'tills-second-first-screen');
        await appShown(app, 'the second computer after its first download');

        const shiftPath = await openFromList(ui, '/shifts', [ACCOUNT.name, 'Open']);
        await ui.see(`${ACCOUNT.name}'s shift`);
        // The drawer's figures have been seen to come a few seconds after the page's title in a full run.
        await ui.see('₦5,000', 30_000);
        await shoot(app.session, 'tills-synced-shift');
        // The drawer is on the first computer: this one cannot end the shift.
        await ui.dismissNotices();
        await ui.click('End shift');
        await ui.fill('Cash you counted (₦)', '5000');
        await ui.click('End shift', { inDialog: true });
        await ui.see('That shift is not on this computer.', 15_000);
        await ui.click('Not yet', { inDialog: true }).catch(() => undefined);

        await ui.go('/settings/users');
        await ui.see('Staff are added on each computer', 20_000);
        assert((await ui.bodyText()).includes('Add staff member'), 'no offer to add a staff member');
        assert(shiftPath.startsWith('/shifts/'), shiftPath);
      });

      await t.test("the second till's sale comes back with the cloud's notes, each in words", async () => {
        await startShift(ui, '2000');
        await putInCart(ui, 'Puff', PUFF.name);
        await ui.see('₦500');
        await ui.click('1,000');
        await ui.click('Complete sale', { startsWith: true });
        await ui.see('Scan the next item to start a new sale', 20_000);
        await app.closeWhenShown('Print');
        await waitFor(() => Object.values(standin.docs(businessId, 'sales')).length > 0, { timeout: 90_000, interval: 250, what: 'the sale at the stand-in' });
        await ui.go('/sync');
        for (const title of [
          'Sold more than Kavra had in stock',
          'The price changed before this sale was sent',
          'The sale was paid short',
          "This computer's clock was ahead",
        ]) {
          await ui.see(title, 30_000);
        }
        // A note opens to say what happened, with the figures the cloud gave.
        await ui.clickText('Sold more than Kavra had in stock');
        await ui.see("The sale was recorded, but Kavra's stock was lower than what was sold (short by 1).");
        await ui.clickText('The price changed before this sale was sent');
        await ui.see('The customer was charged ₦500 (the price on this computer), but the item now costs ₦600.');
        await shoot(app.session, 'tills-sale-notes');
      });
    }

    await app.closeButton().catch(() => undefined);
  } finally {
    h.launchWith('');
    await standin.close();
  }
}
