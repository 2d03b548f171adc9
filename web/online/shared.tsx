// Small pieces every online screen shares: the connectivity flag, the way a
// cloud-only list is queried and kept for offline display, failure texts,
// form rows and the strip of figure tiles.

import { keepPreviousData } from '@tanstack/react-query';
import type { CSSProperties, ReactNode } from 'react';
import styled from 'styled-components';
import { apiErrorText, isRequestError } from '../cloud/errors';
import { useStoreSession } from '../frame/contracts/store-session';
import { DefinitionList } from '../ui/detail';
import { Field, FieldError, FieldHint, Label } from '../ui/fields';
import { formatPhone } from '../ui/format';
import { OFFLINE_CACHE_MS } from '../ui/status';
import { DISPLAY_FONT } from '../ui/theme';

export function useOnline(): boolean {
  return useStoreSession().online;
}

/** A cloud-only list: asked only while online, the last answer kept for offline display. */
export function cloudList(online: boolean) {
  return { enabled: online, gcTime: OFFLINE_CACHE_MS, placeholderData: keepPreviousData } as const;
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
