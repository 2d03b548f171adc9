// What an offline store shows before the application: the set-up, why the
// store could not be opened, the sign-in, or a wait while it opens.

import { lazy, Suspense, type ReactNode } from 'react';
import { useDesktop } from '../../store/desktop-context';
import { LoadingView } from '../../ui/start';
import { LocalSignIn } from './LocalSignIn';
import { StoreProblemScreen } from './StoreProblemScreen';

// The set-up runs once in a store's life, so its code loads only when needed.
const SetupWizard = lazy(() => import('../setup/SetupWizard').then((m) => ({ default: m.SetupWizard })));

export function LocalGate({ children }: { children: ReactNode }) {
  const { needsSetup, problem, store, user } = useDesktop();
  if (needsSetup) {
    return (
      <Suspense fallback={<LoadingView label="Opening set-up…" />}>
        <SetupWizard />
      </Suspense>
    );
  }
  if (problem) return <StoreProblemScreen />;
  // The sign-in needs the open store's accounts, so it never shows before the store is open.
  if (store) return user ? <>{children}</> : <LocalSignIn />;
  return <LoadingView label="Opening your store…" />;
}
