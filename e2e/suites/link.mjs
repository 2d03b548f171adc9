// Linking an offline store to a Kavra business that already has data, against
// the cloud stand-in on loopback: the owner checks, merges, and the computer
// is killed part-way. After the restart the link carries on with the business
// it was started with (another one is refused, as its commands already went to
// the first), stays a merge, and ends on the done step with the products to
// recount; the cloud holds each product once.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { appShown, callsTo, saveCloudSettings, startOwnStandin } from '../lib/cloud.mjs';
import { assert, assertEqual, waitFor } from '../lib/harness.mjs';
import { OWNER, addProduct, setUpStore, signIn } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const ACCOUNT = { email: 'amaka@kavra.example', password: 'Plantain-Cloud-2026', user: { name: 'Amaka Obi' } };
const BUSINESS = { id: 'b-mama-put-online', name: 'Mama Put Online' };
const OTHER = { id: 'b-other-shop', name: 'Other Shop' };
// The business already sells the same drink, under its own id, name and price.
const CLOUD_ZOBO = { id: 'cloud-zobo', name: 'zobo 50cl', price: 30_000, quantity_in_stock: 40, SKU: 'SKU-ZOBO' };
const PRODUCT = { name: 'Zobo 50cl', category: 'Drinks', price: '250', stock: '24' };

/** Saves what the window shows when KAVRA_E2E_SHOTS names a folder, to look at afterwards. */
async function shot(app, name) {
  const folder = process.env.KAVRA_E2E_SHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `link-${name}.png`), Buffer.from(await app.session.screenshot(), 'base64'));
}

/** The mode the settings record on disk gives the store. */
function installMode(h) {
  const file = join(h.dataHome, 'com.kavra.desktop', 'kavra-desktop-store.json');
  return JSON.parse(readFileSync(file, 'utf8')).settings?.install?.mode;
}

async function signInToCloud(ui) {
  await ui.see('Sign in to Kavra');
  await ui.fill('Email', ACCOUNT.email);
  await ui.fill('Password', ACCOUNT.password);
  await ui.click('Sign in');
}

export async function linkSuite(t, h) {
  const standin = await startOwnStandin({ accounts: [{ ...ACCOUNT, businesses: [BUSINESS, OTHER] }] });
  try {
    standin.putDoc(BUSINESS.id, 'inventory_items', CLOUD_ZOBO.id, CLOUD_ZOBO);
    saveCloudSettings(h, { apiBaseUrl: standin.address });
    let app = await h.launch();
    let ui = new Ui(app.session);
    let killed = false;

    await t.test('a merge killed after the cloud took its commands', async () => {
      await setUpStore(ui);
      await ui.waitForPath('/', 'the dashboard after set-up', 30_000);
      await addProduct(ui, PRODUCT);

      await ui.go('/settings/link');
      await ui.see('Connect this store to your Kavra cloud account');
      await ui.click('Start');
      await signInToCloud(ui);
      await ui.see('Choose the cloud business');
      await ui.clickText(BUSINESS.name);
      await ui.see(`This computer will be checked against "${BUSINESS.name}" first.`);
      await ui.click('Link now');

      await ui.see(`What will happen to "${BUSINESS.name}"`, 30_000);
      await ui.see('1 products match');
      await ui.see(`${PRODUCT.name} - price`);
      await ui.see('product(s) were counted on both sides.');
      await ui.fill('Type the business name to confirm', BUSINESS.name);
      // The cloud applies the push; the download after it never answers.
      standin.stallNext('GET', '/sync/v2/snapshot/start');
      const pushes = callsTo(standin, 'POST', '/sync/v2/commands');
      await ui.click('Merge now');
      await waitFor(() => callsTo(standin, 'GET', '/sync/v2/snapshot/start') > 0, { timeout: 30_000, what: 'the download after the push' });
      assert(callsTo(standin, 'POST', '/sync/v2/commands') > pushes, 'nothing was pushed before the download');
      await shot(app, 'running');
      await app.kill();
      killed = true;
    });

    if (!killed) {
      t.skip('after the restart the link carries on with its own business and ends as a merge', 'the link was not under way');
    } else {
      await t.test('after the restart the link carries on with its own business and ends as a merge', async () => {
        app = await h.launch();
        ui = new Ui(app.session);
        await signIn(ui, OWNER);
        await ui.waitForPath('/', 'the dashboard after the restart', 30_000);
        await ui.go('/settings/link');
        // The wizard opens at the sign-in; one step back says why.
        await ui.see('Sign in to Kavra', 20_000);
        await ui.click('Back');
        await ui.see('A link was started before and did not finish.');
        await ui.click('Continue linking');
        await signInToCloud(ui);
        // Straight to the business it was started with.
        await ui.see(`The link to "${BUSINESS.name}" that was started before carries on where it stopped.`, 20_000);
        assert(!(await ui.bodyText()).includes('Make a safety backup first'), 'a resumed link offers a backup it will not make');
        await shot(app, 'resume-confirm');

        // Its commands are in that business already: another one is refused.
        await ui.click('Back');
        await ui.see('Choose the cloud business');
        await ui.clickText(OTHER.name);
        await ui.see(`Part of this store was already sent to "${BUSINESS.name}", so the link must be finished there.`);
        await shot(app, 'other-business-refused');
        assertEqual(callsTo(standin, 'POST', '/sync/v2/link/begin'), 1, 'links begun');

        await ui.clickText(BUSINESS.name);
        await ui.click('Continue');
        await ui.see('Done. Your store is now on your Kavra online account', 60_000);
        await ui.see(`Please recount 1 product(s): ${PRODUCT.name}.`);
        // The application runs linked now, and the owner still reads the done step.
        await waitFor(() => installMode(h) === 'linked', { timeout: 60_000, what: 'the store switched to linked mode' });
        await appShown(app, 'the linked application');
        await ui.waitForPath('/settings/link', 'the done step kept');
        await ui.see(`Please recount 1 product(s): ${PRODUCT.name}.`);
        await shot(app, 'done');

        // One drink in the cloud: the business's own, its stock kept; the new category came.
        const items = Object.values(standin.docs(BUSINESS.id, 'inventory_items'));
        assertEqual(
          items.map((item) => [item.id, item.name, item.quantity_in_stock]),
          [[CLOUD_ZOBO.id, CLOUD_ZOBO.name, CLOUD_ZOBO.quantity_in_stock]],
          'the products in the cloud',
        );
        assertEqual(
          Object.values(standin.docs(BUSINESS.id, 'categories')).map((category) => String(category.name).toLowerCase()),
          [PRODUCT.category.toLowerCase()],
          'the categories in the cloud',
        );
        assertEqual(standin.docs(OTHER.id, 'inventory_items'), {}, 'the products of the other business');
        assertEqual(standin.business(BUSINESS.id).links.map((link) => [link.mode, link.status]), [['merge', 'completed']], 'the links');
      });
    }

    await app.kill();
  } finally {
    await standin.close();
  }
}
