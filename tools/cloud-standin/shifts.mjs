// Shift commands as the server books them: each one writes the "shifts" or
// "cash_movements" document other tills of the business read, so a shift
// opened on one computer shows on the others (read only there).
import { isObject, isText } from './util.mjs';

const isWholeKobo = (value) => Number.isInteger(value) && value >= 0;
const operatorOf = (command) => (isObject(command.operator) ? command.operator : null);

function shiftOpen(business, command) {
  const { payload } = command;
  if (!isWholeKobo(payload.opening_cash)) return { status: 'rejected', error: 'opening_cash must be whole kobo, zero or more.' };
  if (business.get('shifts', payload.shift_id)) return { status: 'applied' };
  const doc = {
    device_id: command.device_id,
    status: 'open',
    opened_at: command.occurred_at,
    opened_by: operatorOf(command),
    opening_cash: payload.opening_cash,
  };
  if (isText(payload.note)) doc.opening_note = payload.note;
  business.write('shifts', payload.shift_id, doc);
  return { status: 'applied' };
}

function cashMovement(business, command) {
  const { payload } = command;
  if (payload.kind !== 'in' && payload.kind !== 'out') return { status: 'rejected', error: 'kind must be "in" or "out".' };
  if (!isWholeKobo(payload.amount) || payload.amount === 0) return { status: 'rejected', error: 'amount must be whole kobo above zero.' };
  if (!isText(payload.movement_id)) return { status: 'rejected', error: 'movement_id is required.' };
  if (!business.get('shifts', payload.shift_id)) return { status: 'needs_attention', error: 'The shift does not exist.' };
  business.write('cash_movements', payload.movement_id, {
    shift_id: payload.shift_id,
    kind: payload.kind,
    amount: payload.amount,
    reason: typeof payload.reason === 'string' ? payload.reason : '',
    by: operatorOf(command),
    at: command.occurred_at,
  });
  return { status: 'applied' };
}

function shiftClose(business, command, shift) {
  const { payload } = command;
  for (const field of ['counted_cash', 'expected_cash']) {
    if (!isWholeKobo(payload[field])) return { status: 'rejected', error: `${field} must be whole kobo, zero or more.` };
  }
  if (!Number.isInteger(payload.variance)) return { status: 'rejected', error: 'variance must be whole kobo.' };
  const forced = payload.forced === true;
  business.write('shifts', payload.shift_id, {
    ...shift,
    status: forced ? 'forced' : 'closed',
    closed_at: command.occurred_at,
    closed_by: operatorOf(command),
    counted_cash: payload.counted_cash,
    expected_cash: payload.expected_cash,
    variance: payload.variance,
    close_note: isText(payload.note) ? payload.note : null,
    forced_reason: forced && isText(payload.reason) ? payload.reason : null,
    summary: isObject(payload.summary) ? payload.summary : null,
    left_open_at: null,
    left_open_by: null,
  });
  return { status: 'applied' };
}

function leftOpen(business, command, shift) {
  const marked = command.payload.left_open !== false;
  business.write('shifts', command.payload.shift_id, {
    ...shift,
    left_open_at: marked ? command.occurred_at : null,
    left_open_by: marked ? operatorOf(command) : null,
  });
  return { status: 'applied' };
}

/** The verdict on a shift command, writing its document; null for a command of another kind. */
export function applyShiftCommand(business, command) {
  if (!command.type.startsWith('shift.')) return null;
  const { payload } = command;
  if (!isText(payload.shift_id)) return { status: 'rejected', error: 'shift_id is required.' };
  if (command.type === 'shift.open') return shiftOpen(business, command);
  if (command.type === 'shift.cash_movement') return cashMovement(business, command);
  const shift = business.get('shifts', payload.shift_id);
  if (!shift) return { status: 'needs_attention', error: 'The shift does not exist.' };
  if (command.type === 'shift.close') return shiftClose(business, command, shift);
  if (command.type === 'shift.left_open') return leftOpen(business, command, shift);
  return null;
}
