// The new delivery order form: its lines, totals and the request it sends.

export interface OrderProduct {
  id: string;
  name: string;
  price: number;
  quantity_in_stock?: number;
}

export interface OrderLine {
  product: OrderProduct;
  quantity: string;
}

const DAY_MS = 86_400_000;

/** Three days ahead by the UTC calendar. */
export function orderDefaultDueDay(now = Date.now()): string {
  return new Date(now + 3 * DAY_MS).toISOString().slice(0, 10);
}

/** The whole number a quantity text starts with; 0 when none. */
export function lineQuantity(text: string): number {
  const n = Number.parseInt(text, 10);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

/** Digits only, at most 5 of them. */
export const cleanQuantity = (typed: string): string => typed.replace(/\D/g, '').slice(0, 5);

export function addOrderLine(lines: readonly OrderLine[], product: OrderProduct): OrderLine[] {
  if (lines.some((l) => l.product.id === product.id)) {
    return lines.map((l) => (l.product.id === product.id ? { ...l, quantity: String(lineQuantity(l.quantity) + 1) } : l));
  }
  return [...lines, { product, quantity: '1' }];
}

export const orderLinesCount = (lines: readonly OrderLine[]): number =>
  lines.reduce((sum, l) => sum + lineQuantity(l.quantity), 0);

/** The total in kobo: each price in whole kobo times its quantity. */
export const orderLinesKobo = (lines: readonly OrderLine[]): number =>
  lines.reduce((sum, l) => sum + Math.round((Number(l.product.price) || 0) * 100) * lineQuantity(l.quantity), 0);

export interface NewOrderForm {
  customerId: string | null;
  dueDay: string;
  place: string;
  note: string;
  lines: OrderLine[];
}

export function canCreateOrder(form: NewOrderForm): boolean {
  return Boolean(
    form.customerId &&
      form.lines.length > 0 &&
      form.lines.every((l) => lineQuantity(l.quantity) >= 1) &&
      form.dueDay &&
      form.place.trim(),
  );
}

export function newOrderBody(form: NewOrderForm, now = new Date()): Record<string, unknown> {
  const place = form.place.trim();
  return {
    eta: `${form.dueDay}T00:00:00.000Z`,
    timeline: [{ date: now.toISOString(), status: 'processing', note: form.note.trim(), location: place }],
    items: form.lines.map((l) => ({ item_id: l.product.id, name: l.product.name, quantity: lineQuantity(l.quantity) })),
    location: place,
  };
}
