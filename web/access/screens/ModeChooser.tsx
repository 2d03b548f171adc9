// The first screen of a new computer: the cloud account, or a store kept only
// on this computer (new, or brought back from a backup).

import { useState } from 'react';
import { messageOf } from '../../frame/contracts/desktop';
import { inDesktopShell } from '../../frame/native';
import { useDesktop } from '../../store/desktop-context';
import { ChoiceCard, StartLede, StartNotice, StartScreen, StartStack, StartTitle } from '../../ui/start';
import { RestoreFromBackup } from './restore-slot';
import { SettingsProblemView } from './SettingsProblemView';

type View = 'choose' | 'offline' | 'restore';

export interface ModeChooserProps {
  /** Whether the page runs in the desktop shell; only there can a store live on this computer. */
  inShell?: boolean;
  /** Reads everything again from the start (the settings included). */
  reload?: () => void;
}

export function ModeChooser({ inShell = inDesktopShell, reload = () => window.location.reload() }: ModeChooserProps) {
  const { chooseCloud, startOffline, restoreFailure, settingsProblem, setSettingsProblemAside } = useDesktop();
  const [view, setView] = useState<View>(() => (restoreFailure?.fresh ? 'restore' : 'choose'));
  const [starting, setStarting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (view === 'restore') {
    const back = () => setView(settingsProblem ? 'choose' : 'offline');
    return <RestoreFromBackup fresh onDone={() => setView('choose')} onBack={back} />;
  }
  if (settingsProblem) {
    return (
      <SettingsProblemView
        problem={settingsProblem}
        onRetry={reload}
        onRestore={() => setView('restore')}
        onStartAnew={setSettingsProblemAside}
      />
    );
  }

  const startNew = async () => {
    if (starting) return;
    setStarting(true);
    setError(null);
    try {
      await startOffline();
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setStarting(false);
    }
  };

  // No way back while a new store is being started: the set-up is about to take over.
  const onBack = view === 'offline' && !starting ? () => setView('choose') : undefined;

  return (
    <StartScreen view={view} onBack={onBack} busy={starting}>
      {view === 'choose' ? (
        <>
          <StartTitle>How do you want to run kavra?</StartTitle>
          <StartStack style={{ marginTop: '2rem' }} $gap={0.75}>
            <ChoiceCard
              title="Use my Kavra online account"
              body="Sign in with your Kavra email. Your shop is kept safe online and you can use it on other devices."
              onClick={chooseCloud}
            />
            <ChoiceCard
              title="Work offline on this computer"
              body={
                inShell
                  ? 'No account needed. Everything stays on this computer, with no internet at all.'
                  : 'No account needed. This needs the kavra desktop app.'
              }
              disabled={!inShell}
              onClick={() => setView('offline')}
            />
          </StartStack>
        </>
      ) : (
        <>
          <StartTitle>Work offline on this computer</StartTitle>
          <StartLede>Start a new store, or bring back one you used before from its backup file.</StartLede>
          {error ? (
            <StartNotice $tone="danger" role="alert" style={{ marginTop: '1rem' }}>
              {error}
            </StartNotice>
          ) : null}
          <StartStack style={{ marginTop: '2rem' }} $gap={0.75}>
            <ChoiceCard
              title="Set up a new store"
              body="Add your store's details and the owner account. Takes about two minutes."
              disabled={starting}
              onClick={() => void startNew()}
            />
            <ChoiceCard
              title="Bring back a store from a backup"
              body="Moving to a new computer? Choose the backup file (.kvb) and type its password. Everything comes back."
              disabled={starting}
              onClick={() => setView('restore')}
            />
          </StartStack>
        </>
      )}
    </StartScreen>
  );
}
