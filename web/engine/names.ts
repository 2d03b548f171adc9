// Names as the store keeps them. Every way a name comes in (the forms and the
// store API, the product import, documents pulled from the cloud) passes it
// through `cleanName`, so no screen, receipt or file meets a line break, a
// control character or a direction override in one: a name stays on its line
// and cannot turn the text after it around.
import { isRecord, type Doc } from './types';

/** The longest product, variant, category or customer name the store takes, in characters. */
export const NAME_MAX = 120;

// C0 controls, DEL, C1 controls and the Unicode line and paragraph separators:
// each run becomes one space.
const BREAKS = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]+/g;
// Embeddings, overrides and isolates, and their pops: each would turn or
// shield the text around it until its end, so they are dropped.
const DIRECTION_CONTROLS = /[\u202a-\u202e\u2066-\u2069]/g;

/** The text with control characters as spaces and direction controls dropped; not trimmed. */
export function withoutControls(text: string): string {
  return text.replace(DIRECTION_CONTROLS, '').replace(BREAKS, ' ');
}

/** A name as stored: cleaned and trimmed; anything that is not text stays as it is. */
export function cleanName<T>(value: T): T | string {
  return typeof value === 'string' ? withoutControls(value).trim() : value;
}

/** Characters as a person counts them: a letter outside the basic plane is one. */
export const nameLength = (text: string): number => [...text].length;

export const nameTooLong = (value: unknown): boolean => typeof value === 'string' && nameLength(value) > NAME_MAX;

/** The text cut to `max` characters, the last of them "…" when anything was cut. */
export function boundText(text: string, max = NAME_MAX): string {
  const characters = [...text];
  return characters.length <= max ? text : `${characters.slice(0, Math.max(0, max - 1)).join('')}…`;
}

export const NAME_LIMITS = {
  product: `Keep the product name to ${NAME_MAX} characters or fewer.`,
  variant: `Keep each variation name and value to ${NAME_MAX} characters or fewer.`,
  category: `Keep the category name to ${NAME_MAX} characters or fewer.`,
  customer: `Keep the customer's name to ${NAME_MAX} characters or fewer.`,
} as const;

type Fix = (value: unknown) => unknown;

function fixVariants(doc: Doc, fix: Fix): void {
  if (Array.isArray(doc.variations)) {
    doc.variations = doc.variations.map((option) =>
      isRecord(option)
        ? { ...option, name: fix(option.name), ...(Array.isArray(option.values) ? { values: option.values.map(fix) } : {}) }
        : option,
    );
  }
  if (Array.isArray(doc.variant_combinations)) {
    doc.variant_combinations = doc.variant_combinations.map((variant) => {
      if (!isRecord(variant) || !isRecord(variant.combination)) return variant;
      const combination = Object.fromEntries(
        Object.entries(variant.combination).map(([option, value]) => [String(fix(option)), fix(value)]),
      );
      return { ...variant, combination };
    });
  }
}

function fixSale(doc: Doc, fix: Fix): void {
  if (Array.isArray(doc.items)) {
    doc.items = doc.items.map((item) => (isRecord(item) && 'name' in item ? { ...item, name: fix(item.name) } : item));
  }
  if (isRecord(doc.customer_info) && 'name' in doc.customer_info) {
    doc.customer_info = { ...doc.customer_info, name: fix(doc.customer_info.name) };
  }
}

/** The names a document of the collection holds, passed through `fix`; a copy, the rest untouched. */
function fixNames(collection: string, doc: Doc, fix: Fix): Doc {
  const copy: Doc = { ...doc };
  const top = (field: string) => {
    if (field in copy) copy[field] = fix(copy[field]);
  };
  switch (collection) {
    case 'inventory_items':
      top('name');
      fixVariants(copy, fix);
      break;
    case 'categories':
      top('name');
      break;
    case 'customers':
      top('name');
      top('company_name');
      break;
    case 'sales':
      fixSale(copy, fix);
      break;
    default:
      return doc;
  }
  return copy;
}

/** A document or command payload with its names cleaned (what a planner stores). */
export const cleanDocNames = (collection: string, doc: Doc): Doc => fixNames(collection, doc, cleanName);

/**
 * A document pulled from the cloud as this store keeps it: names cleaned and
 * held to the bound (a longer one is cut, ending in "…"), since the server's
 * copy cannot be refused.
 */
export function pulledDoc(collection: string, payload: unknown): unknown {
  if (!isRecord(payload)) return payload;
  return fixNames(collection, payload, (value) => {
    const clean = cleanName(value);
    return typeof clean === 'string' ? boundText(clean) : clean;
  });
}

/** The names of a variant list over the bound, as the store's refusal says; null when all fit. */
export function variantNamesProblem(doc: { variations?: unknown; variant_combinations?: unknown }): string | null {
  let long = false;
  fixVariants({ variations: doc.variations, variant_combinations: doc.variant_combinations }, (value) => {
    if (nameTooLong(value)) long = true;
    return value;
  });
  return long ? NAME_LIMITS.variant : null;
}
