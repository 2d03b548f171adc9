// The messages of the sync protocol under "<base>/sync/v2", as this computer
// sends and reads them. Times are ISO texts, money whole kobo, ids texts.

import type { CommandRecord } from '../engine/commands';
import type { CommandVerdict } from '../engine/verdicts';
import type { ServerChange, SnapshotRow } from '../engine/server-state';

/**
 * The fixed start of the text a device signs to sign in: it names the product
 * and the protocol version, so a signature can never be replayed elsewhere.
 * The cloud service holds the same constant.
 */
export const CHALLENGE_PREFIX = 'KAVRA-SYNC-V2';

/** What the device key signs: prefix|business|device|challenge, nothing after. */
export function challengeText(businessId: string, deviceId: string, challenge: string): string {
  return [CHALLENGE_PREFIX, businessId, deviceId, challenge].join('|');
}

export interface WireOperator {
  id: string;
  name: string;
  role?: string;
}

export interface WireCommand {
  command_id: string;
  device_seq: number;
  type: string;
  payload: Record<string, unknown>;
  occurred_at: string;
  operator?: WireOperator;
}

export interface PushBody {
  device_id: string;
  commands: WireCommand[];
  link_id?: string;
}

export interface PushReply {
  results?: CommandVerdict[];
}

export interface ChangesReply {
  changes?: ServerChange[];
  next_cursor?: number;
  has_more?: boolean;
  resnapshot_required?: boolean;
}

export interface SnapshotStartReply {
  snapshot_seq: number;
  collections?: { name: string; count?: number }[];
  history_days?: number;
  history_since?: string | null;
  max_page_size?: number;
  default_page_size?: number;
}

export interface SnapshotPageReply {
  items?: SnapshotRow[];
  next_after?: string;
  has_more?: boolean;
}

/** One outbox command as pushed; the operator key (and its role) only when there is one. */
export function commandToWire(command: CommandRecord): WireCommand {
  const wire: WireCommand = {
    command_id: command.commandId,
    device_seq: command.seq,
    type: command.type,
    payload: command.payload,
    occurred_at: command.occurredAt,
  };
  if (command.operator) {
    const operator: WireOperator = { id: command.operator.id, name: command.operator.name };
    if (typeof command.operator.role === 'string') operator.role = command.operator.role;
    wire.operator = operator;
  }
  return wire;
}

export function pushBody(deviceId: string, commands: readonly CommandRecord[], linkId?: string): PushBody {
  const body: PushBody = { device_id: deviceId, commands: commands.map(commandToWire) };
  if (linkId) body.link_id = linkId;
  return body;
}
