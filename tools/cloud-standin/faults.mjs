// Failures a test asks for, as real networks and servers produce them: the
// next matching requests get a set answer instead of the route's own (a 429
// with Retry-After, a 5xx), or the connection misbehaves around the route's
// work: the work is done and the reply lost, the connection is reset half-way
// through the reply (or before any work), or the answer stalls.

/**
 * What a switch does to a request:
 * - "answer": a set status, body and headers instead of the route's answer;
 * - "lose-reply": the route does its work, then the connection closes with no reply;
 * - "reset": with `applied` the route does its work and the connection is reset
 *   half-way through the reply body; without it, reset before any work;
 * - "stall": the route does its work; no head ("head") or the head and half the
 *   body ("body") are sent, then nothing more until the stand-in closes, or,
 *   with `closeAfterMs`, until the connection is dropped after that long (a
 *   server that never answers, without a test waiting out the client's time-out).
 */
export function createFaults() {
  const entries = [];
  const add = (entry) => void entries.push({ times: 1, ...entry });
  return {
    /** Answers the next `times` requests of method and path (under the API base) with this status and body. */
    failNext(method, path, status, body = {}, times = 1, headers = {}) {
      add({ kind: 'answer', method, path, status, body, times, headers });
    },
    loseReplyNext(method, path, times = 1) {
      add({ kind: 'lose-reply', method, path, times });
    },
    resetNext(method, path, { applied = true, times = 1 } = {}) {
      add({ kind: 'reset', method, path, applied, times });
    },
    stallNext(method, path, { phase = 'head', times = 1, closeAfterMs } = {}) {
      add({ kind: 'stall', method, path, phase, times, closeAfterMs });
    },
    /** The switch for this request, used up as it is taken, or null. */
    take(method, path) {
      const index = entries.findIndex((entry) => entry.method === method && entry.path === path);
      if (index < 0) return null;
      const entry = entries[index];
      if (--entry.times <= 0) entries.splice(index, 1);
      return entry;
    },
  };
}
