// The open store's session. An offline store's comes from the desktop runtime;
// a linked store's is provided by the linked store itself, so outside offline
// mode nothing is open here.

import type { ReactNode } from 'react';
import { StoreSessionContext } from '../frame/contracts/store-session';
import { useDesktop } from './desktop-context';

export function StoreSessionProvider({ children }: { children: ReactNode }) {
  const desktop = useDesktop();
  if (desktop.mode !== 'offline') return <>{children}</>;
  return <StoreSessionContext.Provider value={desktop.offlineValue}>{children}</StoreSessionContext.Provider>;
}
