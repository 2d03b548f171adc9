// The process killed (SIGKILL) before each native call of the paths that
// write: a sale, a return, a backup, a restore, a first download and a link. Each path is run once to
// count its native calls; then, for every count, on a fresh copy of the same
// data folder, keychain and settings record, kavra-host is killed just before
// that call (so also just after the one before it) and started again. The
// store must then open with the key the keychain holds, everything reported
// saved must be there exactly once, nothing may be half-written, and every
// product's stock must still equal the sum of its movements.
import { cpSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  confirmWizardRecoveryCode,
  defaultOpenStoreSchema,
  finishSetup,
  loadWizard,
  makeWizardRecoveryCode,
  saveBackupStep,
  saveOwnerStep,
  saveProfileStep,
} from '../access/setup/wizard';
import { startCloudStandin, type CloudStandin } from '../../tools/cloud-standin/standin.mjs';
import { DesktopDriver } from '../engine/driver';
import { Engine } from '../engine/engine';
import { nativeCommands, type Invoke } from '../frame/native';
import { createLocalStoreApi } from '../store-api/local-store-api';
import { nativeDeviceKey, registerDevice } from '../sync/device';
import { registerAndLink } from '../sync/link';
import { DeviceTokenSource } from '../sync/device-token';
import { firstBusinessId, ownerToken } from '../sync/standin-owner';
import { SyncTransport } from '../sync/transport';
import { KavraHost } from '../testing/kavra-host';
import { linkDevice } from '../testing/linked-device';
import { BackupManager } from './backup-manager';
import { openOfflineSchema, type OpenedStore } from './offline-store';
import { restoreBackup } from './restore';
import { settleInterruptedRestore } from './restore-recovery';
import { openStore } from './runtime';
import { dropUndefined, type AppSettings, type SettingsAccess } from './settings';

const BACKUP_PASSWORD = 'kill-point backup 7';

/** What survives the process: its data folder, the keychain (another process) and the saved settings record. */
interface Disk {
  dataHome: string;
  keychain: Map<string, string>;
  settings: AppSettings;
}

function settingsOn(disk: Disk): SettingsAccess {
  return {
    get: () => disk.settings,
    save: async (patch) => {
      disk.settings = dropUndefined({ ...disk.settings, ...patch });
    },
  };
}

/** kavra-host on a disk, killed just before its `limit`-th native call (counted from 0). */
class Machine {
  readonly host: KavraHost;
  calls = 0;
  limit = Number.POSITIVE_INFINITY;
  killed = false;

  constructor(readonly disk: Disk) {
    this.host = new KavraHost({ dataHome: disk.dataHome, secrets: 'memory' });
  }

  invoke: Invoke = <T,>(cmd: string, args: Record<string, unknown> = {}): Promise<T> => {
    if (this.killed) return new Promise<T>(() => undefined);
    if (this.calls >= this.limit) {
      this.killed = true;
      void this.host.kill();
      return new Promise<T>(() => undefined);
    }
    this.calls += 1;
    const keychain = this.keychain(cmd, args);
    return keychain !== undefined ? Promise.resolve(keychain as T) : this.host.invoke<T>(cmd, args);
  };

  /** The keychain lives outside the process, so its entries outlive a kill. */
  private keychain(cmd: string, args: Record<string, unknown>): unknown {
    const { keychain } = this.disk;
    const name = String(args.name);
    switch (cmd) {
      case 'secret_get':
        return keychain.get(name) ?? null;
      case 'secret_set':
        keychain.set(name, String(args.value));
        return null;
      case 'secret_delete':
        keychain.delete(name);
        return null;
      case 'secret_get_or_create':
        if (!keychain.has(name)) keychain.set(name, Buffer.from(crypto.getRandomValues(new Uint8Array(32))).toString('hex'));
        return keychain.get(name);
      default:
        return undefined;
    }
  }

  native() {
    return nativeCommands(this.invoke);
  }

  openSchema = (): Promise<OpenedStore> => openOfflineSchema(new DesktopDriver(this.invoke), () => this.native().dbClose());

  /** Opens the store the way the desktop runtime does at start. */
  async openStore(): Promise<OpenedStore> {
    const native = this.native();
    const settings = settingsOn(this.disk);
    await settleInterruptedRestore({ native, settings, openStoreSchema: this.openSchema });
    await openStore(native, settings.get().install);
    return this.openSchema();
  }

  async stop(): Promise<void> {
    if (this.killed) await this.host.kill();
    else await this.host.close();
  }
}

let template: Disk;
let backupDir: string;
let backupPath: string;
let soap: string;
let firstSale: string;
/** Stock less the sum of its movements; a write half-done would change it. */
let stockOffset: number;
const scratch: string[] = [];

function copyOf(disk: Disk): Disk {
  const dataHome = mkdtempSync(join(tmpdir(), 'kavra-kill-'));
  scratch.push(dataHome);
  cpSync(disk.dataHome, dataHome, { recursive: true });
  return { dataHome, keychain: new Map(disk.keychain), settings: structuredClone(disk.settings) };
}

function apiOf(store: OpenedStore) {
  store.engine.setOperator({ id: 'owner', name: 'Ada', role: 'owner' });
  return createLocalStoreApi({ engine: store.engine, syncNow: async () => undefined, creatorName: () => 'Ada' });
}

const sell = (store: OpenedStore) =>
  apiOf(store).sales.create({ items: [{ item_id: soap, quantity: 1 }], payment: { method: 'cash', amount: 1000 } });

beforeAll(async () => {
  const dataHome = mkdtempSync(join(tmpdir(), 'kavra-kill-'));
  backupDir = mkdtempSync(join(tmpdir(), 'kavra-kill-backups-'));
  scratch.push(dataHome, backupDir);
  template = { dataHome, keychain: new Map(), settings: {} };
  const machine = new Machine(template);
  const native = machine.native();
  const settings = settingsOn(template);
  const deps = { native, settings };
  let record = await loadWizard(deps);
  record = await saveProfileStep(deps, record, { name: 'Ada Foods', currency: 'NGN' });
  record = await saveOwnerStep(deps, record, { name: 'Ada Obi', username: 'ada', password: 'till-day-7' });
  record = await confirmWizardRecoveryCode(deps, (await makeWizardRecoveryCode(deps, record)).wizard);
  record = await saveBackupStep(deps, record, null);
  const { store } = await finishSetup(
    { native, settings, makeDriver: () => new DesktopDriver(machine.invoke), openStoreSchema: defaultOpenStoreSchema(native) },
    record,
  );
  const api = apiOf(store);
  const general = (await api.inventory.createCategory({ name: 'general' })).id;
  soap = (await api.inventory.create({ name: 'Soap', price: 5, quantity_in_stock: 10, category_id: general })).id;
  firstSale = (await sell(store)).id;
  const [{ total }] = await store.driver.all<{ total: number }>(
    'SELECT COALESCE(SUM(delta), 0) AS total FROM stock_movements WHERE item_id = ?',
    [soap],
  );
  stockOffset = Number((await store.engine.getDoc('inventory_items', soap))?.quantity_in_stock) - total;
  const manager = new BackupManager({ native, settings });
  const made = await manager.run('manual', BACKUP_PASSWORD, backupDir);
  if (!made.ok) throw new Error(made.error);
  backupPath = made.path;
  // A sale after the backup tells the restored store from the previous one.
  await sell(store);
  await native.dbClose();
  await machine.stop();
}, 120_000);

afterAll(() => {
  for (const dir of scratch) rmSync(dir, { recursive: true, force: true });
});

interface Outcome {
  /** Sales the path reported saved. */
  sales: string[];
  returned?: boolean;
  backup?: string;
  restored?: boolean;
}

type Path = (machine: Machine, store: OpenedStore, outcome: Outcome) => Promise<void>;

const paths: [string, Path][] = [
  [
    'a sale',
    async (_, store, outcome) => {
      outcome.sales.push((await sell(store)).id);
    },
  ],
  [
    'a return',
    async (_, store, outcome) => {
      await apiOf(store).sales.return(firstSale, { items: [{ item_id: soap, sku: '', quantity: 1 }], reason: 'Wrong item' });
      outcome.returned = true;
    },
  ],
  [
    'a backup',
    async (machine, _, outcome) => {
      const result = await new BackupManager({ native: machine.native(), settings: settingsOn(machine.disk) }).run(
        'manual',
        BACKUP_PASSWORD,
        backupDir,
      );
      if (result.ok) outcome.backup = result.path;
    },
  ],
  [
    'a restore',
    async (machine, _, outcome) => {
      const native = machine.native();
      await native.dbClose();
      await restoreBackup(
        { native, settings: settingsOn(machine.disk), openStoreSchema: machine.openSchema },
        { path: backupPath, passphrase: BACKUP_PASSWORD, fresh: false },
      );
      outcome.restored = true;
    },
  ],
];

/** Runs the path on a fresh copy, killed before native call `limit`; gives what it reported and the disk. */
async function runKilled(path: Path, limit: number): Promise<{ outcome: Outcome; disk: Disk; calls: number }> {
  const disk = copyOf(template);
  const machine = new Machine(disk);
  const store = await machine.openStore();
  machine.calls = 0;
  machine.limit = limit;
  const outcome: Outcome = { sales: [] };
  let ended = false;
  void path(machine, store, outcome)
    .catch(() => undefined)
    .finally(() => (ended = true));
  // The path either ends or is cut off for good by the kill.
  while (!ended && !machine.killed) await new Promise((resolve) => setTimeout(resolve, 5));
  const calls = machine.calls;
  await machine.stop();
  return { outcome, disk, calls };
}

async function checkAfterRestart(disk: Disk, outcome: Outcome, where: string): Promise<void> {
  const machine = new Machine(disk);
  try {
    const store = await machine.openStore();
    const { driver, engine } = store;
    const sales = await driver.all<{ id: string }>("SELECT id FROM docs WHERE collection = 'sales'");
    const saleCommands = await driver.all<{ n: number }>("SELECT count(*) AS n FROM commands WHERE type = 'sale.create'");
    expect(saleCommands[0].n, `${where}: a sale command without its sale, or a sale without its command`).toBe(sales.length);
    for (const id of outcome.sales) expect(sales.filter((sale) => sale.id === id), `${where}: reported sale ${id}`).toHaveLength(1);

    const item = await engine.getDoc('inventory_items', soap);
    const [{ total }] = await driver.all<{ total: number }>(
      'SELECT COALESCE(SUM(delta), 0) AS total FROM stock_movements WHERE item_id = ?',
      [soap],
    );
    expect(Number(item?.quantity_in_stock) - total, `${where}: stock against its movements`).toBe(stockOffset);

    if (outcome.returned) {
      const sale = await apiOf(store).sales.get(firstSale);
      expect(sale.return_state, `${where}: the reported return`).toBe('full');
    }
    if (outcome.restored) expect(sales, `${where}: the restored store`).toHaveLength(1);
    else expect([1, 2, 3], `${where}: the sales of the previous or the restored store`).toContain(sales.length);
    if (outcome.backup) {
      const info = await machine.native().backupInspect(outcome.backup);
      expect(info.storeName, `${where}: the reported backup`).toBe('Ada Foods');
    }
    // A backup's name is given only to a complete file.
    for (const listed of await machine.native().backupList(backupDir)) {
      await expect(machine.native().backupInspect(listed.path), `${where}: ${listed.path}`).resolves.toBeTruthy();
    }
    const leftovers = readdirSync(join(disk.dataHome, 'com.kavra.desktop', 'kavra')).filter(
      (name) => name.startsWith('restoring-') || name.endsWith('.replaced'),
    );
    expect(leftovers, `${where}: restore leftovers`).toEqual([]);
  } finally {
    await machine.stop();
  }
}

describe('killed before and after every native call', () => {
  it.each(paths)('%s: nothing reported saved is lost, doubled or half-written', async (name, path) => {
    const { calls: total } = await runKilled(path, Number.POSITIVE_INFINITY);
    expect(total).toBeGreaterThan(0);
    for (let limit = 0; limit <= total; limit += 1) {
      const { outcome, disk } = await runKilled(path, limit);
      await checkAfterRestart(disk, outcome, `${name}, killed before call ${limit} of ${total}`);
    }
  }, 600_000);
});

describe('a sale killed before its answer reached the page, then completed again', () => {
  // The open sale's id goes with it; after a restart the page still holds the
  // sale as open and completing it again sends the same id.
  const SALE_ID = '65a1b2c3d4e5f60718293a4b';
  const sellOpenSale = (store: OpenedStore) =>
    apiOf(store).sales.create({ sale_id: SALE_ID, items: [{ item_id: soap, quantity: 1 }], payment: { method: 'cash', amount: 1000 } });
  const soapStock = async (store: OpenedStore) => Number((await store.engine.getDoc('inventory_items', soap))?.quantity_in_stock);

  it('leaves one sale and one stock decrease, wherever the kill fell', async () => {
    const path: Path = async (_, store, outcome) => {
      outcome.sales.push((await sellOpenSale(store)).id);
    };
    const before = await (async () => {
      const machine = new Machine(copyOf(template));
      try {
        return await soapStock(await machine.openStore());
      } finally {
        await machine.stop();
      }
    })();
    const { calls: total } = await runKilled(path, Number.POSITIVE_INFINITY);
    for (let limit = 0; limit <= total; limit += 1) {
      const where = `killed before call ${limit} of ${total}, then completed again`;
      const { disk } = await runKilled(path, limit);
      const machine = new Machine(disk);
      try {
        const store = await machine.openStore();
        const again = await sellOpenSale(store);
        expect(again.id, where).toBe(SALE_ID);
        const sales = await store.driver.all<{ n: number }>("SELECT count(*) AS n FROM docs WHERE collection = 'sales' AND id = ?", [SALE_ID]);
        const commands = await store.driver.all<{ n: number }>(
          "SELECT count(*) AS n FROM commands WHERE type = 'sale.create' AND json_extract(payload, '$.sale_id') = ?",
          [SALE_ID],
        );
        const movements = await store.driver.all<{ n: number }>(
          "SELECT count(*) AS n FROM stock_movements WHERE item_id = ? AND ref_id = ?",
          [soap, SALE_ID],
        );
        expect([sales[0].n, commands[0].n, movements[0].n], `${where}: the sale, its command and its stock movement`).toEqual([1, 1, 1]);
        expect(await soapStock(store), `${where}: one unit taken`).toBe(before - 1);
      } finally {
        await machine.stop();
      }
    }
  }, 600_000);
});

describe('a first download killed before and after every native call', () => {
  const OWNER = { email: 'kill-points@shop.test', password: 'correct horse battery' };
  const DB = 'linked-first.db';
  let standin: CloudStandin;
  let businessId: string;
  let userToken: string;
  let empty: Disk;

  beforeAll(async () => {
    standin = await startCloudStandin({ accounts: [{ ...OWNER, businesses: [{ name: 'Kill Point Foods' }] }] });
    userToken = await ownerToken(standin, OWNER);
    businessId = await firstBusinessId(standin, userToken);
    for (let i = 0; i < 30; i += 1) {
      standin.putDoc(businessId, 'inventory_items', `item-${i}`, { name: `Item ${i}`, price: 10_000, quantity_in_stock: 5 });
    }
    standin.putDoc(businessId, 'customers', 'cust-1', { name: 'Bola' });
    const dataHome = mkdtempSync(join(tmpdir(), 'kavra-kill-'));
    scratch.push(dataHome);
    empty = { dataHome, keychain: new Map(), settings: {} };
  });
  afterAll(() => standin.close());

  /** Registers this computer and takes the first download, as the linked store does on its first opening. */
  async function firstDownload(machine: Machine, outcome: { downloaded?: boolean }): Promise<void> {
    const key = await machine.native().secretGetOrCreate(`db-${businessId}`);
    await machine.native().dbOpen(DB, key);
    const { client } = await linkDevice({
      baseUrl: standin.url,
      userToken,
      clientId: 'kill-points',
      businessId,
      invoke: machine.invoke,
      settings: settingsOn(machine.disk),
    });
    const result = await client.run();
    if (result.ok) outcome.downloaded = true;
  }

  it('leaves either no copy of the business or all of it', async () => {
    const counting = new Machine(copyOf(empty));
    await firstDownload(counting, {});
    const total = counting.calls;
    await counting.stop();
    expect(total).toBeGreaterThan(10);

    for (let limit = 0; limit <= total; limit += 1) {
      const where = `killed before call ${limit} of ${total}`;
      const disk = copyOf(empty);
      const machine = new Machine(disk);
      machine.limit = limit;
      const outcome: { downloaded?: boolean } = {};
      let ended = false;
      void firstDownload(machine, outcome)
        .catch(() => undefined)
        .finally(() => (ended = true));
      while (!ended && !machine.killed) await new Promise((resolve) => setTimeout(resolve, 5));
      await machine.stop();

      const after = new Machine(disk);
      try {
        const key = disk.keychain.get(`db-${businessId}`);
        if (key === undefined) continue; // killed before the store had a key: nothing was made
        const exists = await after.native().dbFileExists(DB);
        if (!exists) continue;
        await after.native().dbOpen(DB, key, { create: false });
        const engine = await Engine.open({ driver: new DesktopDriver(after.invoke), deviceId: 'check' });
        const cursor = await engine.cursor();
        const items = await engine.listDocs('inventory_items');
        if (outcome.downloaded) expect(cursor, where).not.toBeNull();
        if (cursor === null) expect(items, `${where}: a copy without its cursor`).toHaveLength(0);
        else {
          expect(items, `${where}: the whole catalogue`).toHaveLength(30);
          expect(await engine.getDoc('customers', 'cust-1'), where).toMatchObject({ name: 'Bola' });
        }
      } finally {
        await after.stop();
      }
    }
  }, 600_000);
});

describe('a link killed before and after every native call', () => {
  const OWNER = { email: 'kill-link@shop.test', password: 'correct horse battery' };
  let standin: CloudStandin;
  let userToken: string;

  beforeAll(async () => {
    standin = await startCloudStandin({ accounts: [{ ...OWNER }] });
    userToken = await ownerToken(standin, OWNER);
  });
  afterAll(() => standin.close());

  async function newBusiness(): Promise<string> {
    const answer = await fetch(`${standin.url}/business/`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${userToken}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: `Linked ${crypto.randomUUID().slice(0, 6)}` }),
    });
    return ((await answer.json()) as { id: string }).id;
  }

  /** Links the offline store to a new, empty business: every command is sent under the link. */
  const link: Path = async (machine, store) => {
    const businessId = await newBusiness();
    const key = nativeDeviceKey(store.engine.deviceId, machine.invoke);
    await registerAndLink({
      engine: store.engine,
      baseUrl: standin.url,
      clientId: 'kill-points',
      userToken,
      businessId,
      fetch,
      deviceName: 'Kavra Desktop',
      register: (args) => registerDevice({ ...args, baseUrl: standin.url, clientId: 'kill-points', platform: 'desktop', key, fetch }),
      makeTransport: ({ deviceId }) => {
        const tokens = new DeviceTokenSource({ baseUrl: standin.url, businessId, deviceId, key, fetch });
        return new SyncTransport({ baseUrl: standin.url, clientId: 'kill-points', getToken: () => tokens.getToken(), fetch });
      },
    });
  };

  it('keeps every sale of the store once, whole, with its stock', async () => {
    const { calls: total } = await runKilled(link, Number.POSITIVE_INFINITY);
    expect(total).toBeGreaterThan(5);
    for (let limit = 0; limit <= total; limit += 1) {
      const { outcome, disk } = await runKilled(link, limit);
      await checkAfterRestart(disk, outcome, `a link, killed before call ${limit} of ${total}`);
    }
  }, 600_000);
});
