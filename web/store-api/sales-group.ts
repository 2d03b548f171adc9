// Sales and returns of the local store API.
import { PlanError, returnedByEffects, type DocRow, type SalesQuery, type SimpleSalesFilter } from '../engine';
import { nairaFromKobo, nonEmptyText, notFoundHere, pageLimits } from './convert';
import { plainPlanErrors, type StoreCore } from './core';
import { checkSaleFigures } from './limits';
import { checkReturnRequest } from './refunds';
import { saleBreakdown, saleCreatePayload, salesReportPeriod, toSaleView } from './sale-views';
import { saleSyncStates } from './sync-states';
import type { NewSale, ReturnRequest, SalesFacets, SalesGroup, SalesListQuery, SalesReportGroup, SaleView } from './types';

const DEFAULT_RETURN_REASON = 'Returned from Kavra Desktop';
export const SAVED_UNREAD = 'The sale was saved but could not be read back.';
/** The code of the error a sale that was stored but could not be read back fails with. */
export const SAVED_UNREAD_CODE = 'sale_saved_unread';
const ITEM_NOT_FOUND_LEAD = 'Item not found: ';

/** The summary figures follow the period and filters, never the status. */
function withoutStatus(query: SalesQuery): SalesQuery {
  const rest: SalesQuery = { ...query };
  delete rest.status;
  return rest;
}

export class SalesApi implements SalesGroup {
  constructor(private readonly core: StoreCore) {}

  private get engine() {
    return this.core.engine;
  }

  /** Sale views of a page of documents, with the sync state of all of them read in one pass. */
  async mapSales(rows: DocRow[]): Promise<SaleView[]> {
    const localOnly = this.core.localOnly;
    const states = localOnly ? new Map() : await saleSyncStates(this.engine, rows.map((row) => row.id));
    const creator = this.core.creatorName();
    return rows.map((row) => toSaleView(row, { creator, localOnly, sync: states.get(row.id) }));
  }

  async create(sale: NewSale): Promise<SaleView> {
    checkSaleFigures(sale);
    const command = await this.engine.enqueue('sale.create', saleCreatePayload(sale));
    this.core.syncSoon();
    const id = String(command.payload.sale_id);
    // From here the sale is stored: a failure to show it must not read as a failure to save it.
    try {
      const doc = await this.engine.getSale(id);
      if (doc) return (await this.mapSales([{ id, data: doc }]))[0];
    } catch {
      // Told below.
    }
    throw Object.assign(new Error(SAVED_UNREAD), { code: SAVED_UNREAD_CODE, saleId: id });
  }

  async list(query: SalesListQuery = {}) {
    const { limit, offset } = pageLimits(query, 20);
    const filter: SimpleSalesFilter = {};
    if (nonEmptyText(query.search_term)) filter.search = query.search_term;
    if (query.status === 'completed' || query.status === 'refunded') filter.status = query.status;
    const [rows, total, revenue] = await Promise.all([
      this.engine.listSales({ ...filter, limit, offset }),
      this.engine.countSales(filter),
      this.core.salesRevenue('all time', () => this.engine.salesRevenueTotal()),
    ]);
    return { total_items: total, total_revenue: nairaFromKobo(revenue), sales: await this.mapSales(rows) };
  }

  async get(id: string): Promise<SaleView> {
    const doc = await this.engine.getSale(id);
    if (!doc) throw notFoundHere('Sale');
    return (await this.mapSales([{ id, data: doc }]))[0];
  }

  async report(query: { period?: string } = {}): Promise<{ total_items: number; sales: SalesReportGroup[] }> {
    const { from, to } = salesReportPeriod(query.period ?? 'monthly', this.engine.clock.now());
    const summary = await this.engine.salesSummary({ from, to });
    if (summary.count === 0) return { total_items: 0, sales: [] };
    return {
      total_items: 1,
      sales: [
        {
          group: from.toISOString(),
          total_sales: nairaFromKobo(summary.total),
          total_discount: nairaFromKobo(summary.discount),
          total_transactions: summary.count,
          average_sale_value: nairaFromKobo(Math.floor(summary.total / summary.count + 0.5)),
        },
      ],
    };
  }

  async find(query: SalesQuery, page: { limit?: number; offset?: number } = {}) {
    const filter: SalesQuery = { ...query };
    delete filter.limit;
    delete filter.offset;
    if (filter.status === 'all') delete filter.status;
    const [rows, total] = await Promise.all([
      this.engine.listSalesFiltered({ ...filter, limit: page.limit, offset: page.offset }),
      this.engine.countSalesFiltered(filter),
    ]);
    return { sales: await this.mapSales(rows), total };
  }

  insight(query: SalesQuery = {}) {
    return this.engine.salesInsight(withoutStatus(query));
  }

  netRevenue(query: SalesQuery = {}) {
    return this.engine.salesNetRevenue(withoutStatus(query));
  }

  async facets(): Promise<SalesFacets> {
    const [staff, customers, unconfirmed, coverage] = await Promise.all([
      this.engine.salesPeople(),
      this.engine.salesCustomers(),
      this.engine.unconfirmedPayments(),
      this.engine.salesCoverage(),
    ]);
    return { staff, customers, unconfirmed, coverage };
  }

  byCardReference(reference: string, excludeSaleId?: string) {
    return this.engine.salesWithCardReference(reference, excludeSaleId);
  }

  /** Which of these bank deposits already paid a sale here. */
  usedDepositReferences(references: string[]): Promise<string[]> {
    return this.engine.salesDepositReferences(references);
  }

  async confirmPayment(id: string): Promise<SaleView> {
    const doc = await this.engine.getSale(id);
    if (!doc) throw notFoundHere('Sale');
    if (doc.payment_unverified !== true) throw new Error('This payment is already confirmed.');
    await plainPlanErrors(() => this.engine.enqueue('sale.confirm_payment', { sale_id: id }));
    await this.engine.resolvePaymentNotices(id);
    this.core.syncSoon();
    return this.get(id);
  }

  async return(id: string, request: ReturnRequest = {}): Promise<{ message: string; refund_value: number }> {
    const doc = await this.engine.getSale(id);
    if (!doc) throw notFoundHere('Sale');
    const breakdown = saleBreakdown(doc);
    if (breakdown.state === 'full') throw new Error('This sale has already been returned in full.');
    const check = checkReturnRequest(breakdown, request.items);
    if (check.problem !== null) throw new Error(check.problem);
    const names = new Map(breakdown.lines.map((line) => [`${line.item_id}|${line.sku}`, line.name]));
    const reason = typeof request.reason === 'string' && request.reason.trim() !== '' ? request.reason.trim() : DEFAULT_RETURN_REASON;
    const items = check.lines.map((line) => ({
      item_id: line.item_id,
      name: names.get(`${line.item_id}|${line.sku}`) ?? '',
      sku: line.sku,
      quantity: line.quantity,
    }));
    let refundKobo = check.refundKobo;
    try {
      const record = await this.engine.enqueue('sale.return', { sale_id: id, reason, items });
      // What the engine recorded is what the cashier hands back, also when another return landed first.
      refundKobo = returnedByEffects(await this.engine.commandEffects(record.seq)) ?? refundKobo;
    } catch (error) {
      if (error instanceof PlanError && error.code === 'item_not_found') {
        const item = error.message.startsWith(ITEM_NOT_FOUND_LEAD) ? error.message.slice(ITEM_NOT_FOUND_LEAD.length) : error.message;
        throw new Error(`${item} is no longer in your products, so this return cannot be recorded here.`);
      }
      throw error;
    }
    this.core.syncSoon();
    return {
      message: 'Return recorded. It will reach the server when this computer is online.',
      refund_value: nairaFromKobo(refundKobo),
    };
  }
}
