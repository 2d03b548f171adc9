// An offline store from its first start: set-up, the owner and a cashier,
// what each may open, the offline placeholder, and a sidebar choice that
// survives a restart.
import { assert, assertEqual, waitFor } from '../lib/harness.mjs';
import { addStaff, CASHIER, OWNER, restart, setUpStore, signIn, STORE } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const sidebarCollapsed = (session) =>
  session.execute(`const aside = document.querySelector('aside[aria-label="Sidebar"]');
    return aside ? [aside.hasAttribute('data-collapsed'), Math.round(aside.getBoundingClientRect().width)] : null;`);

// Whether this load of the window painted the start's copy, and before its first contentful paint.
async function startCopy(session) {
  return session.execute(`const copy = performance.getEntriesByName('start-snapshot')[0];
    if (!copy) return { painted: false };
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    return { painted: true, beforeFirstPaint: !paint || copy.startTime <= paint.startTime };`);
}

export async function gateSuite(t, h) {
  let app = await h.launch();
  let ui = new Ui(app.session);

  await t.test('a new offline store is set up and its owner lands signed in', async () => {
    await setUpStore(ui);
    await waitFor(async () => (await sidebarCollapsed(app.session)) !== null, { timeout: 30_000, what: 'the application' });
    assertEqual(await ui.path(), '/', 'the owner starts on the dashboard');
  });

  await t.test('the owner adds a cashier on the staff screen', async () => {
    await addStaff(ui, CASHIER);
  });

  await t.test('an offline owner opening a cloud-only page sees the placeholder', async () => {
    await ui.go('/wallet');
    await ui.see('Wallet is not available without a Kavra account');
    assertEqual(await ui.path(), '/wallet', 'the path stays');
  });

  await t.test('Ctrl+\\ collapses the sidebar, and the choice survives a restart', async () => {
    await ui.go('/');
    assertEqual(await sidebarCollapsed(app.session), [false, 216], 'open at first');
    await ui.ctrl('\\');
    await waitFor(async () => (await sidebarCollapsed(app.session))?.[1] === 72, { what: 'the sidebar to collapse' });
    app = await restart(h, app);
    ui = new Ui(app.session);
    assertEqual(await startCopy(app.session), { painted: false }, 'no copy of the mode chooser, stale once the store was set up');
    await signIn(ui, OWNER);
    await waitFor(async () => (await sidebarCollapsed(app.session))?.[1] === 72, {
      timeout: 20_000,
      what: 'the collapsed sidebar after the restart',
    });
  });

  await t.test('a cashier is kept on the till and their own sales', async () => {
    app = await restart(h, app);
    ui = new Ui(app.session);
    await signIn(ui, CASHIER);
    await ui.waitForPath('/pos', 'the cashier on /pos', 20_000);
    for (const refused of ['/', '/reports', '/settings/users', '/wallet', '/inventory']) {
      await ui.go(refused);
      await ui.waitForPath('/pos', `${refused} to send the cashier to /pos`);
    }
    await ui.go('/my-sales');
    await ui.see('My sales');
    assertEqual(await ui.path(), '/my-sales', 'the cashier may open their own sales');
  });

  await t.test('a start paints the copy of the sign-in the last start kept, and the sign-in itself takes over', async () => {
    app = await restart(h, app);
    ui = new Ui(app.session);
    assertEqual(await startCopy(app.session), { painted: true, beforeFirstPaint: true }, 'the copy and the first paint');
    await ui.see('Sign in to start selling.', 20_000);
    await waitFor(async () => !(await app.session.execute(`return document.getElementById('start-snapshot') !== null`)), {
      what: 'the copy to leave the window',
    });
    const kept = await app.session.execute(`return localStorage.getItem('kavra.start-snapshot')`);
    assert(kept.includes(STORE) && kept.includes('Sign in to start selling.'), 'the copy shows the store and the sign-in');
    for (const secret of [OWNER.name, CASHIER.name, OWNER.password, CASHIER.password]) {
      assert(!kept.includes(secret), `the kept copy holds no "${secret}"`);
    }
    await signIn(ui, OWNER);
    await ui.waitForPath('/', 'the owner on the dashboard', 20_000);
  });

  await t.test('a second start on the same data folder brings the running window to the front and ends', async () => {
    const path = await ui.path();
    // Another window takes the focus first, so the hand-over can be seen.
    await app.value('plugin:webview|create_webview_window', {
      options: { label: 'customer', url: 'index.html', title: 'Customer display', focus: true },
    });
    await waitFor(() => app.focusWindow('Customer display').then(() => true, () => false), {
      what: 'the customer window to take the focus',
    });
    await waitFor(async () => !(await app.session.execute('return document.hasFocus()')), {
      what: 'the main window to lose the focus',
    });
    const second = await h.runPlain();
    assertEqual(second.status, 0, 'the second start\'s exit status');
    assert(second.ms < 10_000, `the second start took ${second.ms} ms to end`);
    await waitFor(() => app.session.execute('return document.hasFocus()'), { what: 'the first window to be presented' });
    assertEqual(await ui.path(), path, 'the first window stays where it was');
    await app.value('plugin:window|close', { label: 'customer' });
  });

  await t.test('a start after the running application was killed opens the store', async () => {
    process.kill(h.pid(h.launches().filter(([kind]) => kind === 'start').length - 1), 'SIGKILL');
    app = await h.launch();
    ui = new Ui(app.session);
    await signIn(ui, OWNER);
    await ui.waitForPath('/', 'the owner on the dashboard', 20_000);
  });

  await app.closeButton();
}
