// The engine: the one object through which the page reads and changes a
// store's data. Every document exists twice, as the server's last state
// (base_docs) and as what the screens read (docs: that state with every
// pending local effect applied). Every change is a typed command, planned into
// effects and stored with all it causes in one transaction; listeners hear of
// it only after the commit.
import { ProductCodes } from './code-index';
import { rowToCommand, type CommandRecord, type CommandRow, type CommandStatus } from './commands';
import {
  inventoryWithVariantCode,
  listCategories,
  queryCustomers,
  queryInventory,
  readTaxSettings,
  type DocPage,
  type InventoryQuery,
} from './doc-queries';
import { txGetDoc, txGetDocWithLinked, txWriteDoc, type RebuildReport } from './doc-store';
import type { DesktopDriver, TxHandle } from './driver';
import type { Effect } from './effects';
import { recordCommand, type EnqueueJob } from './enqueue';
import { DocIdGenerator, randomBytes, systemClock, type Clock, type RandomSource } from './ids';
import { deleteMeta, readMeta, writeMeta } from './meta';
import {
  correctStock,
  listStockMovements,
  stockMovementOperators,
  stockMovementTotals,
  type CorrectionInput,
  type MovementQuery,
  type StockMovement,
  type StockMovementTotal,
  type TimeInput,
} from './movements';
import type { Payload, Planner } from './plan-context';
import { PlanError } from './plan-error';
import { plannerFor } from './planners';
import { ensureQueryIndexes } from './query-indexes';
import * as sales from './sales-queries';
import { salesExportPage, salesExportRead, type SaleExportRead, type SaleExportRow } from './sales-export';
import type {
  CardReferenceMatch,
  HistoryCoverage,
  SalesInsight,
  SalesQuery,
  SalesSummary,
  SimpleSalesFilter,
} from './sales-queries';
import { reportIdleStock, reportMadeFacts, reportReturnSales, type FactsDetail, type IdleStockFacts, type MadeFacts, type ReportPeriod } from './report-facts';
import { customerSales, type CustomerIdentity } from './customer-sales';
import { reportSalesPage, type ReportPageOptions, type SaleReportRow } from './sales-report';
import { migrate } from './schema';
import { settleBatch, settleInTurn } from './verdict-batch';
import { applyServerChanges, commitStagedSnapshot, stageSnapshotRows, type ServerChange, type SnapshotRow } from './server-state';
import * as shifts from './shift-store';
import type { CashDrawerDay, CashMovement, CloseDraft, ShiftFilter, ShiftRecord, ShiftReturnEntry, ShiftSettings } from './shift-store';
import type { ShiftCashSummary } from './shift-summary';
import { validateTaxConfig, type TaxConfig } from './tax';
import { operatorFrom, parseJson, type Doc, type DocRow, type OperatorRef } from './types';
import {
  countRetry,
  discardSettled,
  listInbox,
  resolveInbox,
  settleCommand,
  unknownVerdictError,
  type CommandVerdict,
  type InboxEntry,
  type InboxListOptions,
} from './verdicts';

export interface ChangeEvent {
  collections: string[];
  commands: boolean;
  inbox: boolean;
}

export type ChangeListener = (event: ChangeEvent) => void;

export interface EngineOptions {
  driver: DesktopDriver;
  deviceId: string;
  clock?: Clock;
  random?: RandomSource;
}

export interface EnqueueOptions {
  occurredAt?: Date;
  /** Present with null to record no operator even while the engine has one. */
  operator?: OperatorRef | null;
  /**
   * Plans the command with this instead of its type's planner: for a command
   * whose payload depends on documents that must be read inside its own
   * transaction (a stock count becomes the difference to the stock as it is
   * when the count is recorded).
   */
  planWith?: Planner;
}

/** One command of a group handed to `enqueueGroups`. */
export interface QueuedCommand {
  type: string;
  payload: Payload;
}

/** What became of one group: the commands recorded, and the failure that ended it, if any. */
export interface GroupOutcome {
  records: CommandRecord[];
  failure: { error: unknown } | null;
}

/** A JSON object of the named top-level fields of `data` (null when missing); its parameters come from fieldsParams. */
const fieldsObjectSql = (fields: readonly string[]): string => `json_object(${fields.map(() => '?, data -> ?').join(', ')})`;
const fieldPath = (field: string): string => `$."${field.replace(/"/g, '')}"`;

/** Documents packed as [id, ...fields] arrays, each holding only `fields` (null when missing). */
function unpackDocFields(packed: readonly unknown[], fields: readonly string[]): DocRow[] {
  const docs: DocRow[] = [];
  for (const entry of packed) {
    if (!Array.isArray(entry) || typeof entry[0] !== 'string') continue;
    const data: Doc = {};
    fields.forEach((field, i) => (data[field] = entry[i + 1] ?? null));
    docs.push({ id: entry[0], data });
  }
  return docs;
}
const fieldsParams = (fields: readonly string[]): string[] => fields.flatMap((field) => [field, fieldPath(field)]);

export class Engine {
  readonly listeners = new Set<ChangeListener>();
  readonly ids: DocIdGenerator;
  readonly clock: Clock;
  readonly random: RandomSource;
  operator: OperatorRef | null = null;
  /** Product codes to ids, kept current by enqueue and dropped by any other change of products. */
  private readonly codes = new ProductCodes();

  private constructor(
    readonly driver: DesktopDriver,
    readonly deviceId: string,
    clock: Clock,
    random: RandomSource,
  ) {
    this.clock = clock;
    this.random = random;
    this.ids = new DocIdGenerator(random, () => this.clock.now().getTime());
  }

  /** Migrates the database and adds the query indexes, then builds the engine; a failure leaves no engine. */
  static async open(options: EngineOptions): Promise<Engine> {
    await migrate(options.driver);
    await ensureQueryIndexes(options.driver);
    return new Engine(options.driver, options.deviceId, options.clock ?? systemClock, options.random ?? randomBytes);
  }

  subscribe(listener: ChangeListener): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /**
   * Announces a committed change. A change of products that enqueue did not
   * make (pulled changes, verdicts, snapshots) also drops the product code
   * index, which is rebuilt at the next lookup.
   */
  emit(change: Partial<ChangeEvent>): void {
    if (change.collections?.includes('inventory_items')) this.codes.invalidate();
    this.notify(change);
  }

  /**
   * Announces a change whose rebuilt documents are known: products rebuilt in
   * the page teach the code index their codes (it may hold more than the
   * truth, never less), and products copied inside the database drop it.
   */
  private announce(change: Partial<ChangeEvent>, rebuilt: RebuildReport | null): void {
    if (rebuilt) {
      if (rebuilt.copied.has('inventory_items')) this.codes.invalidate();
      else for (const entry of rebuilt.written) if (entry.collection === 'inventory_items') this.codes.note(entry.id, entry.doc);
    } else if (change.collections?.includes('inventory_items')) {
      this.codes.invalidate();
    }
    this.notify(change);
  }

  /**
   * Tells every listener, in subscription order. The change is already
   * committed: a listener that fails is reported and skipped, so the caller
   * never mistakes a stored change for a failed one (and records it twice).
   */
  private notify(change: Partial<ChangeEvent>): void {
    const event: ChangeEvent = {
      collections: change.collections ?? [],
      commands: change.commands ?? false,
      inbox: change.inbox ?? false,
    };
    for (const listener of [...this.listeners]) {
      try {
        listener(event);
      } catch (error) {
        console.error('An engine change listener failed', error);
      }
    }
  }

  setOperator(operator: OperatorRef | null): void {
    this.operator = operator ? operatorFrom(operator) : null;
  }

  getOperator(): OperatorRef | null {
    return this.operator;
  }

  // Meta operations.

  async getMeta(key: string): Promise<string | null> {
    return readMeta(this.driver, key);
  }

  async setMeta(key: string, value: string): Promise<void> {
    await writeMeta(this.driver, key, value);
  }

  async deleteMeta(key: string): Promise<void> {
    await deleteMeta(this.driver, key);
  }

  async cursor(): Promise<number | null> {
    return numberMeta(await this.getMeta('cursor'));
  }

  async historyDays(): Promise<number | null> {
    return numberMeta(await this.getMeta('history_days'));
  }

  /** Stores the window and asks for a new snapshot, both or neither. */
  async setHistoryDays(days: number): Promise<void> {
    if (typeof days !== 'number' || !Number.isInteger(days) || days < 0) {
      throw new Error('historyDays must be 0 (all) or a positive whole number of days.');
    }
    await this.driver.transaction(async (tx) => {
      await writeMeta(tx, 'history_days', String(days));
      await writeMeta(tx, 'resnapshot', resnapshotMarker());
    });
  }

  async requestResnapshot(): Promise<void> {
    await this.setMeta('resnapshot', resnapshotMarker());
  }

  async resnapshotRequested(): Promise<boolean> {
    return (await this.getMeta('resnapshot')) !== null;
  }

  /** Clears the request only when it still holds value, so a newer request survives. */
  async clearResnapshot(value: string | null): Promise<void> {
    if (value === null) return;
    await this.driver.run("DELETE FROM meta WHERE key = 'resnapshot' AND value = ?", [value]);
  }

  // Documents.

  async getDoc(collection: string, id: string): Promise<Doc | null> {
    return txGetDoc(this.driver, collection, id);
  }

  /** A document and the one its `field` names in `linkedCollection`, in one read. */
  async getDocWithLinked(collection: string, id: string, field: string, linkedCollection: string) {
    return txGetDocWithLinked(this.driver, collection, id, field, linkedCollection);
  }

  async getSale(id: string): Promise<Doc | null> {
    return this.getDoc('sales', id);
  }

  /**
   * A page of a collection's documents by id. With `fields`, each document
   * holds only those top-level fields (null when missing): a reader that
   * needs a few fields of every product does not carry their pictures and
   * descriptions across.
   */
  async listDocs(collection: string, page: { limit?: number; offset?: number; fields?: readonly string[] } = {}): Promise<DocRow[]> {
    const fields = page.fields ?? null;
    const data = fields ? fieldsObjectSql(fields) : 'data';
    const rows = await this.driver.all<{ id: string; data: string }>(
      `SELECT id, ${data} AS data FROM docs WHERE collection = ? ORDER BY id LIMIT ? OFFSET ?`,
      [...fieldsParams(fields ?? []), collection, page.limit ?? -1, page.offset ?? 0],
    );
    return rows.map((row) => ({ id: row.id, data: parseJson<Doc>(row.data, {}) }));
  }

  /**
   * Every document of a collection by id, each holding only `fields` (null
   * when missing), in one read packed into one JSON text: the page parses one
   * text instead of a row object and a document text per document, and the
   * field names travel once rather than with every document.
   */
  async listDocFields(collection: string, fields: readonly string[], ids?: readonly string[]): Promise<DocRow[]> {
    if (ids && ids.length === 0) return [];
    const values = fields.map(() => 'data -> ?').join(', ');
    const only = ids ? ' AND id IN (SELECT value FROM json_each(?))' : '';
    const [row] = await this.driver.all<{ docs: string | null }>(
      `SELECT json_group_array(json_array(id${values ? `, ${values}` : ''}) ORDER BY id) AS docs FROM docs WHERE collection = ?${only}`,
      [...fields.map(fieldPath), collection, ...(ids ? [JSON.stringify(ids)] : [])],
    );
    return unpackDocFields(parseJson<unknown[]>(row?.docs, []), fields);
  }

  /** The products in stock with a cost that no sale of the period carried (see reportIdleStock). */
  async reportIdleStock(period: ReportPeriod, fields: readonly string[], shown: number): Promise<IdleStockFacts<DocRow>> {
    const facts = await reportIdleStock(this.driver, period, fields.map(fieldPath), shown);
    return { count: facts.count, atCost: facts.atCost, heaviest: unpackDocFields(facts.heaviest, fields) };
  }

  async countDocs(collection: string): Promise<number> {
    const rows = await this.driver.all<{ n: number }>('SELECT count(*) AS n FROM docs WHERE collection = ?', [collection]);
    return Number(rows[0]?.n ?? 0);
  }

  // Commands.

  async pendingCommands(limit = 50): Promise<CommandRecord[]> {
    return this.listCommands('pending', { limit });
  }

  async pendingCount(): Promise<number> {
    const rows = await this.driver.all<{ n: number }>("SELECT count(*) AS n FROM commands WHERE status = 'pending'");
    return Number(rows[0]?.n ?? 0);
  }

  /** How many commands stand in each status; a status no command has is 0. */
  async commandCounts(): Promise<Record<CommandStatus, number>> {
    const rows = await this.driver.all<{ status: string; n: number }>('SELECT status, count(*) AS n FROM commands GROUP BY status');
    const counts: Record<CommandStatus, number> = { pending: 0, applied: 0, adjusted: 0, attention: 0, rejected: 0 };
    for (const row of rows) if (row.status in counts) counts[row.status as CommandStatus] = Number(row.n);
    return counts;
  }

  async attentionCount(): Promise<number> {
    const rows = await this.driver.all<{ n: number }>('SELECT count(*) AS n FROM inbox WHERE resolved_at IS NULL');
    return Number(rows[0]?.n ?? 0);
  }

  async getCommand(commandId: string): Promise<CommandRecord | null> {
    const rows = await this.driver.all<CommandRow>('SELECT * FROM commands WHERE command_id = ?', [commandId]);
    return rows.length > 0 ? rowToCommand(rows[0]) : null;
  }

  /** The effects a command planned, in their order; none once the server's verdict has settled it. */
  async commandEffects(seq: number): Promise<Effect[]> {
    const rows = await this.driver.all<{ effect: string }>('SELECT effect FROM effects WHERE seq = ? ORDER BY idx', [seq]);
    return rows.map((row) => parseJson<Effect | null>(row.effect, null)).filter((effect): effect is Effect => effect !== null);
  }

  async listCommands(
    status?: string,
    page: { order?: 'asc' | 'desc'; limit?: number; offset?: number } = {},
  ): Promise<CommandRecord[]> {
    const direction = page.order === 'desc' ? 'DESC' : 'ASC';
    const where = status !== undefined ? 'WHERE status = ?' : '';
    const params: (string | number)[] = status !== undefined ? [status] : [];
    const rows = await this.driver.all<CommandRow>(
      `SELECT * FROM commands ${where} ORDER BY seq ${direction} LIMIT ? OFFSET ?`,
      [...params, page.limit ?? -1, page.offset ?? 0],
    );
    return rows.map(rowToCommand);
  }

  /** Plans one command and stores it with everything it causes, in one transaction. */
  async enqueue(type: string, payload: Payload, options: EnqueueOptions = {}): Promise<CommandRecord> {
    const job = this.job({ type, payload }, options);
    const { record, changed, productsWritten } = await this.driver.transaction((tx) => recordCommand(tx, job));
    // The index learns this command's products itself, so a sale does not cost the next lookup a rebuild.
    for (const [id, doc] of productsWritten) this.codes.note(id, doc);
    this.notify({ collections: changed, commands: true });
    return record;
  }

  /**
   * Records many commands in one transaction, in groups: a group's commands
   * run in order and the first that fails ends its group, with what came
   * before it kept, as if each had been enqueued alone. Each command has a
   * savepoint of its own, so a refusal takes back only that command. Should
   * the transaction itself fail, the groups are enqueued again one command at
   * a time, so every command still gets its own answer. One change notice
   * tells of them all.
   */
  async enqueueGroups(groups: readonly (readonly QueuedCommand[])[], options: EnqueueOptions = {}): Promise<GroupOutcome[]> {
    let done: { outcomes: GroupOutcome[]; changed: Set<string>; products: Map<string, Doc | null> };
    try {
      done = await this.driver.transaction((tx) => this.recordGroups(tx, groups, options));
    } catch {
      return this.enqueueGroupsOneByOne(groups, options);
    }
    for (const [id, doc] of done.products) this.codes.note(id, doc);
    if (done.outcomes.some((outcome) => outcome.records.length > 0)) this.notify({ collections: [...done.changed], commands: true });
    return done.outcomes;
  }

  private async recordGroups(tx: TxHandle, groups: readonly (readonly QueuedCommand[])[], options: EnqueueOptions) {
    const outcomes: GroupOutcome[] = [];
    const changed = new Set<string>();
    const products = new Map<string, Doc | null>();
    // Only the commands themselves write the meta keys here, so each hands them to the next.
    let meta: ReadonlyMap<string, string> | undefined;
    for (const group of groups) {
      const outcome: GroupOutcome = { records: [], failure: null };
      for (const command of group) {
        await tx.run('SAVEPOINT queued_command');
        try {
          const result = await recordCommand(tx, this.job(command, options), meta);
          await tx.run('RELEASE queued_command');
          meta = result.meta;
          outcome.records.push(result.record);
          for (const collection of result.changed) changed.add(collection);
          for (const [id, doc] of result.productsWritten) products.set(id, doc);
        } catch (error) {
          await tx.run('ROLLBACK TO queued_command');
          await tx.run('RELEASE queued_command');
          outcome.failure = { error };
          break;
        }
      }
      outcomes.push(outcome);
    }
    return { outcomes, changed, products };
  }

  private async enqueueGroupsOneByOne(groups: readonly (readonly QueuedCommand[])[], options: EnqueueOptions): Promise<GroupOutcome[]> {
    const outcomes: GroupOutcome[] = [];
    for (const group of groups) {
      const outcome: GroupOutcome = { records: [], failure: null };
      for (const command of group) {
        try {
          outcome.records.push(await this.enqueue(command.type, command.payload, options));
        } catch (error) {
          outcome.failure = { error };
          break;
        }
      }
      outcomes.push(outcome);
    }
    return outcomes;
  }

  private job(command: QueuedCommand, options: EnqueueOptions): EnqueueJob {
    const now = this.clock.now();
    return {
      type: command.type,
      payload: command.payload,
      planner: options.planWith ?? plannerFor(command.type),
      now,
      occurredAt: options.occurredAt ?? now,
      operator: 'operator' in options ? (options.operator ? operatorFrom(options.operator) : null) : this.operator,
      deviceId: this.deviceId,
      newId: () => this.ids.next(),
      random: this.random,
      codes: this.codes,
    };
  }

  // Server verdicts and the inbox.

  /** Settles one pushed command by the server's verdict; "retry" only counts an attempt. */
  async recordResult(verdict: CommandVerdict): Promise<void> {
    if (verdict.status === 'retry') {
      await countRetry(this.driver, verdict);
      this.notify({ commands: true });
      return;
    }
    const now = this.clock.now();
    const outcome = await this.driver.transaction((tx) => settleCommand(tx, verdict, now));
    if (outcome.unknownStatus !== null) {
      // Kept as a refusal (the server may rely on that), but never silently.
      console.warn(`Command ${verdict.command_id}: ${unknownVerdictError(verdict.status)}`);
    }
    this.announce({ collections: outcome.collections, commands: true, inbox: outcome.inbox }, outcome.rebuilt);
  }

  /**
   * Settles a pushed batch's verdicts in order in one transaction ("retry"
   * only counts an attempt), and tells of them in one change notice.
   */
  async recordResults(verdicts: readonly CommandVerdict[]): Promise<void> {
    if (verdicts.length === 0) return;
    const now = this.clock.now();
    const outcome = await this.driver.transaction(async (tx) => (await settleBatch(tx, verdicts, now)) ?? settleInTurn(tx, verdicts, now));
    for (const verdict of outcome.unknown) console.warn(`Command ${verdict.command_id}: ${unknownVerdictError(verdict.status)}`);
    this.announce({ collections: outcome.collections, commands: true, inbox: outcome.inbox }, outcome.rebuilt);
  }

  async listInbox(options: InboxListOptions = {}): Promise<InboxEntry[]> {
    return listInbox(this.driver, options);
  }

  async resolveInbox(id: number): Promise<void> {
    await resolveInbox(this.driver, id, this.clock.now());
    this.notify({ inbox: true });
  }

  /** Removes a command the server refused or held, with what it left on this computer. */
  async discardCommand(commandId: string): Promise<void> {
    const outcome = await this.driver.transaction((tx) => discardSettled(tx, commandId));
    if (!outcome.found) return;
    this.announce({ collections: outcome.collections, commands: true }, outcome.rebuilt);
  }

  // Pulled changes and snapshots.

  async applyChanges(changes: ServerChange[], cursor: number | string): Promise<void> {
    const outcome = await this.driver.transaction((tx) => applyServerChanges(tx, changes, cursor));
    this.announce({ collections: outcome.collections }, outcome.rebuilt);
  }

  async stageSnapshotPage(collection: string, rows: SnapshotRow[]): Promise<void> {
    await this.driver.transaction((tx) => stageSnapshotRows(tx, collection, rows));
  }

  async clearSnapshotStage(): Promise<void> {
    await this.driver.run('DELETE FROM snapshot_stage');
  }

  async commitSnapshot(cursor: number | string, collections: string[], extraCollectionsToClear: string[] = []): Promise<void> {
    const outcome = await this.driver.transaction((tx) => commitStagedSnapshot(tx, cursor, collections, extraCollectionsToClear));
    this.announce({ collections: outcome.collections }, outcome.rebuilt);
  }

  // Sales queries.

  async listSalesFiltered(query: SalesQuery = {}): Promise<DocRow[]> {
    return sales.listSalesFiltered(this.driver, query);
  }

  async countSalesFiltered(query: SalesQuery = {}): Promise<number> {
    return sales.countSalesFiltered(this.driver, query);
  }

  async salesInsight(query: SalesQuery = {}): Promise<SalesInsight> {
    return sales.salesInsight(this.driver, query);
  }

  async unconfirmedPayments(): Promise<{ count: number; total: number }> {
    return sales.unconfirmedPayments(this.driver);
  }

  async salesPeople(): Promise<string[]> {
    return sales.salesPeople(this.driver);
  }

  async salesCustomers(limit = 500): Promise<string[]> {
    return sales.salesCustomers(this.driver, limit);
  }

  async salesWithCardReference(reference: string, excludeSaleId?: string): Promise<CardReferenceMatch[]> {
    return sales.salesWithCardReference(this.driver, reference, excludeSaleId);
  }

  async salesDepositReferences(references: readonly string[]): Promise<string[]> {
    return sales.salesDepositReferences(this.driver, references);
  }

  async salesCoverage(): Promise<HistoryCoverage> {
    return { oldest: await sales.oldestSale(this.driver), historyDays: await this.historyDays(), synced: (await this.cursor()) !== null };
  }

  /** Marks done the open notices that a sale's payment was unconfirmed; returns how many. */
  async resolvePaymentNotices(saleId: string): Promise<number> {
    const resolved = await this.driver.transaction((tx) => sales.resolvePaymentNoticesOf(tx, saleId, this.clock.now()));
    if (resolved > 0) this.notify({ inbox: true });
    return resolved;
  }

  salesWhere(filter: SimpleSalesFilter = {}): { sql: string; params: (string | number | null)[] } {
    return sales.salesWhere(filter);
  }

  async listSales(filter: SimpleSalesFilter & { limit?: number; offset?: number } = {}): Promise<DocRow[]> {
    return sales.listSales(this.driver, filter);
  }

  /** A page of a period's sales in the order of listSales, after the cursor of the page before. */
  async salesPageBefore(
    period: { from?: TimeInput; to?: TimeInput },
    options: { before?: string; limit?: number } = {},
  ): Promise<{ rows: DocRow[]; next: string | null }> {
    return sales.salesPageBefore(this.driver, period, options);
  }

  /** salesPageBefore for the sales export: each sale in the short form the file needs, or whole where that could differ. */
  async salesExportPage(
    period: { from?: TimeInput; to?: TimeInput },
    options: { before?: string; limit?: number } = {},
  ): Promise<{ rows: SaleExportRow[]; next: string | null }> {
    return salesExportPage(this.driver, period, options);
  }

  /** salesExportPage with the cursor first: the page's sales come when asked for, so the next page can be asked for before. */
  async salesExportRead(period: { from?: TimeInput; to?: TimeInput }, options: { before?: string; limit?: number } = {}): Promise<SaleExportRead> {
    return salesExportRead(this.driver, period, options);
  }

  async countSales(filter: SimpleSalesFilter = {}): Promise<number> {
    return sales.countSales(this.driver, filter);
  }

  async salesSummary(
    options: { from?: TimeInput; to?: TimeInput; groupByDay?: boolean; tzOffsetMinutes?: number } = {},
  ): Promise<SalesSummary> {
    return sales.salesSummary(this.driver, options);
  }

  /** The completed total of every sale (kobo), as `salesSummary({}).total`. */
  async salesRevenueTotal(): Promise<number> {
    return sales.salesRevenueTotal(this.driver);
  }

  /** The net revenue of the filtered sales (kobo), as `salesInsight(query).completed.total`. */
  async salesNetRevenue(query: SalesQuery = {}): Promise<number> {
    return sales.salesNetRevenue(this.driver, query);
  }

  async reportSalesPage(
    period: { from?: TimeInput; to?: TimeInput } = {},
    options: ReportPageOptions = {},
  ): Promise<{ sales: SaleReportRow[]; next: string | null }> {
    return reportSalesPage(this.driver, period, options);
  }

  /** Every sale made to one customer, found through the customer keys of the report facts. */
  async customerSales(customer: CustomerIdentity): Promise<SaleReportRow[]> {
    return customerSales(this.driver, customer);
  }

  async reportMadeFacts(period: ReportPeriod, bucketMs?: number, detail?: FactsDetail, best?: number): Promise<MadeFacts> {
    return reportMadeFacts(this.driver, period, bucketMs, detail, best);
  }

  async reportReturnSales(period: ReportPeriod): Promise<SaleReportRow[]> {
    return reportReturnSales(this.driver, period);
  }

  async newCustomers(
    options: { from?: TimeInput; to?: TimeInput; limit?: number } = {},
  ): Promise<{ total: number; customers: { id: string; name: string; at: string }[] }> {
    return sales.newCustomers(this.driver, options);
  }

  // Document queries and the tax settings.

  async queryInventory(query: InventoryQuery = {}): Promise<DocPage> {
    return queryInventory(this.driver, query);
  }

  /** Products with a variant whose SKU or barcode holds the text, by id. */
  async inventoryWithVariantCode(text: string): Promise<DocRow[]> {
    return inventoryWithVariantCode(this.driver, text);
  }

  async queryCustomers(query: { search?: string; limit?: number; offset?: number } = {}): Promise<DocPage> {
    return queryCustomers(this.driver, query);
  }

  async listCategories(): Promise<DocRow[]> {
    return listCategories(this.driver);
  }

  async taxConfig(): Promise<TaxConfig | null> {
    return readTaxSettings(this.driver);
  }

  /**
   * Keeps this computer's own tax settings. They are written to docs alone, so
   * they never sync; the server's settings, once a snapshot brings them,
   * replace them.
   */
  async setLocalTaxConfig(config: unknown): Promise<TaxConfig> {
    const settings = validateTaxConfig(config);
    await this.driver.transaction((tx) => txWriteDoc(tx, 'docs', 'tax_config', 'local', { ...settings, _local: true }));
    this.notify({ collections: ['tax_config'] });
    return settings;
  }

  // Stock movements.

  async listStockMovements(query: MovementQuery = {}): Promise<{ items: StockMovement[]; next: string | null }> {
    return listStockMovements(this.driver, query);
  }

  async stockMovementOperators(itemId?: string): Promise<string[]> {
    return stockMovementOperators(this.driver, itemId);
  }

  async stockMovementTotals(period: { from?: TimeInput; to?: TimeInput } = {}): Promise<StockMovementTotal[]> {
    return stockMovementTotals(this.driver, period);
  }

  async correctStock(input: CorrectionInput): Promise<CommandRecord> {
    return correctStock(this, input);
  }

  // Shifts and the cash drawer.

  async shiftSettings(): Promise<ShiftSettings> {
    return shifts.readShiftSettings(this.driver);
  }

  async setShiftSettings(change: { requireShift?: boolean; sharedTills?: boolean; tolerance?: number }): Promise<ShiftSettings> {
    const current = await this.shiftSettings();
    const tolerance = change.tolerance ?? current.tolerance;
    if (typeof tolerance !== 'number' || !Number.isInteger(tolerance) || tolerance < 0) {
      throw new PlanError('bad_amount', 'The allowed difference must be a whole number of kobo, zero or more.');
    }
    const stored = {
      requireShift: change.requireShift ?? current.requireShift,
      sharedTills: change.sharedTills ?? current.sharedTills,
      tolerance,
    };
    await this.setMeta(shifts.SHIFT_SETTINGS_KEY, JSON.stringify(stored));
    this.emit({ collections: ['shifts'] });
    return this.shiftSettings();
  }

  async currentShift(): Promise<ShiftRecord | null> {
    return shifts.currentShift(this.driver);
  }

  async getShift(shiftId: string): Promise<ShiftRecord | null> {
    return shifts.getShift(this.driver, shiftId);
  }

  async openShift(input: { openingCash: number; note?: string }): Promise<ShiftRecord> {
    const payload: Payload = { opening_cash: input.openingCash };
    if (nonEmpty(input.note)) payload.note = input.note;
    const record = await this.enqueue('shift.open', payload);
    return this.requireShift(String(record.payload.shift_id));
  }

  async addCashMovement(input: { kind: string; amount: number; reason: string; shiftId?: string }): Promise<CashMovement> {
    const payload: Payload = { kind: input.kind, amount: input.amount, reason: input.reason };
    if (nonEmpty(input.shiftId)) payload.shift_id = input.shiftId;
    const record = await this.enqueue('shift.cash_movement', payload);
    const movements = await this.listCashMovements(String(record.payload.shift_id));
    const movement = movements.find((entry) => entry.id === record.payload.movement_id);
    if (!movement) throw new Error('The cash movement was saved but could not be read back.');
    return movement;
  }

  async closeShift(input: { shiftId?: string; counted: number; note?: string; reason?: string }): Promise<ShiftRecord> {
    const shiftId = await this.shiftIdOrCurrent(input.shiftId);
    const payload: Payload = { shift_id: shiftId, counted_cash: input.counted };
    if (nonEmpty(input.note)) payload.note = input.note;
    if (nonEmpty(input.reason)) payload.reason = input.reason;
    await this.enqueue('shift.close', payload);
    return this.requireShift(shiftId);
  }

  async setShiftLeftOpen(leftOpen: boolean, shiftId?: string): Promise<ShiftRecord> {
    const id = await this.shiftIdOrCurrent(shiftId);
    await this.enqueue('shift.left_open', { shift_id: id, left_open: leftOpen });
    return this.requireShift(id);
  }

  async shiftSummary(shiftId: string): Promise<ShiftCashSummary | null> {
    return shifts.shiftSummary(this.driver, shiftId);
  }

  async listShifts(query: ShiftFilter & { limit?: number; offset?: number } = {}): Promise<ShiftRecord[]> {
    return shifts.listShifts(this.driver, query);
  }

  async countShifts(filter: ShiftFilter = {}): Promise<number> {
    return shifts.countShifts(this.driver, filter);
  }

  async shiftOperators(): Promise<OperatorRef[]> {
    return shifts.shiftOperators(this.driver);
  }

  async listCashMovements(shiftId: string): Promise<CashMovement[]> {
    return shifts.listCashMovements(this.driver, shiftId);
  }

  async shiftSales(shiftId: string): Promise<DocRow[]> {
    return shifts.shiftSales(this.driver, shiftId);
  }

  async shiftReturns(shiftId: string): Promise<ShiftReturnEntry[]> {
    return shifts.shiftReturns(this.driver, shiftId);
  }

  async closeDraft(shiftId: string): Promise<CloseDraft | null> {
    return shifts.closeDraft(this.driver, shiftId);
  }

  async saveCloseDraft(shiftId: string, draft: { counted: number | null; note?: string; reason?: string }): Promise<void> {
    await shifts.saveCloseDraft(this.driver, shiftId, draft);
  }

  async cashDrawer(day: string): Promise<CashDrawerDay | null> {
    return shifts.cashDrawer(this.driver, day);
  }

  async setCashDrawer(
    day: string,
    input: { opening: unknown; added?: unknown; paidOut?: unknown; note?: unknown },
  ): Promise<CashDrawerDay> {
    return shifts.setCashDrawer(this.driver, day, input, this.clock.now(), this.operator);
  }

  private async shiftIdOrCurrent(shiftId?: string): Promise<string> {
    if (nonEmpty(shiftId)) return shiftId;
    const current = await this.currentShift();
    if (!current) throw new PlanError('shift_not_found', 'There is no shift open on this till.');
    return current.id;
  }

  private async requireShift(shiftId: string): Promise<ShiftRecord> {
    const shift = await this.getShift(shiftId);
    if (!shift) throw new Error('The shift was saved but could not be read back.');
    return shift;
  }
}

const nonEmpty = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

function numberMeta(value: string | null): number | null {
  if (value === null) return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

/** A value that only has to differ from earlier requests; no secret, so no secure source is needed. */
function resnapshotMarker(): string {
  let suffix = '';
  for (let i = 0; i < 6; i++) suffix += Math.floor(Math.random() * 36).toString(36);
  return `${Date.now()}-${suffix}`;
}
