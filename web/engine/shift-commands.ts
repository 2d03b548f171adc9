// The shift side of enqueue: which shift a sale or return belongs to, the four
// shift commands, and the entry written beside a sale or return. All of it runs
// inside the command's transaction, so a refusal leaves nothing behind.
import type { TxHandle } from './driver';
import { deleteMeta } from './meta';
import { PlanError } from './plan-error';
import type { Payload } from './plan-context';
import { closeDraftKey, newestOpenShift, parseShiftSettings, readShiftSettings, summaryFor, type ShiftSettings } from './shift-store';
import { numberOr0, operatorJson, parseOperator, roundHalfUpNumber, type OperatorRef } from './types';

export interface ShiftCommandContext {
  newId(): string;
  occurredAt: Date;
  operator: OperatorRef | null;
  commandId: string;
  deviceId: string;
}

type ShiftRow = Record<string, unknown>;

/** Opener and operator compared by id; a missing one counts as the id none, so two missing ones match. */
function sameOperator(openedBy: unknown, operator: OperatorRef | null): boolean {
  return (parseOperator(openedBy)?.id ?? null) === (operator?.id ?? null);
}

function openerName(row: ShiftRow): string {
  return parseOperator(row.opened_by)?.name ?? 'Someone else';
}

/**
 * The shift a sale or return joins: the open shift of this till when it is
 * the operator's own or tills are shared, else none, unless shifts are
 * required, in which case the sale is refused.
 */
export async function shiftForSale(
  tx: TxHandle,
  operator: OperatorRef | null,
  settings?: ShiftSettings,
  openShift?: ShiftRow | null,
): Promise<string | null> {
  const current = settings ?? (await readShiftSettings(tx));
  const shift = openShift !== undefined ? openShift : await newestOpenShift(tx);
  if (!shift) {
    if (current.requireShift) {
      throw new PlanError('shift_required', 'Start your shift to sell. Count the cash in your drawer first.');
    }
    return null;
  }
  if (!current.sharedTills && !sameOperator(shift.opened_by, operator)) {
    if (current.requireShift) {
      throw new PlanError(
        'shift_not_yours',
        `${openerName(shift)}'s shift is open on this till. Ask them to end it, or ask a manager to close it, then start your own shift.`,
      );
    }
    return null;
  }
  return String(shift.id);
}

/** ₦10 billion: far beyond any drawer, well within what sums of kobo keep exact. */
export const MAX_DRAWER_KOBO = 1_000_000_000_000;

function wholeKobo(value: unknown, label: string): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value < 0) {
    throw new PlanError('bad_amount', `${label} must be a whole number of kobo, zero or more.`);
  }
  if (value > MAX_DRAWER_KOBO) throw new PlanError('bad_amount', `${label} is too large. Check the amount.`);
  return value;
}

const trimmedText = (value: unknown, limit: number): string =>
  (typeof value === 'string' ? value.trim() : '').slice(0, limit);

async function localShift(tx: TxHandle, shiftId: unknown): Promise<ShiftRow | null> {
  if (typeof shiftId === 'string') {
    const rows = await tx.all<ShiftRow>('SELECT * FROM shifts WHERE id = ?', [shiftId]);
    return rows[0] ?? null;
  }
  return newestOpenShift(tx);
}

async function openShift(tx: TxHandle, payload: Payload, context: ShiftCommandContext): Promise<Payload> {
  const openingCash = wholeKobo(payload.opening_cash, 'Opening cash');
  if (await newestOpenShift(tx)) {
    throw new PlanError('shift_already_open', 'This till already has a shift open. End it before you start another.');
  }
  const id = typeof payload.shift_id === 'string' && payload.shift_id !== '' ? payload.shift_id : context.newId();
  const note = trimmedText(payload.note, 200);
  await tx.run(
    `INSERT INTO shifts (id, device_id, status, opened_at, opened_at_ms, opened_by, opening_cash, opening_note, open_command_id)
     VALUES (?, ?, 'open', ?, ?, ?, ?, ?, ?)`,
    [
      id,
      context.deviceId,
      context.occurredAt.toISOString(),
      context.occurredAt.getTime(),
      operatorJson(context.operator),
      openingCash,
      note || null,
      context.commandId,
    ],
  );
  const stored: Payload = { shift_id: id, opening_cash: openingCash, device_id: context.deviceId };
  if (note) stored.note = note;
  return stored;
}

async function cashMovement(
  tx: TxHandle,
  payload: Payload,
  context: ShiftCommandContext,
  settings: ShiftSettings,
): Promise<Payload> {
  const kind = payload.kind;
  if (kind !== 'in' && kind !== 'out') {
    throw new PlanError('bad_kind', 'Choose whether cash went into the drawer or came out of it.');
  }
  const amount = wholeKobo(payload.amount, 'The amount');
  if (amount <= 0) throw new PlanError('bad_amount', 'Enter an amount greater than zero.');
  const reason = trimmedText(payload.reason, 120);
  if (!reason) {
    throw new PlanError(
      'reason_required',
      kind === 'out' ? 'Say what the cash was paid out for.' : 'Say why cash was added to the drawer.',
    );
  }
  const wanted = typeof payload.shift_id === 'string' && payload.shift_id !== '' ? payload.shift_id : undefined;
  const shift = await localShift(tx, wanted);
  if (!shift) {
    throw new PlanError('shift_required', 'Start your shift first, then you can record cash going in or out.');
  }
  if (shift.status !== 'open') throw new PlanError('shift_closed', 'That shift has already ended.');
  if (!settings.sharedTills && !sameOperator(shift.opened_by, context.operator)) {
    throw new PlanError(
      'shift_not_yours',
      `${openerName(shift)}'s shift is open on this till. Only they (or a shared till) can record cash on it.`,
    );
  }
  const id = typeof payload.movement_id === 'string' && payload.movement_id !== '' ? payload.movement_id : context.newId();
  const shiftId = String(shift.id);
  await tx.run(
    `INSERT INTO cash_movements (id, shift_id, kind, amount, reason, operator, at, at_ms, command_id)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [
      id,
      shiftId,
      kind,
      amount,
      reason,
      operatorJson(context.operator),
      context.occurredAt.toISOString(),
      context.occurredAt.getTime(),
      context.commandId,
    ],
  );
  return { movement_id: id, shift_id: shiftId, kind, amount, reason, device_id: context.deviceId };
}

async function openLocalShift(tx: TxHandle, shiftId: unknown): Promise<ShiftRow> {
  const shift = await localShift(tx, shiftId);
  if (!shift) throw new PlanError('shift_not_found', 'That shift is not on this computer.');
  if (shift.status !== 'open') throw new PlanError('shift_closed', 'That shift has already ended.');
  return shift;
}

async function closeShift(
  tx: TxHandle,
  payload: Payload,
  context: ShiftCommandContext,
  settings: ShiftSettings,
): Promise<Payload> {
  const shift = await openLocalShift(tx, payload.shift_id);
  const counted = wholeKobo(payload.counted_cash, 'The counted cash');
  const forced = !sameOperator(shift.opened_by, context.operator);
  const reason = trimmedText(payload.reason, 200);
  if (forced && !reason) throw new PlanError('reason_required', "Say why you are ending someone else's shift.");
  const shiftId = String(shift.id);
  const summary = await summaryFor(tx, shiftId, roundHalfUpNumber(numberOr0(shift.opening_cash)));
  const variance = counted - summary.expected;
  const note = trimmedText(payload.note, 300);
  if (Math.abs(variance) > settings.tolerance && !note) {
    throw new PlanError(
      'note_required',
      variance < 0
        ? 'The drawer is short. Write a note to explain why.'
        : 'The drawer is over. Write a note to explain why.',
    );
  }
  await tx.run(
    `UPDATE shifts SET status = ?, closed_at = ?, closed_at_ms = ?, closed_by = ?, counted_cash = ?, expected_cash = ?,
       variance = ?, close_note = ?, forced_reason = ?, summary = ?, close_command_id = ?
     WHERE id = ?`,
    [
      forced ? 'forced' : 'closed',
      context.occurredAt.toISOString(),
      context.occurredAt.getTime(),
      operatorJson(context.operator),
      counted,
      summary.expected,
      variance,
      note || null,
      forced ? reason : null,
      JSON.stringify(summary),
      context.commandId,
      shiftId,
    ],
  );
  await deleteMeta(tx, closeDraftKey(shiftId));
  const stored: Payload = { shift_id: shiftId, counted_cash: counted, expected_cash: summary.expected, variance };
  if (note) stored.note = note;
  if (forced) {
    stored.forced = true;
    stored.reason = reason;
  }
  stored.summary = summary;
  return stored;
}

async function leftOpen(tx: TxHandle, payload: Payload, context: ShiftCommandContext): Promise<Payload> {
  const shift = await openLocalShift(tx, payload.shift_id);
  const isLeftOpen = payload.left_open !== false;
  const shiftId = String(shift.id);
  await tx.run('UPDATE shifts SET left_open_at = ?, left_open_by = ? WHERE id = ?', [
    isLeftOpen ? context.occurredAt.toISOString() : null,
    isLeftOpen ? operatorJson(context.operator) : null,
    shiftId,
  ]);
  const stored: Payload = { shift_id: shiftId, left_open: isLeftOpen };
  if (!isLeftOpen) stored.left_open_at = null;
  return stored;
}

/** Carries out one shift command and gives the payload to store and push. */
export async function runShiftCommand(
  tx: TxHandle,
  type: string,
  payload: Payload,
  context: ShiftCommandContext,
  settingsText?: string | null,
): Promise<Payload> {
  const settings = settingsText !== undefined ? parseShiftSettings(settingsText) : await readShiftSettings(tx);
  switch (type) {
    case 'shift.open':
      return openShift(tx, payload, context);
    case 'shift.cash_movement':
      return cashMovement(tx, payload, context, settings);
    case 'shift.close':
      return closeShift(tx, payload, context, settings);
    case 'shift.left_open':
      return leftOpen(tx, payload, context);
    default:
      throw new PlanError('unknown_type', `Unknown command type: ${type}`);
  }
}

export interface ShiftEntryInput {
  kind: 'sale' | 'return';
  refId: string;
  method: string | null;
  amount: number;
  discount: number;
  at: Date;
}

export async function recordShiftEntry(
  tx: TxHandle,
  shiftId: string,
  commandId: string,
  operator: OperatorRef | null,
  entry: ShiftEntryInput,
): Promise<void> {
  await tx.run(
    `INSERT INTO shift_entries (shift_id, kind, ref_id, command_id, method, amount, discount, operator, at, at_ms)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [
      shiftId,
      entry.kind,
      entry.refId,
      commandId,
      entry.method,
      roundHalfUpNumber(numberOr0(entry.amount)),
      roundHalfUpNumber(numberOr0(entry.discount)),
      operatorJson(operator),
      entry.at.toISOString(),
      entry.at.getTime(),
    ],
  );
}
