// The SQL driver: the page's only road to the store database. The native side
// holds its connection lock per command, not across a transaction, so this
// driver keeps order itself: one promise chain, one native call at a time,
// and a whole transaction counted as one queued task.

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

export class DesktopDriver implements SqlHandle {
  private tail: Promise<void> = Promise.resolve();
  private closed = false;
  private readonly inFlight = new Set<Promise<unknown>>();

  constructor(private readonly send: InvokeNative) {}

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
    return this.exclusive(() => this.rawAll<T>(sql, params));
  }

  /**
   * Runs body between db_begin and db_commit as one queued task. Inside body
   * only the handle may be used: the driver's own calls would wait for the
   * body itself and never start.
   */
  transaction<T>(body: (tx: TxHandle) => Promise<T>): Promise<T> {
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

  private async rollbackQuietly(): Promise<void> {
    try {
      await this.invoke('db_rollback');
    } catch {
      // The caller must see the failure that caused the rollback, not this one.
    }
  }
}
