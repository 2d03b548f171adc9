// The open store's session. An offline store's comes from the desktop runtime;
// in linked mode the linked store opens the chosen business's own copy.

import type { ReactNode } from 'react';
import { StoreSessionContext } from '../frame/contracts/store-session';
import { LinkedStoreProvider, useSessionQueryScope } from '../sync/LinkedStoreProvider';
import { useDesktop } from './desktop-context';

export function StoreSessionProvider({ children }: { children: ReactNode }) {
  const desktop = useDesktop();
  if (desktop.mode !== 'offline') return <LinkedStoreProvider>{children}</LinkedStoreProvider>;
  return <OfflineStoreSession>{children}</OfflineStoreSession>;
}

/** No cached answer of one local user or store is shown to another. */
function OfflineStoreSession({ children }: { children: ReactNode }) {
  const desktop = useDesktop();
  useSessionQueryScope(desktop.user?.id ?? null, desktop.store?.identity.storeId ?? null);
  return <StoreSessionContext.Provider value={desktop.offlineValue}>{children}</StoreSessionContext.Provider>;
}
