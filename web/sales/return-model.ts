// What the return dialog works out before anything is recorded: what of the
// sale can still come back, the counts wanted, the problems with them and the
// refund. The arithmetic is the local store's own, so the refund shown is the
// refund recorded.
import { checkReturnQuantities, refundBase, returnBreakdown } from '../store-api/refunds';
import type { ReturnBreakdown, ReturnBreakdownLine, SaleView } from '../store-api/types';
import { toKobo } from '../till/money';

export const RETURN_REASONS = ['Wrong item', 'Damaged or faulty', 'Customer changed their mind', 'Expired', 'Other'] as const;
export const OTHER_REASON = 'Other';
export const NO_ITEM_CHOSEN = 'Choose at least one item to take back.';
export const REASON_NEEDED = 'Say why the goods are coming back.';
export const RETURN_FAILED = 'The return could not be recorded. Nothing was changed.';
export const NO_APPROVER =
  'A manager or the owner approves a return, and none of them can sign in on this computer. Ask one to take the goods back.';

export type ReturnSale = Pick<SaleView, 'id' | 'status' | 'total' | 'items' | 'returned_items'> & Partial<SaleView>;

/** The breakdown of a sale record: naira amounts back to kobo, each line with its refundable base. */
export function saleReturnBreakdown(sale: ReturnSale): ReturnBreakdown {
  return returnBreakdown({
    status: sale.status,
    totalKobo: toKobo(sale.total ?? 0),
    returned_items: sale.returned_items,
    items: (sale.items ?? []).map((item) => ({
      item_id: item.item_id,
      name: item.name,
      sku: item.sku ?? '',
      quantity: typeof item.quantity === 'number' ? item.quantity : 0,
      ...refundBase(toKobo(item.subtotal ?? 0), item.tax),
    })),
  });
}

/** Whole mode takes what is left of each line; otherwise the typed counts, a blank one counting 0. */
export function wantedCounts(lines: readonly ReturnBreakdownLine[], whole: boolean, typed: readonly string[]): number[] {
  return lines.map((line, i) => {
    if (whole) return line.remaining;
    const text = (typed[i] ?? '').trim();
    return text === '' ? 0 : Number(text);
  });
}

export interface CountCheck {
  problem: string | null;
  lines: { item_id: string; sku: string; quantity: number }[];
  refundKobo: number;
}

export function checkCounts(lines: readonly ReturnBreakdownLine[], wanted: readonly number[]): CountCheck {
  const over = lines.findIndex((line, i) => wanted[i] > line.remaining);
  if (over >= 0) {
    const line = lines[over];
    return { problem: `Only ${line.remaining} of ${line.name} can still be taken back.`, lines: [], refundKobo: 0 };
  }
  return checkReturnQuantities(lines, wanted);
}

/** Everything is back once every line has nothing left after this return. */
export function everythingBack(lines: readonly ReturnBreakdownLine[], wanted: readonly number[], check: CountCheck): boolean {
  return check.problem === null && lines.every((line, i) => line.remaining - (wanted[i] ?? 0) === 0);
}

export function reasonText(reason: string, otherWords: string): string {
  return reason === OTHER_REASON ? otherWords.trim() : reason;
}

/** "Sold 3 for ₦…", "Sold 3: all returned" or "Sold 3: 1 returned, 2 left". */
export function lineNote(line: ReturnBreakdownLine, money: (kobo: number) => string): string {
  if (line.returned === 0) return `Sold ${line.quantity} for ${money(line.subtotalKobo)}`;
  if (line.remaining === 0) return `Sold ${line.quantity}: all returned`;
  return `Sold ${line.quantity}: ${line.returned} returned, ${line.remaining} left`;
}

/** "the whole sale" only when everything comes back now and nothing came back before. */
export function takeBackWhat(units: number, allBack: boolean, anythingBefore: boolean): string {
  if (allBack && !anythingBefore) return 'the whole sale';
  return `${units} ${units === 1 ? 'item' : 'items'}`;
}

export function approverRoleWord(role: string): string {
  return role === 'owner' ? 'Owner' : 'Manager';
}
