// A store linked to a Kavra online account, against the cloud stand-in on
// loopback: the first sign-in on a fresh computer downloads the business and
// registers the device; a product made online reaches the till, a sale made
// there reaches the cloud, a restart opens the same local copy again, and the
// sale's and its ended shift's own pages open by their ids.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';

import { appShown, callsTo, saveCloudSettings, startOwnStandin } from '../lib/cloud.mjs';
import { endShift, openSaleAndShift } from '../lib/details.mjs';
import { assert, assertEqual, waitFor } from '../lib/harness.mjs';
import { putInCart, restart, startShift } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const ACCOUNT = { email: 'ada@kavra.example', password: 'Suya-Spot-2026', user: { name: 'Ada Eze' } };
const BUSINESS = { id: 'b-suya-spot', name: 'Suya Spot Ikeja' };
const PRODUCT_ID = 'p-chapman-35cl';
// Documents keep money in kobo, as the stand-in writes them itself.
const PRODUCT = { name: 'Chapman 35cl', price: 40_000, cost_price: 25_000, quantity_in_stock: 12, SKU: 'SKU-CHAP35' };
// A bank transfer the business's account received, for exactly one Chapman (the wallet keeps naira).
const DEPOSIT = { reference: 'TRF-E2E-0001', amount: 400, sender_name: 'Bola Ade' };

/** Whether the keyring has an entry of this name; its value is never read out. */
function keyringHolds(name) {
  try {
    const out = execFileSync('secret-tool', ['lookup', 'service', 'com.kavra.desktop', 'account', name], { encoding: 'utf8' });
    return out.length > 0;
  } catch {
    return false;
  }
}

const snapshotStarts = (standin) => callsTo(standin, 'GET', '/sync/v2/snapshot/start');
// A snapshot downloaded: its pages. (A start alone may be the check for collections a copy lacks.)
const snapshotPages = (standin) => callsTo(standin, 'GET', '/sync/v2/snapshot');
const changesPulled = (standin) => callsTo(standin, 'GET', '/sync/v2/changes');

const commandsPushed = (standin) => callsTo(standin, 'POST', '/sync/v2/commands');

export async function linkedSuite(t, h) {
  const standin = await startOwnStandin({ accounts: [{ ...ACCOUNT, businesses: [BUSINESS] }] });
  try {
    saveCloudSettings(h, { apiBaseUrl: standin.address });
    let app = await h.launch();
    let ui = new Ui(app.session);
    let landed = false;
    let cloudSale = null;

    await t.test('signing in online on a fresh computer downloads the business and registers the device', async () => {
      await ui.see('How do you want to run kavra?', 20_000);
      await ui.clickText('Use my Kavra online account');
      await ui.see('Sign in to open your store and start selling.');
      await ui.fill('Email', ACCOUNT.email);
      await ui.fill('Password', ACCOUNT.password);
      await ui.click('Sign in');
      await appShown(app, 'the application after the first download');
      await ui.waitForPath('/', 'the owner on the dashboard');
      assert(
        snapshotStarts(standin) > 0,
        'the first download never asked the cloud for a snapshot',
      );
      const devices = [...standin.business(BUSINESS.id).devices.values()];
      assertEqual(devices.length, 1, 'devices registered with the business');
      assertEqual(devices[0].name, 'Kavra Desktop (linux)', 'the device name');
      const dataDir = (await app.value('app_info')).dataDir;
      assert(existsSync(join(dataDir, `linked-${BUSINESS.id}.db`)), `no linked-${BUSINESS.id}.db in ${dataDir}`);
      assert(keyringHolds(`db-${BUSINESS.id}`), 'the keyring holds no key for the linked store');
      landed = true;
    });

    if (!landed) {
      t.skip('a product made online is sold at the till and the sale reaches the cloud', 'the sign-in did not land');
    } else {
      await t.test('a product made online is sold at the till and the sale reaches the cloud', async () => {
        standin.putDoc(BUSINESS.id, 'inventory_items', PRODUCT_ID, { id: PRODUCT_ID, ...PRODUCT });
        const pushedBefore = commandsPushed(standin);

        await ui.go('/pos');
        await ui.see('Start your shift', 20_000);
        await ui.fill('Cash in your drawer (₦)', '5000');
        await ui.click('Start shift', { inDialog: true });

        // Opening the shift is sent at once, and the same run brings the product
        // down; the periodic run would bring it too, a minute later at most.
        const search = 'input[aria-label="Scan a barcode, or search products by name or code"]';
        const option = await waitFor(
          async () => {
            await ui.fillCss(search, 'Chapman');
            try {
              return await ui.findXPath(
                `//*[@role='option' and contains(normalize-space(), '${PRODUCT.name}')]`,
                'the product found',
                2_000,
              );
            } catch {
              return null;
            }
          },
          { timeout: 90_000, interval: 1_000, what: 'the product made online at the till' },
        );
        await ui.session.click(option);
        await ui.see('₦400');
        await ui.click('500');
        await ui.click('Complete sale', { startsWith: true });
        await ui.see('Scan the next item to start a new sale', 20_000);
        // Receipts print by themselves; the cashier cancels the print dialog.
        await app.closeWhenShown('Print');

        const sale = await waitFor(() => Object.values(standin.docs(BUSINESS.id, 'sales'))[0], {
          timeout: 90_000,
          interval: 250,
          what: 'the sale at the stand-in',
        });
        assert(commandsPushed(standin) > pushedBefore, 'no commands were pushed after the product arrived');
        assertEqual(
          sale.items.map((item) => [item.item_id, item.name, item.quantity, item.price]),
          [[PRODUCT_ID, PRODUCT.name, 1, PRODUCT.price]],
          'the sale lines the cloud applied',
        );
        assertEqual(sale.total, PRODUCT.price, 'the sale total in kobo');
        assertEqual([...standin.business(BUSINESS.id).devices.keys()], [sale.device_id], 'the device that sent the sale');
        assertEqual(sale.payment.method, 'cash', 'the payment method');
        assertEqual(
          standin.docs(BUSINESS.id, 'inventory_items')[PRODUCT_ID].quantity_in_stock,
          PRODUCT.quantity_in_stock - 1,
          'the stock the cloud keeps',
        );
        cloudSale = sale;
      });
    }

    if (!cloudSale) {
      t.skip('after a restart the same linked copy opens again', 'nothing was sold to look for');
    } else {
      await t.test('after a restart the same linked copy opens again, without a second download or device', async () => {
        const snapshotsBefore = snapshotPages(standin);
        const pullsBefore = changesPulled(standin);
        app = await restart(h, app, { shiftOpen: true });
        ui = new Ui(app.session);
        await appShown(app, 'the application after the restart');
        await ui.go('/sales');
        // The local list and the cloud give the sale the same receipt number.
        await waitFor(
          () =>
            app.session.execute(
              `return [...document.querySelectorAll('tr')].some((row) => row.innerText.includes(arguments[0]) && row.innerText.includes('₦400'))`,
              `#${cloudSale.reference}`,
            ),
          { timeout: 20_000, what: `the sale #${cloudSale.reference} in the sales list` },
        );
        // Once the restarted copy has synced, it has pulled changes and downloaded nothing again.
        await waitFor(() => changesPulled(standin) > pullsBefore, { timeout: 60_000, what: 'a sync after the restart' });
        assertEqual(standin.business(BUSINESS.id).devices.size, 1, 'devices registered with the business');
        assertEqual(snapshotPages(standin), snapshotsBefore, 'snapshot pages downloaded after the restart');
      });

      await t.test("the owner ends the shift; the sale's and the shift's pages open by their ids", async () => {
        await endShift(ui, '5400');
        await openSaleAndShift(ui, {
          saleRow: [`#${cloudSale.reference}`, '₦400'],
          sale: { shows: [PRODUCT.name], matches: [/Total\s+₦400\b/] },
          shiftRow: [ACCOUNT.user.name, '₦5,400'],
          shift: {
            shows: [`${ACCOUNT.user.name}'s shift`, 'Balanced'],
            matches: [/Counted ₦5,400 · should be ₦5,400/, /Taken\s+₦400\b/, /1 sale · cash ₦400\b/],
          },
        });
      });
    }

    if (cloudSale) {
      await t.test('a transfer received is matched to one sale, and not offered for the next', async () => {
        // The owner turns on matching transfers to sales in the till's settings.
        await ui.go('/settings/till');
        const matchSwitch = await ui.findXPath(`//*[@role='switch' and @aria-labelledby='till-match-title']`, 'the "Match transfers" switch', 15_000);
        const isOn = () => ui.session.execute(`return document.querySelector('[aria-labelledby="till-match-title"]')?.getAttribute('aria-checked') === 'true'`);
        if (!(await isOn())) await ui.session.click(matchSwitch);
        await waitFor(isOn, { what: 'matching transfers turned on' });
        await ui.go('/pos');
        // The shift the walk ended before is gone; one is started for these sales.
        const needsShift = await waitFor(() => ui.session.execute(`return document.body.innerText.includes('Start your shift')`), {
          timeout: 10_000,
          what: 'the till asking for a shift',
        }).catch(() => false);
        if (needsShift) await startShift(ui);
        // The customer's transfer lands in the business's account just before the sale.
        standin.business(BUSINESS.id).online.wallet.deposits.push({ _id: 'dep-e2e-1', currency: 'NGN', ...DEPOSIT, created_at: new Date().toISOString() });
        const payByTransfer = async () => {
          await putInCart(ui, 'Chapman', PRODUCT.name);
          await ui.see('₦400');
          await ui.click('Transfer', { startsWith: true });
        };
        const depositChoice = () =>
          ui.session.execute(`const s = document.querySelector('#deposit'); return s ? [s.value, s.selectedOptions[0]?.textContent ?? '', s.options.length] : null`);

        await payByTransfer();
        // The transfer of the same amount is found and chosen by itself.
        let seen = null;
        const chosen = await waitFor(
          async () => {
            seen = await depositChoice();
            return seen && seen[0] !== '' ? seen : null;
          },
          { timeout: 30_000, what: 'the received transfer chosen for the sale' },
        ).catch((error) => {
          throw new Error(`${error.message}; the transfer field shows ${JSON.stringify(seen)}`);
        });
        assert(chosen[1].includes('₦400') && chosen[1].includes(DEPOSIT.sender_name), `the transfer chosen: ${chosen[1]}`);
        await ui.click('Complete sale', { startsWith: true });
        await ui.see('Scan the next item to start a new sale', 20_000);
        await app.closeWhenShown('Print');
        const paid = await waitFor(
          () => Object.values(standin.docs(BUSINESS.id, 'sales')).find((sale) => sale.payment?.method === 'transfer'),
          { timeout: 90_000, interval: 250, what: 'the sale paid by the transfer at the stand-in' },
        );
        assertEqual(paid.total, PRODUCT.price, 'the total of the sale the transfer paid');

        // The next sale by transfer is offered nothing: the only transfer has paid a sale.
        await payByTransfer();
        const next = await waitFor(
          async () => {
            seen = await depositChoice();
            return seen && seen[1] === 'None yet' ? seen : null;
          },
          { timeout: 30_000, what: 'no transfer offered for the next sale' },
        ).catch((error) => {
          throw new Error(`${error.message}; the transfer field shows ${JSON.stringify(seen)}`);
        });
        assertEqual(paid.deposit_reference, DEPOSIT.reference, 'the transfer the cloud keeps on the sale');
        assertEqual(next[2], 1, 'choices offered for the next sale (the empty one only)');
      });
    }

    await app.closeButton();
  } finally {
    await standin.close();
  }
}
