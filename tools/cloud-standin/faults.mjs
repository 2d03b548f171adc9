// Failures a test asks for: the next matching requests get a set answer
// instead of the route's own.
export function createFaults() {
  const failures = [];
  return {
    /** Answers the next `times` requests of method and path (under the API base) with this status and body. */
    failNext(method, path, status, body = {}, times = 1, headers = {}) {
      failures.push({ method, path, status, body, times, headers });
    },
    /** The set answer for this request, used up as it is taken, or null. */
    take(method, path) {
      const index = failures.findIndex((entry) => entry.method === method && entry.path === path);
      if (index < 0) return null;
      const failure = failures[index];
      if (--failure.times <= 0) failures.splice(index, 1);
      return failure;
    },
  };
}
