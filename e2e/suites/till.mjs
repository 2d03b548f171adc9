// Selling in an offline store: the owner adds a product, starts a shift, sells
// it for cash and gets the receipt with the change; the stock goes down.
import { assert, waitFor } from '../lib/harness.mjs';
import { setUpStore } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const PRODUCT = { name: 'Zobo 50cl', category: 'Drinks', price: '250', stock: '24' };

export async function tillSuite(t, h) {
  const app = await h.launch();
  const ui = new Ui(app.session);

  await t.test('the owner adds a product with a new category', async () => {
    await setUpStore(ui);
    await ui.waitForPath('/', 'the dashboard after set-up', 30_000);
    await ui.go('/inventory');
    await ui.click('New product');
    await ui.see('Name, category, price and stock are needed.');
    await ui.fill('Name', PRODUCT.name);
    await ui.click('New category');
    await ui.fillCss('input[aria-label="New category name"]', PRODUCT.category);
    await ui.click('Add');
    await waitFor(
      () =>
        ui.session.execute(
          `return [...document.querySelectorAll('select')].some((s) => s.selectedOptions[0]?.textContent === arguments[0])`,
          PRODUCT.category,
        ),
      { what: 'the new category chosen' },
    );
    await ui.fill('Selling price (₦)', PRODUCT.price);
    await ui.fill('In stock now', PRODUCT.stock);
    await ui.click('Add product');
    await ui.see(PRODUCT.name);
  });

  await t.test('a shift starts and a cash sale gives the receipt with the change', async () => {
    await ui.go('/pos');
    await ui.see('Start your shift', 20_000);
    await ui.fill('Cash in your drawer (₦)', '5000');
    await ui.click('Start shift', { inDialog: true });
    await ui.fillCss('input[aria-label="Scan a barcode, or search products by name or code"]', 'Zobo');
    const option = await ui.findXPath(`//*[@role='option' and contains(normalize-space(), '${PRODUCT.name}')]`, 'the product found');
    await ui.session.click(option);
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
