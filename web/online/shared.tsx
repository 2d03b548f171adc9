// Small pieces every online screen shares: the connectivity flag, the way a
// cloud-only list is queried and kept for offline display, failure texts,
// form rows and the strip of figure tiles.

import { keepPreviousData } from '@tanstack/react-query';
import type { CSSProperties, ReactNode } from 'react';
import styled from 'styled-components';
import { connectivity } from '../cloud/connectivity';
import { apiErrorText, errorStatus, isRequestError, isUnanswered, retryAfterMs, TOO_MANY_REQUESTS_TEXT } from '../cloud/errors';
import { useStoreSession } from '../frame/contracts/store-session';
import { DefinitionList } from '../ui/detail';
import { Field, FieldError, FieldHint, Label } from '../ui/fields';
import { formatPhone } from '../ui/format';
import type { LoadFailure, ReadOptions, ReadState } from '../ui/read-view';
import { OFFLINE_CACHE_MS, OfflineNote } from '../ui/status';
import { DISPLAY_FONT } from '../ui/theme';

export function useOnline(): boolean {
  return useStoreSession().online;
}

/**
 * Whether the cloud can be asked: `online`, or `silent` when this computer is
 * online but Kavra's servers did not answer the last request (asking again is
 * how to find out they are back).
 */
export function useCloudReach(): { online: boolean; silent: boolean; asks: boolean } {
  const { online, cloudSilent } = useStoreSession();
  const silent = !online && cloudSilent === true;
  return { online, silent, asks: online || silent };
}

/** A cloud-only list: asked only while the cloud can be asked, the last answer kept for offline display. */
export function cloudList(asks: boolean) {
  return { enabled: asks, gcTime: OFFLINE_CACHE_MS, placeholderData: keepPreviousData } as const;
}

export const SERVERS_SILENT_TEXT = "Kavra's servers didn't answer. Your data is safe. Try again in a moment.";

/** A failed cloud read in words: a server that did not answer, or one that asked us to wait and for how long. */
export function cloudLoadFailure(error: unknown, failedAt: number, now: number = Date.now()): LoadFailure {
  if (errorStatus(error) === 429) {
    const wait = retryAfterMs(error);
    if (wait === undefined) return { reason: TOO_MANY_REQUESTS_TEXT };
    const notBefore = failedAt + wait;
    const seconds = Math.max(1, Math.ceil((notBefore - now) / 1000));
    return { reason: `Too many requests. Try again in ${seconds} second${seconds === 1 ? '' : 's'}.`, notBefore };
  }
  if (isUnanswered(error) && !connectivity.isDefinitelyOffline()) return { reason: SERVERS_SILENT_TEXT };
  return {};
}

/**
 * How an online screen shows a cloud read (see QueryView and DataTable's
 * `read`): the offline note titled `offlineTitle` while this computer is
 * offline with nothing kept, else the load error worded by its cause.
 */
export function useCloudRead<T>(
  query: ReadState<T>,
  what: string,
  offlineTitle?: string,
): ReadOptions & { query: ReadState<T> } {
  const { online, silent } = useCloudReach();
  const offline = !online && !silent && offlineTitle ? <OfflineNote title={offlineTitle} /> : undefined;
  return { query, what, offline, describe: (error, at) => cloudLoadFailure(error, at) };
}

/** What to tell the user about a failed call: the server's words, the error's own, or the fallback. */
export function failureText(error: unknown, fallback: string): string {
  if (isRequestError(error)) return apiErrorText(error, fallback);
  if (error instanceof Error && error.message) return error.message;
  return fallback;
}

export function FormRow({
  label,
  hint,
  error,
  children,
}: {
  label: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  children: ReactNode;
}) {
  return (
    <Field>
      <Label>{label}</Label>
      {children}
      {error ? <FieldError>{error}</FieldError> : hint ? <FieldHint>{hint}</FieldHint> : null}
    </Field>
  );
}

export const FormStack = styled.div`
  display: flex;
  flex-direction: column;
  gap: 1rem;
`;

export const Muted = styled.span`
  color: #625849;
`;

export const Hint = styled.span`
  color: #8c8174;
`;

export const Tiles = styled.div`
  display: grid;
  grid-auto-flow: column;
  grid-auto-columns: minmax(0, 1fr);
  background: #faf9f6;
  border: 1px solid #dfded8;
  border-radius: 0.75rem;
  margin-bottom: 1.75rem;
  & > * + * { border-left: 1px solid #dfded8; }
  @media (max-width: 1100px) {
    grid-auto-flow: row;
    grid-template-columns: repeat(2, minmax(0, 1fr));
    & > * + * { border-left: none; }
  }
`;

export const Tile = styled.div`
  position: relative;
  padding: 1rem 1.125rem;
  min-width: 0;
`;

export const TileLabel = styled.div`
  font-size: 0.875rem;
  color: #625849;
`;

export const TileValue = styled.div<{ $color?: string }>`
  margin-top: 0.375rem;
  font-family: ${DISPLAY_FONT};
  font-weight: 500;
  font-size: 1.625rem;
  line-height: 1.15;
  white-space: nowrap;
  font-variant-numeric: tabular-nums;
  color: ${(p) => p.$color ?? '#000'};
`;

export const TileNote = styled.div`
  margin-top: 0.25rem;
  font-size: 0.8125rem;
  color: #625849;
`;

/** A customer's name, phone and e-mail as the order screens list them. */
export function CustomerContact({
  name,
  phone,
  email,
  style,
}: {
  name: string;
  phone: string | null | undefined;
  email: string | null | undefined;
  style?: CSSProperties;
}) {
  return (
    <DefinitionList style={style}>
      <dt>Name</dt>
      <dd>{name}</dd>
      <dt>Phone</dt>
      <dd>{formatPhone(phone) || 'Not given'}</dd>
      <dt>Email</dt>
      <dd>{email || 'Not given'}</dd>
    </DefinitionList>
  );
}
