// Small pieces the product and customer screens share.

import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import type { Engine } from '../engine';
import { useStoreSession } from '../frame/contracts/store-session';

/** The text of a failure, or the fallback when it carries none. */
export function failureText(error: unknown, fallback: string): string {
  if (typeof error === 'string' && error !== '') return error;
  if (error instanceof Error && error.message !== '') return error.message;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    const message = (error as { message: string }).message;
    if (message !== '') return message;
  }
  return fallback;
}

/** The local engine while one is open and ready on this computer, else null. */
export function useLocalEngine(): Engine | null {
  const session = useStoreSession();
  return session.ready ? session.engine : null;
}

/** Marks every query under an area ("inventory", "customers") stale so screens read it again. */
export function useRefresh(area: string, ...rest: string[]): () => Promise<void> {
  const client = useQueryClient();
  const key = [area, ...rest].join('\u0000');
  return useCallback(() => client.invalidateQueries({ queryKey: key.split('\u0000') }), [client, key]);
}

export const plural = (n: number, one: string, many = `${one}s`) => (n === 1 ? one : many);

/** The first letter in capitals, the rest as stored. */
export const capitalise = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** Today by the UTC calendar, for file names. */
export const utcDay = (now: Date = new Date()) => now.toISOString().slice(0, 10);

/** A stored category id rather than a name: long, or 24 hexadecimal characters. */
export const looksLikeId = (value: string) => value.length > 15 || /^[0-9a-f]{24}$/i.test(value);

const NAIRA = new Intl.NumberFormat('en-NG', { maximumFractionDigits: 2 });
/** Naira grouped the Nigerian way with at most two decimals, without the sign. */
export const nairaDigits = (naira: number) => NAIRA.format(naira);
