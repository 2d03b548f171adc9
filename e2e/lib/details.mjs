// A sale's and a shift's own pages, opened as a user does (a row of the list,
// then "Open as a page" in its side panel) and by their address: each lands on
// its real id and shows what it should, never a stand-in or the crash view.
import { assertEqual, waitFor } from './harness.mjs';
import { problemsOn, watchErrors } from './routes.mjs';

/**
 * Ends the shift open at the till, counting exactly what should be in the
 * drawer (`counted` naira). A step that fails leaves the dialog with "Not
 * yet", so the walks after it start from the till.
 */
export async function endShift(ui, counted) {
  await ui.go('/pos');
  await ui.dismissNotices();
  await ui.click('End shift');
  await ui.see('Count the cash in the drawer and type the total.');
  try {
    await ui.fill('Cash you counted (₦)', counted);
    // The count balances once the shift's figures have come in; until then
    // the dialog asks why the drawer is over.
    let text = '';
    await waitFor(
      async () => {
        text = await ui.session.execute(`return document.querySelector('[role="dialog"]')?.innerText ?? ''`);
        return text.includes('Balanced');
      },
      { timeout: 30_000, what: 'the count to balance' },
    ).catch((error) => {
      throw new Error(`${error.message}; the dialog shows "${text.replace(/\s+/g, ' ')}"`);
    });
    await ui.click('End shift', { inDialog: true });
  } catch (error) {
    await ui.click('Not yet', { inDialog: true }).catch(() => {});
    throw error;
  }
  await ui.see('Shift ended', 15_000);
  await ui.click('Done', { inDialog: true });
  await waitFor(() => ui.session.execute(`return !document.querySelector('[role="dialog"]')`), { what: 'the shift report closed' });
}

/**
 * On the list at `listPath`, opens the row whose text holds every one of
 * `rowHolds`, then its side panel's "Open as a page"; gives the path it
 * landed on ("/sales/<id>").
 */
export async function openFromList(ui, listPath, rowHolds) {
  await ui.go(listPath);
  await ui.waitForPath(listPath, listPath);
  const clickRow = () =>
    ui.session.execute(
      `const holds = arguments[0];
       const row = [...document.querySelectorAll('tbody tr')].find((r) => holds.every((text) => r.innerText.includes(text)));
       if (!row) return false;
       row.click();
       return true;`,
      rowHolds,
    );
  await waitFor(clickRow, { timeout: 15_000, what: `a row of ${listPath} holding ${rowHolds.join(', ')}` });
  const pattern = new RegExp(`^${listPath}/[^/]+$`);
  const landed = async () => {
    const path = await ui.path();
    return pattern.test(path) && path;
  };
  // The side panel slides in: a click may land while its button is still
  // moving, or the list may redraw under the first click, so a try that
  // opened nothing starts again from the row.
  return waitFor(
    async () => {
      const button = await ui.findXPath(`//button[@aria-label='Open as a page']`, 'the side panel', 3_000).catch(() => null);
      if (!button) return clickRow().then(() => false);
      await ui.session.click(button).catch(() => {});
      return waitFor(landed, { timeout: 2_000, what: `a page under ${listPath}/` }).catch(() => false);
    },
    { timeout: 30_000, what: `a page under ${listPath}/ from the side panel` },
  );
}

/**
 * Waits on `path` until the page shows every text of `shows`, then checks it
 * stays there, matches every pattern of `matches`, is neither a stand-in nor
 * the crash view, and logged no error.
 */
export async function checkPage(ui, path, { shows, matches = [] }) {
  await ui.waitForPath(path, path, 15_000);
  for (const text of shows) await ui.see(text, 15_000);
  const problems = await problemsOn(ui, path);
  const text = await ui.bodyText();
  for (const pattern of matches) if (!pattern.test(text)) problems.push(`shows no ${pattern}`);
  assertEqual(problems, [], `${path} (${text.replace(/\s+/g, ' ').slice(0, 600)})`);
}

/**
 * Opens a sale's page and a shift's page through their lists, then again by
 * their address from another screen, checking each time what they show;
 * gives the two paths.
 */
export async function openSaleAndShift(ui, { saleRow, sale, shiftRow, shift }) {
  await watchErrors(ui);
  const salePath = await openFromList(ui, '/sales', saleRow);
  await checkPage(ui, salePath, sale);
  const shiftPath = await openFromList(ui, '/shifts', shiftRow);
  await checkPage(ui, shiftPath, shift);
  // By the address, as a link or the history opens them.
  for (const [path, expected] of [[salePath, sale], [shiftPath, shift]]) {
    await ui.go('/');
    await ui.waitForPath('/', 'the dashboard');
    await ui.go(path);
    await checkPage(ui, path, expected);
  }
  return { salePath, shiftPath };
}
