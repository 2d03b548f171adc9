// Products, categories and customers: engine documents (kobo) to the cloud's
// record shapes (naira), and product forms back to engine payloads.
import { isRecord, roundHalfUpNumber, type Doc, type DocRow, type Payload } from '../engine';
import { capitalised, nairaFromKobo, numberOr, recordOr, textOr, timeField } from './convert';
import type { CategoryView, CustomerView, ProductInput, ProductView } from './types';

/**
 * Variant prices in naira. A variant's price_adjustment is kobo only in the
 * server's documents; one made on this computer still holds the naira the
 * form sent.
 */
export function variantPricesInNaira(variants: unknown[], local: boolean): unknown[] {
  return variants.map((entry) => {
    if (!isRecord(entry)) return entry;
    const copy: Doc = { ...entry };
    if (typeof copy.price === 'number') copy.price = nairaFromKobo(copy.price);
    if (typeof copy.cost_price === 'number') copy.cost_price = nairaFromKobo(copy.cost_price);
    if (!local && typeof copy.price_adjustment === 'number') copy.price_adjustment = nairaFromKobo(copy.price_adjustment);
    return copy;
  });
}

export function toProductView(row: DocRow, categoryNames: ReadonlyMap<string, string>): ProductView {
  const d = row.data;
  const categoryId = textOr(d.category_id, null);
  const known = categoryId !== null ? categoryNames.get(categoryId) : undefined;
  const quantity = numberOr(d.quantity_in_stock, 0);
  const priceKobo = typeof d.price === 'number' && Number.isFinite(d.price) ? roundHalfUpNumber(d.price) : 0;
  const imageUrl = Array.isArray(d.image_url) ? d.image_url : textOr(d.image_url, '');
  return {
    id: row.id,
    SKU: textOr(d.SKU, ''),
    name: textOr(d.name, ''),
    description: textOr(d.description, ''),
    price: nairaFromKobo(d.price),
    pricing_currency: textOr(d.pricing_currency, 'NGN'),
    cost_price: nairaFromKobo(d.cost_price),
    quantity_in_stock: quantity,
    reorder_point: numberOr(d.reorder_point, 0),
    reorder_quantity: numberOr(d.reorder_quantity, 0),
    unit_of_measure: textOr(d.unit_of_measure, ''),
    category_id: categoryId,
    tax_group_id: textOr(d.tax_group_id, null),
    category_name: capitalised(known ?? textOr(d.category_name, '')),
    image_url: imageUrl,
    variations: Array.isArray(d.variations) ? d.variations : [],
    variant_combinations: Array.isArray(d.variant_combinations) ? variantPricesInNaira(d.variant_combinations, d._local === true) : [],
    visible: d.visible === undefined || d.visible === null ? true : Boolean(d.visible),
    slug: textOr(d.slug, ''),
    is_digital: Boolean(d.is_digital),
    created_at: timeField(d.created_at),
    barcode: null,
    barcode_ref: textOr(d.barcode_ref, null),
    weight: numberOr(d.weight, 0.5),
    // From whole kobo, so the figure is exact to the kobo for whole stock counts.
    valuation: roundHalfUpNumber(priceKobo * quantity) / 100,
    updated_at: timeField(d.updated_at),
  };
}

export function toCategoryView(row: DocRow): CategoryView {
  const name = textOr(row.data.name, '');
  return { _id: row.id, id: row.id, name, description: textOr(row.data.description, '') };
}

export function categoryNameMap(categories: readonly DocRow[]): Map<string, string> {
  return new Map(categories.map((row) => [row.id, textOr(row.data.name, '')]));
}

export function toCustomerView(row: DocRow): CustomerView {
  const d = row.data;
  const address = typeof d.address === 'string' ? d.address : recordOr(d.address, '');
  return {
    id: row.id,
    name: textOr(d.name, ''),
    email: textOr(d.email, null),
    phone_no: textOr(d.phone_no, textOr(d.phone, null)),
    address,
    created_at: timeField(d.created_at) ?? '',
    account_type: textOr(d.account_type, 'individual'),
    company_name: textOr(d.company_name, null),
    billing_cycle: textOr(d.billing_cycle, 'per_order'),
    payment_terms_days: numberOr(d.payment_terms_days, 0),
    metadata: recordOr(d.metadata, {}),
  };
}

/** Variant records without their product-level codes, which the engine hands out afresh. */
export function withoutVariantCodes(variants: readonly unknown[]): Doc[] {
  return variants.filter(isRecord).map((entry) => {
    const copy: Doc = { ...entry };
    delete copy.SKU;
    delete copy.barcode;
    return copy;
  });
}

const nonEmptyList = (value: unknown): value is unknown[] => Array.isArray(value) && value.length > 0;
const filledText = (value: unknown): value is string => typeof value === 'string' && value !== '';

/** The "inventory.create" payload of a product form; prices stay in naira for the planner to convert. */
export function productCreatePayload(form: ProductInput): Payload {
  const payload: Payload = {
    name: form.name,
    description: form.description ?? '',
    price: form.price,
    cost_price: form.cost_price ?? 0,
    quantity_in_stock: form.quantity_in_stock,
    reorder_point: form.reorder_point ?? 0,
    reorder_quantity: form.reorder_quantity ?? 0,
    unit_of_measure: form.unit_of_measure ?? '',
    category_id: form.category_id,
    image_url: form.image_url ?? '',
    visible: form.visible ?? true,
    is_digital: form.is_digital ?? false,
  };
  if (filledText(form.SKU)) payload.SKU = form.SKU;
  if (filledText(form.tax_group_id)) payload.tax_group_id = form.tax_group_id;
  if (filledText(form.barcode_ref)) payload.barcode_ref = form.barcode_ref;
  if (form.weight !== undefined && form.weight !== null) payload.weight = form.weight;
  if (nonEmptyList(form.variations)) payload.variations = form.variations;
  if (nonEmptyList(form.variant_combinations)) payload.variant_combinations = withoutVariantCodes(form.variant_combinations);
  return payload;
}

const EDITED_FIELDS = [
  'SKU',
  'name',
  'description',
  'price',
  'cost_price',
  'reorder_point',
  'reorder_quantity',
  'unit_of_measure',
  'category_id',
  'image_url',
  'visible',
  'is_digital',
  'barcode_ref',
] as const;

export interface ProductEditChanges {
  update: Payload | null;
  stockDelta: number | null;
  variantsChanged: boolean;
}

const listJson = (value: unknown): string => JSON.stringify(Array.isArray(value) ? value : []);

/**
 * What an edit form changes. Plain fields are sent whenever the form has them;
 * variant lists only when they differ, so an edit that leaves them alone does
 * not make the engine re-merge every variant. A form without a variant list
 * at all leaves the variants as they are rather than removing them.
 */
export function productEditChanges(form: ProductInput & { id: string }, current: ProductView): ProductEditChanges {
  const fields: Payload = {};
  const given = form as unknown as Record<string, unknown>;
  for (const field of EDITED_FIELDS) {
    const value = given[field];
    if (value !== undefined && value !== null) fields[field] = value;
  }
  if ('tax_group_id' in form) fields.tax_group_id = form.tax_group_id ?? null;
  let variantsChanged = false;
  if (form.variations !== undefined && listJson(form.variations) !== listJson(current.variations)) {
    fields.variations = Array.isArray(form.variations) ? form.variations : [];
    variantsChanged = true;
  }
  if (form.variant_combinations !== undefined && listJson(form.variant_combinations) !== listJson(current.variant_combinations)) {
    fields.variant_combinations = withoutVariantCodes(Array.isArray(form.variant_combinations) ? form.variant_combinations : []);
    variantsChanged = true;
  }
  const stock = form.quantity_in_stock;
  const stockGiven = typeof stock === 'number' && Number.isFinite(stock) && stock !== current.quantity_in_stock;
  const stockDelta = stockGiven ? stock - current.quantity_in_stock : null;
  const update = Object.keys(fields).length > 0 ? { item_id: form.id, ...fields } : null;
  return { update, stockDelta, variantsChanged };
}

export function hasVariants(doc: Doc): boolean {
  return nonEmptyList(doc.variant_combinations) || nonEmptyList(doc.variations);
}

/** Why a category that still holds products cannot go yet. */
