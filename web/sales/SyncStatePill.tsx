// Whether a sale has reached Kavra online. Offline stores keep no such state,
// so their sales show nothing.
import styled from 'styled-components';
import type { SaleSyncState } from '../store-api/types';

const LOOKS: Record<SaleSyncState, { text: string; background: string; color: string }> = {
  pending: { text: 'Not sent yet', background: 'rgba(255, 200, 97, 0.25)', color: 'rgba(112, 72, 0, 1)' },
  synced: { text: 'Sent', background: 'rgba(218, 239, 195, 0.6)', color: 'rgba(24, 100, 52, 1)' },
  attention: { text: 'Problem sending', background: 'rgba(255, 97, 97, 0.14)', color: 'rgba(160, 30, 30, 1)' },
};

const Pill = styled.span<{ $background: string; $color: string }>`
  display: inline-flex;
  align-items: center;
  padding: 0.25rem 0.625rem;
  border-radius: 999px;
  font-size: 0.75rem;
  font-weight: 500;
  white-space: nowrap;
  background: ${(p) => p.$background};
  color: ${(p) => p.$color};
`;

export function SyncStatePill({ state }: { state: SaleSyncState | null | undefined }) {
  const look = state ? LOOKS[state] : undefined;
  if (!look) return null;
  return (
    <Pill $background={look.background} $color={look.color} data-state={state}>
      {look.text}
    </Pill>
  );
}
