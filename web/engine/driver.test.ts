import { describe, expect, it } from 'vitest';
import { DesktopDriver, checkSqlParams, type TxHandle } from './driver';

interface Call {
  cmd: string;
  args?: Record<string, unknown>;
}

/** A native side that records calls, answers db_all with rows, and fails what it is told to. */
function fakeNative(failing: Record<string, string> = {}, rows: unknown = [{ a: 1 }]) {
  const calls: Call[] = [];
  const invoke = async (cmd: string, args?: Record<string, unknown>) => {
    calls.push(args === undefined ? { cmd } : { cmd, args });
    await new Promise((done) => setTimeout(done, cmd === 'db_run' ? 5 : 0));
    const key = typeof args?.sql === 'string' ? `${cmd}:${args.sql}` : cmd;
    if (failing[key] !== undefined) throw failing[key];
    return cmd === 'db_all' ? rows : cmd === 'db_run' ? { changes: 1 } : null;
  };
  return { calls, invoke };
}

describe('checkSqlParams', () => {
  it.each([
    [Number.NaN, 'SQL parameter must be a finite number'],
    [Number.POSITIVE_INFINITY, 'SQL parameter must be a finite number'],
    [Number.NEGATIVE_INFINITY, 'SQL parameter must be a finite number'],
    [true, 'Binary SQL parameters are not supported by the desktop driver'],
    [false, 'Binary SQL parameters are not supported by the desktop driver'],
    [undefined, 'Binary SQL parameters are not supported by the desktop driver'],
    [new Uint8Array(2), 'Binary SQL parameters are not supported by the desktop driver'],
    [{}, 'Binary SQL parameters are not supported by the desktop driver'],
    [10n, 'Binary SQL parameters are not supported by the desktop driver'],
  ])('refuses %s', (value, message) => {
    expect(() => checkSqlParams(['ok', value])).toThrow(message);
  });

  it('passes null, text and finite numbers as they are', () => {
    expect(checkSqlParams([null, '', 'x', 0, -2.5])).toEqual([null, '', 'x', 0, -2.5]);
    expect(checkSqlParams(undefined)).toEqual([]);
  });
});

describe('DesktopDriver', () => {
  it('sends an empty list without parameters and never calls native for a refused one', async () => {
    const native = fakeNative();
    const driver = new DesktopDriver(native.invoke);
    await driver.run('DELETE FROM t');
    await expect(driver.run('SELECT ?', [true])).rejects.toThrow('Binary SQL parameters');
    expect(native.calls).toEqual([{ cmd: 'db_run', args: { sql: 'DELETE FROM t', params: [] } }]);
  });

  it('runs calls one at a time in order, and a failure does not block the next', async () => {
    const native = fakeNative({ 'db_run:two': 'no such table: two' });
    const driver = new DesktopDriver(native.invoke);
    const results = await Promise.allSettled([driver.run('one'), driver.run('two'), driver.all('three')]);
    expect(results.map((result) => result.status)).toEqual(['fulfilled', 'rejected', 'fulfilled']);
    expect((results[1] as PromiseRejectedResult).reason).toBe('no such table: two');
    expect(native.calls.map((call) => call.args?.sql)).toEqual(['one', 'two', 'three']);
  });

  it.each([[null], [[]], [{}]])('reads a %j reply of db_all as no rows', async (reply) => {
    const driver = new DesktopDriver(fakeNative({}, reply).invoke);
    expect(await driver.all('SELECT 1')).toEqual([]);
  });

  it('keeps a transaction whole: nothing queued later runs inside it', async () => {
    const native = fakeNative();
    const driver = new DesktopDriver(native.invoke);
    const tx = driver.transaction(async (handle) => {
      await handle.run('a');
      await handle.all('b');
      return 'done';
    });
    const after = driver.run('c');
    expect(await tx).toBe('done');
    await after;
    expect(native.calls.map((call) => call.args?.sql ?? call.cmd)).toEqual(['db_begin', 'a', 'b', 'db_commit', 'c']);
  });

  it.each([
    ['a failing body', { 'db_run:a': 'constraint failed' }, 'constraint failed', ['db_begin', 'a', 'db_rollback']],
    [
      'a failing body whose rollback fails too',
      { 'db_run:a': 'constraint failed', db_rollback: 'cannot rollback' },
      'constraint failed',
      ['db_begin', 'a', 'db_rollback'],
    ],
    ['a failing commit', { db_commit: 'disk full' }, 'disk full', ['db_begin', 'a', 'db_commit', 'db_rollback']],
    ['a failing begin', { db_begin: 'database is locked' }, 'database is locked', ['db_begin']],
  ])('rolls back after %s and reports the first failure', async (_, failing, error, sequence) => {
    const native = fakeNative(failing);
    const driver = new DesktopDriver(native.invoke);
    await expect(driver.transaction((tx) => tx.run('a'))).rejects.toBe(error);
    expect(native.calls.map((call) => call.args?.sql ?? call.cmd)).toEqual(sequence);
    await driver.run('next');
    expect(native.calls[native.calls.length - 1].args?.sql).toBe('next');
  });
});

/** A native side that answers "db_batch" like the host: results in order, stopping at a failing statement. */
function fakeBatchNative(failing: Record<string, string> = {}, beginFails?: string) {
  const calls: { statements: string[]; begin: boolean; commit: boolean }[] = [];
  const others: string[] = [];
  const invoke = async (cmd: string, args?: Record<string, unknown>) => {
    await new Promise((done) => setTimeout(done, 0));
    if (cmd !== 'db_batch') {
      others.push(typeof args?.sql === 'string' ? `${cmd} ${args.sql}` : cmd);
      return null;
    }
    const statements = args?.statements as { sql: string; rows?: boolean }[];
    calls.push({ statements: statements.map((s) => s.sql), begin: args?.begin === true, commit: args?.commit === true });
    if (args?.begin === true && beginFails) throw beginFails;
    const results: unknown[] = [];
    for (const [index, statement] of statements.entries()) {
      if (failing[statement.sql]) return { results, failed: { index, error: failing[statement.sql] } };
      results.push(statement.rows ? [{ sql: statement.sql }] : { changes: 1 });
    }
    if (args?.commit === true && failing.COMMIT) return { results, failed: { index: statements.length, error: failing.COMMIT } };
    return { results };
  };
  return { calls, others, invoke };
}

describe('DesktopDriver gathering statements into batches', () => {
  it('sends writes with the next read, reads asked together in one call, and begin and commit with them', async () => {
    const native = fakeBatchNative();
    const driver = new DesktopDriver(native.invoke, { batch: true });
    const value = await driver.transaction(async (tx) => {
      await tx.run('w1');
      await tx.run('w2');
      const [a, b] = await Promise.all([tx.all('r1'), tx.all('r2')]);
      const c = await tx.all(`r3 after ${String(a[0].sql)} ${String(b[0].sql)}`);
      await tx.run('w3');
      return c[0].sql;
    });
    expect(value).toBe('r3 after r1 r2');
    expect(native.calls).toEqual([
      { statements: ['w1', 'w2', 'r1', 'r2'], begin: true, commit: false },
      { statements: ['r3 after r1 r2'], begin: false, commit: false },
      { statements: ['w3'], begin: false, commit: true },
    ]);
    expect(native.others).toEqual([]);
  });

  it.each([
    ['a failing write, reported at the next read', async (tx: TxHandle) => {
      await tx.run('bad');
      await tx.all('r');
    }, { bad: 'UNIQUE constraint failed: t.a' }, undefined, 'UNIQUE constraint failed: t.a', ['db_rollback']],
    ['a failing write, reported at the commit', async (tx: TxHandle) => {
      await tx.run('bad');
    }, { bad: 'disk I/O error' }, undefined, 'disk I/O error', ['db_rollback']],
    ['a failing read among reads asked together', async (tx: TxHandle) => {
      await Promise.all([tx.all('r'), tx.all('bad'), tx.all('never')]);
    }, { bad: 'no such table: x' }, undefined, 'no such table: x', ['db_rollback']],
    ['a failing commit', async (tx: TxHandle) => {
      await tx.run('w');
    }, { COMMIT: 'database is locked' }, undefined, 'database is locked', ['db_rollback']],
    ['a failing begin', async (tx: TxHandle) => {
      await tx.all('r');
    }, {}, 'cannot start a transaction within a transaction', 'cannot start a transaction within a transaction', []],
    ['a body that throws before anything was sent', async (tx: TxHandle) => {
      await tx.run('w');
      throw new Error('refused');
    }, {}, undefined, 'refused', []],
  ])('rolls back after %s and reports the statement’s own error', async (_, body, failing, beginFails, error, after) => {
    const native = fakeBatchNative(failing, beginFails);
    const driver = new DesktopDriver(native.invoke, { batch: true });
    const outcome = driver.transaction(body);
    await expect(outcome).rejects.toEqual(error === 'refused' ? new Error('refused') : error);
    expect(native.others).toEqual(after);
  });

  it('refuses a bad parameter before anything is sent, and the next transaction runs', async () => {
    const native = fakeBatchNative();
    const driver = new DesktopDriver(native.invoke, { batch: true });
    await expect(driver.transaction((tx) => tx.run('w', [Number.NaN]))).rejects.toThrow('SQL parameter must be a finite number');
    expect(native.calls).toEqual([]);
    await driver.transaction((tx) => tx.run('next'));
    expect(native.calls).toEqual([{ statements: ['next'], begin: true, commit: true }]);
  });

  it('sends a long run of writes in parts, all inside the one transaction', async () => {
    const native = fakeBatchNative();
    const driver = new DesktopDriver(native.invoke, { batch: true });
    await driver.transaction(async (tx) => {
      for (let i = 0; i < 1000; i += 1) await tx.run(`w${i}`);
    });
    expect(native.calls.map((call) => [call.statements.length, call.begin, call.commit])).toEqual([
      [400, true, false],
      [400, false, false],
      [200, false, true],
    ]);
    expect(native.calls.flatMap((call) => call.statements)).toEqual(Array.from({ length: 1000 }, (_, i) => `w${i}`));
  });

  it('answers reads queued back to back outside a transaction in one call; a failing one fails alone; a write keeps its place', async () => {
    const native = fakeBatchNative({ bad: 'no such column: x' });
    const driver = new DesktopDriver(native.invoke, { batch: true });
    const answers = await Promise.allSettled([driver.all('r1'), driver.all('bad'), driver.all('r2'), driver.run('w'), driver.all('r3')]);
    expect(answers.map((a) => (a.status === 'fulfilled' ? a.value : a.reason))).toEqual([
      [{ sql: 'r1' }],
      'no such column: x',
      [{ sql: 'r2' }],
      undefined,
      [{ sql: 'r3' }],
    ]);
    expect(native.calls.map((call) => call.statements)).toEqual([['r1', 'bad', 'r2'], ['r2'], ['r3']]);
    expect(native.others).toEqual(['db_run w']);
  });
});
