#!/usr/bin/env node
// Complete to the painted receipt in the real window: an offline store is set
// up through WebDriver as a user would (owner, three products, a shift), then
// three-line cash sales are rung up one after another. For each, the page's
// own clock times from the click on "Complete sale" (a capture listener sees
// it first) to the paint of the first frame that holds the receipt (a
// message posted from that frame's animation callback arrives after it is
// painted). Beside it, in the same window, the floor:
// a click event on the page that changes nothing, timed to the next paint in
// the same way. Needs the end-to-end environment (a display and
// an unlocked keyring; see bench/README.md).
//
//   node bench/till/run.mjs [--app build/kavra] [--sales 20]
import { resolve } from 'node:path';
import { parseArgs } from 'node:util';

import { Harness, repo, sleep, waitFor } from '../../e2e/lib/harness.mjs';
import { addProduct, putInCart, setUpStore, startShift } from '../../e2e/lib/store.mjs';
import { Ui } from '../../e2e/lib/ui.mjs';

const { values } = parseArgs({ options: { app: { type: 'string' }, sales: { type: 'string', default: '20' } } });
const app = resolve(values.app ?? resolve(repo, 'build', 'kavra'));
const SALES = Number(values.sales);
const PRODUCTS = [
  { name: 'Zobo 50cl', category: 'Drinks', price: '250', stock: '10000' },
  { name: 'Chin Chin pack', category: 'Snacks', price: '400', stock: '10000', existing: false },
  { name: 'Plantain chips', category: 'Snacks', price: '300', stock: '10000', existing: true },
];
const RECEIPT_HINT = 'Scan the next item to start a new sale';

// Arms the probe: the next click whose target is inside `selector` (or, for the
// floor, any click) starts the clock; the clock stops at the first animation
// frame after `ready()` holds, once that frame has been painted.
const ARM = `
  const [mode, hint] = arguments;
  window.__probe = { ms: null, calls: [] };
  // Each native call the completion makes, with when it left and came back.
  const handler = window.webkit.messageHandlers.kavra;
  if (!handler.__timed) {
    const post = handler.postMessage.bind(handler);
    try {
      handler.postMessage = (message) => {
        const probe = window.__probe;
        const start = performance.now();
        let cmd = '?';
        try { cmd = JSON.parse(message).cmd; } catch {}
        return post(message).finally(() => probe.t0 !== undefined && probe.calls.push([cmd, start - probe.t0, performance.now() - probe.t0]));
      };
      handler.__timed = true;
    } catch {}
  }
  const ready = mode === 'sale'
    ? () => document.body.innerText.includes(hint)
    : () => true;
  const onClick = (event) => {
    const button = event.target.closest('button');
    if (mode === 'sale' && !(button && button.innerText.trim().startsWith('Complete sale'))) return;
    document.removeEventListener('click', onClick, true);
    const t0 = performance.now();
    window.__probe.t0 = t0;
    const frame = () => {
      if (!ready()) return requestAnimationFrame(frame);
      window.__probe.readyMs = performance.now() - t0;
      // A message posted in the frame that draws it is delivered once that frame has been painted.
      const channel = new MessageChannel();
      channel.port1.onmessage = () => { window.__probe.ms = performance.now() - t0; };
      channel.port2.postMessage(null);
    };
    requestAnimationFrame(frame);
  };
  document.addEventListener('click', onClick, true);`;

const details = [];

async function probe(ui, mode, click) {
  await ui.session.execute(ARM, mode, RECEIPT_HINT);
  await click();
  const ms = await waitFor(() => ui.session.execute('return window.__probe && window.__probe.ms'), {
    timeout: 20_000,
    what: `the ${mode} probe`,
  });
  if (mode === 'sale') details.push(await ui.session.execute('return { calls: window.__probe.calls, readyMs: window.__probe.readyMs }'));
  return ms;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const p95 = (values) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * 0.95))];

const harness = await Harness.start({ app });
let shot = null;
try {
  const session = await harness.launch();
  const ui = new Ui(session.session);
  shot = async () => {
    const png = await session.session.screenshot();
    (await import('node:fs')).writeFileSync(process.env.KAVRA_BENCH_SHOT ?? '/tmp/kavra-till-bench.png', Buffer.from(png, 'base64'));
  };
  await setUpStore(ui);
  await ui.waitForPath('/', 'the dashboard after set-up', 30_000);
  for (const product of PRODUCTS) {
    await ui.dismissNotices();
    await addProduct(ui, product);
  }
  // The set-up's typing settles first: keys still on their way would land in the next field.
  await sleep(1000);
  await startShift(ui);
  await ui.see('₦5,000 in the drawer', 20_000);
  await sleep(1000);

  const sales = [];
  const floor = [];
  for (let i = 0; i < SALES; i++) {
    for (const [n, product] of PRODUCTS.entries()) {
      await putInCart(ui, product.name, product.name);
      // The new line takes the focus for its quantity a moment later; the next search waits for that.
      await waitFor(() => ui.session.execute(`return document.body.innerText.includes(arguments[0] + ' items')`, String(n + 1)), {
        what: `${n + 1} items in the cart`,
      }).catch(() => undefined);
      await sleep(300);
    }
    await ui.see('₦950');
    await ui.click('Exact');
    // The floor's click is the page's own: from the click event on, both take the same road to the screen.
    floor.push(await probe(ui, 'floor', () => ui.session.execute("document.body.dispatchEvent(new MouseEvent('click', { bubbles: true }))")));
    sales.push(await probe(ui, 'sale', () => ui.click('Complete sale', { startsWith: true })));
  }
  await session.closeButton();

  const sale50 = median(sales);
  const floor50 = median(floor);
  console.log(`Complete to the painted receipt, ${SALES} three-line cash sales in the real window`);
  console.log(`  Complete sale  p50 ${sale50.toFixed(0).padStart(5)} ms   p95 ${p95(sales).toFixed(0).padStart(5)} ms   target p50 < 150 ms: ${sale50 < 150 ? 'met' : 'NOT met'}`);
  console.log(`  floor (a click that changes nothing, to the next paint)  p50 ${floor50.toFixed(0).padStart(5)} ms`);
  console.log(`  ratio at p50 ${(sale50 / floor50).toFixed(1)}x`);
  if (process.env.KAVRA_BENCH_DETAILS) for (const d of details) console.log(JSON.stringify(d));
  console.log(JSON.stringify({ sales: sales.length, saleP50Ms: sale50, saleP95Ms: p95(sales), floorP50Ms: floor50, saleMs: sales, floorMs: floor }));
} catch (error) {
  if (shot) await shot().catch(() => undefined);
  throw error;
} finally {
  await harness.stop();
}
