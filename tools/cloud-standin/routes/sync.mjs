// The sync protocol: device registration, challenge sign-in, pushed commands
// with their verdicts, the change feed and snapshots.
import { createPublicKey, verify } from 'node:crypto';

import { applyCommand } from '../commands.mjs';
import { HttpError, isObject, isText, reply, token } from '../util.mjs';

/** The start of the text a device signs; the desktop client holds the same constant. */
export const CHALLENGE_PREFIX = 'KAVRA-SYNC-V2';
export const SYNC = '/sync/v2';
const MAX_PAGE = 500;
const DEFAULT_PAGE = 200;
/** The sales history a snapshot carries when the device asks for no window of its own, as a new business has it. */
export const DEFAULT_HISTORY_DAYS = 90;
const CHALLENGE_TTL_SECONDS = 120;

/** A pull names its device, which must be the device its token was given to. */
function sameDevice(grant, query) {
  const named = query.get('device_id');
  if (!isText(named)) throw new HttpError(422, 'device_id is required');
  if (named !== grant.deviceId) throw new HttpError(403, 'The device id does not match the token');
}

/** The history window of a snapshot: the days asked for (0 = all), else the business default. */
function historyWindow(query, fallbackDays) {
  const text = query.get('history_days');
  const days = text === null ? fallbackDays : Number(text);
  if (!Number.isInteger(days) || days < 0) throw new HttpError(422, 'history_days must be a whole number of days');
  return { days, since: days > 0 ? new Date(Date.now() - days * 86_400_000).toISOString() : null };
}

export function syncRoutes(state) {
  const prefix = state.options.challengePrefix ?? CHALLENGE_PREFIX;
  const deviceTtl = state.options.deviceTokenTtlSeconds ?? 3600;
  const challengeTtl = state.options.challengeTtlSeconds ?? CHALLENGE_TTL_SECONDS;
  const defaultDays = state.options.historyDays ?? DEFAULT_HISTORY_DAYS;
  return {
    [`POST ${SYNC}/devices`]: ({ request, body }) => {
      const business = state.businessFor(request, state.userOf(request));
      if (!isText(body.device_id) || !isText(body.public_key)) throw new HttpError(422, 'device_id and public_key are required');
      let key;
      try {
        key = createPublicKey({ key: Buffer.from(body.public_key, 'base64'), format: 'der', type: 'spki' });
      } catch {
        throw new HttpError(422, 'public_key is not a DER SubjectPublicKeyInfo');
      }
      if (key.asymmetricKeyType !== 'ec' || key.asymmetricKeyDetails?.namedCurve !== 'prime256v1') {
        throw new HttpError(422, 'public_key must be a P-256 key');
      }
      business.devices.set(body.device_id, { key, name: body.name, platform: body.platform, publicKey: body.public_key });
      // Some deployments answer a registration with an empty body; the client must not need one.
      if (state.options.registrationReply === 'empty') return reply(201, undefined);
      return { device_id: body.device_id, registered: true };
    },
    [`POST ${SYNC}/auth/challenge`]: ({ body }) => {
      const business = state.businesses.get(body.business_id);
      if (!business || !business.devices.has(body.device_id)) throw new HttpError(404, 'Unknown device');
      const challenge = token();
      state.challenges.set(`${body.business_id}|${body.device_id}`, { challenge, expiresAt: Date.now() + challengeTtl * 1000 });
      return { challenge };
    },
    [`POST ${SYNC}/auth/token`]: ({ body }) => {
      const business = state.businesses.get(body.business_id);
      const device = business?.devices.get(body.device_id);
      if (!device) throw new HttpError(404, 'Unknown device');
      const slot = `${body.business_id}|${body.device_id}`;
      const expected = state.challenges.get(slot);
      // A challenge serves one sign-in only.
      state.challenges.delete(slot);
      if (!isText(body.challenge) || body.challenge !== expected?.challenge) throw new HttpError(401, 'Unknown or used challenge');
      if (expected.expiresAt <= Date.now()) throw new HttpError(401, 'The challenge has expired');
      const text = [prefix, body.business_id, body.device_id, body.challenge].join('|');
      let good = false;
      try {
        good = verify('sha256', Buffer.from(text, 'utf8'), device.key, Buffer.from(String(body.signature), 'base64'));
      } catch {
        good = false;
      }
      if (!good) throw new HttpError(401, 'Invalid signature');
      const access = token();
      state.deviceTokens.set(access, { businessId: body.business_id, deviceId: body.device_id, expiresAt: Date.now() + deviceTtl * 1000 });
      return { access_token: access, expires_in: deviceTtl };
    },
    [`POST ${SYNC}/commands`]: ({ request, body }) => {
      const { business, deviceId } = state.deviceOf(request);
      if (body.device_id !== deviceId) throw new HttpError(403, 'The device id does not match the token');
      if (!Array.isArray(body.commands)) throw new HttpError(422, 'commands must be a list');
      const link = isText(body.link_id) ? business.links.find((entry) => entry.link_id === body.link_id) : null;
      if (isText(body.link_id) && (!link || link.device_id !== deviceId || link.status !== 'begun')) {
        throw new HttpError(409, 'No link in progress with this id');
      }
      const results = [];
      for (const command of body.commands) {
        if (!isObject(command) || !isText(command.command_id)) continue;
        const seen = business.verdicts.get(command.command_id);
        if (seen) {
          results.push(seen);
          continue;
        }
        const wire = { ...command, device_id: deviceId };
        const override = state.options.verdict?.(wire, business);
        if (override === null) continue;
        const outcome = override ?? applyCommand(business, wire, link);
        const verdict = { command_id: command.command_id, ...outcome };
        if (verdict.status !== 'retry') business.verdicts.set(command.command_id, verdict);
        if (link && verdict.status !== 'retry') link.commands_applied += 1;
        results.push(verdict);
      }
      return { results };
    },
    [`GET ${SYNC}/changes`]: ({ request, query }) => {
      const grant = state.deviceOf(request);
      sameDevice(grant, query);
      const { business } = grant;
      const cursor = Number(query.get('cursor') ?? '0');
      if (!Number.isFinite(cursor) || cursor < 0) throw new HttpError(422, 'cursor must be a number');
      if (cursor < business.oldestCursor) return { changes: [], next_cursor: cursor, has_more: false, resnapshot_required: true };
      const limit = Math.min(MAX_PAGE, Number(query.get('limit')) || MAX_PAGE);
      const after = business.log.filter((entry) => entry.seq > cursor);
      const page = after.slice(0, limit);
      return {
        changes: page.map(({ op, collection, doc_id, payload }) =>
          op === 'delete' ? { op, collection, doc_id } : { op, collection, doc_id, payload },
        ),
        next_cursor: page.length > 0 ? page[page.length - 1].seq : Math.max(cursor, business.seq),
        has_more: after.length > page.length,
        resnapshot_required: false,
      };
    },
    [`GET ${SYNC}/snapshot/start`]: ({ request, query }) => {
      const grant = state.deviceOf(request);
      sameDevice(grant, query);
      const { business } = grant;
      const { days, since } = historyWindow(query, defaultDays);
      // The pages read a frozen copy, so the snapshot is consistent with its seq.
      const frozen = new Map();
      for (const [name, docs] of business.docs) {
        let rows = [...docs.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
        if (name === 'sales' && since) rows = rows.filter(([, doc]) => !isText(doc.created_at) || doc.created_at >= since);
        frozen.set(name, rows);
      }
      state.snapshots.set(`${grant.businessId}|${grant.deviceId}`, { rows: frozen, since: since ?? 'all' });
      return {
        snapshot_seq: business.seq,
        collections: [...frozen].map(([name, rows]) => ({ name, count: rows.length })),
        max_page_size: MAX_PAGE,
        default_page_size: DEFAULT_PAGE,
        history_days: days,
        history_since: since,
      };
    },
    [`GET ${SYNC}/snapshot`]: ({ request, query }) => {
      const grant = state.deviceOf(request);
      const snapshot = state.snapshots.get(`${grant.businessId}|${grant.deviceId}`);
      if (!snapshot) throw new HttpError(409, 'Start a snapshot first');
      // Every page repeats the window its snapshot was started with.
      if (query.get('history_since') !== snapshot.since) throw new HttpError(422, 'history_since must be the one the snapshot start gave');
      const rows = snapshot.rows.get(query.get('collection')) ?? [];
      const limit = Math.min(MAX_PAGE, Number(query.get('limit')) || DEFAULT_PAGE);
      const after = query.get('after');
      const start = after ? rows.findIndex(([id]) => id > after) : 0;
      const page = start < 0 ? [] : rows.slice(start, start + limit);
      const hasMore = start >= 0 && start + limit < rows.length;
      return {
        items: page.map(([doc_id, payload]) => ({ doc_id, payload })),
        next_after: page.length > 0 ? page[page.length - 1][0] : (after ?? ''),
        has_more: hasMore,
      };
    },
  };
}
