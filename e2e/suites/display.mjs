// The customer display on a second monitor: with two monitors attached, the
// till opens the display in its own window over the monitor the till is not
// on, and the display follows a sale from the cart to the thank-you.
import { assert, assertEqual, waitFor } from '../lib/harness.mjs';
import { onWindow, startTwoMonitorHarness } from '../lib/monitors.mjs';
import { shoot } from '../lib/routes.mjs';
import { addProduct, putInCart, setUpStore, startShift } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const windows = (app) => app.value('plugin:window|get_all_windows');

export async function displaySuite(t, h) {
  if (!h.twoMonitors) {
    t.skip('the customer display on a second monitor', 'Xvnc (tigervnc-standalone-server) is not installed');
    return;
  }
  const app = await h.launch();
  const ui = new Ui(app.session);
  const main = await app.session.call('GET', '/window');
  let display = null;

  /** Runs `step` with WebDriver on the customer window, then goes back to the till. */
  const onDisplay = (step) => onWindow(app, display, main, step);
  const displayShows = async (...texts) => {
    let text = '';
    try {
      await waitFor(
        () =>
          onDisplay(async (screen) => {
            text = (await screen.bodyText()).replace(/\s+/g, ' ');
            return texts.every((part) => text.includes(part));
          }),
        { timeout: 15_000, what: `the display showing ${texts.join(', ')}` },
      );
    } catch (error) {
      throw new Error(`${error.message}; it shows "${text}"`);
    }
  };

  await t.test('at the till the display opens in its own window over the other monitor', async () => {
    const monitors = await app.value('plugin:window|available_monitors');
    assertEqual(monitors.length, 2, 'monitors the application sees');
    await setUpStore(ui);
    await ui.waitForPath('/', 'the dashboard after set-up', 30_000);
    assertEqual(await windows(app), ['main'], 'windows away from the till');
    await addProduct(ui, { name: 'Zobo 50cl', category: 'Drinks', price: '250', stock: '24' });
    await startShift(ui);
    await waitFor(async () => (await windows(app)).includes('customer'), { timeout: 15_000, what: 'the customer window' });
    display = await waitFor(async () => (await app.session.windowHandles()).find((handle) => handle !== main), {
      what: 'the customer window under automation',
    });
    const current = await app.value('plugin:window|current_monitor');
    const other = monitors.find((m) => m.position.x !== current.position.x || m.position.y !== current.position.y);
    assert(other, `no monitor besides the till's: ${JSON.stringify(monitors)}`);
    const rect = await onDisplay(() => app.session.windowRect());
    assertEqual(
      { x: rect.x, y: rect.y, width: rect.width, height: rect.height },
      { x: other.position.x, y: other.position.y, width: other.size.width, height: other.size.height },
      'the display window',
    );
    await waitFor(async () => (await onDisplay(() => app.session.title())) === 'Customer display', { what: 'the display page titled' });
  });

  await t.test('the display follows a sale from the cart to the thank-you', async () => {
    assert(display, 'no display window');
    await displayShows('Pay by');
    await putInCart(ui, 'Zobo', 'Zobo 50cl');
    await displayShows('Zobo 50cl', 'Total', '₦250', '1 item');
    await ui.click('500');
    // The panel's big figures roll in a shadow tree; the paper writes them out.
    await displayShows('Cash given', 'Your change');
    await ui.click('Complete sale', { startsWith: true });
    await displayShows('Thank you', 'Paid in cash ₦500', 'Change ₦250');
    await ui.see('Scan the next item to start a new sale', 20_000);
    await onDisplay(() => shoot(app.session, 'display-thank-you'));
  });

  await app.closeButton().catch(() => {});
}

displaySuite.startHarness = startTwoMonitorHarness;
