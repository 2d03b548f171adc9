// The SQL driver: the page's only road to the store database. The native side
// holds its connection lock per command, not across a transaction, so this
// driver keeps order itself: one promise chain, one native call at a time,
// and a whole transaction counted as one queued task.
//
// With `batch` on, a transaction costs few native round trips: its writes
// wait in a list and go with the next read, or with the commit, in one
// "db_batch" call; reads asked for together (Promise.all) share one call; and
// "db_begin" travels with the first of them. A write's failure is then
// reported at the next read or at the commit, with the statement's own text.

/** The native command call (the page's invokeNative, or kavra-host in tests). */
export type InvokeNative = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

export type SqlParam = null | string | number;
export type SqlRow = Record<string, unknown>;

/** What both the driver and a transaction handle offer to SQL callers. */
export interface SqlHandle {
  run(sql: string, params?: readonly unknown[]): Promise<void>;
  all<T = SqlRow>(sql: string, params?: readonly unknown[]): Promise<T[]>;
}

/** Exists only while one transaction body runs; its calls are not queued. */
export type TxHandle = SqlHandle;

/**
 * Parameters cross the bridge as JSON. Booleans would bind as integers
 * natively and byte arrays would not survive at all, so only null, text and
 * finite numbers pass; callers turn flags into 1 or 0 themselves.
 */
export function checkSqlParams(params?: readonly unknown[] | null): SqlParam[] {
  if (params === undefined || params === null) return [];
  return params.map((value) => {
    if (value === null || typeof value === 'string') return value;
    if (typeof value === 'number') {
      if (!Number.isFinite(value)) throw new Error('SQL parameter must be a finite number');
      return value;
    }
    throw new Error('Binary SQL parameters are not supported by the desktop driver');
  });
}

/** The refusal of a driver whose store was closed. */
export const STORE_CLOSED = 'This store was closed.';

export interface DriverOptions {
  /** Gather a transaction's statements into "db_batch" calls. */
  batch?: boolean;
}

export class DesktopDriver implements SqlHandle {
  private tail: Promise<void> = Promise.resolve();
  private closed = false;
  private readonly inFlight = new Set<Promise<unknown>>();
  /** Reads queued one after another outside a transaction, still open to more (batch mode). */
  private reads: Queued[] | null = null;

  constructor(
    private readonly send: InvokeNative,
    private readonly options: DriverOptions = {},
  ) {}

  /**
   * Refuses every later call and resolves once the calls already sent have
   * returned. The native connection is shared: once another store is opened
   * on it, a late call of this store's work would write into that store.
   */
  async close(): Promise<void> {
    this.closed = true;
    await Promise.allSettled([...this.inFlight]);
  }

  private invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
    if (this.closed) return Promise.reject(new Error(STORE_CLOSED));
    const call = this.send(cmd, args);
    this.inFlight.add(call);
    const forget = () => void this.inFlight.delete(call);
    call.then(forget, forget);
    return call;
  }

  /** Starts task once every earlier task has settled; returns its promise unchanged. */
  exclusive<T>(task: () => Promise<T>): Promise<T> {
    // Anything queued after a read group ends it, so no read overtakes a write.
    this.reads = null;
    const result = this.tail.then(task);
    // The chain must survive a failure so that one bad call never blocks the next.
    this.tail = result.then(
      () => undefined,
      () => undefined,
    );
    return result;
  }

  run(sql: string, params?: readonly unknown[]): Promise<void> {
    return this.exclusive(() => this.rawRun(sql, params));
  }

  all<T = SqlRow>(sql: string, params?: readonly unknown[]): Promise<T[]> {
    if (this.options.batch) return this.groupedRead<T>(sql, params);
    return this.exclusive(() => this.rawAll<T>(sql, params));
  }

  /**
   * Reads queued back to back share one "db_batch" call: the first opens a
   * group that stays open until its turn comes (and a few microtask turns
   * more), and anything else queued closes it.
   */
  private async groupedRead<T>(sql: string, params?: readonly unknown[]): Promise<T[]> {
    const checked = checkSqlParams(params);
    const rows = new Promise<SqlRow[]>((resolve, reject) => {
      const item: Queued = { sql, params: checked, rows: true, resolve, reject };
      if (this.reads) {
        this.reads.push(item);
        return;
      }
      const group = [item];
      this.exclusive(async () => {
        await gatherTurns();
        if (this.reads === group) this.reads = null;
        await this.sendReads(group);
      }).catch(() => undefined);
      this.reads = group;
    });
    return (await rows) as T[];
  }

  /** Sends a group of reads; one that fails fails alone, and the rest are sent again. */
  private async sendReads(group: Queued[]): Promise<void> {
    let left = group;
    while (left.length > 0) {
      let reply: BatchReply;
      try {
        const statements = left.map(({ sql, params }) => ({ sql, params, rows: true }));
        reply = ((await this.invoke('db_batch', { statements })) ?? {}) as BatchReply;
      } catch (error) {
        for (const item of left) item.reject?.(error);
        return;
      }
      const results = Array.isArray(reply.results) ? reply.results : [];
      results.forEach((result, i) => left[i]?.resolve?.(Array.isArray(result) ? (result as SqlRow[]) : []));
      if (!reply.failed) return;
      left[results.length]?.reject?.(reply.failed.error);
      left = left.slice(results.length + 1);
    }
  }

  /**
   * Runs body between db_begin and db_commit as one queued task. Inside body
   * only the handle may be used: the driver's own calls would wait for the
   * body itself and never start.
   */
  transaction<T>(body: (tx: TxHandle) => Promise<T>): Promise<T> {
    if (this.options.batch) return this.exclusive(() => this.batchedTransaction(body));
    return this.exclusive(async () => {
      await this.invoke('db_begin');
      const tx: TxHandle = {
        run: (sql, params) => this.rawRun(sql, params),
        all: <R = SqlRow>(sql: string, params?: readonly unknown[]) => this.rawAll<R>(sql, params),
      };
      let value: T;
      try {
        value = await body(tx);
      } catch (error) {
        await this.rollbackQuietly();
        throw error;
      }
      try {
        await this.invoke('db_commit');
      } catch (error) {
        await this.rollbackQuietly();
        throw error;
      }
      return value;
    });
  }

  async rawRun(sql: string, params?: readonly unknown[]): Promise<void> {
    const checked = checkSqlParams(params);
    await this.invoke('db_run', { sql, params: checked });
  }

  async rawAll<T = SqlRow>(sql: string, params?: readonly unknown[]): Promise<T[]> {
    const checked = checkSqlParams(params);
    const rows = await this.invoke('db_all', { sql, params: checked });
    return Array.isArray(rows) ? (rows as T[]) : [];
  }

  /** The same steps as `transaction`, with "db_begin" and "db_commit" riding on the batches. */
  private async batchedTransaction<T>(body: (tx: TxHandle) => Promise<T>): Promise<T> {
    const batch = new StatementBatch((cmd, args) => this.invoke(cmd, args));
    let value: T;
    try {
      value = await body(batch);
      await batch.commit();
    } catch (error) {
      await batch.settled();
      if (batch.open) await this.rollbackQuietly();
      throw error;
    }
    return value;
  }

  private async rollbackQuietly(): Promise<void> {
    try {
      await this.invoke('db_rollback');
    } catch {
      // The caller must see the failure that caused the rollback, not this one.
    }
  }
}

/** Writes held back before they are sent: enough to keep one call's JSON modest. */
const MAX_PENDING = 400;

/** Microtask turns a read waits for company before its call leaves. */
const GATHER_TURNS = 4;

/** Lets a few microtask turns pass, so reads asked for together can join the first. */
async function gatherTurns(): Promise<void> {
  for (let turn = 0; turn < GATHER_TURNS; turn += 1) await Promise.resolve();
}

interface Queued {
  sql: string;
  params: SqlParam[];
  rows: boolean;
  resolve?: (rows: SqlRow[]) => void;
  reject?: (error: unknown) => void;
}

interface BatchReply {
  results?: unknown[];
  failed?: { index: number; error: string } | null;
}

/**
 * One transaction's statements on their way to "db_batch". Calls leave one at
 * a time in the order made; once a statement has failed, every later one
 * fails with the same error, as the body would have stopped there.
 */
class StatementBatch implements TxHandle {
  private queued: Queued[] = [];
  private chain: Promise<void> = Promise.resolve();
  private gathering = false;
  private begun = false;
  private failure: { error: unknown } | null = null;
  /** Whether a transaction may be open on the native side (begun, not yet committed). */
  open = false;

  constructor(private readonly invoke: InvokeNative) {}

  async run(sql: string, params?: readonly unknown[]): Promise<void> {
    const checked = checkSqlParams(params);
    if (this.failure) throw this.failure.error;
    this.queued.push({ sql, params: checked, rows: false });
    if (this.queued.length >= MAX_PENDING) this.flush(false).catch(() => undefined);
  }

  async all<T = SqlRow>(sql: string, params?: readonly unknown[]): Promise<T[]> {
    const checked = checkSqlParams(params);
    if (this.failure) throw this.failure.error;
    const rows = new Promise<SqlRow[]>((resolve, reject) => {
      this.queued.push({ sql, params: checked, rows: true, resolve, reject });
    });
    this.gather();
    return (await rows) as T[];
  }

  /** Sends what waits, with the commit. */
  commit(): Promise<void> {
    return this.flush(true);
  }

  /** Resolves once no call is on its way. */
  async settled(): Promise<void> {
    await this.chain.catch(() => undefined);
  }

  private gather(): void {
    if (this.gathering) return;
    this.gathering = true;
    void gatherTurns().then(() => {
      this.gathering = false;
      this.flush(false).catch(() => undefined);
    });
  }

  private flush(commit: boolean): Promise<void> {
    const items = this.queued;
    this.queued = [];
    const send = () => this.send(items, commit);
    this.chain = this.chain.then(send, send);
    return this.chain;
  }

  private async send(items: Queued[], commit: boolean): Promise<void> {
    if (this.failure) return this.fail(items, this.failure.error);
    if (items.length === 0 && !commit) return;
    const begin = !this.begun;
    this.begun = true;
    let reply: BatchReply;
    try {
      const statements = items.map(({ sql, params, rows }) => (rows ? { sql, params, rows } : { sql, params }));
      reply = ((await this.invoke('db_batch', { statements, begin, commit })) ?? {}) as BatchReply;
    } catch (error) {
      // The whole call failed: the begin itself, or the road to native code.
      this.open = this.open || !begin;
      return this.fail(items, error);
    }
    this.open = true;
    const results = Array.isArray(reply.results) ? reply.results : [];
    results.forEach((result, i) => items[i]?.resolve?.(Array.isArray(result) ? (result as SqlRow[]) : []));
    if (reply.failed) return this.fail(items.slice(results.length), reply.failed.error);
    if (commit) this.open = false;
  }

  private fail(items: Queued[], error: unknown): never {
    this.failure ??= { error };
    for (const item of items) item.reject?.(this.failure.error);
    throw this.failure.error;
  }
}
