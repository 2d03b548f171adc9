// The stand-in that online-only pages show while the computer is offline.

import type { ReactNode } from 'react';
import styled from 'styled-components';
import { WifiOff } from '../../ui/icons';
import { useStoreSession } from '../contracts/store-session';
import { PageLayout } from '../page-frame/PageLayout';

/** The centred dashed status block of pages that cannot show here. */
export const DashedStatus = styled.div`
  display: flex;
  flex-direction: column;
  align-items: center;
  gap: 0.75rem;
  text-align: center;
  background: #fff;
  border: 1px dashed #dfded8;
  border-radius: 1rem;
  padding: 3rem 2rem;
`;

export const StatusLine = styled.p`
  font-size: 1rem;
  font-weight: 500;
`;

export const StatusExplain = styled.p`
  max-width: 30rem;
  font-size: 0.9375rem;
  color: #625849;
  line-height: 1.5;
`;

export function NeedsInternetNotice({ what }: { what: string }) {
  return (
    <DashedStatus role="status">
      <WifiOff size={32} color="#8C8174" aria-hidden />
      <StatusLine>{`${what} needs an internet connection`}</StatusLine>
      <StatusExplain>
        You are offline. Selling, products and customers keep working. This will be available again as soon as the
        connection is back.
      </StatusExplain>
    </DashedStatus>
  );
}

export interface NeedsInternetProps {
  title: string;
  what?: string;
  children: ReactNode;
}

/** Shows its children while the cloud can be asked; with this computer offline, the page with the notice. */
export function NeedsInternet({ title, what, children }: NeedsInternetProps) {
  const { online, cloudSilent } = useStoreSession();
  // With the computer online and only Kavra silent, the page itself says so and offers "Try again".
  if (online || cloudSilent) return <>{children}</>;
  return (
    <PageLayout title={title}>
      <NeedsInternetNotice what={what ?? title} />
    </PageLayout>
  );
}
