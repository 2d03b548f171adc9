// Product options (size, flavour...) and the rows of their combinations, each
// with its own price and stock.

export interface VariationOption {
  name: string;
  values: string[];
}

export interface VariantRow {
  combination: Record<string, string>;
  /** Only on variants the product already has. */
  sku?: string;
  /** Proposed codes for a new row. */
  SKU?: string;
  barcode?: string;
  /** Naira; absent = the product's. */
  price?: number;
  cost_price?: number;
  quantity_in_stock?: number;
}

export interface ProductVariants {
  variations: VariationOption[];
  variant_combinations: VariantRow[];
}

/** Comma, semicolon, line breaks, the Arabic and the full-width comma; a run counts as one. */
export const VALUE_SEPARATORS = /[,;\n\r\u060C\uFF0C]+/;
/** Pasted text holding one of these is taken as a list. */
export const PASTE_SEPARATORS = /[,;\r\n]/;

const tidy = (text: string) => text.trim().replace(/\s+/g, ' ');

/** Trimmed, inner spaces collapsed, empties and case-insensitive repeats dropped (first spelling kept). */
export function cleanValues(values: readonly string[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const value of values) {
    const text = tidy(value);
    const key = text.toLowerCase();
    if (text === '' || seen.has(key)) continue;
    seen.add(key);
    out.push(text);
  }
  return out;
}

export const splitValues = (text: string): string[] => text.split(VALUE_SEPARATORS);

/** Every combination of the options' values, the first option varying slowest. */
export function combinationsOf(options: readonly VariationOption[]): Record<string, string>[] {
  if (options.length === 0 || options.some((o) => o.values.length === 0)) return [];
  let out: Record<string, string>[] = [{}];
  for (const option of options) {
    out = out.flatMap((partial) => option.values.map((value) => ({ ...partial, [option.name]: value })));
  }
  return out;
}

/** Two combinations are the same row whatever the case or the option order. */
export function combinationKey(combination: Record<string, string>): string {
  return Object.keys(combination)
    .sort()
    .map((name) => `${name}=${combination[name]}`.toLowerCase())
    .join('|');
}

export type RandomSource = () => number;

/** "200" and nine random digits: a proposal for a new variant, not checked against other codes. */
export function variantBarcodeProposal(random: RandomSource = Math.random): string {
  const n = 100_000_000 + Math.floor(random() * 900_000_000);
  return `200${Math.min(n, 999_999_999)}`;
}

export function variantSkuProposal(combination: Record<string, string>): string {
  return `SKU-${Object.values(combination)
    .map((value) => value.replace(/\s+/g, ''))
    .join('-')
    .toUpperCase()}`;
}

/** The rows after the options changed: known combinations keep their data, new ones start fresh. */
export function buildCombinations(
  options: readonly VariationOption[],
  rows: readonly VariantRow[],
  startingStock = 0,
  random: RandomSource = Math.random,
): VariantRow[] {
  const byKey = new Map(rows.map((row) => [combinationKey(row.combination), row]));
  return combinationsOf(options).map((combination) => {
    const known = byKey.get(combinationKey(combination));
    if (known) return { ...known, combination };
    return {
      combination,
      quantity_in_stock: startingStock,
      SKU: variantSkuProposal(combination),
      barcode: variantBarcodeProposal(random),
    };
  });
}

/** Adds an option, or merges its values into an option of the same name (any case). */
export function addOption(options: readonly VariationOption[], name: string, values: readonly string[]): VariationOption[] {
  const title = tidy(name);
  const clean = cleanValues(values);
  if (title === '' || clean.length === 0) return [...options];
  const index = options.findIndex((o) => o.name.toLowerCase() === title.toLowerCase());
  if (index < 0) return [...options, { name: title, values: clean }];
  return options.map((o, i) => (i === index ? { ...o, values: cleanValues([...o.values, ...clean]) } : o));
}

/** Removes one value; an option left without values goes too. */
export function removeValue(options: readonly VariationOption[], optionName: string, value: string): VariationOption[] {
  return options
    .map((o) => (o.name === optionName ? { ...o, values: o.values.filter((v) => v !== value) } : o))
    .filter((o) => o.values.length > 0);
}

/** A price typed for a row or for all: blank or unreadable gives none. */
export function readVariantPrice(text: string): number | undefined {
  const trimmed = text.trim().replace(/,/g, '');
  if (trimmed === '') return undefined;
  const n = Number(trimmed);
  return Number.isFinite(n) && n >= 0 ? n : undefined;
}

/** A stock typed for a row: rounded down, at least 0, 0 when not a number. */
export function readVariantStock(text: string): number {
  const n = Number(text.trim());
  return Number.isFinite(n) ? Math.max(0, Math.floor(n)) : 0;
}

export const variantLabel = (combination: Record<string, string> | undefined, fallback = ''): string => {
  const values = Object.values(combination ?? {}).filter((v) => typeof v === 'string' && v !== '');
  return values.length > 0 ? values.join(' / ') : fallback;
};
