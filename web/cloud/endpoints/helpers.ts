// Small pieces every endpoint group uses.

import type { AxiosResponse } from 'axios';

/** The body of an answer. */
export async function body<T>(pending: Promise<AxiosResponse<T>>): Promise<T> {
  return (await pending).data;
}

/** One path segment from an id: an id can never reach another path or add a query. */
export function seg(id: string | number): string {
  return encodeURIComponent(String(id));
}

/** The parameters that carry a value; null, missing and empty text are dropped. */
export function withValues(params: object | undefined | null): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(params ?? {})) {
    if (value !== undefined && value !== null && value !== '') out[key] = value;
  }
  return out;
}

export type Params = Record<string, unknown>;
export type Body = Record<string, unknown>;

/** A two-step answer: 202 carries a challenge. */
export type Challenged<K extends string, T> = { kind: 'challenge'; challenge: Body } | ({ kind: K } & T);
