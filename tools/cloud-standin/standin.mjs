// A stand-in for the cloud service on loopback, for tests and demos: every
// call the desktop client makes (accounts, the business and its team, orders,
// custom orders, the wallet, the ledger) and the sync protocol (device
// registration, challenge sign-in, push with verdicts, changes, snapshots and
// the link calls). It refuses what the cloud refuses, so a client that sends
// the wrong shape finds out here. Everything lives in memory.
import { clientIdCheck } from './client-id.mjs';
import { createFaults } from './faults.mjs';
import { accountRoutes } from './routes/accounts.mjs';
import { businessRoutes } from './routes/business.mjs';
import { customOrderRoutes } from './routes/custom-orders.mjs';
import { ledgerRoutes } from './routes/ledger.mjs';
import { linkRoutes } from './routes/link.mjs';
import { locationRoutes } from './routes/locations.mjs';
import { orderRoutes } from './routes/orders.mjs';
import { syncRoutes } from './routes/sync.mjs';
import { teamRoutes } from './routes/team.mjs';
import { walletRoutes } from './routes/wallet.mjs';
import { API_PATH, serve } from './server.mjs';
import { createState } from './state.mjs';

export { CHALLENGE_PREFIX } from './routes/sync.mjs';
export { API_PATH } from './server.mjs';

/**
 * Starts the stand-in. Options: port (0 for any free one), host (loopback),
 * accounts [{email, password, user?, businesses?}], deviceTokenTtlSeconds,
 * userTokenTtlSeconds (an hour unless given),
 * challengePrefix, and verdict(command, business) to replace a verdict
 * (return undefined to keep the server's own, null to give none).
 */
export async function startCloudStandin(options = {}) {
  const host = options.host ?? '127.0.0.1';
  const state = createState(options);
  const faults = createFaults();
  const requests = [];
  const routes = {
    ...accountRoutes(state),
    ...businessRoutes(state),
    ...teamRoutes(state),
    ...locationRoutes(state),
    ...orderRoutes(state),
    ...customOrderRoutes(state),
    ...walletRoutes(state),
    ...ledgerRoutes(state),
    ...syncRoutes(state),
    ...linkRoutes(state),
  };
  const server = await serve({ host, port: options.port, routes, faults, requests, check: clientIdCheck(options.clientId) });
  const origin = `http://${host}:${server.port}`;
  const business = (id) => state.businesses.get(id) ?? null;

  return {
    /** The API base address to configure in the client. */
    url: origin + API_PATH,
    origin,
    port: server.port,
    /** Every request received, oldest first (headers included, for checks). */
    requests,
    business,
    /** Writes a server document as another device would, with a change log entry. */
    putDoc(businessId, collection, id, payload) {
      business(businessId).write(collection, id, payload);
    },
    deleteDoc(businessId, collection, id) {
      business(businessId).remove(collection, id);
    },
    docs(businessId, collection) {
      return Object.fromEntries(business(businessId)?.docs.get(collection) ?? []);
    },
    /** Makes cursors older than now too old: the next change request asks for a snapshot. */
    forgetLog(businessId) {
      const found = business(businessId);
      found.oldestCursor = found.seq;
    },
    /** Forgets a device, as a service that dropped its registration would. */
    forgetDevice(businessId, deviceId) {
      business(businessId)?.devices.delete(deviceId);
      for (const [key, grant] of state.deviceTokens) if (grant.deviceId === deviceId) state.deviceTokens.delete(key);
    },
    /** Every user access token handed out so far expires now, as an hour passing would make it. */
    expireUserTokens: () => state.expireUserTokens(),
    /** The e-mails sent so far: {to, purpose, code?, token?, at}, oldest first. */
    mails: state.mail.sent,
    /** The last e-mail of this purpose to this address ("login", "withdrawal", "confirm", ...), or null. */
    lastMail: (email, purpose) => state.mail.last(email, purpose),
    failNext: faults.failNext,
    loseReplyNext: faults.loseReplyNext,
    resetNext: faults.resetNext,
    stallNext: faults.stallNext,
    close: () => server.close(),
  };
}
