// A walk through the whole application of an offline store in the real
// window, as its owner, then a manager, then a cashier: every path of the
// route table lands where the role may go, shows its screen (never a stand-in
// or the crash view) and logs no error; the reports show the day's sale and a
// product has its page; a sale's and an ended shift's own pages open by their
// ids for the roles that may see them. Screenshots go to KAVRA_E2E_SHOTS when it names a folder.
import { assert, assertEqual, sleep, waitFor } from '../lib/harness.mjs';
import { endShift, openSaleAndShift } from '../lib/details.mjs';
import { CASHIER_OFFLINE, MANAGER_OFFLINE, OWNER_OFFLINE, shoot, STAND_IN, takeErrors, walkRoutes, watchErrors } from '../lib/routes.mjs';
import { addProduct, addStaff, CASHIER, MANAGER, putInCart, setUpStore, signIn, startShift, switchUser } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

// What the day's sale and the shift it was made in show on their own pages.
const SALE_PAGE = { shows: ['Zobo 50cl'], matches: [/Sale #\S+/, /Total\s+₦250\b/] };
const SHIFT_PAGE = {
  shows: ["Amaka Obi's shift", 'Balanced'],
  matches: [/Counted ₦5,250 · should be ₦5,250/, /Taken\s+₦250\b/, /1 sale · cash ₦250\b/],
};
const DETAIL_ROWS = { saleRow: ['Walk-in', '₦250'], sale: SALE_PAGE, shiftRow: ['Amaka Obi', '₦5,250'], shift: SHIFT_PAGE };

/** Whether each list's search field shows its whole placeholder. */
const placeholdersCut = (ui) =>
  ui.session.execute(`
    const input = document.querySelector('input[type="search"]');
    const style = getComputedStyle(input);
    const pen = document.createElement('canvas').getContext('2d');
    pen.font = style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
    const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return pen.measureText(input.placeholder).width > room ? input.placeholder : null;`);

export async function walkSuite(t, h) {
  const app = await h.launch();
  const ui = new Ui(app.session);
  await app.session.call('POST', '/window/rect', { width: 1280, height: 800 }).catch(() => {});

  await t.test('an offline owner sells once, and the receipt keeps the till in the window', async () => {
    await setUpStore(ui);
    await ui.waitForPath('/', 'the dashboard after set-up', 30_000);
    await watchErrors(ui);
    await addProduct(ui, { name: 'Zobo 50cl', category: 'Drinks', price: '250', stock: '24' });
    await startShift(ui);
    await shoot(app.session, 'till-cart-empty');
    await putInCart(ui, 'Zobo', 'Zobo 50cl');
    await ui.see('₦250');
    await shoot(app.session, 'till-cart');
    const toggle = await ui.session.execute(`
      const s = document.querySelector('[role="switch"]');
      const r = s.getBoundingClientRect();
      return { name: s.getAttribute('aria-labelledby') && document.getElementById(s.getAttribute('aria-labelledby'))?.innerText, width: Math.round(r.width), height: Math.round(r.height) };`);
    assertEqual(toggle, { name: 'Print the receipt', width: 44, height: 26 }, 'the print switch');
    await ui.click('500');
    await ui.click('Complete sale', { startsWith: true });
    await ui.see('Scan the next item to start a new sale', 20_000);
    await sleep(500);
    await shoot(app.session, 'till-receipt');
    const fits = await ui.session.execute(`
      const hint = [...document.querySelectorAll('*')].find((e) => e.childElementCount === 0 && e.textContent === 'Scan the next item to start a new sale');
      const r = hint.getBoundingClientRect();
      return { hintInWindow: r.bottom <= window.innerHeight, pageScrolls: document.scrollingElement.scrollHeight > window.innerHeight };`);
    assertEqual(fits, { hintInWindow: true, pageScrolls: false }, 'the till after a sale at 1280 x 800');
    assertEqual(await takeErrors(ui), [], 'console errors while selling');
  });

  // The pages of the sale and of its shift, once the shift has ended.
  let details = null;
  await t.test("the owner ends the shift and starts the next; the sale's and the shift's pages open by their ids", async () => {
    await endShift(ui, '5250');
    await startShift(ui);
    details = await openSaleAndShift(ui, DETAIL_ROWS);
    await shoot(app.session, 'shift-page');
    await ui.go(details.salePath);
    await ui.see('Zobo 50cl', 15_000);
    await shoot(app.session, 'sale-page');
  });

  await t.test('every path of the route table lands on its screen for the owner', async () => {
    const problems = await walkRoutes(ui, OWNER_OFFLINE);
    assertEqual(problems, [], 'paths');
  });

  await t.test('the reports show the sale, and the product has its page', async () => {
    await ui.go('/reports');
    await ui.see('₦250', 20_000);
    await shoot(app.session, 'reports');
    await ui.go('/inventory');
    await ui.findXPath(`//tr[contains(normalize-space(), 'Zobo 50cl')]`, 'the product row');
    await ui.session.execute(`[...document.querySelectorAll('tr')].find((r) => r.innerText.includes('Zobo 50cl')).click()`);
    await waitFor(async () => /^\/inventory\/[^/]+$/.test(await ui.path()), { what: 'the product page' });
    await ui.see('Stock history', 15_000);
    await ui.see('23', 15_000);
    const text = await ui.bodyText();
    assert(!text.includes(STAND_IN), 'the product page is a stand-in');
    await shoot(app.session, 'product');
    assertEqual(await takeErrors(ui), [], 'console errors');
  });

  await t.test('the list searches show their whole placeholder at 1280 x 800', async () => {
    const cut = [];
    for (const [path, label] of [['/sales', 'Search sales'], ['/inventory', 'Search products'], ['/customers', 'Search customers']]) {
      await ui.go(path);
      await ui.findXPath(`//input[@aria-label='${label}']`, label);
      const placeholder = await placeholdersCut(ui);
      if (placeholder) cut.push(placeholder);
      if (path === '/sales') await shoot(app.session, 'sales');
    }
    assertEqual(cut, [], 'placeholders cut off');
  });

  await t.test("a product's variants keep the stock typed for each, rounded down", async () => {
    await ui.go('/inventory');
    await ui.click('New product');
    await ui.fill('Name', 'Ankara wrap');
    await ui.selectByCss('[role="dialog"] select', 'Drinks');
    await ui.fill('Selling price (₦)', '19.99');
    await ui.click('Variations', { startsWith: true });
    await ui.click('Add variation');
    await ui.fillCss('input[placeholder="e.g. Size"]', 'Size');
    await ui.fillCss('input[placeholder="e.g. Small, Medium, Large"]', 'S, M, L');
    await ui.session.execute(`[...document.querySelectorAll('[role="dialog"] button')].filter((b) => b.textContent.trim() === 'Add variation').at(-1).click()`);
    // Typed key by key, as a person types.
    for (const [size, typed] of [['S', '4.7'], ['M', '3.0'], ['L', '12']]) await ui.fillCss(`input[aria-label="Stock of ${size}"]`, typed);
    assertEqual(await ui.session.execute(`return document.querySelector('input[aria-label="Stock of S"]').value`), '4.7', 'the field as typed');
    await ui.click('Add product');
    await ui.see('Ankara wrap');
    // The product's own page reads the stored variants back.
    await ui.session.execute(`[...document.querySelectorAll('tr')].find((r) => r.innerText.includes('Ankara wrap')).click()`);
    await ui.see('Variants', 15_000);
    const rows = () =>
      ui.session.execute(
        `const card = [...document.querySelectorAll('h2')].find((h) => h.textContent === 'Variants')?.parentElement;
         return card ? [...card.querySelectorAll('tbody tr')].map((r) => [...r.cells].map((c) => c.innerText.trim())) : [];`,
      );
    await waitFor(async () => (await rows()).length === 3, { what: 'the three variants on the product page' });
    const stock = (await rows()).map(([variant, quantity]) => [variant, Number(/\d+/.exec(quantity)?.[0])]);
    assertEqual(stock, [['S', 4], ['M', 3], ['L', 12]], 'the stock stored for each variant');
  });

  await t.test("notices stay below the page header's actions while screens change", async () => {
    await addProduct(ui, { name: 'Kunu 50cl', category: 'Drinks', price: '200', stock: '10', existing: true });
    const covered = new Set();
    for (const path of ['/customers', '/settings/users', '/sales']) {
      await ui.go(path);
      // Sampled while the next screen arrives and the notices settle.
      for (let sample = 0; sample < 10; sample += 1) {
        const over = await ui.session.execute(`
          const header = document.querySelector('header');
          if (!header) return false;
          const edge = header.getBoundingClientRect().bottom;
          return [...document.querySelectorAll('.kavra-toast')].some((toast) => toast.getBoundingClientRect().top < edge);`);
        if (over) covered.add(path);
        if (sample === 3 && path === '/settings/users') await shoot(app.session, 'notices');
        await sleep(100);
      }
    }
    assertEqual([...covered], [], 'screens whose header a notice lay over');
  });

  await t.test('a manager lands on every path as the role allows', async () => {
    await addStaff(ui, MANAGER);
    await addStaff(ui, CASHIER);
    await switchUser(ui);
    await signIn(ui, MANAGER);
    await ui.waitForPath('/', 'the manager on the dashboard', 20_000);
    assertEqual(await walkRoutes(ui, MANAGER_OFFLINE), [], 'paths');
    assert(details, "the owner's walk found no sale and shift pages");
    const seen = await openSaleAndShift(ui, DETAIL_ROWS);
    assertEqual(seen, details, "the manager's sale and shift pages");
  });

  await t.test('a cashier lands on the till or their own sales from every path', async () => {
    await switchUser(ui);
    await signIn(ui, CASHIER);
    await ui.waitForPath('/pos', 'the cashier on the till', 20_000);
    const refused = details ? [details.salePath, details.shiftPath].map((path) => [path, '/pos', 'My sales']) : [];
    assertEqual(await walkRoutes(ui, [...CASHIER_OFFLINE, ...refused]), [], 'paths');
  });

  await app.closeButton();
}
