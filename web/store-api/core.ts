// What every group of the local store API shares: the engine, the early sync
// after a change, and reading a product back as its record.
import { keptReads, PlanError, type Engine, type KeptRead } from '../engine';
import { categoryNameMap, toProductView } from './catalogue-views';
import { notFoundHere } from './convert';
import type { LocalStoreApiOptions, ProductView } from './types';

export class StoreCore {
  readonly engine: Engine;
  readonly localOnly: boolean;
  /** Sales figures kept by their filter until a sale changes, so paging a list does not add them up again. */
  /** The all-time completed total of the sales (kobo), kept until a sale changes. */
  readonly salesRevenue: KeptRead<number>;

  constructor(private readonly opts: LocalStoreApiOptions) {
    this.engine = opts.engine;
    this.localOnly = opts.localOnly === true;
    this.salesRevenue = keptReads<number>(opts.engine, ['sales']);
  }

  /** Asks for a sync run without waiting: the change is already in the outbox, so a failure can wait for a later run. */
  syncSoon(): void {
    const syncNow = this.opts.syncNow;
    if (!syncNow) return;
    try {
      Promise.resolve(syncNow()).catch(() => undefined);
    } catch {
      // A scheduler that throws at once is ignored the same way.
    }
  }

  creatorName(): string | null {
    const source = this.opts.creatorName;
    const name = typeof source === 'function' ? source() : source;
    return typeof name === 'string' ? name : null;
  }

  async categoryNames(): Promise<Map<string, string>> {
    return categoryNameMap(await this.engine.listCategories());
  }

  async mappedItem(id: string): Promise<ProductView> {
    // The product and its category in one read: the till re-checks every line this way before a sale.
    const { doc, linked: category } = await this.engine.getDocWithLinked('inventory_items', id, 'category_id', 'categories');
    if (!doc) throw notFoundHere('Product');
    const names = new Map<string, string>();
    if (typeof doc.category_id === 'string' && category && typeof category.name === 'string') {
      names.set(doc.category_id, category.name);
    }
    return toProductView({ id, data: doc }, names);
  }
}

/** An engine refusal as the plain error the screens show; other failures pass unchanged. */
export async function plainPlanErrors<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    if (error instanceof PlanError) throw new Error(error.message);
    throw error;
  }
}
