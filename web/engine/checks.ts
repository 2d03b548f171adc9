// Checks and the line lookup shared by the planners.
import type { IncEffect } from './effects';
import type { DocHint, PlanContext } from './plan-context';
import { PlanError } from './plan-error';
import { isRecord, type Doc } from './types';

/** A text that is not blank, as given (not trimmed). */
export function nonBlankText(value: unknown): string | undefined {
  return typeof value === 'string' && value.trim() !== '' ? value : undefined;
}

/** Any text, an empty one included. */
export function textOrNothing(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

export const isPlainRecord = isRecord;

export function wholeNumber(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isInteger(value) ? value : undefined;
}

/**
 * The largest figures a command may carry: a count of units on one line, and
 * an amount of money in kobo (₦10 billion). Kept below 2^53 with room for the
 * sums of many lines, so every total stays an exact whole number.
 */
export const MAX_LINE_UNITS = 100_000;
export const MAX_AMOUNT_KOBO = 1_000_000_000_000;

/** A whole number from `min` to `max`, or undefined. */
export function wholeWithin(value: unknown, min: number, max: number): number | undefined {
  const n = wholeNumber(value);
  return n !== undefined && n >= min && n <= max ? n : undefined;
}

export const TOO_MANY_UNITS = `Item quantity can be at most ${MAX_LINE_UNITS.toLocaleString('en-NG')}.`;
export const TOO_MUCH_MONEY = `An amount can be at most ₦${(MAX_AMOUNT_KOBO / 100).toLocaleString('en-NG')}.`;

const ZONE = /(?:[zZ]|[+-]\d{2}:?\d{2})$/;
const CALENDAR_DAY = /^(\d{4})-(\d{2})-(\d{2})/;

/** Whether a text that starts with a calendar date names a day that exists (no 30 February). */
function realCalendarDay(text: string): boolean {
  const day = CALENDAR_DAY.exec(text);
  if (!day) return true;
  const [year, month, date] = [Number(day[1]), Number(day[2]), Number(day[3])];
  if (month < 1 || month > 12 || date < 1) return false;
  return date <= new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** ISO time text with milliseconds and "Z"; a bare date means midnight UTC. */
export function parsePlanDate(text: string): string {
  let candidate: string;
  if (text.includes('T')) {
    const zone = ZONE.exec(text);
    if (!zone) candidate = text + 'Z';
    else if (zone[0] === 'z') candidate = text.slice(0, -1) + 'Z';
    else if (/^[+-]\d{4}$/.test(zone[0])) candidate = `${text.slice(0, -2)}:${text.slice(-2)}`;
    else candidate = text;
  } else {
    candidate = text + 'T00:00:00Z';
  }
  // The parser rolls an impossible day over into the next month; refuse it instead.
  const ms = realCalendarDay(text) ? Date.parse(candidate) : Number.NaN;
  if (Number.isNaN(ms)) throw new PlanError('bad_date', `Not a date: ${text}`);
  return new Date(ms).toISOString();
}

export interface Variant extends Doc {
  sku: string;
}

/** The product's variants that can be addressed: objects with a text sku. */
export function variantsOf(product: Doc | null | undefined): Variant[] {
  const list = product?.variant_combinations;
  if (!Array.isArray(list)) return [];
  return list.filter((entry): entry is Variant => isRecord(entry) && typeof entry.sku === 'string');
}

export interface CommandLine {
  item_id?: unknown;
  sku?: unknown;
  barcode?: unknown;
  name?: unknown;
  quantity?: unknown;
  [field: string]: unknown;
}

export interface ResolvedItem {
  id: string;
  data: Doc;
  variant: Variant | null;
}

const given = (value: unknown): boolean => value !== undefined && value !== null;

function matchesLine(product: Doc, line: CommandLine): boolean {
  const variants = variantsOf(product);
  if (given(line.sku) && (product.SKU === line.sku || variants.some((v) => v.sku === line.sku))) return true;
  if (
    given(line.barcode) &&
    (product.barcode_ref === line.barcode ||
      product.barcode === line.barcode ||
      variants.some((v) => v.barcode_ref === line.barcode))
  ) {
    return true;
  }
  return given(line.name) && product.name === line.name;
}

/** Every value a command line can name a product by (matchesLine compares against these and no others). */
export function productLookupValues(product: Doc): unknown[] {
  const values: unknown[] = [product.SKU, product.barcode_ref, product.barcode, product.name];
  for (const variant of variantsOf(product)) values.push(variant.sku, variant.barcode_ref);
  return values;
}

const lookupable = (value: unknown): value is string | number =>
  typeof value === 'string' || (typeof value === 'number' && Number.isFinite(value));

/** The values a line looks a product up by; none when one of them is of a kind no hint can carry. */
function lineHint(line: CommandLine): DocHint | undefined {
  const values = [line.sku, line.barcode, line.name].filter(given);
  if (!values.every(lookupable)) return undefined;
  return { values: values as (string | number)[] };
}

function describeLine(line: CommandLine): string {
  for (const value of [line.name, line.sku, line.barcode, line.item_id]) {
    if (given(value)) return String(value);
  }
  return '?';
}

/** The product and variant a command line means. */
export async function resolveLineItem(context: PlanContext, line: CommandLine): Promise<ResolvedItem> {
  const quantity = line.quantity;
  if (typeof quantity !== 'number' || !Number.isInteger(quantity) || quantity <= 0) {
    throw new PlanError('bad_quantity', 'Item quantity must be a positive whole number.');
  }
  if (quantity > MAX_LINE_UNITS) throw new PlanError('bad_quantity', TOO_MANY_UNITS);
  let found: { id: string; data: Doc } | null = null;
  if (typeof line.item_id === 'string' && line.item_id !== '') {
    const doc = await context.getDoc('inventory_items', line.item_id);
    if (doc) found = { id: line.item_id, data: doc };
  }
  if (!found) {
    const matches = await context.findDocs('inventory_items', (data) => matchesLine(data, line), lineHint(line));
    if (matches.length === 0) throw new PlanError('item_not_found', `Item not found: ${describeLine(line)}`);
    found = matches[0];
  }
  const variants = variantsOf(found.data);
  let variant = variants.find((v) => v.sku === line.sku) ?? null;
  if (!variant && given(line.barcode)) variant = variants.find((v) => v.barcode_ref === line.barcode) ?? null;
  if (!variant && variants.length > 0) {
    if (given(line.sku) && found.data.SKU !== line.sku) {
      throw new PlanError('variant_not_found', `Variant not found: ${String(line.sku)}`);
    }
    throw new PlanError('variant_required', 'Choose a variant for this item.');
  }
  return { id: found.id, data: found.data, variant };
}

export function stockIncEffect(itemId: string, variant: { sku: string } | null, n: number): IncEffect {
  const effect: IncEffect = { op: 'inc', collection: 'inventory_items', id: itemId, field: 'quantity_in_stock', by: n };
  if (variant) effect.variant_sku = variant.sku;
  return effect;
}
