// What an offline store shows before the application: the set-up, why the
// store could not be opened, the sign-in, or a wait while it opens.

import { lazy, Suspense, type ReactNode } from 'react';
import { useDesktop } from '../../store/desktop-context';
import { LoadingView, StartLede, StartScreen, StartTitle } from '../../ui/start';
import { LocalSignIn } from './LocalSignIn';
import { StoreProblemScreen } from './StoreProblemScreen';

// The set-up runs once in a store's life, so its code loads only when needed.
const SetupWizard = lazy(() => import('../setup/SetupWizard').then((m) => ({ default: m.SetupWizard })));

export function LocalGate({ children }: { children: ReactNode }) {
  const { needsSetup, problem, store, user, keyringAsking } = useDesktop();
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
  if (keyringAsking) return <KeyringPromptView />;
  return <LoadingView label="Opening your store…" />;
}

export const KEYRING_PROMPT_TITLE = 'Your computer is asking to unlock its keyring';
export const KEYRING_PROMPT_LEDE =
  "Kavra keeps your store's key in the keyring. Type the keyring's password (usually the one you sign in to this computer with) in the window your computer shows, and your store opens.";

/** While the store waits for its key behind the system's unlock prompt. */
function KeyringPromptView() {
  return (
    <StartScreen view="keyring-prompt" busy>
      <StartTitle role="status">{KEYRING_PROMPT_TITLE}</StartTitle>
      <StartLede>{KEYRING_PROMPT_LEDE}</StartLede>
    </StartScreen>
  );
}
