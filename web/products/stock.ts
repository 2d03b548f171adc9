// How stock reads everywhere: a level, a quantity with its unit in the right
// plural, and what the stock is worth.

export type StockLevel = 'out' | 'low' | 'in';

export const UNPLURALISED_UNITS: ReadonlySet<string> = new Set([
  'each', 'ea', 'kg', 'g', 'mg', 'l', 'ml', 'cl', 'dl', 'm', 'cm', 'mm', 'km', 'ft', 'in', 'oz', 'lb', 'lbs', 'pc',
  'pcs', 'dz', 'yd',
]);

const asNumber = (value: unknown): number => {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : 0;
};

export function stockLevel(quantity: unknown, reorderPoint?: number | null): StockLevel {
  const n = asNumber(quantity);
  if (n <= 0) return 'out';
  if (typeof reorderPoint === 'number' && Number.isFinite(reorderPoint) && n <= reorderPoint) return 'low';
  return 'in';
}

/** Units whose plural the ending rules would get wrong ("loafs"). */
const IRREGULAR_PLURALS: ReadonlyMap<string, string> = new Map([
  ['loaf', 'loaves'],
  ['half', 'halves'],
  ['leaf', 'leaves'],
  ['knife', 'knives'],
  ['shelf', 'shelves'],
]);

function pluralWord(word: string): string {
  const irregular = IRREGULAR_PLURALS.get(word.toLowerCase());
  if (irregular) return word === word.toUpperCase() ? irregular.toUpperCase() : word[0] + irregular.slice(1);
  if (word.length < 3 || UNPLURALISED_UNITS.has(word.toLowerCase()) || /[\d.]/.test(word) || /s$/i.test(word)) return word;
  if (/(x|z|ch|sh)$/i.test(word)) return `${word}es`;
  if (/[^aeiou]y$/i.test(word) && /[a-z]y$/i.test(word)) return `${word.slice(0, -1)}ies`;
  return `${word}s`;
}

/** "bottle of water" for 2 reads "bottles of water"; "kg" and "50cl" stay. */
export function pluralUnit(quantity: number, unit: string | null | undefined): string {
  const text = (unit ?? '').trim().replace(/\s+/g, ' ');
  if (text === '' || quantity === 1) return text;
  const [first, ...rest] = text.split(' ');
  return [pluralWord(first), ...rest].join(' ');
}

const COUNT = new Intl.NumberFormat('en-US', { maximumFractionDigits: 3 });

export function quantityWithUnit(quantity: unknown, unit?: string | null): string {
  const n = Math.max(0, asNumber(quantity));
  const unitText = (unit ?? '').trim() === '' ? '' : ` ${pluralUnit(n, unit)}`;
  return `${COUNT.format(n)}${unitText}`;
}

export interface StockValue {
  value: number;
  atCost: boolean;
}

/** Worth in naira: at cost when a cost is known, else at the selling price. */
export function stockValue(quantity: unknown, price: unknown, costPrice?: unknown): StockValue {
  const n = Math.max(0, asNumber(quantity));
  const cost = asNumber(costPrice);
  // Through whole kobo, so the figure is exact for whole stock counts.
  const worth = (naira: number) => Math.round(Number((n * naira * 100).toPrecision(15))) / 100;
  if (cost > 0) return { value: worth(cost), atCost: true };
  return { value: worth(asNumber(price)), atCost: false };
}

/** "#123456" for a receipt reference of seven or more digits; any other reference as it is. */
export function shortReceipt(reference: string | null | undefined): string {
  const text = reference ?? '';
  return /^\d{7,}$/.test(text) ? `#${text.slice(-6)}` : text;
}
