// Paging and small checks the list and write routes share.
import { HttpError } from './util.mjs';

/** Page number and size from the query (the names differ between groups), refused when not whole numbers in range. */
export function pageOf(query, { number = 'page', size = 'per_page', fallbackSize = 20, maxSize = 100 } = {}) {
  const read = (name, fallback) => {
    const text = query.get(name);
    if (text === null || text === '') return fallback;
    const value = Number(text);
    if (!Number.isInteger(value) || value < 1) throw new HttpError(422, `${name} must be a whole number from 1`);
    return value;
  };
  const page = read(number, 1);
  const perPage = read(size, fallbackSize);
  if (perPage > maxSize) throw new HttpError(422, `${size} must be at most ${maxSize}`);
  return { page, perPage, slice: (list) => list.slice((page - 1) * perPage, page * perPage) };
}

/** A day key YYYY-MM-DD from the query, or null; anything else is refused. */
export function dayOf(query, name) {
  const text = query.get(name);
  if (text === null || text === '') return null;
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text) || Number.isNaN(Date.parse(text))) throw new HttpError(422, `${name} must be a date like 2026-01-31`);
  return text;
}

export const isInstant = (value) => typeof value === 'string' && /^\d{4}-\d{2}-\d{2}T/.test(value) && !Number.isNaN(Date.parse(value));

/** One CSV cell, quoted when it must be. */
export function csvCell(value) {
  const text = value === null || value === undefined ? '' : String(value);
  return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export const csv = (rows) => rows.map((row) => row.map(csvCell).join(',')).join('\r\n') + '\r\n';
