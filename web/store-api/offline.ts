// The local store API of an offline store (no cloud account): it never syncs,
// it answers the business record the cloud would otherwise give, and it
// imports products from a CSV file on this computer.
import type { Engine } from '../engine';
import { permissionsOf, type Role } from '../frame/permissions';
import type { StoreProfile } from '../store/settings';
import { EngineStoreApi } from './local-store-api';
import { InventoryApi } from './inventory-group';
import type { StoreCore } from './core';
import type { OfflineBusiness, OfflineBusinessSummary, OfflineUser, ProductImportOutcome, ProductImportResult } from './types';

// Stand-ins for the cloud's user and business records.

export interface OfflineUserSource {
  id: string;
  name: string;
  username: string;
  role: Role;
  createdAt: string;
}

export function toOfflineUser(user: OfflineUserSource): OfflineUser {
  return {
    id: user.id,
    name: user.name,
    email: user.username,
    is_active: true,
    has_business: true,
    status: 'active',
    created_at: user.createdAt,
    role: { role_id: user.role, permissions: permissionsOf(user.role) },
  };
}

const logoOf = (profile: StoreProfile): string | null =>
  typeof profile.logo === 'string' && profile.logo !== '' ? profile.logo : null;

export function toOfflineBusinessSummary(storeId: string, profile: StoreProfile): OfflineBusinessSummary {
  const summary: OfflineBusinessSummary = {
    id: storeId,
    name: profile.name,
    email: '',
    phone_no: profile.phone ?? '',
    address: profile.address ?? '',
    default_currency: profile.currency,
  };
  const logo = logoOf(profile);
  if (logo !== null) summary.profile_photo_url = logo;
  return summary;
}

export function toOfflineBusiness(storeId: string, profile: StoreProfile, createdAt: string): OfflineBusiness {
  const business: OfflineBusiness = {
    id: storeId,
    name: profile.name,
    address: profile.address ?? '',
    email: '',
    phone_no: profile.phone ?? '',
    default_currency: profile.currency,
    pricing_currency: profile.currency,
    supported_currencies: [profile.currency],
    collects_vat: false,
    has_storefront: false,
    created_at: createdAt,
  };
  const logo = logoOf(profile);
  if (logo !== null) business.profile_photo_url = logo;
  if (typeof profile.taxId === 'string' && profile.taxId !== '') business.tax_id = profile.taxId;
  return business;
}

// Product import.

export interface ImportParseLike {
  rows: unknown[];
  errors: string[];
  fatal: string | null;
  [field: string]: unknown;
}

export interface ImportOptions {
  hasSku: boolean;
  updateExisting: boolean;
  setStock: boolean;
}

type MaybePromise<T> = T | Promise<T>;

/** The CSV import of the products subsystem, handed in so this module does not depend on the screens that own it. */
export interface ProductImportKit<Parse extends ImportParseLike = ImportParseLike, Existing = unknown, Plan = unknown> {
  /** The file's text as the spreadsheet saved it; fails with a message that says how to save it otherwise. */
  readFileText(file: Blob): Promise<string>;
  parseProductsCsv(text: string): MaybePromise<Parse>;
  loadImportProducts(engine: Engine): Promise<Existing[]>;
  planProductImport(parse: Parse, existing: Existing[], options: ImportOptions): MaybePromise<Plan>;
  runProductImport(
    deps: {
      engine: Engine;
      ensureCategory: (name: string) => Promise<string>;
      onProgress?: (done: number, total: number) => void;
    },
    parse: Parse,
    plan: Plan,
    options: ImportOptions,
  ): Promise<ProductImportResult>;
  importSummary(result: ProductImportResult): string;
}

export type ImportProgress = (done: number, total: number) => void;

export const IMPORT_UNAVAILABLE = 'Product import is not available yet.';

const isFile = (value: unknown): value is File =>
  typeof value === 'object' && value !== null && typeof (value as File).name === 'string' && typeof (value as File).size === 'number';

class OfflineInventoryApi extends InventoryApi {
  constructor(
    core: StoreCore,
    private readonly kit: ProductImportKit | undefined,
  ) {
    super(core);
  }

  /** `onProgress` hears how many of the products to add or change are done, after each batch. */
  async import(formData: FormData, hasSku: boolean, onProgress?: ImportProgress): Promise<ProductImportOutcome> {
    const file = formData.get('file');
    if (!isFile(file)) throw new Error('Choose a CSV file to import.');
    if (/\.xlsx?$/i.test(file.name)) {
      throw new Error(
        'Excel files cannot be read without an internet connection. In Excel choose Save As, then CSV, and import that file.',
      );
    }
    const kit = this.kit;
    if (!kit) throw new Error(IMPORT_UNAVAILABLE);
    const parse = await kit.parseProductsCsv(await kit.readFileText(file));
    if (parse.fatal) throw new Error(parse.fatal);
    if (parse.rows.length === 0) throw new Error(parse.errors[0] ?? 'The file has no products.');
    const options: ImportOptions = {
      hasSku,
      updateExisting: formData.get('update_existing') === '1',
      setStock: formData.get('set_stock') === '1',
    };
    const engine = this.core.engine;
    const plan = await kit.planProductImport(parse, await kit.loadImportProducts(engine), options);
    const result = await kit.runProductImport({ engine, ensureCategory: await this.categoryFinder(), onProgress }, parse, plan, options);
    return { message: kit.importSummary(result), result };
  }

  /** Finds a category by lower-cased name, creating a missing one once for the whole import. */
  private async categoryFinder(): Promise<(name: string) => Promise<string>> {
    const known = new Map<string, Promise<string>>();
    for (const row of await this.core.engine.listCategories()) {
      const name = typeof row.data.name === 'string' ? row.data.name.toLowerCase() : '';
      if (!known.has(name)) known.set(name, Promise.resolve(row.id));
    }
    return (name: string) => {
      const key = name.trim().toLowerCase();
      let id = known.get(key);
      if (!id) {
        id = this.createCategory({ name: key, description: '' }).then((category) => category.id);
        // A failed creation is forgotten, so the next row may try again.
        id.catch(() => known.delete(key));
        known.set(key, id);
      }
      return id;
    };
  }
}

export interface OfflineStoreApiOptions {
  engine: Engine;
  creatorName?: string | (() => string | null | undefined);
  /** The business record of this store (the desktop runtime passes `toOfflineBusiness` of its identity), or how to read it. */
  business: OfflineBusiness | (() => MaybePromise<OfflineBusiness>);
  /** The CSV import of the products subsystem; without it an import is refused. */
  productImport?: ProductImportKit;
}

export class OfflineStoreApi extends EngineStoreApi {
  override readonly inventory: OfflineInventoryApi;
  override business: { get(): Promise<OfflineBusiness> };

  constructor(options: OfflineStoreApiOptions) {
    super({ engine: options.engine, creatorName: options.creatorName, localOnly: true });
    this.inventory = new OfflineInventoryApi(this.core, options.productImport);
    const business = options.business;
    this.business = { get: async () => (typeof business === 'function' ? business() : business) };
  }
}

export function createOfflineStoreApi(options: OfflineStoreApiOptions): OfflineStoreApi {
  return new OfflineStoreApi(options);
}
