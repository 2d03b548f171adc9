// A backup made and put back through the real file chooser of the window: the
// test presets the chooser's answers (which the application reads only while
// WebDriver drives it), the owner picks the backup folder, backs up, adds a
// product, and restores the backup file; the product made after the backup is
// gone and the one before it is back.
import { mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

import { appShown } from '../lib/cloud.mjs';
import { assert, assertEqual, waitFor } from '../lib/harness.mjs';
import { takeErrors, watchErrors } from '../lib/routes.mjs';
import { addProduct, OWNER, setUpStore, signIn } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const BACKUP_PASSWORD = 'Ogbono-Soup-Backup-26';

const productRows = (ui) =>
  ui.session.execute(`return [...document.querySelectorAll('tbody tr')].map((row) => row.innerText.split(/[\\t\\n]/)[0].trim())`);

export async function backupSuite(t, h) {
  const app = await h.launch();
  const ui = new Ui(app.session);
  const folder = join(h.home, 'usb-stick');
  mkdirSync(folder);
  let backupFile = null;

  await t.test('a backup goes to the folder chosen in the file chooser', async () => {
    await setUpStore(ui);
    await ui.waitForPath('/', 'the dashboard after set-up', 30_000);
    await watchErrors(ui);
    await addProduct(ui, { name: 'Zobo 50cl', category: 'Drinks', price: '250', stock: '24' });
    await ui.go('/settings/backup');
    await ui.dismissNotices();
    h.answerFileChoosers([folder]);
    await ui.click('Choose folder');
    await ui.see(folder);
    assertEqual(h.fileChooserAnswersLeft(), [], 'answers left');
    await ui.fillCss('#backup-password', BACKUP_PASSWORD);
    await ui.fillCss('#backup-password-repeat', BACKUP_PASSWORD);
    await ui.click('Back up now');
    backupFile = await waitFor(() => readdirSync(folder).find((name) => name.endsWith('.kvb')), {
      timeout: 30_000,
      what: 'a backup file in the chosen folder',
    });
    await ui.findXPath(`//*[@aria-label='Backups in this folder']//*[contains(normalize-space(), '.kvb') or @role='listitem']`, 'the backup listed');
    assertEqual(await takeErrors(ui), [], 'console errors');
  });

  await t.test('the backup file chosen in the file chooser replaces what came after it', async () => {
    assert(backupFile, 'no backup was made');
    await addProduct(ui, { name: 'Kunu 50cl', category: 'Drinks', price: '200', stock: '10', existing: true });
    await ui.go('/settings/backup');
    await ui.dismissNotices();
    await ui.click('Restore');
    h.answerFileChoosers([join(folder, backupFile)]);
    await ui.click('Choose a backup file (.kvb)', { inDialog: true });
    await ui.see(join(folder, backupFile));
    await ui.fillCss('#restore-dialog-password', BACKUP_PASSWORD);
    await ui.fillCss('#restore-dialog-confirm', 'RESTORE');
    await ui.click('Replace everything with this backup', { inDialog: true });
    await ui.see('Sign in to start selling.', 60_000);
    await signIn(ui, OWNER);
    await appShown(app, 'the store open again');
    await ui.go('/inventory');
    await ui.see('Zobo 50cl', 15_000);
    assertEqual(await productRows(ui), ['Zobo 50cl'], 'the products after the restore');
  });

  await app.closeButton();
}
