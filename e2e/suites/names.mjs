// Hostile and awkward names in the real window, on two monitors: products
// named by the form and by an import (markup, a formula, a right-to-left
// override, a line break from a quoted cell, tone marks, a 10,000-character
// name), sold at the till with a long customer name. Nothing they hold runs;
// the customer display keeps every line bounded and the store name in view;
// the saved text receipt ends every amount at column 40; a text file named as
// a picture is refused.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { assert, assertEqual, waitFor } from '../lib/harness.mjs';
import { onWindow, startTwoMonitorHarness } from '../lib/monitors.mjs';
import { shoot } from '../lib/routes.mjs';
import { addProduct, putInCart, SCAN_FIELD, setUpStore, startShift, STORE } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const RLO = '\u202e';
const MARKUP = '<img src=x onerror="window.__nameRan=1"> Zobo';
const LONG = 'Long'.repeat(2_500);
// Written as a spreadsheet saves it: the line break sits inside a quoted cell.
const IMPORT_CSV = [
  'Name,Category,Price,Quantity in Stock',
  `"=HYPERLINK(""http://x"",""y"")",Drinks,109,10`,
  `${RLO}gnp.exe,Drinks,109,10`,
  `"Chin\r\nChin",Snacks,109,10`,
  'Ẹ̀fọ́ rírò,Food,109,10',
  `${LONG},Food,109,10`,
].join('\r\n');
const CUSTOMER = 'Oluwaseun Adebayo-Okonkwo Chukwuemeka Balogun Ife';
const CONTROLS = /[\u0000-\u0009\u000b-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/;

export async function namesSuite(t, h) {
  if (!h.twoMonitors) {
    t.skip('hostile names on the till and the customer display', 'Xvnc (tigervnc-standalone-server) is not installed');
    return;
  }
  const app = await h.launch();
  const ui = new Ui(app.session);
  const main = await app.session.call('GET', '/window');
  let display = null;
  const onDisplay = (step) => onWindow(app, display, main, step);

  await t.test('names come in by the form and the import cleaned, and a name over the bound is refused', async () => {
    await setUpStore(ui);
    await ui.waitForPath('/', 'the dashboard after set-up', 30_000);
    await addProduct(ui, { name: MARKUP, category: 'Drinks', price: '109', stock: '10' });

    await ui.click('Import');
    await ui.session.execute(
      `const input = document.querySelector('input[aria-label="Product file"]');
       const files = new DataTransfer();
       files.items.add(new File([arguments[0]], 'products.csv', { type: 'text/csv' }));
       input.files = files.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));`,
      IMPORT_CSV,
    );
    await ui.see('the name is too long (at most 120 characters)');
    // The long name is a problem row, not a column that squeezes the others.
    const heads = await ui.session.execute(
      `return [...document.querySelectorAll('[role="dialog"] thead th')].map((th) => {
         const range = document.createRange();
         range.selectNodeContents(th);
         return { text: th.textContent, width: Math.round(th.getBoundingClientRect().width), lines: range.getClientRects().length };
       })`,
    );
    // Squeezed columns stack their titles letter by letter; these stay on their line.
    assert(heads.length === 5 && heads.every((head) => head.lines === 1 && head.width >= 28), `the preview's columns are squeezed: ${JSON.stringify(heads)}`);
    await ui.click('Import: add 4');
    await ui.see('Import finished');
    await ui.click('Done', { inDialog: true });
    await ui.see('Chin Chin');
    const text = await ui.bodyText();
    assert(!text.includes(RLO) && text.includes('gnp.exe'), 'the override stayed in the name');
  });

  await t.test('the till finds the formula by part of it; the payment panel keeps its Change button whole', async () => {
    await startShift(ui);
    await waitFor(async () => (await app.value('plugin:window|get_all_windows')).includes('customer'), { timeout: 15_000, what: 'the customer window' });
    display = await waitFor(async () => (await app.session.windowHandles()).find((handle) => handle !== main), {
      what: 'the customer window under automation',
    });
    await putInCart(ui, 'HYPER', '=HYPERLINK("http://x","y")');
    for (const [search, name] of [['Zobo', 'Zobo'], ['gnp', 'gnp.exe'], ['Chin', 'Chin Chin'], ['rírò', 'Ẹ̀fọ́ rírò']]) {
      await putInCart(ui, search, name);
    }
    await ui.session.execute(
      `[...document.querySelectorAll('[aria-label="Payment"] button')].find((b) => b.textContent.startsWith('Add')).click()`,
    );
    await ui.click('+ New customer');
    await ui.fill('Name', CUSTOMER);
    await ui.click('Use this customer');
    await ui.see(CUSTOMER);
    // The narrowest window the application allows leaves the panel least room.
    await app.session.call('POST', '/window/rect', { width: 1024, height: 768 });
    await waitFor(() => ui.session.execute('return window.innerWidth <= 1024'), { what: 'the window at 1024 wide' });
    const change = await ui.session.execute(
      `const button = [...document.querySelectorAll('[aria-label="Payment"] button')].find((b) => b.textContent.startsWith('Change'));
       const range = document.createRange();
       range.selectNodeContents(button.firstChild);
       return { height: Math.round(button.getBoundingClientRect().height), lines: range.getClientRects().length };`,
    );
    // Squeezed, the word breaks into "Chan" and "ge" on two lines.
    await app.session.call('POST', '/window/rect', { width: 1280, height: 800 });
    assert(change.height <= 48 && change.lines === 1, `the Change button is squeezed at 1024 wide: ${JSON.stringify(change)}`);
  });

  await t.test('the customer display keeps every line bounded and the store in view; nothing runs', async () => {
    const shown = await waitFor(
      () =>
        onDisplay(async (screen) =>
          screen.session.execute(
            `const paper = document.querySelector('[data-paper]');
             if (!paper || !paper.innerText.includes('Chin Chin')) return null;
             const top = paper.getBoundingClientRect().top;
             const store = paper.querySelector('[data-store-name]');
             const names = [...paper.querySelectorAll('[data-line-name]')];
             return {
               storeInView: store?.textContent === arguments[0] && store.getBoundingClientRect().top >= top,
               lines: names.length,
               tallest: Math.max(...names.map((d) => d.getBoundingClientRect().height / parseFloat(getComputedStyle(d).lineHeight))),
               text: paper.innerText,
               ran: window.__nameRan === 1 || document.querySelector('img[src="x"]') !== null,
             };`,
            STORE,
          ),
        ),
      { timeout: 15_000, what: 'the display showing the sale' },
    );
    assertEqual(shown.lines, 5, 'item lines on the display');
    assert(shown.storeInView, `the store name is out of view:\n${shown.text}`);
    assert(shown.tallest <= 2.05, `an item name takes ${shown.tallest} lines`);
    assert(!shown.ran && !CONTROLS.test(shown.text), 'markup ran or a control character reached the display');
    await onDisplay(() => shoot(app.session, 'names-display'));
  });

  await t.test('the saved text receipt ends every amount at column 40', async () => {
    await ui.click('Exact');
    await ui.click('Complete sale', { startsWith: true });
    await ui.see('Scan the next item to start a new sale', 20_000);
    const ran = await ui.session.execute(`return window.__nameRan === 1 || document.querySelector('img[src="x"]') !== null`);
    assert(!ran, 'markup in a name ran at the till');
    const file = join(h.home, 'receipt.txt');
    h.answerFileChoosers([file]);
    await ui.click('Save as a file');
    const text = await waitFor(() => {
      try {
        return readFileSync(file, 'utf8');
      } catch {
        return null;
      }
    }, { what: 'the saved receipt' });
    const lines = text.slice(0, -1).split('\n');
    assert(!lines.some((line) => CONTROLS.test(line)), `a control character in the receipt:\n${text}`);
    const columns = (line) => [...new Intl.Segmenter('en', { granularity: 'grapheme' }).segment(line)].filter((s) => !/^\p{M}+$/u.test(s.segment)).length;
    const amounts = lines.filter((line) => /₦[\d,.]+$/.test(line) && !/^ {2}\d+ x /.test(line));
    assert(amounts.length >= 6, `too few amount rows:\n${text}`);
    for (const line of amounts) assertEqual(columns(line), 40, `the columns of "${line}"`);
    assert(text.includes(`Customer: ${CUSTOMER}`), 'the customer is missing from the receipt');
    await shoot(app.session, 'names-till');
  });

  await t.test('a text file named as a picture is refused', async () => {
    await ui.go('/inventory');
    await ui.click('New product');
    await ui.click('Description and picture', { startsWith: true });
    await ui.session.execute(
      `const input = document.querySelector('[data-testid="image-drop-input"]');
       const files = new DataTransfer();
       files.items.add(new File(['These are my notes, not a picture.'], 'notes.jpg', { type: 'image/jpeg' }));
       input.files = files.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await ui.see('That file is not a picture. Choose a PNG, JPG, WebP or SVG image.');
    const text = await ui.bodyText();
    assert(!text.includes('The photo is saved with the product on this computer.'), 'the text file was kept as a photo');
  });

  await app.closeButton().catch(() => {});
}

namesSuite.startHarness = startTwoMonitorHarness;
