// Reaching the application by keyboard alone and with a screen reader: an
// independent checker (axe-core, WCAG 2.1 A and AA, plus the rule that a
// control's name holds its visible text) runs in the real window on the main
// screens and states, and failing on any critical or serious finding; then
// keyboard walks: a dialog opened by the till gives focus back to the scan
// field, and Tab gets out of the notices and round to the sidebar.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { assert, sleep, waitFor } from '../lib/harness.mjs';
import { addProduct, setUpStore } from '../lib/store.mjs';
import { Ui } from '../lib/ui.mjs';

const TAB = '\uE004';

const axeSource = () => readFileSync(join(dirname(createRequire(import.meta.url).resolve('axe-core')), 'axe.min.js'), 'utf8');

const AXE_OPTIONS = {
  runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
  rules: { 'label-content-name-mismatch': { enabled: true } },
  resultTypes: ['violations'],
};

/** The critical and serious findings of axe-core on the page as it stands. */
async function seriousFindings(ui, source) {
  const loaded = await ui.session.execute('return typeof window.axe === "object"');
  if (!loaded) await ui.session.execute(source);
  const found = await ui.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.axe.run(document, arguments[0]).then(
       (r) => done(JSON.stringify(r.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
         .map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.slice(0, 4).map((n) => n.target.join(' ') + ' :: ' + n.html.slice(0, 200) + ' :: ' + n.failureSummary.replace(/\\s+/g, ' ').slice(0, 240)) })))),
       (e) => done(JSON.stringify([{ id: 'axe failed', impact: 'critical', nodes: [String(e)] }])),
     );`,
    AXE_OPTIONS,
  );
  return JSON.parse(found);
}

async function checkScreen(ui, source, what) {
  // Let dialogs and notices finish moving in: a half-faded text is not what the user reads.
  const atRest = () =>
    ui.session.execute(
      `const still = document.getAnimations().every((a) => a.playState !== 'running');
       const settled = [...document.querySelectorAll('[role="dialog"]')].every((d) => {
         for (let el = d; el; el = el.parentElement) if (getComputedStyle(el).opacity !== '1') return false;
         return true;
       });
       return still && settled;`,
    );
  for (let calm = 0; calm < 2; ) {
    await waitFor(atRest, { timeout: 20_000, what: 'the screen at rest' });
    await sleep(300);
    calm = (await atRest()) ? calm + 1 : 0;
  }
  const findings = await seriousFindings(ui, source);
  assert(findings.length === 0, `${what}: ${JSON.stringify(findings, null, 2)}`);
}

const noticesGone = (ui) =>
  waitFor(() => ui.session.execute(`return document.querySelectorAll('.kavra-toast').length === 0`), {
    timeout: 20_000,
    what: 'the notices gone',
  });

async function keys(ui, ...sequence) {
  const actions = sequence.flatMap((key) => (Array.isArray(key) ? [...key.map((k) => ({ type: 'keyDown', value: k })), ...[...key].reverse().map((k) => ({ type: 'keyUp', value: k }))] : [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }]));
  await ui.session.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  await ui.session.call('DELETE', '/actions').catch(() => {});
}

const focused = (ui) =>
  ui.session.execute(
    `const el = document.activeElement;
     return el ? [el.tagName, el.getAttribute('aria-label') || el.textContent.trim().slice(0, 40), !!el.closest('nav')].join('|') : ''`,
  );

export async function accessSuite(t, h) {
  const app = await h.launch();
  const ui = new Ui(app.session);
  const source = axeSource();
  await ui.session.setTimeouts({ script: 120_000 });

  await t.test('the start screen has no serious finding', async () => {
    await ui.see('How do you want to run kavra?', 20_000);
    await checkScreen(ui, source, 'start screen');
  });

  await t.test('the dashboard, inventory, sales list and staff screen have none', async () => {
    await setUpStore(ui);
    await ui.waitForPath('/', 'the dashboard after set-up', 30_000);
    await checkScreen(ui, source, 'dashboard');
    await addProduct(ui, { name: 'Zobo 50cl', category: 'Drinks', price: '250', stock: '24' });
    await noticesGone(ui);
    await checkScreen(ui, source, 'inventory');
    await ui.go('/sales');
    await ui.see('Sales');
    await checkScreen(ui, source, 'sales list');
    await ui.go('/settings/users');
    await ui.see('What each role can do');
    await checkScreen(ui, source, 'staff screen');
  });

  await t.test('the till with the shift dialog open, then with a held sale, has none; the dialog gives focus to the scan field', async () => {
    await ui.go('/pos');
    await ui.see('Start your shift', 20_000);
    await checkScreen(ui, source, 'till with the start-shift dialog');
    await ui.fill('Cash in your drawer (₦)', '5000');
    await keys(ui, '\uE007');
    // The prompt opened by itself: closing it hands focus to the scan field, not the page body.
    await waitFor(async () => (await focused(ui)).includes('Scan a barcode'), { what: 'focus on the scan field after the dialog closed' });
    await ui.fillCss('input[aria-label="Scan a barcode, or search products by name or code"]', 'Zobo');
    const option = await ui.findXPath(`//*[@role='option' and contains(normalize-space(), 'Zobo 50cl')]`, 'the product found');
    await ui.session.click(option);
    await ui.see('₦250');
    await ui.ctrl('h');
    await ui.findXPath(`//*[@role='list' and @aria-label='Open sales']`, 'the open sales');
    await checkScreen(ui, source, 'till with a held sale');
  });

  await t.test('Tab leaves the notices and comes round to the sidebar', async () => {
    await ui.go('/inventory');
    // The till's notices sit over the page header until they go.
    await noticesGone(ui);
    await addProduct(ui, { name: 'Kunu 50cl', category: 'Drinks', price: '200', stock: '10', existing: true });
    await ui.see('Product added');
    let inNotices = false;
    let inSidebar = false;
    for (let i = 0; i < 120 && !inSidebar; i += 1) {
      await keys(ui, TAB);
      const now = await focused(ui);
      inNotices ||= now.includes('Dismiss message') || now.includes('Product added');
      inSidebar = inNotices && now.endsWith('|true');
    }
    assert(inNotices, 'Tab never reached the notice');
    assert(inSidebar, `Tab never got from the notice round to the sidebar; focus ended on ${await focused(ui)}`);
  });

  await app.closeButton();
}
