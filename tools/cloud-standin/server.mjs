// The HTTP side of the stand-in: reads a request, finds its route by method
// and path under the API base, and answers JSON (errors as {"detail": ...}).
import { createServer } from 'node:http';

import { HttpError, isObject } from './util.mjs';

export const API_PATH = '/api/v1';
const MAX_BODY_BYTES = 8 * 1024 * 1024;

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    request.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        reject(new HttpError(413, 'Request body too large'));
        request.destroy();
      } else chunks.push(chunk);
    });
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

function send(response, status, body, headers = {}) {
  const text = JSON.stringify(body);
  response.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text), ...headers });
  response.end(text);
}

function parseBody(text) {
  let body = {};
  if (text !== '') {
    try {
      body = JSON.parse(text);
    } catch {
      throw new HttpError(400, 'The body is not JSON');
    }
  }
  if (!isObject(body)) throw new HttpError(422, 'The body must be an object');
  return body;
}

/** Listens on host:port and serves `routes` ({"METHOD /path": handler}); resolves once listening. */
export async function serve({ host, port, routes, faults, requests }) {
  async function handle(request, response) {
    const url = new URL(request.url ?? '/', 'http://standin');
    const path = url.pathname.startsWith(API_PATH) ? url.pathname.slice(API_PATH.length) : null;
    requests.push({ method: request.method, path: path ?? url.pathname, query: url.search, headers: { ...request.headers } });
    try {
      const text = await readBody(request);
      const failure = faults.take(request.method, path);
      if (failure) return send(response, failure.status, failure.body ?? {}, failure.headers);
      const route = path === null ? undefined : routes[`${request.method} ${path}`];
      if (!route) throw new HttpError(404, 'Not Found');
      const body = parseBody(text);
      send(response, 200, await route({ request, body, query: url.searchParams }));
    } catch (error) {
      if (error instanceof HttpError) send(response, error.status, { detail: error.detail }, error.headers);
      else send(response, 500, { detail: 'Internal error' });
    }
  }

  const server = createServer((request, response) => void handle(request, response));
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port ?? 0, host, resolve);
  });
  return {
    port: server.address().port,
    close() {
      return new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      });
    },
  };
}
