// The product form's record, its checks, the payloads it builds and the
// store's own barcode numbers. Everything here is text in, values out.

import { cleanName, NAME_LIMITS, nameTooLong } from '../engine/names';
import type { ProductInput, ProductView } from '../store-api/types';
import type { ProductVariants, RandomSource, VariantRow, VariationOption } from './variations';
import { productFiguresProblem } from '../store-api/limits';

export interface ProductFormValues {
  name: string;
  description: string;
  price: string;
  cost_price: string;
  quantity_in_stock: string;
  reorder_point: string;
  reorder_quantity: string;
  unit_of_measure: string;
  category_id: string;
  tax_group_id: string;
  SKU: string;
  barcode: string;
  image_url: string;
}

export function emptyProductForm(): ProductFormValues {
  return {
    name: '',
    description: '',
    price: '',
    cost_price: '',
    quantity_in_stock: '0',
    reorder_point: '0',
    reorder_quantity: '0',
    unit_of_measure: 'pcs',
    category_id: '',
    tax_group_id: '',
    SKU: '',
    barcode: '',
    image_url: '',
  };
}

export type ProductMode = 'create' | 'edit';

/** A product record as the screens receive it; cloud records may leave fields out. */
export type LoadedProduct = Partial<ProductView> & { id: string; [field: string]: unknown };

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const countText = (value: unknown) => (finite(value) ? String(value) : '0');

export function formFromProduct(product: LoadedProduct): ProductFormValues {
  const image = Array.isArray(product.image_url) ? product.image_url[0] : product.image_url;
  return {
    name: text(product.name),
    description: text(product.description),
    price: finite(product.price) ? String(product.price) : '',
    cost_price: finite(product.cost_price) && product.cost_price !== 0 ? String(product.cost_price) : '',
    quantity_in_stock: countText(product.quantity_in_stock),
    reorder_point: countText(product.reorder_point),
    reorder_quantity: countText(product.reorder_quantity),
    unit_of_measure: text(product.unit_of_measure),
    category_id: text(product.category_id),
    tax_group_id: text(product.tax_group_id),
    SKU: text(product.SKU),
    barcode: text(product.barcode_ref),
    image_url: text(image),
  };
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function variantsFromProduct(product: LoadedProduct | null | undefined): ProductVariants {
  const options: VariationOption[] = (Array.isArray(product?.variations) ? product.variations : [])
    .filter(isRecord)
    .filter((o) => typeof o.name === 'string' && Array.isArray(o.values))
    .map((o) => ({ name: o.name as string, values: (o.values as unknown[]).map(String) }));
  const rows: VariantRow[] = (Array.isArray(product?.variant_combinations) ? product.variant_combinations : [])
    .filter(isRecord)
    .filter((v) => typeof v.sku === 'string')
    .map((v) => {
      const row: VariantRow = {
        combination: isRecord(v.combination) ? (v.combination as Record<string, string>) : {},
        sku: v.sku as string,
        SKU: v.sku as string,
        quantity_in_stock: finite(v.quantity_in_stock) ? v.quantity_in_stock : 0,
      };
      if (typeof v.barcode_ref === 'string') row.barcode = v.barcode_ref;
      if (finite(v.price)) row.price = v.price;
      if (finite(v.cost_price)) row.cost_price = v.cost_price;
      return row;
    });
  return { variations: options, variant_combinations: rows };
}

// ------------------------------------------------------------------ checks

/**
 * Amounts and counts are taken only as plain digits: "1e3" reads as 1,000 to
 * a number but as 1 to the payload, which takes the digits at the start.
 */
const PLAIN_AMOUNT = /^(\d+(\.\d*)?|\.\d+)$/;
const PLAIN_COUNT = /^\d+$/;

export const PRICE_DIGITS_TEXT = 'Write the selling price in digits, with at most two decimals, like 1500 or 1500.50.';
export const COST_DIGITS_TEXT = 'Write the cost price in digits, with at most two decimals, like 1500 or 1500.50.';

/** The number fields of the form, which the page can report as holding text it could not read. */
export type NumberField = 'price' | 'cost_price' | 'quantity_in_stock' | 'reorder_point' | 'reorder_quantity';
export const NUMBER_FIELDS: readonly NumberField[] = ['price', 'cost_price', 'quantity_in_stock', 'reorder_point', 'reorder_quantity'];

export interface FormCheckExtras {
  /** The variant rows of the form, whose prices and stock the store limits too. */
  variants?: ProductVariants | null;
  /**
   * Number fields whose typing the field could not read (letters in a number
   * field): such a field reports an empty value, which must not pass as blank.
   */
  unreadable?: ReadonlySet<NumberField>;
}

const negative = (value: string) => Number(value) < 0;
/** Not a number at all, even to Number(): letters, or a field that could not read its typing. */
const notNumber = (value: string) => value === '' || !Number.isFinite(Number(value));

/** The first problem of the form, or null. */
export function validateProductForm(form: ProductFormValues, mode: ProductMode, extras: FormCheckExtras = {}): string | null {
  const unreadable = extras.unreadable ?? new Set<NumberField>();
  const price = form.price.trim();
  const cost = form.cost_price.trim();
  const stock = form.quantity_in_stock.trim() === '' ? '0' : form.quantity_in_stock.trim();
  const reorderPoint = form.reorder_point.trim();
  const reorderQuantity = form.reorder_quantity.trim();
  if (form.name.trim() === '') return 'Enter the product name.';
  if (nameTooLong(cleanName(form.name))) return NAME_LIMITS.product;
  if (form.category_id === '') return 'Choose a category (or add a new one).';
  if (unreadable.has('price') || notNumber(price) || negative(price)) return 'Enter the selling price (0 or more).';
  if (!PLAIN_AMOUNT.test(price)) return PRICE_DIGITS_TEXT;
  if (unreadable.has('cost_price') || (cost !== '' && (notNumber(cost) || negative(cost)))) return 'The cost price must be a number, 0 or more.';
  if (cost !== '' && !PLAIN_AMOUNT.test(cost)) return COST_DIGITS_TEXT;
  if (mode === 'create' && (unreadable.has('quantity_in_stock') || !PLAIN_COUNT.test(stock))) {
    return 'Stock must be a whole number, 0 or more.';
  }
  if (unreadable.has('reorder_point') || (reorderPoint !== '' && !PLAIN_COUNT.test(reorderPoint))) {
    return 'Reorder point must be a whole number, 0 or more.';
  }
  if (unreadable.has('reorder_quantity') || (reorderQuantity !== '' && !PLAIN_COUNT.test(reorderQuantity))) {
    return 'Reorder quantity must be a whole number, 0 or more.';
  }
  return productFiguresProblem({
    price: Number(price),
    cost_price: cost === '' ? undefined : Number(cost),
    quantity_in_stock: mode === 'create' ? Number(stock) : undefined,
    reorder_point: reorderPoint === '' ? undefined : Number(reorderPoint),
    reorder_quantity: reorderQuantity === '' ? undefined : Number(reorderQuantity),
    variant_combinations: extras.variants?.variant_combinations,
  });
}

/** The decimal number at the start of the text, 0 when there is none. */
export function amountOf(value: string): number {
  const match = /^\s*-?\d+(\.\d+)?|^\s*-?\.\d+/.exec(value);
  return match ? Number(match[0]) : 0;
}

/** The whole number at the start of the text, 0 when there is none. */
export function countOf(value: string): number {
  const match = /^\s*-?\d+/.exec(value);
  return match ? Number(match[0]) : 0;
}

// ------------------------------------------------------------------ payloads

export function createProductPayload(form: ProductFormValues, variants: ProductVariants): ProductInput {
  const payload: ProductInput = {
    name: form.name.trim(),
    price: amountOf(form.price),
    quantity_in_stock: countOf(form.quantity_in_stock),
    reorder_point: countOf(form.reorder_point),
    reorder_quantity: countOf(form.reorder_quantity),
    category_id: form.category_id,
  };
  if (form.description !== '') payload.description = form.description;
  if (form.cost_price !== '') payload.cost_price = amountOf(form.cost_price);
  if (form.unit_of_measure !== '') payload.unit_of_measure = form.unit_of_measure;
  if (form.tax_group_id !== '') payload.tax_group_id = form.tax_group_id;
  if (form.SKU !== '') payload.SKU = form.SKU;
  if (form.barcode.trim() !== '') payload.barcode_ref = form.barcode.trim();
  if (form.image_url !== '') payload.image_url = form.image_url;
  if (variants.variations.length > 0) payload.variations = variants.variations;
  if (variants.variant_combinations.length > 0) payload.variant_combinations = variants.variant_combinations;
  return payload;
}

const json = (value: unknown) => JSON.stringify(value);

/** Whether the editor's variants differ from those the product was loaded with. */
export function variantsDiffer(variants: ProductVariants, product: LoadedProduct | null | undefined): boolean {
  const base = variantsFromProduct(product);
  if (json(variants.variations) !== json(base.variations)) return true;
  const rows = variants.variant_combinations;
  if (rows.length !== base.variant_combinations.length) return true;
  return rows.some((row, i) => {
    const old = base.variant_combinations[i];
    return (
      row.sku !== old.sku ||
      json(row.combination) !== json(old.combination) ||
      (row.price ?? 0) !== (old.price ?? 0) ||
      (row.cost_price ?? 0) !== (old.cost_price ?? 0) ||
      (row.barcode ?? '') !== (old.barcode ?? '')
    );
  });
}

/** An edit that drops variants the product has today (their stock goes with them). */
export function removesVariants(variants: ProductVariants, product: LoadedProduct | null | undefined): boolean {
  const kept = new Set(variants.variant_combinations.map((row) => row.sku).filter(Boolean));
  return variantsFromProduct(product).variant_combinations.some((row) => row.sku && !kept.has(row.sku));
}

function updateRows(rows: readonly VariantRow[]): Record<string, unknown>[] {
  return rows.map((row) => {
    if (row.sku) {
      const out: Record<string, unknown> = { combination: row.combination, sku: row.sku, price: row.price, cost_price: row.cost_price };
      if (row.barcode) out.barcode_ref = row.barcode;
      return out;
    }
    return { combination: row.combination, price: row.price, cost_price: row.cost_price, quantity_in_stock: row.quantity_in_stock ?? 0 };
  });
}

/** The edit's payload: stock is never part of it; codes left blank keep what is stored. */
export function updateProductPayload(
  id: string,
  form: ProductFormValues,
  variants: ProductVariants,
  product: LoadedProduct | null | undefined,
): ProductInput & { id: string } {
  const payload: ProductInput & { id: string } = {
    id,
    name: form.name.trim(),
    description: form.description,
    price: amountOf(form.price),
    cost_price: form.cost_price === '' ? 0 : amountOf(form.cost_price),
    reorder_point: countOf(form.reorder_point),
    reorder_quantity: countOf(form.reorder_quantity),
    unit_of_measure: form.unit_of_measure,
    category_id: form.category_id,
    image_url: form.image_url,
  };
  const loadedGroup = text(product?.tax_group_id);
  if (form.tax_group_id !== loadedGroup) payload.tax_group_id = form.tax_group_id === '' ? null : form.tax_group_id;
  if (form.SKU.trim() !== '') payload.SKU = form.SKU.trim();
  if (form.barcode.trim() !== '') payload.barcode_ref = form.barcode.trim();
  if (variantsDiffer(variants, product)) {
    payload.variations = variants.variations;
    payload.variant_combinations = updateRows(variants.variant_combinations);
  }
  return payload;
}

// ------------------------------------------------------------------ barcodes

export function ean13CheckDigit(twelveDigits: string): number {
  let sum = 0;
  for (let i = 0; i < 12; i += 1) sum += Number(twelveDigits[i]) * (i % 2 === 0 ? 1 : 3);
  return (10 - (sum % 10)) % 10;
}

/** A 13-digit in-store code beginning 200 that is not in `avoid`; empty after 20 collisions. */
export function makeStoreBarcode(random: RandomSource = Math.random, avoid: ReadonlySet<string> = new Set()): string {
  for (let attempt = 0; attempt < 20; attempt += 1) {
    let digits = '200';
    for (let i = 0; i < 9; i += 1) digits += String(Math.min(9, Math.floor(random() * 10)));
    const code = `${digits}${ean13CheckDigit(digits)}`;
    if (!avoid.has(code)) return code;
  }
  return '';
}
