// A command as the engine's queue keeps it, for the sync tests: a pending sale
// with nothing tried yet, changed by the fields a test gives.

import type { CommandRecord } from '../engine/commands';

export const COMMAND_AT = '2026-03-09T10:00:00.000Z';

export function pendingCommand(patch: Partial<CommandRecord> = {}): CommandRecord {
  return {
    seq: 1,
    commandId: 'c1',
    type: 'sale.create',
    payload: {},
    occurredAt: COMMAND_AT,
    status: 'pending',
    result: null,
    adjustments: [],
    error: null,
    attempts: 0,
    createdAt: COMMAND_AT,
    resolvedAt: null,
    operator: null,
    ...patch,
  };
}
