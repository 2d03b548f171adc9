// Planners of products, categories and customers. They are thin: ids and
// codes, naira to kobo, a consistent variant list, one effect each. Checks of
// meaning are the local store API's, made before it enqueues.
import { variantsOf } from './checks';
import type { Effect } from './effects';
import { defaultSku, variantSku } from './ids';
import { cleanDocNames, NAME_LIMITS, nameTooLong, variantNamesProblem } from './names';
import type { PlanContext, Payload, PlanResult, Planner } from './plan-context';
import { PlanError } from './plan-error';
import { isRecord, numberOr0, roundHalfUpNumber, type Doc } from './types';

/** Naira to kobo: a missing or null price is 0, anything else that is not a number stays unknown (null). */
export function nairaToKobo(value: unknown): number | null {
  if (value === undefined || value === null) return 0;
  if (typeof value !== 'number' || !Number.isFinite(value)) return null;
  return roundHalfUpNumber(value * 100);
}

function requireId(payload: Payload, field: string): string {
  const id = payload[field];
  if (typeof id !== 'string' || id === '') throw new PlanError('missing_id', `${field} is required.`);
  return id;
}

const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');

function without(payload: Payload, ...fields: string[]): Doc {
  const copy: Doc = { ...payload };
  for (const field of fields) delete copy[field];
  return copy;
}

const toStock = (value: unknown): number => {
  if (typeof value === 'number') return Number.isNaN(value) ? 0 : value;
  const parsed = Number(value ?? 0);
  return Number.isFinite(parsed) ? parsed : 0;
};

/** Variant codes under the product code, stock as numbers, prices in kobo. */
export function normalizeVariants(list: unknown, sku: string): Doc[] {
  if (!Array.isArray(list)) return [];
  return list.map((entry, i) => {
    const variant: Doc = isRecord(entry) ? { ...entry } : {};
    variant.sku = variantSku(sku, variant.sku, i + 1);
    variant.quantity_in_stock = toStock(variant.quantity_in_stock);
    variant.reserved = toStock(variant.reserved);
    if (variant.price !== undefined && variant.price !== null) variant.price = nairaToKobo(variant.price);
    if (variant.cost_price !== undefined && variant.cost_price !== null) {
      variant.cost_price = nairaToKobo(variant.cost_price);
    }
    return variant;
  });
}

/** The variants' total, unless they hold nothing while a product stock was given. */
export function variantStockTotal(variants: Doc[], given: unknown): number {
  const sum = variants.reduce((total, variant) => total + numberOr0(variant.quantity_in_stock), 0);
  const stated = typeof given === 'number' && !Number.isNaN(given) ? given : 0;
  return sum > 0 || stated === 0 ? sum : stated;
}

const NAME_LIMIT_OF: Record<string, string> = {
  inventory_items: NAME_LIMITS.product,
  categories: NAME_LIMITS.category,
  customers: NAME_LIMITS.customer,
};

/**
 * The payload with its names cleaned, refused when a name is over the bound:
 * whichever way a command comes (a form, the import, the store API), this is
 * what the store keeps and what goes to the cloud.
 */
function namesChecked(collection: string, payload: Payload): Payload {
  const clean = cleanDocNames(collection, payload);
  const limit = NAME_LIMIT_OF[collection];
  if (limit && nameTooLong(clean.name)) throw new PlanError('name_too_long', limit);
  if (collection === 'inventory_items') {
    const variants = variantNamesProblem(clean);
    if (variants) throw new PlanError('name_too_long', variants);
  }
  return clean;
}

function createPlanner(collection: string, idField: string, build: (doc: Doc, context: PlanContext) => Doc): Planner {
  return async (given, context) => {
    const payload = namesChecked(collection, given);
    const id = typeof payload[idField] === 'string' ? (payload[idField] as string) : context.newId();
    const data = build(without(payload, idField), context);
    return { payload: { ...payload, [idField]: id }, effects: [{ op: 'create', collection, id, data }] };
  };
}

function mergePlanner(collection: string, idField: string): Planner {
  return async (given) => {
    const payload = namesChecked(collection, given);
    const id = requireId(payload, idField);
    return { payload, effects: [{ op: 'merge', collection, id, fields: without(payload, idField) }] };
  };
}

function deletePlanner(collection: string, idField: string): Planner {
  return async (payload) => {
    const id = requireId(payload, idField);
    return { payload, effects: [{ op: 'delete', collection, id }] };
  };
}

export const planCustomerCreate = createPlanner('customers', 'customer_id', (doc, context) => ({
  ...doc,
  orders: [],
  created_at: context.occurredAt.toISOString(),
  _local: true,
}));
export const planCustomerUpdate = mergePlanner('customers', 'customer_id');
export const planCustomerDelete = deletePlanner('customers', 'customer_id');

export const planCategoryCreate = createPlanner('categories', 'category_id', (doc) => ({ ...doc, _local: true }));
export const planCategoryUpdate = mergePlanner('categories', 'category_id');

export function categoryInUseMessage(name: string, count: number): string {
  const one = count === 1;
  return (
    `"${name}" cannot be deleted yet: ${count}${one ? ' product is' : ' products are'} still in it. ` +
    `Move ${one ? 'it' : 'them'} to another category (Edit product), then delete this one.`
  );
}

/** A category that products still use is never deleted, whoever asks: they would point at nothing. */
export async function planCategoryDelete(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const id = requireId(payload, 'category_id');
  const users = await context.findDocs('inventory_items', (doc) => doc.category_id === id, { values: [id] });
  if (users.length > 0) {
    const name = textOf((await context.getDoc('categories', id))?.name);
    throw new PlanError('category_in_use', categoryInUseMessage(name !== '' ? name : 'This category', users.length));
  }
  return { payload, effects: [{ op: 'delete', collection: 'categories', id }] };
}

export async function planInventoryCreate(given: Payload, context: PlanContext): Promise<PlanResult> {
  const payload = namesChecked('inventory_items', given);
  const id = typeof payload.item_id === 'string' ? payload.item_id : context.newId();
  const sku = typeof payload.SKU === 'string' && payload.SKU !== '' ? payload.SKU : defaultSku(id);
  const data: Doc = without(payload, 'item_id', 'price', 'cost_price');
  data.price = nairaToKobo(payload.price);
  data.cost_price = nairaToKobo(payload.cost_price);
  data.SKU = sku;
  data.created_at = context.occurredAt.toISOString();
  data._local = true;
  const variants = normalizeVariants(payload.variant_combinations, sku);
  if (variants.length > 0) {
    data.variant_combinations = variants;
    data.has_variations = true;
    data.quantity_in_stock = variantStockTotal(variants, payload.quantity_in_stock);
  }
  return {
    payload: { ...payload, item_id: id },
    effects: [{ op: 'create', collection: 'inventory_items', id, data }],
  };
}

/**
 * Lays edited variants over the stored ones: an entry with its own code meets
 * the variant of that code, one without meets the variant at its position.
 * Stock and barcodes the edit did not mention are kept.
 */
function mergeVariants(given: unknown[], current: Doc | null, itemId: string): Doc[] {
  const sku = typeof current?.SKU === 'string' ? current.SKU : defaultSku(itemId);
  const existing = variantsOf(current);
  const normalised = normalizeVariants(given, sku);
  return normalised.map((entry, i) => {
    const raw = isRecord(given[i]) ? given[i] : {};
    const hadSku = typeof raw.sku === 'string' && raw.sku !== '';
    const match = hadSku ? existing.find((variant) => variant.sku === entry.sku) : existing[i];
    if (!match) return entry;
    const merged: Doc = { ...match, ...entry, sku: match.sku };
    if (raw.quantity_in_stock === undefined || raw.quantity_in_stock === null) {
      merged.quantity_in_stock = match.quantity_in_stock;
    }
    if (raw.barcode_ref === undefined || raw.barcode_ref === null) merged.barcode_ref = match.barcode_ref;
    return merged;
  });
}

export async function planInventoryUpdate(given: Payload, context: PlanContext): Promise<PlanResult> {
  const payload = namesChecked('inventory_items', given);
  const itemId = requireId(payload, 'item_id');
  const fields: Doc = without(payload, 'item_id', 'price', 'cost_price');
  if (payload.price !== undefined) fields.price = nairaToKobo(payload.price);
  if (payload.cost_price !== undefined) fields.cost_price = nairaToKobo(payload.cost_price);
  if (Array.isArray(payload.variant_combinations)) {
    const current = await context.getDoc('inventory_items', itemId);
    const variants = mergeVariants(payload.variant_combinations, current, itemId);
    fields.variant_combinations = variants;
    fields.has_variations = variants.length > 0;
    fields.quantity_in_stock = variantStockTotal(variants, current?.quantity_in_stock);
  }
  return { payload, effects: [{ op: 'merge', collection: 'inventory_items', id: itemId, fields }] };
}

export async function planInventoryAdjustStock(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const itemId = payload.item_id;
  const quantity = typeof payload.quantity === 'number' ? payload.quantity : Number.NaN;
  if (typeof itemId !== 'string' || itemId === '' || !Number.isInteger(quantity) || quantity === 0) {
    throw new PlanError('bad_adjustment', 'item_id and a non-zero whole quantity are required.');
  }
  const sku = typeof payload.sku === 'string' && payload.sku !== '' ? payload.sku : null;
  const product = await context.getDoc('inventory_items', itemId);
  if (product) {
    const variants = variantsOf(product);
    if (!sku && variants.length > 0) throw new PlanError('variant_required', 'Choose a variant to adjust.');
    if (sku && !variants.some((variant) => variant.sku === sku)) {
      throw new PlanError('variant_not_found', `Variant not found: ${sku}`);
    }
  }
  const effect: Effect = { op: 'inc', collection: 'inventory_items', id: itemId, field: 'quantity_in_stock', by: quantity };
  if (sku) effect.variant_sku = sku;
  return { payload, effects: [effect] };
}

export const planInventoryDelete = deletePlanner('inventory_items', 'item_id');
