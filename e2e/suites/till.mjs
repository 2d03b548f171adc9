// Selling in an offline store: the owner adds a product, starts a shift, sells
// it for cash and gets the receipt with the change; the stock goes down.
import { assert, waitFor } from '../lib/harness.mjs';
import { addProduct, putInCart, setUpStore, startShift } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const PRODUCT = { name: 'Zobo 50cl', category: 'Drinks', price: '250', stock: '24' };

export async function tillSuite(t, h) {
  const app = await h.launch();
  const ui = new Ui(app.session);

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

  await app.closeButton();
}
