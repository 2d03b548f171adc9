// The foot of the sidebar: in linked mode the state of sending to Kavra, in
// offline mode the backup warning.

import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import styled, { css, keyframes } from 'styled-components';
import { useDesktop } from '../frame/contracts/desktop';
import { useStoreSession } from '../frame/contracts/store-session';
import { backupShortLabel } from '../store/backup-policy';
import { AlertTriangle, Check, RefreshCw, WifiOff } from '../ui/icons';
import { Tooltip } from '../ui/tooltip';
import { problemCounts } from './activity';
import { syncBadge, type BadgeTone } from './wording';

export const SYNC_TONE_COLORS: Readonly<Record<BadgeTone, string>> = Object.freeze({
  ok: 'rgba(81, 193, 126, 1)',
  busy: 'rgba(143, 166, 247, 1)',
  waiting: 'rgba(143, 166, 247, 1)',
  warn: 'rgba(232, 201, 0, 1)',
  offline: 'rgba(200, 200, 200, 1)',
  error: 'rgba(255, 97, 97, 1)',
});

export const RERENDER_MS = 30_000;

/** Re-renders every 30 s so relative times stay fresh. */
export function useTick(ms = RERENDER_MS): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), ms);
    return () => clearInterval(timer);
  }, [ms]);
  return now;
}

export function problemCountText(problems: number): string {
  return problems > 99 ? '99+' : String(problems);
}

export function SyncStatusArea({ collapsed }: { collapsed: boolean }) {
  const { mode } = useDesktop();
  return mode === 'offline' ? <OfflineStoreIndicator collapsed={collapsed} /> : <SyncIndicator collapsed={collapsed} />;
}

export function OfflineStoreIndicator({ collapsed }: { collapsed: boolean }) {
  const { backupWarn, can } = useDesktop();
  const navigate = useNavigate();
  if (!backupWarn.warn) return null;
  const allowed = can('backup:manage');
  const tip = allowed ? backupWarn.text : `${backupWarn.text} Ask the owner to make a backup.`;
  const label = backupShortLabel(backupWarn);
  const color = SYNC_TONE_COLORS[backupWarn.level === 'urgent' ? 'error' : 'warn'];
  return (
    <Tooltip label={tip} side="right">
      <AreaButton type="button" disabled={!allowed} aria-label={collapsed ? label : undefined} onClick={() => navigate('/settings/backup')}>
        <AlertTriangle size={18} color={color} aria-hidden />
        {collapsed ? null : <span>{label}</span>}
      </AreaButton>
    </Tooltip>
  );
}

function ToneIcon({ tone }: { tone: BadgeTone }) {
  const color = SYNC_TONE_COLORS[tone];
  if (tone === 'ok') return <Check size={18} color={color} aria-hidden />;
  if (tone === 'busy' || tone === 'waiting') return <RefreshCw size={18} color={color} aria-hidden />;
  if (tone === 'offline') return <WifiOff size={18} color={color} aria-hidden />;
  return <AlertTriangle size={18} color={color} aria-hidden />;
}

export function SyncIndicator({ collapsed }: { collapsed: boolean }) {
  const session = useStoreSession();
  const navigate = useNavigate();
  const now = useTick();
  const engine = session.engine;
  const { status } = session;
  const shown = session.supported && !session.onlineOnly && session.phase === 'ready';
  const counts = useQuery({
    queryKey: ['sync', 'needs-count', status.attention, status.pending, status.lastSyncAt],
    queryFn: () => problemCounts(engine!),
    enabled: shown && engine !== null && status.attention > 0,
    placeholderData: keepPreviousData,
  });
  if (!shown) return null;
  const { problems, notes } = status.attention > 0 && counts.data ? counts.data : { problems: 0, notes: 0 };
  const badge = syncBadge({ online: session.online, state: status.state, pending: status.pending, problems, notes, lastSyncAt: status.lastSyncAt, now });
  return (
    <Tooltip label={`${badge.tip} Open "Sending to Kavra"`} side="right">
      <AreaButton type="button" aria-label={`Connection to Kavra: ${badge.tip}`} onClick={() => navigate('/sync')}>
        <IconBox $pulse={badge.tone === 'busy'}>
          <ToneIcon tone={badge.tone} />
          {collapsed && problems > 0 ? <Count>{problemCountText(problems)}</Count> : null}
        </IconBox>
        {collapsed ? null : <span>{badge.label}</span>}
      </AreaButton>
    </Tooltip>
  );
}

const pulse = keyframes`
  0%, 100% { opacity: 1; }
  50% { opacity: 0.45; }
`;

const AreaButton = styled.button`
  display: flex;
  align-items: center;
  gap: 0.5rem;
  width: 100%;
  min-height: 2.5rem;
  padding: 0 0.75rem;
  border: 0;
  border-radius: 0.5rem;
  background: transparent;
  color: inherit;
  font: inherit;
  font-size: 0.8125rem;
  text-align: left;
  cursor: pointer;
  span {
    overflow: hidden;
    text-overflow: ellipsis;
    white-space: nowrap;
  }
  &:hover:not(:disabled) {
    background: rgba(0, 0, 0, 0.05);
  }
  &:disabled {
    cursor: default;
    opacity: 0.7;
  }
`;

const IconBox = styled.span<{ $pulse: boolean }>`
  position: relative;
  display: inline-flex;
  ${(p) =>
    p.$pulse &&
    css`
      animation: ${pulse} 1s ease-in-out infinite;
    `}
`;

const Count = styled.span`
  position: absolute;
  top: -6px;
  right: -10px;
  min-width: 16px;
  padding: 0 3px;
  border-radius: 8px;
  background: rgba(255, 97, 97, 1);
  color: white;
  font-size: 10px;
  line-height: 16px;
  text-align: center;
`;
