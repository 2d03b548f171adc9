#!/usr/bin/env node
// The backup benchmark: a generated store of about 200 MB is backed up with
// "backup_create" and restored with "backup_restore" through kavra-host, each
// in a fresh host process so its peak memory (VmHWM) belongs to that one job,
// side by side with `cp` of the same files in the same run. Then once more
// while the host's own connection commits a row every 100 ms, as the till does
// while a backup runs.
//
//   node bench/backup/run.mjs --host build/kavra-host [--mb 200] [--keep]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startHost } from '../lib/host.mjs';

const KEY = '3c'.repeat(32);
const PASS = 'a backup password for the benchmark';
const ARGON2_MIB = 64; // the backup's own key derivation: m = 65536 KiB
const ROW_BYTES = 1900;

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? process.argv[at + 1] : fallback;
}

async function timed(work) {
  const start = process.hrtime.bigint();
  const value = await work();
  return { value, seconds: Number(process.hrtime.bigint() - start) / 1e9 };
}

/**
 * Best of three copies with cp (the first also warms the page cache); with
 * `sync`, the copy is also forced to disk, as a backup file is.
 */
function timeCp(from, to, { sync = false } = {}) {
  let best = Infinity;
  for (let i = 0; i < 3; i++) {
    rmSync(to, { force: true });
    const start = process.hrtime.bigint();
    const out = spawnSync('cp', [from, to]);
    if (out.status !== 0) throw new Error(`cp failed: ${out.stderr}`);
    if (sync && spawnSync('sync', [to]).status !== 0) throw new Error('sync failed');
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  }
  rmSync(to, { force: true });
  return best;
}

async function generate(hostPath, dataHome, megabytes) {
  const host = startHost(hostPath, dataHome);
  await host.invoke('db_open', { path: 'store.db', key: KEY });
  await host.invoke('db_run', {
    sql: 'CREATE TABLE sale_lines (id INTEGER PRIMARY KEY, sku TEXT, price_kobo INTEGER, note BLOB)',
  });
  const rows = Math.ceil((megabytes * 1024 * 1024) / ROW_BYTES);
  for (let done = 0; done < rows; done += 5000) {
    const n = Math.min(5000, rows - done);
    await host.invoke('db_run', {
      sql:
        'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ' +
        "INSERT INTO sale_lines (sku, price_kobo, note) SELECT 'SKU-' || i, 150000 + i, randomblob(?) FROM n",
      params: [n, ROW_BYTES],
    });
  }
  await host.invoke('db_all', { sql: 'PRAGMA wal_checkpoint(TRUNCATE)' });
  await host.close();
}

async function job(hostPath, dataHome, work) {
  const host = startHost(hostPath, dataHome);
  await host.invoke('app_info');
  const baseline = host.memory().rssMiB;
  const { value, seconds } = await timed(() => work(host));
  const { peakMiB } = host.memory();
  await host.close();
  return { value, seconds, peakMiB, baselineMiB: baseline, overMiB: peakMiB - baseline - ARGON2_MIB };
}

async function main() {
  const hostPath = resolve(option('host', 'build/kavra-host'));
  const megabytes = Number(option('mb', '200'));
  const root = mkdtempSync(join(tmpdir(), 'kavra-bench-backup-'));
  const dataHome = join(root, 'home');
  const store = join(dataHome, 'com.kavra.desktop', 'kavra', 'store.db');
  const backups = join(root, 'Backups');
  try {
    await generate(hostPath, dataHome, megabytes);
    const storeBytes = statSync(store).size;
    const cpStore = timeCp(store, join(root, 'copy.db'));
    const cpSyncStore = timeCp(store, join(root, 'copy.db'), { sync: true });

    const backup = await job(hostPath, dataHome, (h) =>
      h.invoke('backup_create', { dir: backups, passphrase: PASS, name: 'store.db', key: KEY }),
    );
    const cpBackup = timeCp(backup.value.path, join(root, 'copy.kvb'));
    const restore = await job(hostPath, dataHome, (h) =>
      h.invoke('backup_restore', { path: backup.value.path, passphrase: PASS, name: 'restored.db' }),
    );

    let commits = 0;
    const busy = await job(hostPath, dataHome, async (h) => {
      await h.invoke('db_open', { path: 'store.db', key: KEY });
      let writing = true;
      const writer = (async () => {
        while (writing) {
          await h.invoke('db_run', {
            sql: "INSERT INTO sale_lines (sku, price_kobo) VALUES ('LATE', 100)",
          });
          commits++;
          await new Promise((done) => setTimeout(done, 100));
        }
      })();
      const made = await h.invoke('backup_create', { dir: backups, passphrase: PASS, name: 'store.db', key: KEY });
      writing = false;
      await writer;
      return made;
    });

    const mib = (bytes) => (bytes / 1024 / 1024).toFixed(1);
    const line = (name, r, cp, cpSync) =>
      `${name.padEnd(26)} ${r.seconds.toFixed(2).padStart(7)} s  ${(r.seconds / cp).toFixed(1).padStart(5)}x cp` +
      (cpSync ? `  ${(r.seconds / cpSync).toFixed(1).padStart(5)}x cp+sync` : '') +
      `   peak ${r.peakMiB.toFixed(1).padStart(6)} MiB (idle host ${r.baselineMiB.toFixed(1)} MiB,` +
      ` beyond Argon2 ${r.overMiB.toFixed(1)} MiB)`;
    console.log(`store ${mib(storeBytes)} MiB, backup file ${mib(backup.value.bytes)} MiB`);
    console.log(`${'cp of the store'.padEnd(26)} ${cpStore.toFixed(2).padStart(7)} s`);
    console.log(`${'cp + sync of the store'.padEnd(26)} ${cpSyncStore.toFixed(2).padStart(7)} s`);
    console.log(`${'cp of the backup file'.padEnd(26)} ${cpBackup.toFixed(2).padStart(7)} s`);
    console.log(line('backup_create', backup, cpStore, cpSyncStore));
    console.log(line('backup_restore', restore, cpBackup));
    console.log(line('backup_create, busy store', busy, cpStore, cpSyncStore));
    console.log(`rows committed by the other connection during that backup: ${commits}`);
    console.log(
      JSON.stringify({
        storeBytes,
        cpStoreS: cpStore,
        cpSyncStoreS: cpSyncStore,
        cpBackupS: cpBackup,
        backup: { s: backup.seconds, ratio: backup.seconds / cpStore, syncRatio: backup.seconds / cpSyncStore, peakMiB: backup.peakMiB, overMiB: backup.overMiB },
        restore: { s: restore.seconds, ratio: restore.seconds / cpBackup, peakMiB: restore.peakMiB, overMiB: restore.overMiB },
        busyBackup: { s: busy.seconds, ratio: busy.seconds / cpStore, syncRatio: busy.seconds / cpSyncStore, peakMiB: busy.peakMiB, commits },
      }),
    );
  } finally {
    if (!process.argv.includes('--keep')) rmSync(root, { recursive: true, force: true });
    else console.log(`kept ${root}`);
  }
}

await main();
