// How stock movements read on the product screens, and the cloud's stock
// transaction rows as the same movement records the engine produces.
import { CORRECTION_REASONS as ENGINE_CORRECTION_REASONS, isRecord, type StockMovement } from '../engine';

export const MOVEMENT_KINDS: readonly { kind: string; label: string }[] = Object.freeze([
  { kind: 'sale', label: 'Sold' },
  { kind: 'return', label: 'Taken back' },
  { kind: 'restock', label: 'Stock added' },
  { kind: 'removal', label: 'Stock removed' },
  { kind: 'correction', label: 'Stock corrected' },
  { kind: 'edit', label: 'Changed when editing' },
  { kind: 'initial', label: 'Starting stock' },
  { kind: 'order', label: 'Used by an order' },
]);

const CORRECTION_LABELS: Record<(typeof ENGINE_CORRECTION_REASONS)[number], string> = {
  damaged: 'Damaged',
  counted: 'Counted again',
  expired: 'Expired',
  other: 'Other',
};

/** Exactly the reasons the engine's stock correction accepts, in its order. */
export const CORRECTION_REASONS: readonly { value: string; label: string }[] = Object.freeze(
  ENGINE_CORRECTION_REASONS.map((value) => ({ value, label: CORRECTION_LABELS[value] })),
);

export function movementKindLabel(kind: string): string {
  return MOVEMENT_KINDS.find((entry) => entry.kind === kind)?.label ?? kind;
}

export function movementReasonText(reason: string | null | undefined): string {
  if (typeof reason !== 'string') return '';
  const text = reason.trim().replace(/^correction:\s*/i, '');
  return text.charAt(0).toUpperCase() + text.slice(1);
}

const MINUS = '\u2212';

export function signedDelta(n: number): string {
  if (n > 0) return `+${n}`;
  if (n < 0) return `${MINUS}${Math.abs(n)}`;
  return '0';
}

export function movementVariantLabel(sku: string | null | undefined, variants: readonly unknown[] | null | undefined): string {
  if (!sku) return '';
  const variant = (variants ?? []).find((entry) => isRecord(entry) && entry.sku === sku) as Record<string, unknown> | undefined;
  const combination = variant && isRecord(variant.combination) ? variant.combination : null;
  const values = combination ? Object.values(combination).filter((value) => typeof value === 'string' && value !== '') : [];
  return values.length > 0 ? values.join(' / ') : sku;
}

export function movementLink(movement: Pick<StockMovement, 'refCollection' | 'refId'>): string | null {
  return movement.refCollection === 'sales' && movement.refId ? `/sales/${encodeURIComponent(movement.refId)}` : null;
}

// Reasons the cloud writes for its own kinds of row; they say nothing the kind does not.
const KIND_REASONS = new Set(['sale', 'return', 'restock', 'new stock']);

export function serverTransactionToMovement(row: Record<string, unknown>): StockMovement {
  const type = typeof row.transaction_type === 'string' ? row.transaction_type.toLowerCase() : '';
  const q = typeof row.quantity === 'number' && !Number.isNaN(row.quantity) ? row.quantity : 0;
  const delta = type === 'sale' ? -Math.abs(q) : type === 'return' ? Math.abs(q) : q;
  const reason = typeof row.reason === 'string' && !KIND_REASONS.has(row.reason.toLowerCase()) ? row.reason : null;
  let kind: string;
  if (type === 'sale' || type === 'return') kind = type;
  else if (type === 'new stock') kind = 'initial';
  else if (reason !== null && reason.toLowerCase().startsWith('correction')) kind = 'correction';
  else kind = delta < 0 ? 'removal' : 'restock';
  const actor = typeof row.actor === 'string' && row.actor !== '' ? row.actor : null;
  return {
    id: `S${String(row.id)}`,
    source: 'server',
    itemId: typeof row.inventory_item_id === 'string' ? row.inventory_item_id : String(row.inventory_item_id ?? ''),
    sku: null,
    itemName: typeof row.item_name === 'string' ? row.item_name : '',
    delta,
    quantityAfter: null,
    kind,
    reason,
    reference: null,
    refCollection: null,
    refId: null,
    operator: actor !== null ? { id: '', name: actor } : null,
    at: typeof row.transaction_date === 'string' ? row.transaction_date : '',
    commandId: null,
    waiting: false,
  };
}
