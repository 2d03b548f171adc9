// Small helpers the stand-in's modules share.
import { randomBytes } from 'node:crypto';

export class HttpError extends Error {
  constructor(status, detail, headers = {}) {
    super(typeof detail === 'string' ? detail : JSON.stringify(detail));
    this.status = status;
    this.detail = detail;
    this.headers = headers;
  }
}

export const token = () => randomBytes(24).toString('base64url');
export const isText = (value) => typeof value === 'string' && value !== '';
export const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
export const kobo = (naira) => (typeof naira === 'number' && Number.isFinite(naira) ? Math.floor(naira * 100 + 0.5) : 0);
export const num = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function without(object, ...keys) {
  const copy = { ...object };
  for (const key of keys) delete copy[key];
  return copy;
}
