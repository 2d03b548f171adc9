// The till's cart arithmetic: lines under the stock cap, variants, the
// whole-sale discount and its spread, taxes and totals, cash and change, and
// the re-check against fresh product records. Pure functions over values: the
// arguments are never changed.

import { lineTax, pricesIncludeTax, taxGroupFor, type LineTax, type TaxConfig, type TaxLine } from '../engine/tax';
import { formatNaira, parseNairaInput, roundHalfUpClean, toKobo, toNaira, type DiscountLike } from './money';

export const CART_ITEM_FIELDS = [
  'id',
  'name',
  'SKU',
  'price',
  'quantity_in_stock',
  'reorder_point',
  'image_url',
  'variant_sku',
  'barcode',
  'barcode_ref',
  'category_id',
  'category_name',
  'tax_group_id',
  'description',
  'is_digital',
  'track_stock',
  'track_inventory',
  'is_service',
] as const;

export interface CartItem {
  id: string;
  name: string;
  price: number;
  SKU?: string | null;
  quantity_in_stock?: number | string | null;
  reorder_point?: number | null;
  image_url?: unknown;
  variant_sku?: string | null;
  barcode?: string | null;
  barcode_ref?: string | null;
  category_id?: string | null;
  category_name?: string | null;
  tax_group_id?: string | null;
  description?: string | null;
  is_digital?: boolean | null;
  track_stock?: boolean | null;
  track_inventory?: boolean | null;
  is_service?: boolean | null;
}

export interface CartLine {
  item: CartItem;
  quantity: number;
}

export interface CartCustomer {
  id: string;
  name: string;
  phone_no?: string | null;
  email?: string | null;
  address?: string | null;
}

export type SaleDiscount = DiscountLike;

export interface Cart {
  lines: CartLine[];
  customer: CartCustomer | null;
  discount: SaleDiscount | null;
}

/** A variant of a product as the screens carry it. */
export interface ProductVariant {
  sku: string;
  combination?: Record<string, unknown>;
  price?: number;
  quantity_in_stock?: number | string | null;
  barcode_ref?: string | null;
  active?: boolean;
  [field: string]: unknown;
}

/** The product record fields the till reads (naira). */
export interface TillProduct extends Partial<Omit<CartItem, 'id' | 'name' | 'price'>> {
  id: string;
  name: string;
  price: number;
  variant_combinations?: unknown[] | null;
  [field: string]: unknown;
}

export function emptyCart(): Cart {
  return { lines: [], customer: null, discount: null };
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** The copy of a product that a cart line keeps: exactly the listed fields it defines. */
export function pickCartItem(product: CartItem | TillProduct): CartItem {
  const source = product as unknown as Record<string, unknown>;
  const copy: Record<string, unknown> = {};
  for (const field of CART_ITEM_FIELDS) if (source[field] !== undefined) copy[field] = source[field];
  return copy as unknown as CartItem;
}

export function lineKey(item: Pick<CartItem, 'id' | 'variant_sku'>): string {
  return `${item.id}|${typeof item.variant_sku === 'string' ? item.variant_sku : ''}`;
}

// ---------------------------------------------------------------- discount

export interface DiscountCheck {
  kobo: number;
  problem: string | null;
}

export const DISCOUNT_PERCENT_PROBLEM = 'A discount must be less than 100%.';
export const DISCOUNT_AMOUNT_PROBLEM = 'A discount must be less than the whole sale.';

export function checkDiscount(subtotalKobo: number, discount: SaleDiscount | null | undefined): DiscountCheck {
  if (!discount || !Number.isFinite(discount.value) || discount.value <= 0 || subtotalKobo <= 0) {
    return { kobo: 0, problem: null };
  }
  if (discount.mode === 'percent') {
    if (discount.value >= 100) return { kobo: 0, problem: DISCOUNT_PERCENT_PROBLEM };
    return { kobo: roundHalfUpClean((subtotalKobo * discount.value) / 100), problem: null };
  }
  const kobo = toKobo(discount.value);
  if (kobo >= subtotalKobo) return { kobo: 0, problem: DISCOUNT_AMOUNT_PROBLEM };
  return { kobo, problem: null };
}

/**
 * Shares of a discount over line totals by largest remainder: the shares add
 * up to the (capped) discount and no line gets more than its own total.
 * BigInt keeps d x total exact for large amounts.
 */
export function spreadDiscount(lineTotalsKobo: readonly number[], discountKobo: number): number[] {
  const totals = lineTotalsKobo.map((t) => BigInt(Math.max(0, Math.round(t))));
  const s = totals.reduce((a, b) => a + b, 0n);
  const wanted = BigInt(Math.max(0, Math.round(discountKobo)));
  if (wanted <= 0n || s <= 0n) return totals.map(() => 0);
  const d = wanted > s ? s : wanted;
  const shares = totals.map((t) => (d * t) / s);
  let r = d - shares.reduce((a, b) => a + b, 0n);
  const order = totals
    .map((t, index) => ({ index, rest: (d * t) % s }))
    .sort((a, b) => (a.rest === b.rest ? a.index - b.index : a.rest > b.rest ? -1 : 1));
  for (const { index } of order) {
    if (r <= 0n) break;
    if (shares[index] < totals[index]) {
      shares[index] += 1n;
      r -= 1n;
    }
  }
  return shares.map(Number);
}

export interface CartDiscount {
  subtotalKobo: number;
  discountKobo: number;
  totalKobo: number;
  lineDiscountsKobo: number[];
  problem: string | null;
}

export interface PricedLine {
  price: number;
  quantity: number;
  taxGroupId?: string | null;
}

export function cartDiscount(lines: readonly PricedLine[], discount: SaleDiscount | null | undefined): CartDiscount {
  const totals = lines.map((line) => toKobo(line.price) * line.quantity);
  const subtotalKobo = totals.reduce((a, b) => a + b, 0);
  const { kobo, problem } = checkDiscount(subtotalKobo, discount);
  return {
    subtotalKobo,
    discountKobo: kobo,
    totalKobo: subtotalKobo - kobo,
    lineDiscountsKobo: spreadDiscount(totals, kobo),
    problem,
  };
}

export const TILL_DISCOUNT_NAME = 'Discount at the till';

export function tillLineDiscount(shareKobo: number): { type: 'manual'; amount: number; name: string } | undefined {
  return shareKobo > 0 ? { type: 'manual', amount: shareKobo, name: TILL_DISCOUNT_NAME } : undefined;
}

// ---------------------------------------------------------------- tax

export interface CartTax {
  lines: (LineTax | null)[];
  totalKobo: number;
  summary: TaxLine[];
  inclusive: boolean;
  addedKobo: number;
}

export interface TaxedLine {
  grossKobo: number;
  quantity: number;
  taxGroupId?: string | null;
}

export function cartTax(config: TaxConfig | null, lines: readonly TaxedLine[], discountKobo: number): CartTax {
  const shares = spreadDiscount(
    lines.map((line) => line.grossKobo),
    discountKobo,
  );
  const taxes = lines.map((line, i) => lineTax(config, line.taxGroupId ?? null, line.grossKobo - shares[i], line.quantity));
  const byId = new Map<string, TaxLine>();
  for (const tax of taxes) {
    for (const part of tax?.lines ?? []) {
      const seen = byId.get(part.tax_id);
      if (seen) seen.amount_kobo += part.amount_kobo;
      else byId.set(part.tax_id, { ...part });
    }
  }
  const positionOf = (id: string): number => {
    const found = config?.taxes.find((tax) => tax.id === id);
    return typeof found?.position === 'number' && Number.isFinite(found.position) ? found.position : 0;
  };
  const summary = [...byId.values()].sort((a, b) => positionOf(a.tax_id) - positionOf(b.tax_id));
  const inclusive = pricesIncludeTax(config);
  const totalKobo = summary.reduce((sum, tax) => sum + tax.amount_kobo, 0);
  return { lines: taxes, totalKobo, summary, inclusive, addedKobo: inclusive ? 0 : totalKobo };
}

export interface CartTotals extends CartDiscount {
  tax: CartTax;
  payableKobo: number;
}

export function cartTotals(
  config: TaxConfig | null,
  lines: readonly PricedLine[],
  discount: SaleDiscount | null | undefined,
): CartTotals {
  const base = cartDiscount(lines, discount);
  const tax = cartTax(
    config,
    lines.map((line) => ({
      grossKobo: toKobo(line.price) * line.quantity,
      quantity: line.quantity,
      taxGroupId: line.taxGroupId ?? null,
    })),
    base.discountKobo,
  );
  return { ...base, tax, payableKobo: base.totalKobo + tax.addedKobo };
}

/** The totals of a cart as the till shows them. */
export function totalsOfCart(config: TaxConfig | null, cart: Cart): CartTotals {
  return cartTotals(
    config,
    cart.lines.map((line) => ({ price: line.item.price, quantity: line.quantity, taxGroupId: line.item.tax_group_id ?? null })),
    cart.discount,
  );
}

// ---------------------------------------------------------------- cash

const QUICK_STEPS = [500, 1000, 5000, 10000, 20000];

/** Up to four round amounts above what is due (naira). */
export function quickCashAmounts(payable: number): number[] {
  const due = toKobo(payable);
  if (!(due > 0)) return [];
  const kept = new Set<number>();
  for (const step of QUICK_STEPS) {
    const stepKobo = step * 100;
    const up = Math.ceil(due / stepKobo) * stepKobo;
    if (up > due) kept.add(up);
  }
  return [...kept].sort((a, b) => a - b).slice(0, 4).map(toNaira);
}

export interface CashChange {
  tendered: number;
  change: number;
  shortBy: number;
  ok: boolean;
}

/** What was handed over, the change and any shortfall; a null text is the exact amount. */
export function cashChange(payable: number, tenderedText: string | null): CashChange {
  const tendered = tenderedText === null ? payable : parseNairaInput(tenderedText) ?? 0;
  const short = Math.max(0, toKobo(payable) - toKobo(tendered));
  const change = short > 0 ? 0 : toNaira(toKobo(tendered) - toKobo(payable));
  return { tendered, change, shortBy: toNaira(short), ok: short === 0 && payable > 0 };
}

// ---------------------------------------------------------------- stock

type StockFlags = Pick<CartItem, 'is_digital' | 'is_service' | 'track_stock' | 'track_inventory' | 'quantity_in_stock'>;

export function tracksStock(item: StockFlags): boolean {
  return !(
    item.is_digital === true ||
    item.is_service === true ||
    item.track_stock === false ||
    item.track_inventory === false
  );
}

function stockNumber(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : Number.NaN;
  return Number.isFinite(n) ? n : 0;
}

/** The most units that may be sold, or null when the item is not counted. */
export function stockLimit(item: StockFlags): number | null {
  if (!tracksStock(item)) return null;
  return Math.max(0, Math.floor(stockNumber(item.quantity_in_stock)));
}

export function roomLeft(limit: number | null, inSale: number): number {
  return limit === null ? Number.POSITIVE_INFINITY : Math.max(0, limit - inSale);
}

export function stockMessage(limit: number, inSale = 0): string {
  if (limit <= 0) return 'Out of stock';
  if (inSale >= limit) return `All ${limit} left in stock are already in this sale`;
  return `Only ${limit} left in stock`;
}

export function capQuantity(wanted: number, limit: number | null): { quantity: number; message: string | null } {
  if (limit === null || wanted <= limit) return { quantity: wanted, message: null };
  return { quantity: limit, message: stockMessage(limit) };
}

export interface StockResult {
  lines: CartLine[];
  quantity: number;
  added: number;
  message: string | null;
}

export function addToCart(lines: readonly CartLine[], item: CartItem | TillProduct, units = 1): StockResult {
  const key = lineKey(item);
  const index = lines.findIndex((line) => lineKey(line.item) === key);
  const held = index >= 0 ? lines[index].quantity : 0;
  const limit = stockLimit(item);
  const room = roomLeft(limit, held);
  if (room <= 0) {
    const next = lines.map((line, i) =>
      i === index ? { ...line, item: { ...line.item, quantity_in_stock: item.quantity_in_stock } } : line,
    );
    return { lines: index >= 0 ? next : [...lines], quantity: held, added: 0, message: stockMessage(limit ?? 0, held) };
  }
  const added = Math.min(units, room);
  const message = added < units && limit !== null ? stockMessage(limit, held) : null;
  const fresh = { item: pickCartItem(item), quantity: held + added };
  const next = index >= 0 ? lines.map((line, i) => (i === index ? fresh : line)) : [...lines, fresh];
  return { lines: next, quantity: held + added, added, message };
}

export function setLineQuantity(lines: readonly CartLine[], key: string, units: number): StockResult {
  const index = lines.findIndex((line) => lineKey(line.item) === key);
  if (index < 0) return { lines: [...lines], quantity: 0, added: 0, message: null };
  const line = lines[index];
  const wanted = Math.max(1, Math.floor(Number.isFinite(units) ? units : 1));
  const capped = capQuantity(wanted, stockLimit(line.item));
  if (capped.quantity <= 0) {
    return { lines: lines.filter((_, i) => i !== index), quantity: 0, added: -line.quantity, message: 'Out of stock' };
  }
  const next = lines.map((l, i) => (i === index ? { ...l, quantity: capped.quantity } : l));
  return { lines: next, quantity: capped.quantity, added: capped.quantity - line.quantity, message: capped.message };
}

/**
 * Moves a line to another variant in its place, under the new variant's cap.
 * When nothing at all would carry over the line is left as it was, so a
 * variant change can never make a line vanish.
 */
export function changeLineVariant(lines: readonly CartLine[], key: string, newItem: CartItem | TillProduct): StockResult {
  const index = lines.findIndex((line) => lineKey(line.item) === key);
  if (index < 0) return { lines: [...lines], quantity: 0, added: 0, message: null };
  const line = lines[index];
  const newKey = lineKey(newItem);
  if (newKey === key) return { lines: [...lines], quantity: line.quantity, added: 0, message: null };
  const otherIndex = lines.findIndex((l) => lineKey(l.item) === newKey);
  const inOther = otherIndex >= 0 ? lines[otherIndex].quantity : 0;
  const limit = stockLimit(newItem);
  const carried = Math.min(line.quantity, roomLeft(limit, inOther));
  const message = carried < line.quantity && limit !== null ? stockMessage(limit, inOther) : null;
  if (carried <= 0) return { lines: [...lines], quantity: line.quantity, added: 0, message };
  const item = pickCartItem(newItem);
  if (otherIndex >= 0) {
    const next = lines
      .map((l, i) => (i === otherIndex ? { item, quantity: inOther + carried } : l))
      .filter((_, i) => i !== index);
    return { lines: next, quantity: inOther + carried, added: carried, message };
  }
  const next = lines.map((l, i) => (i === index ? { item, quantity: carried } : l));
  return { lines: next, quantity: carried, added: carried, message };
}

export function overStockLines(lines: readonly CartLine[]): CartLine[] {
  return lines.filter((line) => {
    const limit = stockLimit(line.item);
    return limit !== null && line.quantity > limit;
  });
}

// ---------------------------------------------------------------- variants

export function activeVariants(product: Pick<TillProduct, 'variant_combinations'>): ProductVariant[] {
  const list = Array.isArray(product.variant_combinations) ? product.variant_combinations : [];
  return list.filter(
    (v): v is ProductVariant => isObject(v) && typeof v.sku === 'string' && v.active !== false,
  );
}

export function variantLabel(variant: ProductVariant): string {
  const values = isObject(variant.combination) ? Object.values(variant.combination).map(String) : [];
  return values.join(' / ') || variant.sku;
}

export function variantPrice(basePrice: number, variant: ProductVariant): number {
  return typeof variant.price === 'number' ? variant.price : basePrice;
}

export function variantStockLimit(product: TillProduct, variant: ProductVariant): number | null {
  return stockLimit({ ...product, quantity_in_stock: variant.quantity_in_stock ?? 0 });
}

export function variantLineItem(product: TillProduct, variant: ProductVariant): TillProduct {
  return {
    ...product,
    name: `${product.name} (${variantLabel(variant)})`,
    SKU: variant.sku,
    variant_sku: variant.sku,
    price: variantPrice(product.price, variant),
    quantity_in_stock: variant.quantity_in_stock ?? 0,
  };
}

export function splitVariantName(item: Pick<CartItem, 'name' | 'variant_sku'>): { name: string; variant: string | null } {
  const name = item.name;
  if (typeof item.variant_sku === 'string' && item.variant_sku && name.endsWith(')')) {
    const cut = name.lastIndexOf(' (');
    if (cut > 0) return { name: name.slice(0, cut), variant: name.slice(cut + 2, -1) };
  }
  return { name, variant: null };
}

export function priceFrom(product: TillProduct): { price: number; varies: boolean } {
  const variants = activeVariants(product);
  if (variants.length === 0) return { price: product.price, varies: false };
  const prices = variants.map((v) => variantPrice(product.price, v));
  const low = Math.min(...prices);
  return { price: low, varies: Math.max(...prices) !== low };
}

export interface VariantOption {
  label: string;
  price: number;
  diffKobo: number;
  stock: number | null;
  left: number | null;
  stockText: string;
  disabled: boolean;
}

export function variantOption(product: TillProduct, variant: ProductVariant, inSale = 0): VariantOption {
  const price = variantPrice(product.price, variant);
  const stock = variantStockLimit(product, variant);
  const left = stock === null ? null : roomLeft(stock, inSale);
  let stockText = '';
  if (stock !== null) {
    if (stock <= 0) stockText = 'Out of stock';
    else if (left === 0) stockText = 'All in this sale';
    else stockText = `${left} left`;
  }
  return {
    label: variantLabel(variant),
    price,
    diffKobo: toKobo(price) - toKobo(product.price),
    stock,
    left,
    stockText,
    disabled: left === 0,
  };
}

// ---------------------------------------------------------------- re-check

export interface LiveState {
  price: number;
  stock: number | null;
}

export function liveLineState(lineItem: CartItem, product: TillProduct): LiveState | null {
  if (typeof lineItem.variant_sku === 'string' && lineItem.variant_sku) {
    const variant = activeVariants(product).find((v) => v.sku === lineItem.variant_sku);
    if (!variant) return null;
    return { price: variantPrice(product.price, variant), stock: variantStockLimit(product, variant) };
  }
  if (activeVariants(product).length > 0) return null;
  return { price: product.price, stock: stockLimit(product) };
}

/** Undefined: cannot tell; null: gone; else the line's live price and stock. */
export type LineLookup = (item: CartItem) => LiveState | null | undefined;

export function recheckCart(lines: readonly CartLine[], lookup: LineLookup): { lines: CartLine[]; notes: string[] } {
  const kept: CartLine[] = [];
  const notes: string[] = [];
  for (const line of lines) {
    const state = lookup(line.item);
    const name = line.item.name;
    if (state === undefined) {
      kept.push(line);
      continue;
    }
    if (state === null) {
      notes.push(`${name} is no longer sold and was taken off the sale.`);
      continue;
    }
    let quantity = line.quantity;
    if (state.stock !== null && state.stock < quantity) {
      if (state.stock <= 0) {
        notes.push(`${name} is out of stock now and was taken off the sale.`);
        continue;
      }
      quantity = state.stock;
      notes.push(`Only ${quantity} of ${name} are left, so the amount was lowered to ${quantity}.`);
    }
    if (toKobo(state.price) !== toKobo(line.item.price)) {
      notes.push(`The price of ${name} is now ${formatNaira(toKobo(state.price))}.`);
    }
    const item: CartItem = { ...line.item, price: state.price };
    if (state.stock !== null) item.quantity_in_stock = state.stock;
    else item.track_stock = false;
    kept.push({ item, quantity });
  }
  return { lines: kept, notes };
}

// ---------------------------------------------------------------- tax preview

function joinNames(names: string[]): string {
  if (names.length <= 1) return names.join('');
  return `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
}

/** One line on the tax of one unit, for the product form. */
export function taxPreviewText(config: TaxConfig | null, groupId: string | null, priceKobo: number): string | null {
  if (!config || !taxGroupFor(config, groupId) || !(priceKobo > 0)) return null;
  const tax = lineTax(config, groupId, priceKobo, 1);
  if (!tax || tax.lines.length === 0) return null;
  const names = joinNames(tax.lines.map((line) => line.name));
  const sum = tax.lines.reduce((total, line) => total + line.amount_kobo, 0);
  if (!tax.prices_include_tax) return `Customer pays ${formatNaira(priceKobo + sum)} with ${names}`;
  if (tax.lines.length === 1) return `Includes ${formatNaira(sum)} ${tax.lines[0].name}`;
  const parts = tax.lines.map((line) => `${line.name} ${formatNaira(line.amount_kobo)}`).join(', ');
  return `Includes ${formatNaira(sum)} tax (${parts})`;
}

// ---------------------------------------------------------------- stored carts

function parseLine(value: unknown): CartLine | null {
  if (!isObject(value) || !isObject(value.item)) return null;
  const item = value.item;
  if (typeof item.id !== 'string' || item.id === '' || typeof item.name !== 'string') return null;
  if (typeof item.price !== 'number' || !Number.isFinite(item.price)) return null;
  const quantity = value.quantity;
  if (typeof quantity !== 'number' || !Number.isInteger(quantity) || quantity <= 0) return null;
  return { item: item as unknown as CartItem, quantity };
}

function parseCustomer(value: unknown): CartCustomer | null {
  if (!isObject(value) || typeof value.name !== 'string' || value.name.trim() === '') return null;
  const customer: CartCustomer = { id: typeof value.id === 'string' ? value.id : '', name: value.name };
  for (const field of ['phone_no', 'email', 'address'] as const) {
    if (typeof value[field] === 'string') customer[field] = value[field] as string;
  }
  return customer;
}

function parseDiscount(value: unknown): SaleDiscount | null {
  if (!isObject(value)) return null;
  if (value.mode !== 'percent' && value.mode !== 'amount') return null;
  if (typeof value.value !== 'number' || !(value.value > 0)) return null;
  return { mode: value.mode, value: value.value };
}

/** A stored cart, read entry by entry; null when it is not a cart at all. */
export function parseCart(value: unknown): Cart | null {
  if (!isObject(value)) return null;
  const lines = Array.isArray(value.lines)
    ? value.lines.map(parseLine).filter((line): line is CartLine => line !== null)
    : [];
  return { lines, customer: parseCustomer(value.customer), discount: parseDiscount(value.discount) };
}

export function cartUnits(cart: Pick<Cart, 'lines'>): number {
  return cart.lines.reduce((sum, line) => sum + line.quantity, 0);
}

/** "3 items · 1 line": the lines are named only when they differ from the units. */
export function cartCountText(cart: Pick<Cart, 'lines'>): string {
  const units = cartUnits(cart);
  const lines = cart.lines.length;
  const count = (n: number, one: string) => `${n} ${one}${n === 1 ? '' : 's'}`;
  return lines === units ? count(units, 'item') : `${count(units, 'item')} · ${count(lines, 'line')}`;
}
