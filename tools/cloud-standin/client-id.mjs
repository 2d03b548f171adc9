// The cloud serves only the clients it knows: every call carries the client
// id (Client-ID, or client-id on the sync calls; the two spellings are one
// header), except the device sign-in, which the device's signature vouches for.
import { HttpError } from './util.mjs';

const WITHOUT_CLIENT_ID = new Set(['/sync/v2/auth/challenge', '/sync/v2/auth/token']);

/** A check of each request's client id against the one given; none given checks nothing. */
export function clientIdCheck(clientId) {
  return (request, path) => {
    if (!clientId || WITHOUT_CLIENT_ID.has(path)) return;
    if (request.headers['client-id'] !== clientId) throw new HttpError(403, 'Unknown client');
  };
}
