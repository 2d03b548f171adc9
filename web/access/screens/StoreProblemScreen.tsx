// Why the offline store could not be opened, and the ways back in: the
// recovery code when the key is missing or wrong, another try, or a restore.

import { useState, type FormEvent } from 'react';
import { messageOf } from '../../frame/contracts/desktop';
import { useDesktop } from '../../store/desktop-context';
import { STORE_FILE_MISSING } from '../../store/runtime';
import {
  StartButton,
  StartField,
  StartFooter,
  StartForm,
  StartLabel,
  StartLede,
  StartNotice,
  StartScreen,
  StartSmall,
  StartStack,
  StartTextButton,
  StartTitle,
} from '../../ui/start';
import { RestoreFromBackup } from './restore-slot';
import { isWrongRecoveryCode } from './roles';
import { RecoveryCodeInput, StartNotices } from './start-fields';

export const PROBLEM_CODE_NOT_RIGHT = 'That recovery code is not right.';

export function StoreProblemScreen() {
  const { problem, unlockWithRecoveryCode, retryOpen, restoreFailure } = useDesktop();
  const [view, setView] = useState<'problem' | 'restore'>(() =>
    restoreFailure && !restoreFailure.fresh ? 'restore' : 'problem',
  );
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (view === 'restore') {
    const back = () => setView('problem');
    return <RestoreFromBackup fresh={false} onBack={back} onDone={back} />;
  }

  const recoverable = problem?.kind === 'key-missing' || problem?.kind === 'wrong-key';

  const unlock = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || code.trim() === '') return;
    setBusy(true);
    setError(null);
    try {
      // On success the runtime opens the store again and the gate moves on.
      await unlockWithRecoveryCode(code.trim());
    } catch (failure) {
      setError(isWrongRecoveryCode(failure) ? PROBLEM_CODE_NOT_RIGHT : messageOf(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <StartScreen view="problem" busy={busy}>
      <StartTitle>The store could not be opened</StartTitle>
      <StartLede>{problem?.message === STORE_FILE_MISSING ? "The store's file is not where it was." : 'Nothing has been deleted.'}</StartLede>
      <StartStack style={{ marginTop: '2rem' }}>
        {problem ? (
          <StartNotice $tone="danger" role="alert">
            {problem.message}
          </StartNotice>
        ) : null}
        {recoverable ? (
          <StartForm onSubmit={(e) => void unlock(e)} noValidate>
            <StartField>
              <StartLabel htmlFor="problem-code">Recovery code</StartLabel>
              <RecoveryCodeInput
                id="problem-code"
                value={code}
                aria-describedby="problem-code-hint"
                onChange={(e) => setCode(e.target.value)}
              />
              <StartSmall id="problem-code-hint">The code you saved when you set up the store.</StartSmall>
            </StartField>
            <StartNotices error={error} />
            <StartButton type="submit" $kind="primary" $size="l" disabled={busy || code.trim() === ''}>
              {busy ? 'Checking…' : 'Open with the recovery code'}
            </StartButton>
          </StartForm>
        ) : null}
        <StartButton type="button" $kind={recoverable ? 'plain' : 'primary'} $size="l" disabled={busy} onClick={retryOpen}>
          Try again
        </StartButton>
      </StartStack>
      <StartFooter>
        <span>Have a backup?</span>
        <StartTextButton onClick={() => setView('restore')}>Restore a backup</StartTextButton>
      </StartFooter>
    </StartScreen>
  );
}
