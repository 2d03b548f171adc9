// The HTTP side of the stand-in: reads a request, finds its route by method
// and path under the API base, and answers JSON (errors as {"detail": ...}).
import { createServer } from 'node:http';

import { HttpError, Reply, isObject } from './util.mjs';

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

function send(response, status, body, headers = {}, type = undefined) {
  const bytes = type ? Buffer.from(body ?? '') : body === undefined ? Buffer.alloc(0) : Buffer.from(JSON.stringify(body));
  const contentType = type ?? 'application/json';
  response.writeHead(status, { 'Content-Type': contentType, 'Content-Length': bytes.length, ...headers });
  response.end(bytes);
}

function sendAnswer(response, answer) {
  if (answer instanceof Reply) send(response, answer.status, answer.body, answer.headers, answer.type);
  else send(response, 200, answer);
}

/** Routes keyed "METHOD /path", where a segment ":name" matches any one segment and hands it over as params.name. */
function routeTable(routes) {
  const exact = new Map();
  const patterns = [];
  for (const [key, handler] of Object.entries(routes)) {
    if (!key.includes('/:')) {
      exact.set(key, handler);
      continue;
    }
    const [method, path] = key.split(' ');
    patterns.push({ method, parts: path.split('/'), handler });
  }
  return (method, path) => {
    const handler = exact.get(`${method} ${path}`);
    if (handler) return { handler, params: {} };
    const parts = path.split('/');
    for (const pattern of patterns) {
      if (pattern.method !== method || pattern.parts.length !== parts.length) continue;
      const params = {};
      const fits = pattern.parts.every((part, i) => {
        if (part.startsWith(':')) {
          if (parts[i] === '') return false;
          try {
            params[part.slice(1)] = decodeURIComponent(parts[i]);
          } catch {
            return false;
          }
          return true;
        }
        return part === parts[i];
      });
      if (fits) return { handler: pattern.handler, params };
    }
    return null;
  };
}

/** The reply the way a faulty network or server delivers it (see faults.mjs). */
function misbehave(request, response, fault, answer) {
  const status = answer instanceof Reply ? answer.status : 200;
  const text = answer instanceof Reply ? (answer.type ? String(answer.body ?? '') : JSON.stringify(answer.body)) : JSON.stringify(answer);
  const half = text.slice(0, Math.floor(text.length / 2));
  const head = () =>
    response.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) });
  if (fault.kind === 'lose-reply') return void request.socket.destroy();
  if (fault.kind === 'reset') {
    head();
    response.write(half, () => request.socket.destroy());
    return undefined;
  }
  // A stall: the connection stays open, silent, until the stand-in closes it (or drops it after closeAfterMs).
  if (fault.phase === 'body') {
    head();
    response.write(half);
  }
  if (fault.closeAfterMs !== undefined) {
    const timer = setTimeout(() => request.socket.destroy(), fault.closeAfterMs);
    request.socket.once('close', () => clearTimeout(timer));
  }
  return undefined;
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
export async function serve({ host, port, routes, faults, requests, check = () => undefined }) {
  const find = routeTable(routes);
  async function handle(request, response) {
    const url = new URL(request.url ?? '/', 'http://standin');
    const path = url.pathname.startsWith(API_PATH) ? url.pathname.slice(API_PATH.length) : null;
    requests.push({ method: request.method, path: path ?? url.pathname, query: url.search, headers: { ...request.headers } });
    try {
      const text = await readBody(request);
      const fault = faults.take(request.method, path);
      if (fault?.kind === 'answer') return send(response, fault.status, fault.body ?? {}, fault.headers);
      if (fault?.kind === 'reset' && !fault.applied) return void request.socket.destroy();
      const route = path === null ? null : find(request.method, path);
      if (!route) throw new HttpError(404, 'Not Found');
      check(request, path);
      const body = parseBody(text);
      const answer = await route.handler({ request, body, query: url.searchParams, params: route.params });
      if (fault) return misbehave(request, response, fault, answer);
      sendAnswer(response, answer);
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
