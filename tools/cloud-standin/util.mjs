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

/** An answer other than a plain 200 with JSON: another status, headers, or bytes of a given type. */
export class Reply {
  constructor(status, body, { headers = {}, type } = {}) {
    this.status = status;
    this.body = body;
    this.headers = headers;
    this.type = type;
  }
}

export const reply = (status, body, options) => new Reply(status, body, options);

export const token = () => randomBytes(24).toString('base64url');
export const isText = (value) => typeof value === 'string' && value !== '';
export const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
export const kobo = (naira) => (typeof naira === 'number' && Number.isFinite(naira) ? Math.floor(naira * 100 + 0.5) : 0);
/**
 * A naira amount as whole kobo when it is above 0 with at most two decimals
 * (19.99 is; 19.999 and 0.1 + 0.2 are not), else null. The check reads the
 * number as its shortest decimal text, as the JSON it came in.
 */
export function koboOfAmount(value) {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) return null;
  const whole = Math.round(value * 100);
  return Number.isSafeInteger(whole) && whole / 100 === value ? whole : null;
}

/** Naira held as a number (a balance, a seeded amount) in whole kobo. */
export const toKobo = (naira) => (typeof naira === 'number' && Number.isFinite(naira) ? Math.round(naira * 100) : 0);
/** Whole kobo back in naira, for a reply. */
export const toNaira = (kobo) => kobo / 100;
export const num = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function without(object, ...keys) {
  const copy = { ...object };
  for (const key of keys) delete copy[key];
  return copy;
}

/** An id in the form the cloud gives its records: 24 lower-case hexadecimal characters. */
export const recordId = () => randomBytes(12).toString('hex');

/** A refusal of one field, in the list form the client reads field errors from. */
export function fieldError(field, message) {
  return new HttpError(422, [{ loc: ['body', field], msg: message, type: 'value_error' }]);
}

/** The record of this id in a list, else a 404 naming what was looked for. */
export function findIn(list, id, what) {
  const found = list.find((entry) => entry.id === id);
  if (!found) throw new HttpError(404, `${what} not found`);
  return found;
}

/** Takes a record out of its list. */
export function removeFrom(list, record) {
  list.splice(list.indexOf(record), 1);
}
