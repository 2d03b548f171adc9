#!/usr/bin/env node
// The command round trip: page → native → page through the application's
// real bridge (script message with reply, page key check, dispatcher, JSON
// text reply parsed by the page), and the same commands through kavra-host
// over stdio. Needs a display for the application:
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/roundtrip/run.mjs \
//     [--app build/kavra] [--host build/kavra-host] [--calls 10000] [--batch 50] [--warmup 1000]
//
// The web view's clock (performance.now) ticks in whole milliseconds, so the
// page times `--batch` consecutive calls at a time and takes each batch's mean
// per call; p50 and p95 are over those batch means. kavra-host is timed call
// by call.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';

import { Harness, repo } from '../../e2e/lib/harness.mjs';
import { INSERT, KEY, SCHEMA, startHost, summarise } from '../db/run.mjs';

// The one-row INSERT of the database benchmark, on a keyed WAL database that
// is opened (and its table made) before the timed calls.
const INSERT_SETUP = [
  ['db_open', { path: 'bench-roundtrip.db', key: KEY }],
  ['db_run', { sql: SCHEMA }],
];
const INSERT_ARGS = { sql: INSERT, params: ['SKU-1', 3, 150000, '2026-03-09T10:00:00.000Z'] };

// [command, arguments, note, calls to make first]
const COMMANDS = [
  ['close_guard_set', { enabled: false }, 'main thread, a few atomic stores', []],
  ['app_info', {}, 'main thread, builds a record and checks the data folder', []],
  ['db_close', {}, 'blocking pool, nothing open', []],
  ['db_run', INSERT_ARGS, 'blocking pool, one-row INSERT on a keyed WAL database', INSERT_SETUP],
];

// Runs the set-up calls of one command in the page.
const SETUP_SCRIPT = `
  const [calls, done] = arguments;
  const handler = window.webkit.messageHandlers.kavra;
  (async () => {
    for (const [cmd, args] of calls) {
      const reply = JSON.parse(await handler.postMessage(JSON.stringify({ key: window.__KAVRA__.key, cmd, args })));
      if (!reply.ok) throw reply.error;
    }
    done({});
  })().catch((error) => done({ error: String(error) }));`;

function parseArgs(argv) {
  const options = {
    app: resolve(repo, 'build', 'kavra'),
    host: resolve(repo, 'build', 'kavra-host'),
    floor: resolve(repo, 'build', 'bench', 'kavra-roundtrip-floor'),
    calls: 10_000,
    batch: 50,
    warmup: 1000,
  };
  for (let i = 0; i < argv.length; i += 2) {
    const [flag, value] = [argv[i], argv[i + 1]];
    if (value === undefined) throw new Error(`missing value for ${flag}`);
    if (flag === '--app') options.app = resolve(value);
    else if (flag === '--host') options.host = resolve(value);
    else if (flag === '--floor') options.floor = resolve(value);
    else if (flag === '--calls') options.calls = Number(value);
    else if (flag === '--batch') options.batch = Number(value);
    else if (flag === '--warmup') options.warmup = Number(value);
    else throw new Error(`unknown flag ${flag}`);
  }
  if (options.calls < options.batch) throw new Error('--calls must be at least --batch');
  return options;
}

// Runs in the page: the calls go exactly as web/frame/shell/transport.ts sends them.
const PAGE_SCRIPT = `
  const [cmd, args, calls, batch, warmup, done] = arguments;
  const handler = window.webkit.messageHandlers.kavra;
  const message = JSON.stringify({ key: window.__KAVRA__.key, cmd, args });
  const once = async () => {
    const reply = JSON.parse(await handler.postMessage(message));
    if (!reply.ok) throw reply.error;
  };
  (async () => {
    for (let i = 0; i < warmup; i++) await once();
    const perCall = [];
    const started = performance.now();
    for (let b = 0; b < Math.floor(calls / batch); b++) {
      const t0 = performance.now();
      for (let k = 0; k < batch; k++) await once();
      perCall.push(((performance.now() - t0) / batch) * 1000);
    }
    done({ perCall, totalMs: performance.now() - started });
  })().catch((error) => done({ error: String(error) }));`;

async function measureApp(options) {
  const harness = await Harness.start({ app: options.app });
  try {
    const app = await harness.launch();
    await app.session.setTimeouts({ script: 600_000 });
    const results = [];
    for (const [cmd, args, note, setup] of COMMANDS) {
      const ready = await app.session.executeAsync(SETUP_SCRIPT, setup);
      if (ready.error) throw new Error(`${cmd} set-up: ${ready.error}`);
      const out = await app.session.executeAsync(PAGE_SCRIPT, cmd, args, options.calls, options.batch, options.warmup);
      if (out.error) throw new Error(`${cmd}: ${out.error}`);
      const calls = out.perCall.length * options.batch;
      results.push({ cmd, note, ...summarise(out.perCall), calls, meanUs: (out.totalMs * 1000) / calls });
    }
    return results;
  } finally {
    await harness.stop();
  }
}

async function measureHost(options) {
  const host = startHost(options.host);
  try {
    const results = [];
    for (const [cmd, args, note, setup] of COMMANDS) {
      for (const [setupCmd, setupArgs] of setup) await host.invoke(setupCmd, setupArgs);
      for (let i = 0; i < options.warmup; i++) await host.invoke(cmd, args);
      const micros = [];
      for (let i = 0; i < options.calls; i++) {
        const start = process.hrtime.bigint();
        await host.invoke(cmd, args);
        micros.push(Number(process.hrtime.bigint() - start) / 1000);
      }
      results.push({ cmd, note, ...summarise(micros) });
    }
    return results;
  } finally {
    await host.close();
  }
}

const us = (value) => `${value.toFixed(1).padStart(7)} µs`;

function print(title, rows) {
  console.log(title);
  console.log(`  ${'command'.padEnd(16)} ${'calls'.padStart(6)} ${'p50'.padStart(10)} ${'p95'.padStart(10)} ${'mean'.padStart(10)}`);
  for (const r of rows) {
    console.log(`  ${r.cmd.padEnd(16)} ${String(r.calls).padStart(6)} ${us(r.p50Us)} ${us(r.p95Us)} ${us(r.meanUs)}  ${r.note}`);
  }
}

/**
 * The floor: a bare web view whose handler answers a script message at once
 * (while WebKit is inside the handler) and from the main loop's next turn,
 * timed in its page the same way. The display is the one the application uses.
 */
function measureFloor(options) {
  if (!existsSync(options.floor)) {
    throw new Error(`${options.floor} not found; configure with -DKAVRA_BUILD_BENCH=ON (scripts/build -DKAVRA_BUILD_BENCH=ON) or pass --floor`);
  }
  const out = spawnSync(options.floor, [String(options.calls), String(options.batch), String(options.warmup)], {
    encoding: 'utf8',
    timeout: 600_000,
  });
  if (out.status !== 0) throw new Error(`the floor program failed: ${out.stderr}`);
  const line = out.stdout.trim().split('\n').at(-1);
  const perCall = JSON.parse(line);
  return Object.entries(perCall).map(([mode, micros]) => ({
    cmd: `bare, ${mode}`,
    note: mode === 'inside' ? 'reply given inside the handler' : "reply given on the main loop's next turn",
    ...summarise(micros),
    calls: micros.length * options.batch,
  }));
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  const floorBefore = measureFloor(options);
  const app = await measureApp(options);
  const floorAfter = measureFloor(options);
  const host = await measureHost(options);
  // The floor before and after the application, so both see the machine as it was.
  const floor = floorBefore.map((row, i) => {
    const p50Us = (row.p50Us + floorAfter[i].p50Us) / 2;
    return { ...row, p50Us, p95Us: (row.p95Us + floorAfter[i].p95Us) / 2, meanUs: (row.meanUs + floorAfter[i].meanUs) / 2 };
  });
  const best = Math.min(...floor.map((row) => row.p50Us));
  print(`Bare WebKit script message with reply (the floor; mean of a run before and one after the application)`, floor);
  print(`Application bridge (page → native → page; per-call means of batches of ${options.batch})`, app);
  for (const r of app) console.log(`  ${r.cmd.padEnd(16)} ${(r.p50Us / best).toFixed(2)}x the floor at p50`);
  print('kavra-host over stdio (per call)', host);
  const plain = app.filter((r) => r.cmd !== 'db_run');
  const worst = Math.max(...plain.map((r) => r.p50Us));
  console.log(`target: p50 under 300 µs in the application: ${worst < 300 ? 'met' : 'NOT met'} (worst p50 ${worst.toFixed(1)} µs)`);
  const ratio = worst / best;
  console.log(`target: every plain command within 1.3x of the floor at p50: ${ratio <= 1.3 ? 'met' : 'NOT met'} (worst ${ratio.toFixed(2)}x)`);
  console.log(JSON.stringify({ floor, app, host, worstRatio: ratio }));
}

main().catch((error) => {
  console.error(error instanceof Error ? error.message : error);
  process.exit(1);
});
