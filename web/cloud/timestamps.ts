// The cloud sends some times without a zone; they are UTC. Fixing them as they
// arrive keeps every Date parse in the page from reading them as local time.

const ZONELESS = /^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?$/;
const MAX_DEPTH = 32;

/** A zone-less date-time text made UTC ("2024-05-01 10:00" → "2024-05-01T10:00Z"); other texts unchanged. */
export function normalizeTimestamp(text: string): string {
  return ZONELESS.test(text) ? `${text.replace(' ', 'T')}Z` : text;
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== 'object' || value === null) return false;
  const proto = Object.getPrototypeOf(value) as unknown;
  return proto === Object.prototype || proto === null;
}

function walk(value: unknown, depth: number): unknown {
  if (typeof value === 'string') return normalizeTimestamp(value);
  if (depth >= MAX_DEPTH) return value;
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i += 1) value[i] = walk(value[i], depth + 1);
  } else if (isPlainObject(value)) {
    for (const key of Object.keys(value)) value[key] = walk(value[key], depth + 1);
  }
  return value;
}

/**
 * Fixes zone-less timestamps in a parsed answer, changing arrays and plain
 * objects in place; values deeper than 32 levels and other objects are left alone.
 */
export function normalizeTimestamps<T>(value: T): T {
  return walk(value, 0) as T;
}
