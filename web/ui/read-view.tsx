// The one way a screen shows what a read gave: the data, a skeleton while the
// first answer is on its way, the offline note while it cannot ask at all, or
// the load error with its "Try again". The data (and so a screen's "nothing
// here yet") is only ever reached through an answer that came, so a failed
// read can never pass for an empty list.

import type { ReactNode } from 'react';
import styled from 'styled-components';
import { Notice } from './page';
import { LoadError, RetryButton, Spinner } from './status';

/** What a read offers the view; a react-query result fits as it is. */
export interface ReadState<T> {
  data: T | undefined;
  isError: boolean;
  error: unknown;
  /** When the last failure came (ms since the epoch). */
  errorUpdatedAt: number;
  refetch: () => unknown;
}

/** A failure in words, and the earliest time asking again makes sense. */
export interface LoadFailure {
  reason?: string;
  notBefore?: number;
}

export interface ReadOptions {
  /** Completes "Could not load …": "the orders", "your locations". */
  what: string;
  /** Shown, when there is nothing kept, while the read cannot be made at all (offline). */
  offline?: ReactNode;
  /** Words a failure by its cause; without it the plain load error shows. */
  describe?: (error: unknown, failedAt: number) => LoadFailure;
}

export type ReadView<T> =
  | { kind: 'data'; data: T; failed: boolean }
  | { kind: 'offline' }
  | { kind: 'error' }
  | { kind: 'loading' };

/** Which of the states a read is in; `failed` marks kept data whose refresh failed. */
export function readView<T>(read: ReadState<T>, options: Pick<ReadOptions, 'offline'> = {}): ReadView<T> {
  if (read.data !== undefined) return { kind: 'data', data: read.data, failed: read.isError && !options.offline };
  if (options.offline) return { kind: 'offline' };
  if (read.isError) return { kind: 'error' };
  return { kind: 'loading' };
}

function failureOf(read: ReadState<unknown>, options: ReadOptions): LoadFailure {
  return read.isError && options.describe ? options.describe(read.error, read.errorUpdatedAt) : {};
}

/** The load error of a read that has nothing to show. */
export function ReadError({ read, options }: { read: ReadState<unknown>; options: ReadOptions }) {
  const { reason, notBefore } = failureOf(read, options);
  return <LoadError what={options.what} retry={() => read.refetch()} reason={reason} notBefore={notBefore} />;
}

const StaleLine = styled.div`
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 1rem;
  margin-bottom: 1rem;
`;

/** Over data kept from before: the refresh failed, and what is shown may be old. */
export function StaleNotice({ read, options }: { read: ReadState<unknown>; options: ReadOptions }) {
  const { reason, notBefore } = failureOf(read, options);
  return (
    <Notice $tone="warn" role="alert">
      <StaleLine style={{ marginBottom: 0 }}>
        <span>
          <b>Could not refresh {options.what}.</b> {reason ?? 'What shows here was read earlier.'}
        </span>
        <RetryButton retry={() => read.refetch()} notBefore={notBefore} />
      </StaleLine>
    </Notice>
  );
}

const Waiting = styled.div`
  display: flex;
  justify-content: center;
  padding: 2.5rem;
`;

/**
 * Shows `children` with the read's data, and only then; otherwise the
 * skeleton (`loading`), the offline note or the load error.
 */
export function QueryView<T>({
  read,
  loading,
  children,
  ...options
}: ReadOptions & { read: ReadState<T>; loading?: ReactNode; children: (data: T) => ReactNode }) {
  const view = readView(read, options);
  switch (view.kind) {
    case 'data':
      return (
        <>
          {view.failed ? (
            <div style={{ marginBottom: '1rem' }}>
              <StaleNotice read={read} options={options} />
            </div>
          ) : null}
          {children(view.data)}
        </>
      );
    case 'offline':
      return <>{options.offline}</>;
    case 'error':
      return <ReadError read={read} options={options} />;
    default:
      return (
        <>
          {loading ?? (
            <Waiting role="status" aria-label={`Loading ${options.what}`}>
              <Spinner />
            </Waiting>
          )}
        </>
      );
  }
}
