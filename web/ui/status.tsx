import { useEffect, useRef, useState, type ReactNode } from 'react';
import styled from 'styled-components';
import { Button } from './buttons';
import { humanize } from './format';
import { WifiOff } from './icons';

export type DotTone = 'green' | 'yellow' | 'blue' | 'red' | 'grey' | 'dark';

export const STATUS_TONES: Readonly<Record<string, DotTone>> = Object.freeze({
  delivered: 'green',
  completed: 'green',
  settled: 'green',
  paid: 'green',
  active: 'green',
  processing: 'yellow',
  delayed: 'yellow',
  pending: 'yellow',
  'partly returned': 'yellow',
  unpaid: 'yellow',
  'payment pending': 'yellow',
  created: 'blue',
  'in transit': 'blue',
  reviewing: 'blue',
  sent: 'blue',
  cancelled: 'red',
  refunded: 'red',
  returned: 'red',
  archived: 'grey',
  draft: 'grey',
  inactive: 'grey',
});

/** The dot tone of a record status; grey for any status not listed. */
export function statusTone(status: string | null | undefined): DotTone {
  const key = (status ?? '').toLowerCase().replace(/[_-]+/g, ' ').trim();
  return STATUS_TONES[key] ?? 'grey';
}

const DOT_COLORS: Record<DotTone, { halo: string; centre: string }> = {
  green: { halo: 'rgba(62, 255, 107, 0.5)', centre: '#37D275' },
  yellow: { halo: 'rgba(255, 200, 97, 0.5)', centre: '#E8C900' },
  blue: { halo: 'rgba(143, 166, 247, 0.5)', centre: '#8A9EE4' },
  red: { halo: 'rgba(255, 97, 97, 0.5)', centre: '#E81F00' },
  grey: { halo: 'rgba(240, 240, 240, 0.5)', centre: '#A8A8A8' },
  dark: { halo: 'rgba(240, 240, 240, 0.5)', centre: '#A8A8A8' },
};

export const StatusDot = styled.span.attrs({ 'aria-hidden': true })<{ $tone: DotTone }>`
  position: relative;
  display: inline-block;
  flex: none;
  width: 16px;
  height: 16px;
  border-radius: 50%;
  background: ${(p) => DOT_COLORS[p.$tone].halo};
  &::after {
    content: '';
    position: absolute;
    top: 4px;
    left: 4px;
    width: 8px;
    height: 8px;
    border-radius: 50%;
    background: ${(p) => DOT_COLORS[p.$tone].centre};
  }
`;

const Badge = styled.span`
  display: inline-flex;
  align-items: center;
  gap: 0.5rem;
  font-weight: 500;
  white-space: nowrap;
  vertical-align: middle;
  line-height: 1.25;
  td > &:only-child,
  td > *:only-child > &:only-child { vertical-align: middle; }
`;

/** A dot and the status in words: "Partly returned" with a yellow dot. */
export function StatusBadge({ status, tone, children }: { status: string; tone?: DotTone; children?: ReactNode }) {
  const resolved = tone ?? statusTone(status);
  return (
    <Badge data-tone={resolved}>
      <StatusDot $tone={resolved} />
      {humanize(status)}
      {children}
    </Badge>
  );
}

const Ring = styled.span<{ $size: number; $color: string }>`
  display: inline-block;
  flex: none;
  width: ${(p) => p.$size}px;
  height: ${(p) => p.$size}px;
  border-radius: 50%;
  border: 2.5px solid rgba(0, 0, 0, 0.1);
  border-top-color: ${(p) => p.$color};
  animation: spin 0.7s linear infinite;
`;

export function Spinner({ size = 24, color = 'rgba(0, 0, 0, 0.8)' }: { size?: number; color?: string }) {
  return <Ring $size={size} $color={color} aria-hidden="true" />;
}

const Empty = styled.div`
  display: flex;
  flex-direction: column;
  align-items: center;
  text-align: center;
  gap: 0.5rem;
  padding: 3.5rem 2rem;
  color: #6B6B6B;
`;

export function EmptyState({ icon, title, description, action }: { icon?: ReactNode; title: ReactNode; description?: ReactNode; action?: ReactNode }) {
  return (
    <Empty>
      {icon ? (
        <div style={{ fontSize: '2rem', lineHeight: 1 }} aria-hidden="true">
          {icon}
        </div>
      ) : null}
      <div style={{ fontSize: '1rem', fontWeight: 500, color: '#303030' }}>{title}</div>
      {description ? <div style={{ fontSize: '0.8125rem', maxWidth: '26rem' }}>{description}</div> : null}
      {action}
    </Empty>
  );
}

/** The least time "Trying again…" stays, so the button never flickers. */
export const RETRY_MIN_MS = 600;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, Math.max(0, ms)));

/**
 * "Try again": busy while the retry runs and for at least RETRY_MIN_MS. With
 * `notBefore` (a time the server asked us to wait for) a press made earlier
 * waits until then before asking, so pressing it again and again never asks a
 * busy server harder.
 */
export function RetryButton({ retry, notBefore }: { retry: () => unknown; notBefore?: number }) {
  const [busy, setBusy] = useState(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  const onRetry = async () => {
    if (busy) return;
    setBusy(true);
    if (notBefore !== undefined) await wait(notBefore - Date.now());
    if (!alive.current) return;
    // A failure is swallowed: the screen's own query shows the new state.
    const run = (async () => retry())().catch(() => undefined);
    await Promise.all([run, wait(RETRY_MIN_MS)]);
    if (alive.current) setBusy(false);
  };
  return (
    <Button type="button" $variant="secondary" disabled={busy} aria-busy={busy} onClick={() => void onRetry()}>
      {busy ? (
        <>
          <Spinner size={16} />
          Trying again…
        </>
      ) : (
        'Try again'
      )}
    </Button>
  );
}

export const LOAD_ERROR_TEXT = 'Your data is safe. This is only the screen failing to read it. Try again.';

/**
 * A screen that could not read its data, with a retry. `reason` replaces the
 * usual description when the cause is known (a server that did not answer, one
 * that asked us to wait); `notBefore` is when asking again makes sense.
 */
export function LoadError({ what, retry, reason, notBefore }: { what: string; retry: () => unknown; reason?: ReactNode; notBefore?: number }) {
  return (
    <div role="alert">
      <EmptyState
        title={`Could not load ${what}`}
        description={reason ?? LOAD_ERROR_TEXT}
        action={<RetryButton retry={retry} notBefore={notBefore} />}
      />
    </div>
  );
}

/** How long cloud-only lists stay in the query cache for offline display. */
export const OFFLINE_CACHE_MS = 720 * 60 * 1000;

const timeFormat = new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
const dayFormat = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short' });

/** "09:05" for a time today, else "3 Feb, 14:05". */
export function offlineStampTime(at: Date | number | string, now: Date = new Date()): string {
  const d = at instanceof Date ? at : new Date(at);
  if (Number.isNaN(d.getTime())) return '';
  const sameDay = d.getFullYear() === now.getFullYear() && d.getMonth() === now.getMonth() && d.getDate() === now.getDate();
  return sameDay ? timeFormat.format(d) : `${dayFormat.format(d)}, ${timeFormat.format(d)}`;
}

const StampLine = styled.div`
  display: inline-flex;
  align-items: center;
  gap: 0.5rem;
  font-size: 0.875rem;
  color: #625849;
  white-space: nowrap;
`;

export function OfflineStamp({ at }: { at: Date | number | string }) {
  return (
    <StampLine role="status">
      <StatusDot $tone="yellow" />
      Offline · as of {offlineStampTime(at)}
    </StampLine>
  );
}

const NoteBlock = styled.div`
  display: flex;
  gap: 0.75rem;
  font-size: 0.875rem;
  line-height: 1.5;
  color: #625849;
`;

export function OfflineNote({ title }: { title: ReactNode }) {
  return (
    <NoteBlock role="status">
      <WifiOff size={18} style={{ color: '#8C8174', flex: 'none', marginTop: 2 }} />
      <div>
        <div style={{ color: '#000', fontWeight: 500 }}>{title}</div>
        It comes back by itself when this computer is online again. Selling, products and customers keep working.
      </div>
    </NoteBlock>
  );
}
