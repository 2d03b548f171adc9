// Identifiers made on this computer without the network: document ids,
// command ids (version 7 UUIDs), the device reference and the references and
// product codes built from them.

export type RandomSource = (n: number) => Uint8Array;

export interface Clock {
  now(): Date;
}

export const systemClock: Clock = { now: () => new Date() };

const NO_SECURE_RANDOM =
  'No secure random source. This platform offers no crypto.getRandomValues; pass a `random` function ' +
  'that returns cryptographically secure bytes when opening the engine.';

// getRandomValues refuses more than 65,536 bytes per call.
const RANDOM_CHUNK = 65_536;

/** n bytes from the platform's secure generator; never falls back to a weaker one. */
export function randomBytes(n: number): Uint8Array {
  const source = (globalThis as { crypto?: { getRandomValues?: (a: Uint8Array) => Uint8Array } }).crypto;
  if (!source || typeof source.getRandomValues !== 'function') throw new Error(NO_SECURE_RANDOM);
  const out = new Uint8Array(n);
  for (let offset = 0; offset < n; offset += RANDOM_CHUNK) {
    source.getRandomValues(out.subarray(offset, Math.min(n, offset + RANDOM_CHUNK)));
  }
  return out;
}

export function toHex(bytes: Uint8Array): string {
  let text = '';
  for (const byte of bytes) text += byte.toString(16).padStart(2, '0');
  return text;
}

const COUNTER_SPAN = 0x1000000;

/**
 * 24-character document ids: seconds, a machine part drawn once per
 * generator, and a counter, so ids of one generator in one second sort by
 * creation order.
 */
export class DocIdGenerator {
  readonly machine: string;
  counter: number;

  constructor(
    readonly random: RandomSource,
    readonly nowMs: () => number,
  ) {
    this.machine = toHex(random(5));
    const start = random(3);
    this.counter = (start[0] << 16) | (start[1] << 8) | start[2];
  }

  next(): string {
    const seconds = Math.floor(this.nowMs() / 1000) >>> 0;
    this.counter = (this.counter + 1) % COUNTER_SPAN;
    return seconds.toString(16).padStart(8, '0') + this.machine + this.counter.toString(16).padStart(6, '0');
  }
}

/** True for a document id in the form DocIdGenerator makes. */
export function isDocId(value: unknown): value is string {
  return typeof value === 'string' && /^[0-9a-f]{24}$/.test(value);
}

/** A version 7 UUID: 48 bits of milliseconds, then random bits with the version and variant set. */
export function uuidV7(random: RandomSource, ms: number): string {
  const bytes = Uint8Array.from(random(16));
  let rest = Math.max(0, Math.floor(ms));
  for (let i = 5; i >= 0; i--) {
    bytes[i] = rest % 256;
    rest = Math.floor(rest / 256);
  }
  bytes[6] = (bytes[6] & 0x0f) | 0x70;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = toHex(bytes);
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** "D" and the first four letters or digits of the device id, upper-cased. */
export function deviceRefOf(deviceId: string): string {
  return 'D' + deviceId.replace(/[^A-Za-z0-9]/g, '').slice(0, 4).toUpperCase();
}

/** The receipt number of what one command created: device reference, hyphen, device sequence. */
export function localRef(deviceRef: string, seq: number): string {
  return `${deviceRef}-${seq}`;
}

/** The code of a product made here without one. */
export function defaultSku(docId: string): string {
  return 'LOCAL-' + docId.slice(-6).toUpperCase();
}

/**
 * A variant's code under its product's code: the given part, or "V" and its
 * position from 1; a given code already under the product code stays as it is.
 */
export function variantSku(productSku: string, given: unknown, position: number): string {
  const part = typeof given === 'string' && given !== '' ? given : `V${position}`;
  return part.startsWith(productSku + '-') ? part : `${productSku}-${part}`;
}
