// The local store API: the one object that answers the screens' calls for
// products, customers and sales from the open store's engine, in both modes.
import type { Engine } from '../engine';
import { StoreCore } from './core';
import { CustomersApi } from './customers-group';
import { InventoryApi } from './inventory-group';
import { SalesApi } from './sales-group';
import type { LocalStoreApi, LocalStoreApiOptions, OfflineBusiness, ProductView } from './types';

export class EngineStoreApi implements LocalStoreApi {
  protected readonly core: StoreCore;
  readonly inventory: InventoryApi;
  readonly customers: CustomersApi;
  readonly sales: SalesApi;
  business?: { get(): Promise<OfflineBusiness> };

  constructor(opts: LocalStoreApiOptions) {
    this.core = new StoreCore(opts);
    this.inventory = new InventoryApi(this.core);
    this.customers = new CustomersApi(this.core);
    this.sales = new SalesApi(this.core);
  }

  get engine(): Engine {
    return this.core.engine;
  }

  get localOnly(): boolean {
    return this.core.localOnly;
  }

  syncSoon(): void {
    this.core.syncSoon();
  }

  categoryNames(): Promise<Map<string, string>> {
    return this.core.categoryNames();
  }

  mappedItem(id: string): Promise<ProductView> {
    return this.core.mappedItem(id);
  }
}

/** The local store API over an open engine (linked stores pass their sync scheduler's syncNow). */
export function createLocalStoreApi(opts: LocalStoreApiOptions): EngineStoreApi {
  return new EngineStoreApi(opts);
}
