// Opens engines on real keyed SQLCipher files through kavra-host, for the
// integration tests.
import { KavraHost } from '../testing/kavra-host';
import { DesktopDriver, type InvokeNative } from './driver';
import { Engine, type ChangeEvent } from './engine';
import type { Clock } from './ids';

export const TEST_KEY = 'a1'.repeat(32);
export const DEVICE_ID = '3f9a0c2e-5b1d-4c7e-9f00-112233445566';

/** A clock the test moves by hand. */
export class TestClock implements Clock {
  constructor(public time = Date.parse('2026-03-09T10:00:00.000Z')) {}
  now(): Date {
    return new Date(this.time);
  }
  advance(ms: number): void {
    this.time += ms;
  }
}

export interface OpenStore {
  host: KavraHost;
  driver: DesktopDriver;
  engine: Engine;
  clock: TestClock;
  events: ChangeEvent[];
  /** Makes a later native call whose SQL starts with this text fail: the one after `skip` such calls. */
  failNext(sqlStart: string, error?: string, skip?: number): void;
}

export async function openDatabase(host: KavraHost, path = 'engine-test.db'): Promise<void> {
  await host.invoke('db_open', { path, key: TEST_KEY });
}

/**
 * An invoke that can be told to fail one statement, to test what a failure
 * mid-transaction leaves. A statement inside a "db_batch" call fails the way
 * the native batch reports it: the statements before it run, and the reply
 * names the failing one.
 */
function failingInvoke(host: KavraHost) {
  const traps: { start: string; error: string; skip: number }[] = [];
  const springs = (sqlText: unknown): string | undefined => {
    if (typeof sqlText !== 'string') return undefined;
    const sql = sqlText.trimStart();
    const index = traps.findIndex((t) => sql.startsWith(t.start));
    if (index < 0) return undefined;
    const trap = traps[index];
    if (trap.skip > 0) {
      trap.skip -= 1;
      return undefined;
    }
    traps.splice(index, 1);
    return trap.error;
  };
  const invoke: InvokeNative = async (cmd, args) => {
    if (cmd === 'db_batch' && Array.isArray(args?.statements)) {
      const statements = args.statements as { sql: string }[];
      for (const [index, statement] of statements.entries()) {
        const error = springs(statement.sql);
        if (error === undefined) continue;
        const before = (await host.invoke('db_batch', { ...args, statements: statements.slice(0, index), commit: false })) as {
          results: unknown[];
          failed?: unknown;
        };
        return before.failed ? before : { results: before.results, failed: { index, error } };
      }
      return host.invoke(cmd, args);
    }
    const error = springs(args?.sql);
    if (error !== undefined) throw error;
    return host.invoke(cmd, args);
  };
  return { invoke, trap: (start: string, error: string, skip: number) => traps.push({ start, error, skip }) };
}

/** Engines in these tests gather statements into "db_batch" calls, as the application's do; KAVRA_DRIVER_BATCH=0 runs them one call a statement. */
const batchStatements = process.env.KAVRA_DRIVER_BATCH !== '0';

export async function openStore(host = new KavraHost(), path = 'engine-test.db'): Promise<OpenStore> {
  await openDatabase(host, path);
  const { invoke, trap } = failingInvoke(host);
  const driver = new DesktopDriver(invoke, { batch: batchStatements });
  const clock = new TestClock();
  const engine = await Engine.open({ driver, deviceId: DEVICE_ID, clock });
  const events: ChangeEvent[] = [];
  engine.subscribe((event) => events.push(event));
  return { host, driver, engine, clock, events, failNext: (start, error = 'disk I/O error', skip = 0) => trap(start, error, skip) };
}

/** Every row of every table, for comparing a database before and after. */
export async function dumpTables(driver: DesktopDriver): Promise<Record<string, unknown[]>> {
  const tables = await driver.all<{ name: string }>(
    "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
  );
  const dump: Record<string, unknown[]> = {};
  for (const { name } of tables) {
    if (!/^\w+$/.test(name)) throw new Error(`unexpected table ${name}`);
    dump[name] = await driver.all(`SELECT * FROM ${name} ORDER BY rowid`);
  }
  return dump;
}
