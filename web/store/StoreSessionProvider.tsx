// The open store's session. An offline store's comes from the desktop runtime;
// in linked mode the linked store opens the chosen business's own copy. The
// linked store's code (sync, the cloud client, the engine) loads only when the
// computer is linked or the user chose the cloud at the start screen, so an
// offline shop and the start screen never fetch it.

import { lazy, Suspense, type ReactNode } from 'react';
import { DEFAULT_STORE_SESSION, StoreSessionContext, type StoreSessionValue } from '../frame/contracts/store-session';
import { inDesktopShell } from '../frame/native';
import { LoadingView } from '../ui/start';
import { useDesktop } from './desktop-context';
import { useSessionQueryScope } from './session-scope';

const LinkedStoreProvider = lazy(() => import('../sync/LinkedStoreProvider').then((m) => ({ default: m.LinkedStoreProvider })));

export function StoreSessionProvider({ children }: { children: ReactNode }) {
  const desktop = useDesktop();
  const linked = !desktop.loading && (desktop.mode === 'linked' || (desktop.mode === 'start' && desktop.cloudChosen));
  if (!linked) return <LocalStoreSession>{children}</LocalStoreSession>;
  return (
    <Suspense fallback={<LoadingView label="Starting kavra…" />}>
      <LinkedStoreProvider>{children}</LinkedStoreProvider>
    </Suspense>
  );
}

/** Before a store is chosen: nothing open, as a linked store with no business. */
const NO_STORE: StoreSessionValue = Object.freeze({ ...DEFAULT_STORE_SESSION, supported: inDesktopShell });

/**
 * The offline store's session, and the start screen's with nothing open. No
 * cached answer of one local user or store is shown to another.
 */
function LocalStoreSession({ children }: { children: ReactNode }) {
  const desktop = useDesktop();
  useSessionQueryScope(desktop.user?.id ?? null, desktop.store?.identity.storeId ?? null);
  const value = desktop.mode === 'offline' ? desktop.offlineValue : NO_STORE;
  return <StoreSessionContext.Provider value={value}>{children}</StoreSessionContext.Provider>;
}
