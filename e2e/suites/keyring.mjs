// The computer's keyring as an owner meets it: a set-up started outside a
// desktop session, where the store's key cannot be kept, goes on once Kavra
// starts where the keyring is reachable; and a store whose keyring is locked
// says that the computer asks to unlock it, and still closes. The suite has
// a session bus and keyring of its own, so locking it touches no other suite.
import { assert, assertEqual, Harness, sleep } from '../lib/harness.mjs';
import { shoot } from '../lib/routes.mjs';
import { answerRecoveryCheck, OWNER, restart, signIn, skipBackup, startSetUp, waitForDashboard } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const started = (h) => h.launches().filter(([kind]) => kind === 'start').length;

export async function keyringSuite(t, h) {
  // Started outside a session: no bus address, and no bus in the runtime folder.
  h.launchWith('unset DBUS_SESSION_BUS_ADDRESS');
  let app = await h.launch();
  let ui = new Ui(app.session);

  await t.test('set-up without a session bus says why the recovery code cannot be made, and what to do', async () => {
    await startSetUp(ui);
    await ui.see('Save your recovery code');
    await ui.see(
      'The operating system keychain is unavailable or access was denied: no desktop session bus to reach the keyring (',
      20_000,
    );
    await ui.see('Start Kavra from your desktop, signed in as yourself.');
    await sleep(500);  // the step's entrance
    assert(!(await ui.bodyText()).includes('Keychain error'), 'the failure is told as another keychain error');
    await shoot(app.session, 'keyring-no-session-bus');
  });

  await t.test('started again inside the session, the set-up goes on from the recovery code', async () => {
    h.launchWith('');
    app = await restart(h, app);
    ui = new Ui(app.session);
    await answerRecoveryCheck(ui);
    await skipBackup(ui);
    // The owner typed their password before the restart, so the set-up ends
    // at the sign-in, which shows only once the new store is open. (The
    // path, "/" for the set-up as well, does not say when it is over.)
    await ui.see('Sign in to start selling.', 30_000);
  });

  await t.test('with the keyring locked the window says the computer asks to unlock it, and a close ends the application', async () => {
    await app.closeButton();
    await h.exitStatus(started(h) - 1, 15_000);
    h.keyring.lock();
    try {
      app = await h.launch();
      ui = new Ui(app.session);
      await ui.see('Your computer is asking to unlock its keyring', 20_000);
      await sleep(500);
      await shoot(app.session, 'keyring-unlock-asked');
      assert((await ui.bodyText()).includes('Your computer is asking to unlock its keyring'), 'the notice went while the system asks');
      // The system's prompt is left unanswered.
      const closedAt = Date.now();
      await app.closeButton();
      assertEqual(await h.exitStatus(started(h) - 1, 15_000), 0, 'exit status');
      assert(Date.now() - closedAt < 15_000, 'the close waited for the prompt');
    } finally {
      await h.keyring.unlock();
    }
  });

  await t.test('once the keyring is unlocked the store opens as before', async () => {
    app = await h.launch();
    ui = new Ui(app.session);
    await signIn(ui, OWNER);
    await waitForDashboard(ui, 20_000);
  });

  await app.closeButton();
}

keyringSuite.startHarness = () => Harness.start({ ownKeyring: true });
