// The largest amounts and counts the store takes. Prices times quantities
// must stay whole numbers that a double holds exactly (below 2^53 kobo), so
// each figure has a ceiling: ₦100,000,000 times 100,000 units is 10^15 kobo,
// which leaves room for the sum of several such lines. The product form and
// the product import ask the same checks; they hold for every caller of the
// store API.

export const MAX_PRICE_NAIRA = 100_000_000;
export const MAX_PRICE_KOBO = MAX_PRICE_NAIRA * 100;
export const MAX_UNITS = 100_000;
/** An amount of money handed over or taken at once: ₦10 billion. */
export const MAX_PAYMENT_KOBO = 1_000_000_000_000;
export const COUNT_NOTE_MAX = 40;

const GROUPED = new Intl.NumberFormat('en-NG');
export const MAX_PRICE_TEXT = `₦${GROUPED.format(MAX_PRICE_NAIRA)}`;
export const MAX_UNITS_TEXT = GROUPED.format(MAX_UNITS);

const tooLarge = (value: unknown, max: number): boolean => typeof value === 'number' && (value > max || value < -max);

/**
 * Whether a naira figure is a whole number of kobo. Read through 15
 * significant digits, so 19.99 (1998.9999999999998 kobo as a double) counts
 * as whole while 0.005 does not: rounding that to a kobo would change the
 * price without a word.
 */
export const fitsKobo = (naira: number): boolean => Number.isInteger(Number((naira * 100).toPrecision(15)));

/** What is wrong with a naira price, or null; anything that is not a finite number is left to the other checks. */
export function priceProblem(value: unknown, label: string): string | null {
  if (tooLarge(value, MAX_PRICE_NAIRA)) return `${label} can be at most ${MAX_PRICE_TEXT}.`;
  if (typeof value === 'number' && Number.isFinite(value) && !fitsKobo(value)) return `${label} can have at most two decimals.`;
  return null;
}

/** What is wrong with a count of units, or null. */
export function unitsProblem(value: unknown, label: string): string | null {
  return tooLarge(value, MAX_UNITS) ? `${label} can be at most ${MAX_UNITS_TEXT}.` : null;
}

const refuse = (problem: string | null): void => {
  if (problem !== null) throw new Error(problem);
};

/** Refuses a count of units above the ceiling. */
export function checkUnits(value: unknown, label: string): void {
  refuse(unitsProblem(value, label));
}

export interface ProductFigures {
  price?: unknown;
  cost_price?: unknown;
  quantity_in_stock?: unknown;
  reorder_point?: unknown;
  reorder_quantity?: unknown;
  variant_combinations?: unknown;
}

/**
 * The first problem with the prices and counts of a product, its variants'
 * included, or null. The product form, the product import and the store API
 * all ask this one check, so each refuses the same figures with the same words.
 */
export function productFiguresProblem(form: ProductFigures): string | null {
  const problem =
    priceProblem(form.price, 'The selling price') ??
    priceProblem(form.cost_price, 'The cost price') ??
    unitsProblem(form.quantity_in_stock, 'Stock') ??
    unitsProblem(form.reorder_point, 'The reorder point') ??
    unitsProblem(form.reorder_quantity, 'The reorder quantity');
  if (problem !== null || !Array.isArray(form.variant_combinations)) return problem;
  for (const variant of form.variant_combinations) {
    if (typeof variant !== 'object' || variant === null) continue;
    const figures = variant as Record<string, unknown>;
    const found =
      priceProblem(figures.price, "A variant's price") ??
      priceProblem(figures.cost_price, "A variant's cost price") ??
      unitsProblem(figures.quantity_in_stock, "A variant's stock");
    if (found !== null) return found;
  }
  return null;
}

/** Refuses a product whose prices or counts the store does not take. */
export function checkProductFigures(form: ProductFigures): void {
  refuse(productFiguresProblem(form));
}

interface SaleFigures {
  items?: readonly { quantity?: unknown; discount?: { amount?: unknown } | null }[];
  payment?: { amount?: unknown } | null;
}

/** The quantities, discounts and payment of a sale request. */
export function checkSaleFigures(sale: SaleFigures): void {
  for (const item of Array.isArray(sale.items) ? sale.items : []) {
    checkUnits(item?.quantity, 'The quantity of one item in a sale');
    if (tooLarge(item?.discount?.amount, MAX_PAYMENT_KOBO)) throw new Error('That discount is too large. Check the amount.');
  }
  if (tooLarge(sale.payment?.amount, MAX_PAYMENT_KOBO)) throw new Error('The amount paid is too large. Check the amount.');
}

/** The refusal of a quantity of stock added at one time that is not a whole number above zero. */
export const RESTOCK_QUANTITY_TEXT = 'Enter a whole number greater than zero.';
