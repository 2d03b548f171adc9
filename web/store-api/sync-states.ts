// Whether each sale has reached the server: read from the outbox and the
// server's open notes, in one pass for a whole page of sales.
import { isRecord, parseJson, type Engine } from '../engine';
import type { SaleSyncState } from './types';

const SALE_COMMANDS = "('sale.create', 'sale.return', 'sale.confirm_payment')";
const RANK: Record<SaleSyncState, number> = { synced: 0, pending: 1, attention: 2 };

interface CommandRow {
  status: string;
  payload: string;
}

interface NoteRow {
  kind: string;
  type: string;
  payload: string;
}

const saleIdOf = (payload: string): unknown => parseJson<Record<string, unknown>>(payload, {}).sale_id;

/** A price note is expected on a sale whose till discount the server priced differently. */
function explainedByTillDiscount(note: NoteRow): boolean {
  if (note.kind !== 'discount_differs' || note.type !== 'sale.create') return false;
  const items = parseJson<Record<string, unknown>>(note.payload, {}).items;
  return Array.isArray(items) && items.some((line) => isRecord(line) && isRecord(line.discount) && line.discount.type === 'manual');
}

export async function saleSyncStates(engine: Engine, ids: Iterable<string>): Promise<Map<string, SaleSyncState>> {
  const wanted = new Set(ids);
  const states = new Map<string, SaleSyncState>();
  if (wanted.size === 0) return states;
  const [commands, notes] = await Promise.all([
    engine.driver.all<CommandRow>(
      `SELECT status, payload FROM commands WHERE status IN ('pending', 'attention', 'rejected') AND type IN ${SALE_COMMANDS}`,
    ),
    engine.driver.all<NoteRow>(
      `SELECT i.kind AS kind, c.type AS type, c.payload AS payload FROM inbox i JOIN commands c ON c.command_id = i.command_id
        WHERE i.resolved_at IS NULL AND c.type IN ${SALE_COMMANDS}`,
    ),
  ]);
  // A sale's state only rises: one note in attention outweighs any number of waiting commands.
  const raise = (saleId: unknown, state: SaleSyncState) => {
    if (typeof saleId !== 'string' || !wanted.has(saleId)) return;
    const current = states.get(saleId) ?? 'synced';
    if (RANK[state] > RANK[current]) states.set(saleId, state);
  };
  for (const command of commands) raise(saleIdOf(command.payload), command.status === 'pending' ? 'pending' : 'attention');
  for (const note of notes) if (!explainedByTillDiscount(note)) raise(saleIdOf(note.payload), 'attention');
  for (const id of wanted) if (!states.has(id)) states.set(id, 'synced');
  return states;
}
