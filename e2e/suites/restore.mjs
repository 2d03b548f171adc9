// Restores as an owner meets them: the backup the set-up made is shown as made
// at once; a wrong backup password keeps the restore dialog and its message
// and costs no backup; the oldest backup of a folder that holds as many as it
// keeps comes back without its file being pruned; a damaged settings file
// leads back to the store through a restore instead of a first start; and
// another store's backup restored on a computer that remembers its own backup
// password asks for a password once, then backs up by itself.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { appShown } from '../lib/cloud.mjs';
import { APP_IDENTIFIER, assert, assertEqual, waitFor } from '../lib/harness.mjs';
import { shoot } from '../lib/routes.mjs';
import { addProduct, OWNER, setUpStore, signIn } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const PASSWORD = 'Egusi-Backup-Stick-26';
const WRONG = 'Not-The-Password-1';
const OTHER_PASSWORD = 'Suya-Spot-Backup-26';
const RESTORED_PASSWORD = 'Chin-Chin-Backup-26';
const WRONG_TEXT = 'The backup password is wrong. Type the password you used when you made this backup.';

const backupsIn = (folder) => readdirSync(folder).filter((name) => name.endsWith('.kvb')).sort();

/** Waits until the folder holds this many backups and gives their names. */
const waitForBackups = (folder, count) =>
  waitFor(() => (backupsIn(folder).length === count ? backupsIn(folder) : null), {
    timeout: 30_000,
    what: `${count} backups in the folder`,
  });

const productNames = (ui) =>
  ui.session.execute(`return [...document.querySelectorAll('tbody tr')].map((row) => row.innerText.split(/[\\t\\n]/)[0].trim())`);

/** Opens the restore dialog of the backup file with this name from the Backup page's list. */
async function openBackup(ui, fileName) {
  await ui.go('/settings/backup');
  await ui.dismissNotices();
  const row = await ui.findXPath(
    `//*[@aria-label='Backups in this folder']//*[(self::button or @role='button') and contains(normalize-space(), '${fileName}')]`,
    `the backup ${fileName} in the list`,
    20_000,
  );
  await ui.session.click(row);
  await ui.see('Restore from a backup');
}

export async function restoreSuite(t, h) {
  let app = await h.launch();
  let ui = new Ui(app.session);
  const folder = join(h.home, 'usb-stick');
  mkdirSync(folder);
  let first = null;

  await t.test('the backup the set-up made shows at once on the dashboard, in the sidebar and on the Backup page', async () => {
    h.answerFileChoosers([folder]);
    await setUpStore(ui, { backup: { folder, password: PASSWORD } });
    await ui.waitForPath('/', 'the dashboard after set-up', 60_000);
    [first] = await waitForBackups(folder, 1);
    await ui.see('Good', 20_000);
    const dashboard = await ui.bodyText();
    for (const stale of ['No backup yet', 'Set up a backup']) assert(!dashboard.includes(stale), `the dashboard says "${stale}"`);
    await shoot(app.session, 'restore-dashboard-after-set-up');
    await ui.go('/settings/backup');
    await ui.see(first, 20_000);
    const page = await ui.bodyText();
    assert(!/Last good backup\s*None yet/.test(page), 'Settings › Backup says there is no good backup');
    assert(!page.includes('No backup yet'), 'the Backup page says "No backup yet"');
    await shoot(app.session, 'restore-backup-page-after-set-up');
  });

  await t.test('a wrong backup password keeps the restore dialog with its message and costs no backup', async () => {
    assert(first, 'the set-up made no backup');
    await openBackup(ui, first);
    await ui.fillCss('#restore-dialog-password', WRONG);
    await ui.fillCss('#restore-dialog-confirm', 'RESTORE');
    await ui.click('Replace everything with this backup', { inDialog: true });
    await ui.see(WRONG_TEXT, 60_000);
    // Still the dialog, over the Backup page, with the store open behind it.
    await ui.findXPath(`//*[@role='dialog' and contains(normalize-space(), '${WRONG_TEXT}')]`, 'the dialog with the message');
    await shoot(app.session, 'restore-wrong-password');
    assertEqual(backupsIn(folder), [first], 'the backups after the failed restore');
    await ui.click('Cancel', { inDialog: true });
  });

  await t.test('the oldest backup of a folder holding as many as it keeps comes back, and its file stays', async () => {
    await ui.go('/settings/backup');
    await ui.selectByCss('select[aria-labelledby="backup-keep-title"]', '3 backups');
    await addProduct(ui, { name: 'Zobo 50cl', category: 'Drinks', price: '250', stock: '24' });
    for (const count of [2, 3]) {
      await ui.go('/settings/backup');
      await ui.dismissNotices();
      await ui.click('Back up now');
      await waitForBackups(folder, count);
    }
    await openBackup(ui, first);
    await ui.fillCss('#restore-dialog-password', PASSWORD);
    await ui.fillCss('#restore-dialog-confirm', 'RESTORE');
    await ui.click('Replace everything with this backup', { inDialog: true });
    await ui.see('Sign in to start selling.', 60_000);
    // The safety copy of what was here joins the folder; nothing is pruned for it.
    const after = backupsIn(folder);
    assert(after.includes(first), `the restored backup ${first} was deleted: ${after.join(', ')}`);
    assertEqual(after.length, 4, 'backups after the restore');
    await signIn(ui, OWNER);
    await appShown(app, 'the store open again');
    await ui.go('/inventory');
    await ui.button('New product');
    assertEqual(await productNames(ui).then((names) => names.filter((name) => name.includes('Zobo'))), [], 'products made after the oldest backup');
  });

  await t.test('a damaged settings file is no first start: the screen says so and the restore brings the store back', async () => {
    const newest = backupsIn(folder).at(-1);
    const file = join(h.dataHome, 'com.kavra.desktop', 'kavra-desktop-store.json');
    // Cut short as a power cut would leave it, while the application is closed.
    const started = h.launches().filter(([kind]) => kind === 'start').length;
    await app.closeButton();
    await h.exitStatus(started - 1, 15_000);
    const text = readFileSync(file, 'utf8');
    writeFileSync(file, text.slice(0, Math.floor(text.length / 2)));
    app = await h.launch();
    ui = new Ui(app.session);
    await ui.see('Kavra could not read its settings', 20_000);
    await ui.see('kavra-desktop-store.json.corrupt');
    assert(!(await ui.bodyText()).includes('How do you want to run kavra?'), 'the first-start choice is shown');
    await waitFor(() => app.session.execute('return document.getAnimations().length === 0'), { what: 'the screen to settle' });
    await shoot(app.session, 'restore-settings-damaged');

    await ui.click('Restore from a backup');
    h.answerFileChoosers([join(folder, newest)]);
    await ui.click('Choose the backup file (.kvb)');
    await ui.see(join(folder, newest));
    await ui.fill('Backup password', PASSWORD);
    await ui.click('Restore');
    await ui.see('Sign in to start selling.', 60_000);
    await signIn(ui, OWNER);
    await appShown(app, 'the store back after the damaged settings');
  });

  await t.test("another store's backup restored over a store with a remembered backup password asks for a password once, then backs up by itself", async () => {
    const fromFirstStore = join(folder, backupsIn(folder).at(-1));
    const started = h.launches().filter(([kind]) => kind === 'start').length;
    await app.closeButton();
    await h.exitStatus(started - 1, 15_000);
    // Another computer: its own data folder, an empty keyring, and a store of
    // its own whose backups go to its own folder with a remembered password.
    const computer = join(h.home, 'second-computer');
    const own = join(h.home, 'second-computer-backups');
    mkdirSync(computer);
    mkdirSync(own);
    try {
      execFileSync('secret-tool', ['clear', 'service', APP_IDENTIFIER], { stdio: 'ignore', env: h.env });
    } catch {
      // Nothing stored: nothing to clear.
    }
    h.launchWith(`export XDG_DATA_HOME='${computer}'`);
    try {
      app = await h.launch();
      ui = new Ui(app.session);
      h.answerFileChoosers([own]);
      await setUpStore(ui, { backup: { folder: own, password: OTHER_PASSWORD } });
      await ui.waitForPath('/', 'the dashboard after set-up', 60_000);
      await waitForBackups(own, 1);

      await ui.go('/settings/backup');
      await ui.dismissNotices();
      await ui.click('Restore');
      h.answerFileChoosers([fromFirstStore]);
      await ui.click('Choose a backup file (.kvb)', { inDialog: true });
      await ui.see(fromFirstStore);
      await ui.fillCss('#restore-dialog-password', PASSWORD);
      await ui.fillCss('#restore-dialog-confirm', 'RESTORE');
      await ui.click('Replace everything with this backup', { inDialog: true });
      await ui.see('Sign in to start selling.', 60_000);
      // The safety copy was made with this computer's remembered password.
      await waitForBackups(own, 2);
      await signIn(ui, OWNER);
      await appShown(app, "the other store's backup open");
      await ui.go('/inventory');
      await ui.see('Zobo 50cl', 15_000);

      // The remembered password was the replaced store's: the page asks for one.
      await ui.go('/settings/backup');
      await ui.see('Type a backup password to back up.', 20_000);
      const remembered = () => ui.session.execute(`return document.querySelector('[aria-labelledby="backup-remember-title"]').getAttribute('aria-checked')`);
      const placeholder = () => ui.session.execute(`return document.getElementById('backup-password').placeholder`);
      assertEqual([await remembered(), await placeholder()], ['false', 'At least 8 characters'], 'the remember switch and the password field');
      await ui.dismissNotices();
      await ui.click('Back up now');
      await ui.see('Enter the backup password.', 20_000);
      assertEqual(backupsIn(own).length, 2, 'backups after asking for the password');
      await shoot(app.session, 'restore-other-store-asks-password');

      // Typed once and remembered, the next backup needs nobody.
      await ui.session.click(await ui.findXPath(`//*[@aria-labelledby='backup-remember-title']`, 'the remember switch'));
      await ui.fillCss('#backup-password', RESTORED_PASSWORD);
      await ui.fillCss('#backup-password-repeat', RESTORED_PASSWORD);
      await ui.click('Back up now');
      await waitForBackups(own, 3);
      await waitFor(async () => (await placeholder()) === 'Saved on this computer' && (await remembered()) === 'true', {
        timeout: 20_000,
        what: 'the password remembered',
      });
      await ui.dismissNotices();
      await ui.click('Back up now');
      await waitForBackups(own, 4);
      await ui.button('Back up now');
      const page = await ui.bodyText();
      for (const asked of ['Enter the backup password.', 'Type a backup password to back up.', 'The last backup failed']) {
        assert(!page.includes(asked), `the Backup page still says "${asked}"`);
      }
      await shoot(app.session, 'restore-other-store-backs-up');
    } finally {
      h.launchWith('');
    }
  });

  await app.closeButton();
}
