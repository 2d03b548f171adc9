#!/usr/bin/env node
// How soon the real window paints its first screen, beside an empty page
// painted by the same window in the same run. Needs a display:
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/startup/run.mjs [--app build/kavra] [--runs 7]
//
// The application starts once through WebDriver on a fresh data folder, so its
// first screen is the start screen. Then, alternately, the window loads the
// page again and loads a page with nothing to run (one of the page's own
// images); each time the page's own clock gives the first contentful paint
// and DOMContentLoaded after the start of the navigation. It prints the
// medians and their ratio; the target is the page within 1.5x of the empty one.
import { resolve } from 'node:path';

import { Harness, repo } from '../../e2e/lib/harness.mjs';

const options = { app: resolve(repo, 'build', 'kavra'), runs: 7 };
for (let i = 2; i < process.argv.length; i += 2) {
  const [flag, value] = [process.argv[i], process.argv[i + 1]];
  if (flag === '--app') options.app = resolve(value);
  else if (flag === '--runs') options.runs = Number(value);
  else throw new Error(`unknown option ${flag}`);
}

const PAGE = 'kavra://localhost/';
const EMPTY = 'kavra://localhost/kavra.jpg';

// Waits for the first contentful paint of the document (and, for the page,
// for its start screen's heading), then reports the times of the navigation.
const PAINT_SCRIPT = `
  const [wantHeading, done] = arguments;
  const started = Date.now();
  const look = () => {
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    const nav = performance.getEntriesByType('navigation')[0];
    const heading = !wantHeading || document.querySelector('h1');
    if (paint && heading) {
      // The frame after the heading was found: an upper bound of when the first screen was on the glass.
      requestAnimationFrame(() => done({ paint: paint.startTime, screen: performance.now(), ready: nav ? nav.domContentLoadedEventEnd : null }));
    } else if (Date.now() - started > 20000) {
      done({ error: 'no paint: ' + JSON.stringify(performance.getEntries().map((e) => e.name)) });
    } else {
      setTimeout(look, 5);
    }
  };
  look();`;

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor((list.length - 1) / 2)];

async function measure(session, url, wantHeading) {
  await session.navigate(url);
  const out = await session.executeAsync(PAINT_SCRIPT, wantHeading);
  if (out.error) throw new Error(`${url}: ${out.error}`);
  return out;
}

const harness = await Harness.start({ app: options.app });
try {
  const app = await harness.launch();
  const { session } = app;
  await measure(session, PAGE, true);
  const page = [];
  const empty = [];
  for (let i = 0; i < options.runs; i++) {
    empty.push(await measure(session, EMPTY, false));
    page.push(await measure(session, PAGE, true));
  }
  const pagePaint = median(page.map((r) => r.paint));
  const emptyPaint = median(empty.map((r) => r.paint));
  const pageReady = median(page.map((r) => r.ready ?? 0));
  const pageScreen = median(page.map((r) => r.screen));
  console.log(
    `first screen of the page: first contentful paint ${pagePaint.toFixed(0)} ms, DOMContentLoaded ${pageReady.toFixed(0)} ms, ` +
    `start screen shown by ${pageScreen.toFixed(0)} ms (median of ${options.runs})`);
  console.log(`empty page (${EMPTY}): first contentful paint ${emptyPaint.toFixed(0)} ms`);
  const ratio = pagePaint / emptyPaint;
  console.log(`ratio ${ratio.toFixed(2)}  ${ratio <= 1.5 ? '<= 1.5 ok' : '> 1.5 MISSED'}`);
  console.log(JSON.stringify({ pagePaint, emptyPaint, pageReady, pageScreen, ratio, page, empty }));
} finally {
  await harness.stop();
}
