// Selling in an offline store: the owner adds a product, starts a shift, sells
// it for cash and gets the receipt with the change; the stock goes down.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { assert, assertEqual, sleep, waitFor } from '../lib/harness.mjs';
import { addProduct, OWNER, putInCart, setUpStore, signIn, startShift, STORE } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const PRODUCT = { name: 'Zobo 50cl', category: 'Drinks', price: '250', stock: '24' };

export async function tillSuite(t, h) {
  let app = await h.launch();
  let ui = new Ui(app.session);

  await t.test('the owner adds a product with a new category', async () => {
    await setUpStore(ui);
    await ui.waitForPath('/', 'the dashboard after set-up', 30_000);
    await addProduct(ui, PRODUCT);
  });

  await t.test('a shift starts and a cash sale gives the receipt with the change', async () => {
    await startShift(ui);
    await putInCart(ui, 'Zobo', PRODUCT.name);
    await ui.see('₦250');
    await ui.click('500');
    await ui.click('Complete sale', { startsWith: true });
    await ui.see('Scan the next item to start a new sale', 20_000);
    const text = await ui.bodyText();
    assert(/Change\s*₦250/.test(text), `the receipt does not show ₦250 change:\n${text.replace(/\s+/g, ' ').slice(0, 2500)}`);
    // The first sale after signing in names the store on its receipt.
    const receipt = await ui.session.execute('return document.querySelector(\'[role="region"][aria-label="Receipt"]\')?.innerText ?? ""');
    assert(receipt.toUpperCase().includes(STORE.toUpperCase()), `the receipt does not name the store:\n${receipt.replace(/\s+/g, ' ')}`);
  });

  await t.test('the sale took one off the stock', async () => {
    await ui.go('/inventory');
    await waitFor(
      () =>
        ui.session.execute(
          `return [...document.querySelectorAll('tr')].some((row) => row.innerText.includes(arguments[0]) && /\\b23\\b/.test(row.innerText))`,
          PRODUCT.name,
        ),
      { timeout: 15_000, what: '23 left in stock' },
    );
  });

  await t.test('pop-ups opened inside dialogs are drawn above them and take the pointer', async () => {
    // The categories dialog: a category's popover, then straight to the new one's, then the delete question.
    await ui.dismissToasts();
    await ui.click('Categories');
    await ui.see('Click one to rename or delete it.');
    await ui.click(PRODUCT.category, { inDialog: true, startsWith: true });
    await ui.assertPointerReaches(`[aria-label="Edit ${PRODUCT.category}"]`, 'the popover of a category');
    await ui.click('New', { inDialog: true });
    await ui.assertPointerReaches('[aria-label="New category"]', 'the popover of a new category');
    await ui.typeKeys('Snacks');
    await ui.click('Add');
    await ui.see('Snacks added');
    // The new category's popover leaves with a short fade; a person reaches for the next chip after it.
    await waitFor(() => ui.session.execute('return !document.querySelector(\'[aria-label="New category"]\')'), { what: 'the new category\'s popover gone' });
    await ui.click('Snacks', { inDialog: true, startsWith: true });
    await ui.assertPointerReaches('[aria-label="Edit Snacks"]', 'the popover of an empty category');
    await ui.click('Delete');
    await ui.see('Delete Snacks?');
    await ui.assertPointerReaches('[aria-label="Edit Snacks"]', 'the delete question');
    await ui.click('Delete');
    await ui.see('Snacks deleted');
    await waitFor(() => ui.session.execute('return !document.querySelector("[data-radix-popper-content-wrapper]")'), { what: 'the popover gone' });
    await ui.click('Done', { inDialog: true });

    // The return dialog's count keypad.
    await ui.go('/my-sales');
    await ui.waitForPath('/my-sales', 'My sales');
    await ui.clickText('Walk-in customer');
    await ui.click('More');
    await ui.click('Take goods back');
    await ui.click('Only some items');
    await ui.session.click(await ui.findXPath(`//button[starts-with(@aria-label, 'How many ${PRODUCT.name} are coming back')]`, 'the count button'));
    await ui.assertPointerReaches('[data-keypad]', 'the count keypad of the return dialog');
    await ui.session.click(await ui.findXPath(`//*[@data-keypad]//button[normalize-space()='1']`, 'the keypad key 1'));
    await ui.session.click(await ui.findXPath(`//*[@data-keypad]//button[normalize-space()='OK']`, 'the keypad OK'));
    await waitFor(() => ui.session.execute('return !document.querySelector("[data-keypad]")'), { what: 'the keypad closed by its OK key' });
    await ui.see('Give the customer back');
    await ui.session.execute('document.querySelector(\'[role="dialog"] button[aria-label="Close"]\')?.click()');
    // The dialog gives the focus back as it leaves; a menu opened before that would close again at once.
    await waitFor(() => ui.session.execute('return !document.querySelector(\'[role="dialog"]\')'), { what: 'the return dialog closed' });
  });

  await t.test('End of day opens by its address and shows the cash sale, the cash given back and the drawer', async () => {
    // The sale goes back whole, for cash.
    await ui.go('/my-sales');
    await ui.waitForPath('/my-sales', 'My sales');
    await ui.clickText('Walk-in customer');
    await ui.click('More');
    await ui.click('Take goods back');
    await ui.click('Continue');
    await ui.click('Yes, take it back');
    await waitFor(() => ui.session.execute('return !document.querySelector(\'[role="dialog"]\')'), { timeout: 15_000, what: 'the return saved' });

    // Straight to its address: nothing from the reports is in hand to borrow.
    await ui.go('/reports/end-of-day');
    await ui.see('Cash given back for returns', 20_000);
    const rows = await ui.session.execute(`return [...document.querySelectorAll('tr')].map((row) => row.innerText.replace(/\\s+/g, ' ').trim())`);
    const shown = rows.join(' | ');
    assert(rows.includes('Cash sales (1) ₦250'), `the cash sales: ${shown}`);
    assert(rows.includes('Cash given back for returns \u2212₦250'), `the cash given back: ${shown}`);
    assert(rows.includes('Returns made today ₦250 · 1 return'), `the returns: ${shown}`);
    // The open shift's drawer: ₦5,000 to start, ₦250 in and ₦250 back out.
    assert(rows.some((row) => row.startsWith(OWNER.name) && row.includes('₦5,000') && row.includes('Not yet')), `the shift's drawer: ${shown}`);
    const tiles = await ui.session.execute(`return document.querySelector('[aria-label="The day at a glance"]')?.innerText.replace(/\\s+/g, ' ') ?? ''`);
    assert(/Sales for the day ₦0(\.00)? /.test(tiles), `the day's net sales: ${tiles}`);
    for (const action of ['Export', 'Print']) {
      const enabled = await ui.session.execute(
        `return [...document.querySelectorAll('button')].some((b) => b.innerText.trim() === arguments[0] && !b.disabled)`,
        action,
      );
      assert(enabled, `${action} is not offered for the loaded day`);
    }
  });

  await t.test('when the web process dies the window loads the page again, and the open sale is still in the till', async () => {
    await ui.go('/pos');
    await putInCart(ui, 'Zobo', PRODUCT.name);
    // The till keeps its open sales as they change.
    await waitFor(
      () =>
        ui.session.execute(
          `return Object.keys(localStorage).some((key) => key.startsWith('kavra:till:') && localStorage.getItem(key).includes(arguments[0]))`,
          PRODUCT.name,
        ),
      { what: 'the open sale kept' },
    );
    await ui.session.execute('window.__beforeTheCrash = true');
    assert(app.killWebProcesses() > 0, 'the application has no web process to end');
    app = await h.reattach();
    ui = new Ui(app.session);
    await waitFor(() => ui.session.execute('return !window.__beforeTheCrash').catch(() => false), { what: 'a new page' });
    // A reload starts the page from the top: the person signs in again.
    await signIn(ui, OWNER);
    await ui.go('/pos');
    const items = await waitFor(
      async () => {
        const text = await ui.session.execute(`return document.querySelector('[aria-label="Items in this sale"]')?.innerText ?? ''`);
        return text.includes(PRODUCT.name) ? text : null;
      },
      { timeout: 20_000, what: `${PRODUCT.name} back in the open sale` },
    );
    assert(items.includes('₦250'), `the open sale's item lost its price: ${items.replace(/\s+/g, ' ')}`);
    if (process.env.KAVRA_E2E_SHOTS) {
      writeFileSync(join(process.env.KAVRA_E2E_SHOTS, 'till-after-reload.png'), Buffer.from(await ui.session.screenshot(), 'base64'));
    }
  });

  await t.test('a close with the shift open waits on "End your shift first?" past the exit fallback', async () => {
    // A receipt's print dialog left open would hold every close of the window.
    await app.closeButton('Print').catch(() => null);
    await sleep(500);
    await app.closeButton();
    await ui.see('End your shift first?');
    // The shell ends an unanswered close after 30 s; a question on screen holds it.
    await sleep(33_000);
    await ui.see('End your shift first?');
    assertEqual(h.launches().filter(([kind]) => kind === 'exit').length, 0, 'applications ended');
    // The application may end before WebDriver has answered the click.
    await ui.click('Keep it open', { inDialog: true, startsWith: true }).catch(() => null);
    assertEqual(await h.exitStatus(0, 15_000), 0, 'exit status');
  });
}
