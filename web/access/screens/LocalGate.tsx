// What an offline store shows before the application: the set-up, why the
// store could not be opened, the sign-in, or a wait while it opens.

import type { ReactNode } from 'react';
import { useDesktop } from '../../store/desktop-context';
import { LoadingView } from '../../ui/start';
import { SetupWizard } from '../setup/SetupWizard';
import { LocalSignIn } from './LocalSignIn';
import { StoreProblemScreen } from './StoreProblemScreen';

export function LocalGate({ children }: { children: ReactNode }) {
  const { needsSetup, problem, store, user } = useDesktop();
  if (needsSetup) return <SetupWizard />;
  if (problem) return <StoreProblemScreen />;
  // The sign-in needs the open store's accounts, so it never shows before the store is open.
  if (store) return user ? <>{children}</> : <LocalSignIn />;
  return <LoadingView label="Opening your store…" />;
}
