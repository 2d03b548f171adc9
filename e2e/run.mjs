#!/usr/bin/env node
// End-to-end tests of the real application, driven through WebKitWebDriver.
// Run under a display, as scripts/run-tests does:
//   xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" node e2e/run.mjs
// KAVRA_APP picks the binary (default build/kavra); KAVRA_E2E_VERBOSE shows the
// application's output; KAVRA_E2E_KEEP keeps the temporary home; KAVRA_E2E_SUITES
// picks suites by name.
import { Harness, Runner } from './lib/harness.mjs';
import { accessSuite } from './suites/access.mjs';
import { backupSuite } from './suites/backup.mjs';
import { displaySuite } from './suites/display.mjs';
import { gateSuite } from './suites/gate.mjs';
import { keyringSuite } from './suites/keyring.mjs';
import { linkSuite } from './suites/link.mjs';
import { linkedSuite } from './suites/linked.mjs';
import { layoutOnlineSuite, layoutSuite } from './suites/layout.mjs';
import { lockSuite } from './suites/lock.mjs';
import { onlineSuite } from './suites/online.mjs';
import { restoreSuite } from './suites/restore.mjs';
import { shellSuite } from './suites/shell.mjs';
import { tillSuite } from './suites/till.mjs';
import { tillsSuite } from './suites/tills.mjs';
import { walkSuite } from './suites/walk.mjs';
import { namesSuite } from './suites/names.mjs';

// Each suite starts from an empty data folder of its own. KAVRA_E2E_SUITES
// ("gate" or "shell,gate") runs only those.
const only = process.env.KAVRA_E2E_SUITES?.split(',').map((name) => `${name.trim()}Suite`);
const suites = [shellSuite, gateSuite, keyringSuite, tillSuite, walkSuite, layoutSuite, layoutOnlineSuite, backupSuite, restoreSuite, displaySuite, namesSuite, linkedSuite, linkSuite, tillsSuite, lockSuite, onlineSuite, accessSuite].filter((suite) => !only || only.includes(suite.name));

const runner = new Runner();

/** Runs one suite on a harness of its own; gives the harness and the crashes it did not cause. */
async function runSuite(suite) {
  let harness = null;
  try {
    // A suite that needs its own display or set-up starts its own harness.
    harness = suite.startHarness ? await suite.startHarness() : await Harness.start();
    await suite(runner, harness);
  } catch (error) {
    runner.failed += 1;
    console.log(`not ok - ${suite.name} stopped: ${error?.stack ?? error}`);
  } finally {
    await harness?.stop().catch(() => {});
  }
  return { harness, crashes: harness ? harness.crashLines().length - harness.webProcessesKilled : 0 };
}

// The web view's process can die in the system's graphics driver (Mesa's
// software GL on a machine without a GPU), which ends the WebDriver session
// however sound the page is. A suite that failed after such a crash, one its
// own walk did not cause, runs once more from the start, and says so.
for (const suite of suites) {
  const before = { passed: runner.passed, failed: runner.failed };
  for (let attempt = 1; ; attempt++) {
    const { harness, crashes } = await runSuite(suite);
    if (runner.failed === before.failed || crashes === 0 || attempt === 2) break;
    console.log(`# ${suite.name} runs again: the web view's process crashed under it ${crashes === 1 ? 'once' : `${crashes} times`}`);
    console.log(harness.crashLines().map((line) => `#   ${line}`).join('\n'));
    Object.assign(runner, before);
  }
}
console.log(`${runner.passed} passed, ${runner.failed} failed`);
process.exit(runner.failed === 0 ? 0 : 1);
