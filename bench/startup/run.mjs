#!/usr/bin/env node
// How much each window fetches before its first screen, and how soon the real
// window paints, beside an empty page painted by the same window in the same
// run. Needs a display:
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/startup/run.mjs [--app build/kavra] [--runs 31]
//
// The application starts once through WebDriver on a fresh data folder, so its
// first screen is the start screen. First, each window's start scripts (the
// entry and the module preloads its index page asks for) are read back from
// the running application and measured raw and Brotli-compressed. Then,
// alternately, the window loads the page again and loads a page with nothing
// to run (one of the page's own images); each time the page's own clock gives
// the first contentful paint after the start of the navigation and, for the
// page, when its start screen (its heading) was on the glass; each round also
// loads the page with its kept copy forgotten, as at the first start. Every
// load starts from an idle window. It prints the medians and their ratios to
// the empty page's paint.
import { brotliCompressSync, constants } from 'node:zlib';
import { resolve } from 'node:path';

import { Harness, repo } from '../../e2e/lib/harness.mjs';

const options = { app: resolve(repo, 'build', 'kavra'), runs: 31, starts: 6 };
for (let i = 2; i < process.argv.length; i += 2) {
  const [flag, value] = [process.argv[i], process.argv[i + 1]];
  if (flag === '--app') options.app = resolve(value);
  else if (flag === '--runs') options.runs = Number(value);
  else if (flag === '--starts') options.starts = Number(value);
  else throw new Error(`unknown option ${flag}`);
}

const PAGE = 'kavra://localhost/';
const DISPLAY = 'kavra://localhost/#/customer-display';
const EMPTY = 'kavra://localhost/kavra.jpg';
// Where the page keeps its copy of the start screen (web/ui/startSnapshot.ts).
const COPY_KEY = 'kavra.start-snapshot';
const BUDGET = { raw: 1_000_000, brotli: 300 * 1024 };

// Waits for the first contentful paint of the document and, for the page,
// for its start screen's heading in the page's own tree, then reports the
// times of the navigation. When the index page painted its copy of the start
// screen (its mark comes before the first contentful paint), the screen was
// on the glass with that paint; `live` is when the page's own screen took over.
const PAINT_SCRIPT = `
  const [wantHeading, done] = arguments;
  const started = Date.now();
  const look = () => {
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    const heading = !wantHeading || document.querySelector('#root h1');
    if (paint && heading) {
      const copy = performance.getEntriesByName('start-snapshot')[0];
      const copied = Boolean(copy && copy.startTime <= paint.startTime);
      // The page marks when it committed its first screen; the frame after the heading
      // was found is an upper bound of when that screen was on the glass.
      requestAnimationFrame(() => {
        const committed = performance.getEntriesByName('first-screen')[0];
        const live = committed ? committed.startTime : performance.now();
        done({ paint: paint.startTime, copied, screen: copied ? paint.startTime : performance.now(), live });
      });
    } else if (Date.now() - started > 20000) {
      done({ error: 'no paint: ' + JSON.stringify(performance.getEntries().map((e) => e.name)) });
    } else {
      setTimeout(look, 2);
    }
  };
  look();`;

// The scripts the index page asked for before anything else ran: its module
// scripts and module preloads, each read back as the application serves it.
const START_SCRIPTS = `
  const done = arguments[0];
  const started = Date.now();
  const look = () => {
    const urls = [...document.querySelectorAll('script[type="module"][src], link[rel="modulepreload"]')]
      .map((el) => el.src || el.href);
    if (urls.length === 0 && Date.now() - started < 20000) return void setTimeout(look, 5);
    Promise.all([...new Set(urls)].map((url) => fetch(url).then((r) => r.text()).then((text) => ({ url, text }))))
      .then(done, (error) => done({ error: String(error) }));
  };
  look();`;

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor((list.length - 1) / 2)];
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

// Resolves once the document has been idle for a while: three timers in a row
// fire on time. The page goes on starting its code after its first screen,
// and a navigation made while it does pays for it in the next document's
// paint; so each load starts from an idle window, whichever document came
// before (at most 3 s).
const SETTLE_SCRIPT = `
  const done = arguments[0];
  const started = performance.now();
  let quiet = 0;
  const wait = () => {
    const due = performance.now() + 50;
    setTimeout(() => {
      const now = performance.now();
      quiet = now - due <= 4 ? quiet + 1 : 0;
      if (quiet >= 3 || now - started > 3000) done(now - started);
      else wait();
    }, 50);
  };
  wait();`;

async function measure(session, url, wantHeading) {
  await session.executeAsync(SETTLE_SCRIPT);
  await session.navigate(url);
  const out = await session.executeAsync(PAINT_SCRIPT, wantHeading);
  if (out.error) throw new Error(`${url}: ${out.error}`);
  return out;
}

async function startScripts(session, url) {
  await session.navigate(url);
  const files = await session.executeAsync(START_SCRIPTS);
  if (files.error) throw new Error(`${url}: ${files.error}`);
  let raw = 0;
  let brotli = 0;
  for (const { text } of files) {
    const bytes = Buffer.from(text, 'utf8');
    raw += bytes.length;
    brotli += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return { scripts: files.length, raw, brotli };
}

// The marks of the load the application started with: the first contentful
// paint, the copy going up, and the page's own first screen.
const START_MARKS = `
  const done = arguments[0];
  const started = Date.now();
  const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? null;
  const look = () => {
    if (at('first-contentful-paint') !== null && at('first-screen') !== null) {
      return done({ paint: at('first-contentful-paint'), copy: at('start-snapshot'), live: at('first-screen') });
    }
    if (Date.now() - started > 20000) return done({ error: 'no first screen' });
    setTimeout(look, 5);
  };
  look();`;

/**
 * Starts of the whole application, alternately with and without the copy the
 * start before kept (without one, as at the first start of a data folder):
 * the process, the web view and its fonts start cold every time.
 */
async function coldStarts(harness, app) {
  const runs = { copy: [], none: [] };
  for (let i = 0; i < options.starts * 2; i++) {
    const withCopy = i % 2 === 0;
    // The window keeps its copy once its first screen is on the glass; give it the moment it takes.
    await app.session.executeAsync(`const done = arguments[0]; setTimeout(done, 300);`);
    if (!withCopy) await app.session.execute(`localStorage.removeItem(arguments[0])`, COPY_KEY);
    const starts = harness.launches().filter(([kind]) => kind === 'start').length;
    await app.closeButton();
    await harness.exitStatus(starts - 1, 15_000);
    app = await harness.launch();
    const marks = await app.session.executeAsync(START_MARKS);
    if (marks.error) throw new Error(marks.error);
    if ((marks.copy !== null) !== withCopy) throw new Error(`start ${i + 1}: the copy was ${withCopy ? 'not ' : ''}painted`);
    runs[withCopy ? 'copy' : 'none'].push(marks);
  }
  const line = (list) =>
    `first paint ${median(list.map((r) => r.paint)).toFixed(0)} ms, its own start screen ${median(list.map((r) => r.live)).toFixed(0)} ms`;
  console.log(`cold start, no copy kept (the first start): ${line(runs.none)}  (median of ${options.starts})`);
  console.log(`cold start, with the copy: the start screen on the glass with the ${line(runs.copy)}  (median of ${options.starts})`);
  return { app, runs };
}

const harness = await Harness.start({ app: options.app });
try {
  let app = await harness.launch();
  const { session } = app;

  const main = await startScripts(session, PAGE);
  // A new document: from the page, the display's address would only move its hash.
  await session.navigate(EMPTY);
  const display = await startScripts(session, DISPLAY);
  const fits = main.raw <= BUDGET.raw && main.brotli <= BUDGET.brotli;
  console.log(
    `main window start: ${main.scripts} scripts, ${main.raw} bytes raw (${kb(main.raw)}), ${kb(main.brotli)} Brotli  ` +
    `(budget ${BUDGET.raw} bytes, ${kb(BUDGET.brotli)}: ${fits ? 'ok' : 'MISSED'})`);
  console.log(`customer display start: ${display.scripts} scripts, ${display.raw} bytes raw (${kb(display.raw)}), ${kb(display.brotli)} Brotli`);

  await measure(session, PAGE, true);
  const page = [];
  const empty = [];
  const bare = [];
  for (let i = 0; i < options.runs; i++) {
    empty.push(await measure(session, EMPTY, false));
    page.push(await measure(session, PAGE, true));
    // The page as at the first start of a data folder: no copy kept, so its
    // first paint is the start frame. The load keeps a new copy for the next.
    await session.execute(`localStorage.removeItem(arguments[0])`, COPY_KEY);
    bare.push(await measure(session, PAGE, true));
    if (bare.at(-1).copied) throw new Error('a copy was painted after it was forgotten');
  }
  const pagePaint = median(page.map((r) => r.paint));
  const pageScreen = median(page.map((r) => r.screen));
  const pageLive = median(page.map((r) => r.live));
  const copied = page.filter((r) => r.copied).length;
  const emptyPaint = median(empty.map((r) => r.paint));
  const paintRatio = pagePaint / emptyPaint;
  const screenRatio = pageScreen / emptyPaint;
  const liveRatio = pageLive / emptyPaint;
  const verdict = (ratio) => (ratio <= 1.5 ? '<= 1.5 ok' : '> 1.5 MISSED');
  console.log(`empty page (${EMPTY}): first contentful paint ${emptyPaint.toFixed(0)} ms (median of ${options.runs})`);
  const barePaint = median(bare.map((r) => r.paint));
  console.log(
    `page with no copy kept, first contentful paint (the start frame): ${barePaint.toFixed(0)} ms, ratio ${(barePaint / emptyPaint).toFixed(2)}; ` +
    `its own start screen ${median(bare.map((r) => r.live)).toFixed(0)} ms`);
  console.log(`page, first contentful paint (its start frame, or the copy over it): ${pagePaint.toFixed(0)} ms, ratio ${paintRatio.toFixed(2)}  ${verdict(paintRatio)}`);
  console.log(
    `page, start screen on the glass: ${pageScreen.toFixed(0)} ms, ratio ${screenRatio.toFixed(2)}  ${verdict(screenRatio)}  ` +
    `(painted from the last start's copy in ${copied} of ${options.runs} loads)`);
  console.log(`page, its own start screen taking over: ${pageLive.toFixed(0)} ms, ratio ${liveRatio.toFixed(2)}`);
  const cold = await coldStarts(harness, app);
  app = cold.app;
  console.log(JSON.stringify({ main, display, pagePaint, pageScreen, pageLive, emptyPaint, paintRatio, screenRatio, liveRatio, page, empty, bare, cold: cold.runs }));
} finally {
  await harness.stop();
}
