// The largest amounts and counts the store takes. Prices times quantities
// must stay whole numbers that a double holds exactly (below 2^53 kobo), so
// each figure has a ceiling: ₦100,000,000 times 100,000 units is 10^15 kobo,
// which leaves room for the sum of several such lines. The forms check the
// same limits; these checks hold for every caller of the store API.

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

/** Refuses a naira price above the ceiling; anything else is left to the other checks. */
export function checkPrice(value: unknown, label: string): void {
  if (tooLarge(value, MAX_PRICE_NAIRA)) throw new Error(`${label} can be at most ${MAX_PRICE_TEXT}.`);
}

/** Refuses a count of units above the ceiling. */
export function checkUnits(value: unknown, label: string): void {
  if (tooLarge(value, MAX_UNITS)) throw new Error(`${label} can be at most ${MAX_UNITS_TEXT}.`);
}

interface ProductFigures {
  price?: unknown;
  cost_price?: unknown;
  quantity_in_stock?: unknown;
  reorder_point?: unknown;
  reorder_quantity?: unknown;
  variant_combinations?: unknown;
}

/** The prices and counts of a product form, its variants' included. */
export function checkProductFigures(form: ProductFigures): void {
  checkPrice(form.price, 'The selling price');
  checkPrice(form.cost_price, 'The cost price');
  checkUnits(form.quantity_in_stock, 'Stock');
  checkUnits(form.reorder_point, 'The reorder point');
  checkUnits(form.reorder_quantity, 'The reorder quantity');
  if (!Array.isArray(form.variant_combinations)) return;
  for (const variant of form.variant_combinations) {
    if (typeof variant !== 'object' || variant === null) continue;
    const figures = variant as Record<string, unknown>;
    checkPrice(figures.price, "A variant's price");
    checkPrice(figures.cost_price, "A variant's cost price");
    checkUnits(figures.quantity_in_stock, "A variant's stock");
  }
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
