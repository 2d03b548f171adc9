// How engine documents are read into the record shapes the screens expect:
// every field falls back to a fixed default instead of failing, because a
// document may come from an older server or an older version of this app.
import { roundHalfUpNumber } from '../engine';

/** Kobo to naira for the record views: whole kobo first; anything that is not a finite number counts as 0. */
export function nairaFromKobo(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  return roundHalfUpNumber(value) / 100;
}

export function textOr<T>(value: unknown, fallback: T): string | T {
  return typeof value === 'string' ? value : fallback;
}

export function numberOr<T>(value: unknown, fallback: T): number | T {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

export function recordOr<T>(value: unknown, fallback: T): Record<string, unknown> | T {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : fallback;
}

// A stored time without a zone was written in UTC by the server.
const ZONELESS_TIME = /^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(:\d{2}(\.\d+)?)?$/;

/** A time field: zone-less texts are read as UTC, other texts pass unchanged, anything else is null. */
export function timeField(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  return ZONELESS_TIME.test(value) ? `${value.replace(' ', 'T')}Z` : value;
}

export function capitalised(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1).toLowerCase();
}

// Page numbers may arrive as texts from a route's query.
function wholeOr(value: unknown, fallback: number): number {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof n === 'number' && Number.isFinite(n) ? Math.floor(n) : fallback;
}

/** The page of a list request: sizes and page numbers below 1 count as 1. */
export function pageLimits(
  query: { page_size?: unknown; page_number?: unknown } | undefined,
  size: number,
): { limit: number; offset: number } {
  const limit = Math.max(1, wholeOr(query?.page_size, size));
  const page = Math.max(1, wholeOr(query?.page_number, 1));
  return { limit, offset: (page - 1) * limit };
}

export const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value !== '';

/** A copy without the fields whose value is undefined. */
export function definedFields(source: Record<string, unknown> | null | undefined): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  if (!source) return out;
  for (const [key, value] of Object.entries(source)) if (value !== undefined) out[key] = value;
  return out;
}

/** Not-found refusals read the same for every kind of record. */
export function notFoundHere(thing: 'Product' | 'Category' | 'Customer' | 'Sale'): Error {
  return new Error(`${thing} not found on this computer.`);
}
