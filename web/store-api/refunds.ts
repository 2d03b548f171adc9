// The refund arithmetic shared by the return dialog, the receipts and the
// reports: what of a sale can still be taken back and what a return refunds.
// Everything is whole kobo; each share is rounded half up on its own.
import { div, fromInt, isRecord, mul, numberOr0, roundHalfUp, roundHalfUpNumber, type LineTax } from '../engine';
import type { RefundBase, RefundLine, ReturnBreakdown, ReturnBreakdownLine, ReturnCheck } from './types';

function addedTaxAmounts(tax: LineTax | Record<string, unknown> | null | undefined): number[] {
  if (!isRecord(tax) || tax.prices_include_tax !== false || !Array.isArray(tax.lines)) return [];
  return tax.lines.map((line) => roundHalfUpNumber(numberOr0(isRecord(line) ? line.amount_kobo : 0)));
}

/** A line's refundable parts: its subtotal and, when tax was added on top, each tax amount. */
export function refundBase(subtotal: number, tax: LineTax | Record<string, unknown> | null | undefined): RefundBase {
  const taxes = addedTaxAmounts(tax);
  if (taxes.length === 0) return { subtotalKobo: subtotal };
  return { subtotalKobo: taxes.reduce((sum, amount) => sum + amount, subtotal), parts: [subtotal, ...taxes] };
}

/**
 * The refund of the first k units of a line: each part's share rounded on its
 * own, so a receipt can show them. The engine refunds a return by the same
 * shares (exact fractions, rounded half up once).
 */
export function refundForUnits(line: { quantity: number; subtotalKobo: number; parts?: number[] }, k: number): number {
  if (!(line.quantity > 0) || !(k > 0)) return 0;
  const n = fromInt(Math.min(k, line.quantity));
  const q = fromInt(line.quantity);
  const share = (amount: number) => roundHalfUp(div(mul(fromInt(amount), n), q));
  return line.parts ? line.parts.reduce((sum, part) => sum + share(part), 0) : share(line.subtotalKobo);
}

/**
 * The refund of k more units of a line of which `before` already came back:
 * what all of them refund less what the earlier ones did, so returning a line
 * piece by piece adds up to exactly what was paid for it, and each piece is
 * what the engine records for it.
 */
export function refundOfReturn(
  line: { quantity: number; subtotalKobo: number; parts?: number[] },
  before: number,
  k: number,
): number {
  if (!(k > 0)) return 0;
  const earlier = Math.max(0, before);
  return refundForUnits(line, earlier + k) - refundForUnits(line, earlier);
}

export interface BreakdownInput {
  status?: unknown;
  totalKobo: number;
  returned_items?: unknown;
  items: RefundLine[];
}

const keyOf = (itemId: unknown, sku: unknown) => `${String(itemId)}|${typeof sku === 'string' ? sku : ''}`;

function mergedLines(items: RefundLine[]): RefundLine[] {
  const byKey = new Map<string, RefundLine>();
  for (const line of items) {
    const key = keyOf(line.item_id, line.sku);
    const seen = byKey.get(key);
    if (!seen) {
      byKey.set(key, { ...line });
      continue;
    }
    // The parts of two lines do not add up part by part, so a merged line refunds by its subtotal.
    byKey.set(key, {
      item_id: seen.item_id,
      name: seen.name,
      sku: seen.sku,
      quantity: seen.quantity + line.quantity,
      subtotalKobo: seen.subtotalKobo + line.subtotalKobo,
    });
  }
  return [...byKey.values()];
}

/** Units returned so far per item and sku; negative counts are ignored. */
export function returnedUnits(returnedItems: unknown): Map<string, number> {
  const units = new Map<string, number>();
  if (!Array.isArray(returnedItems)) return units;
  for (const entry of returnedItems) {
    if (!isRecord(entry)) continue;
    const key = keyOf(entry.item_id, entry.sku);
    units.set(key, (units.get(key) ?? 0) + Math.max(0, numberOr0(entry.quantity)));
  }
  return units;
}

export function returnBreakdown(sale: BreakdownInput): ReturnBreakdown {
  const lines = mergedLines(sale.items);
  const refunded = sale.status === 'refunded';
  const units = returnedUnits(sale.returned_items);
  const unitsOf = (line: RefundLine) => Math.min(line.quantity, units.get(keyOf(line.item_id, line.sku)) ?? 0);
  // A refund recorded without item details (older records) took everything back.
  const wholeSale = refunded && lines.reduce((sum, line) => sum + Math.max(0, unitsOf(line)), 0) <= 0;

  const out: ReturnBreakdownLine[] = lines.map((line) => {
    const returned = !refunded ? 0 : wholeSale ? line.quantity : unitsOf(line);
    const returnedKobo = returned === line.quantity ? line.subtotalKobo : refundForUnits(line, returned);
    return { ...line, returned, remaining: line.quantity - returned, returnedKobo };
  });
  const state = !refunded ? 'none' : out.every((line) => line.remaining === 0) ? 'full' : 'partial';
  const returnedKobo =
    state === 'full' ? sale.totalKobo : Math.min(sale.totalKobo, out.reduce((sum, line) => sum + line.returnedKobo, 0));
  return { state, lines: out, returnedKobo, netKobo: sale.totalKobo - returnedKobo };
}

export function remainingQuantities(breakdown: ReturnBreakdown): number[] {
  return breakdown.lines.map((line) => line.remaining);
}

export interface ReturnRequestLine {
  item_id: string;
  sku?: string;
  quantity: unknown;
}

/** Spreads the requested units over the breakdown's lines: each goes to the first line of its item (and sku). */
export function wantedReturnQuantities(
  lines: readonly RefundLine[],
  requested: readonly ReturnRequestLine[],
): { wanted: number[]; problem: string | null } {
  const wanted = lines.map(() => 0);
  for (const request of requested) {
    const hasSku = typeof request.sku === 'string' && request.sku !== '';
    const index = lines.findIndex((line) => line.item_id === request.item_id && (!hasSku || line.sku === request.sku));
    if (index < 0) return { wanted, problem: 'That item is not on this sale.' };
    wanted[index] += typeof request.quantity === 'number' ? request.quantity : Number.NaN;
  }
  return { wanted, problem: null };
}

const refused = (problem: string): ReturnCheck => ({ lines: [], refundKobo: 0, problem });

/** Checks the counts of a return; a line that says how many came back before is refunded after those. */
export function checkReturnQuantities(
  lines: readonly (RefundLine & { returned?: number })[],
  wanted: readonly number[],
): ReturnCheck {
  const chosen: ReturnCheck['lines'] = [];
  let refundKobo = 0;
  for (const [i, line] of lines.entries()) {
    const value = wanted[i] ?? 0;
    if (!Number.isInteger(value) || value < 0) return refused('Enter whole numbers only.');
    if (value > line.quantity) return refused(`Only ${line.quantity} of ${line.name} were sold.`);
    if (value > 0) {
      chosen.push({ item_id: line.item_id, sku: line.sku, quantity: value });
      refundKobo += refundOfReturn(line, line.returned ?? 0, value);
    }
  }
  if (chosen.length === 0) return refused('Choose at least one item to take back.');
  return { lines: chosen, refundKobo, problem: null };
}

/**
 * The units a return takes back: everything still there, or the requested
 * items, each held to what is left of its line.
 */
export function checkReturnRequest(breakdown: ReturnBreakdown, items?: readonly ReturnRequestLine[]): ReturnCheck {
  let wanted = remainingQuantities(breakdown);
  if (items !== undefined) {
    const spread = wantedReturnQuantities(breakdown.lines, items);
    if (spread.problem !== null) return refused(spread.problem);
    wanted = spread.wanted;
    for (const [i, line] of breakdown.lines.entries()) {
      if (!(wanted[i] > line.remaining)) continue;
      return refused(
        line.returned > 0
          ? `Only ${line.remaining} of ${line.name} can still be taken back (${line.returned} already returned).`
          : `Only ${line.quantity} of ${line.name} were sold.`,
      );
    }
  }
  return checkReturnQuantities(breakdown.lines, wanted);
}
