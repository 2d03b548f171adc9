// The sign-in of an offline store: pick yourself, type your password. A
// locked account counts down its wait; forgotten passwords and a restore are
// one step away.

import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { messageOf } from '../../frame/contracts/desktop';
import { useDesktop } from '../../store/desktop-context';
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
  StartTextButton,
  StartTitle,
} from '../../ui/start';
import { countdownText, lockRemainingMs } from '../lockout';
import type { LocalUser } from '../users-repo';
import { useLockWait } from './lock-wait';
import { OwnerPasswordReset } from './OwnerPasswordReset';
import { RestoreFromBackup } from './restore-slot';
import { signInHint } from './roles';
import { StaffPasswordReset } from './StaffPasswordReset';
import { StartPasswordInput, UserChoiceSelect } from './start-fields';

type View = 'signin' | 'forgot' | 'staff-forgot' | 'restore';

export function LocalSignIn() {
  const { accounts, install, signIn, restoreFailure } = useDesktop();
  // A restore that failed after closing the store comes back to its own form.
  const [view, setView] = useState<View>(() => (restoreFailure && !restoreFailure.fresh ? 'restore' : 'signin'));
  const [choices, setChoices] = useState<LocalUser[]>([]);
  const [selectedId, setSelectedId] = useState('');
  const [password, setPassword] = useState('');
  const [checking, setChecking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const wait = useLockWait();
  const passwordField = useRef<HTMLInputElement>(null);
  const shownId = useRef<string | null>(null);

  /** Reads the list again; keeps the chosen person (or `select`) when still on it, else the first. */
  const loadChoices = useCallback(
    async (select?: string) => {
      if (!accounts) return;
      try {
        const list = await accounts.listSignInChoices();
        setChoices(list);
        setSelectedId((current) => {
          const wanted = select ?? current;
          return list.some((user) => user.id === wanted) ? wanted : (list[0]?.id ?? '');
        });
      } catch (failure) {
        setError(messageOf(failure));
      }
    },
    [accounts],
  );

  useEffect(() => {
    void loadChoices();
  }, [loadChoices]);

  const selected = choices.find((user) => user.id === selectedId) ?? null;

  // Another person starts from their own stored lock; a fresh read of the same
  // person may only lengthen the wait that a refusal just started.
  useEffect(() => {
    const stored = selected ? lockRemainingMs(selected.lockedUntil, Date.now()) : 0;
    if (shownId.current !== selectedId) {
      shownId.current = selectedId;
      wait.waitFor(stored);
    } else {
      wait.extendTo(stored);
    }
    // `wait`'s functions are stable; only a new list or person matters here.
  }, [selected, selectedId]);

  const backToSignIn = () => setView('signin');

  if (view === 'restore') {
    return (
      <RestoreFromBackup
        fresh={false}
        onBack={backToSignIn}
        onDone={() => {
          setView('signin');
          void loadChoices();
        }}
      />
    );
  }

  if (view === 'forgot' || (view === 'staff-forgot' && selected)) {
    return (
      <StartScreen view={view} onBack={backToSignIn}>
        {view === 'forgot' ? (
          <OwnerPasswordReset onSignIn={backToSignIn} onRestore={() => setView('restore')} />
        ) : (
          <StaffPasswordReset
            target={selected as LocalUser}
            choices={choices}
            onDone={(targetId) => {
              setError(null);
              void loadChoices(targetId);
              setView('signin');
            }}
          />
        )}
      </StartScreen>
    );
  }

  const waiting = wait.remaining > 0;
  const isOwner = selected?.role === 'owner';

  const choose = (id: string) => {
    setSelectedId(id);
    setError(null);
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!selected || password === '' || checking || waiting) return;
    setChecking(true);
    setError(null);
    try {
      const result = await signIn(selected.id, password);
      if (result.ok) return;
      setError(result.message);
      setPassword('');
      if (result.reason === 'locked') wait.waitFor(result.waitMs ?? 0);
      // The refusal changed the stored counts and may have locked the account.
      await loadChoices();
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setChecking(false);
      passwordField.current?.focus();
    }
  };

  let submitText = 'Sign in';
  if (checking) submitText = 'Checking…';
  else if (waiting) submitText = `Try again in ${countdownText(wait.remaining)}`;

  return (
    <StartScreen view="signin">
      <StartTitle>{install?.store?.name || 'kavra'}</StartTitle>
      <StartLede>Sign in to start selling.</StartLede>
      <StartForm onSubmit={(e) => void submit(e)} style={{ marginTop: '2rem' }} noValidate>
        <StartField>
          <StartLabel htmlFor="login-user">User</StartLabel>
          <UserChoiceSelect id="login-user" users={choices} value={selectedId} onChoose={choose} />
        </StartField>
        <StartField>
          <StartLabel htmlFor="login-pass">Password</StartLabel>
          <StartPasswordInput
            ref={passwordField}
            id="login-pass"
            value={password}
            autoComplete="current-password"
            autoFocus
            aria-describedby={selected ? 'login-pass-hint' : undefined}
            onChange={(e) => setPassword(e.target.value)}
          />
          {selected ? <StartSmall id="login-pass-hint">{signInHint(selected.role)}</StartSmall> : null}
        </StartField>
        {waiting ? (
          // The refusal that started the wait says so itself ("Wrong password. Wait
          // 30 seconds before trying again."). How to get a new password is the
          // field's own hint above, so the notice adds no second, different one.
          <StartNotice $tone="neutral" role="alert">
            <b>{error ?? 'Too many wrong passwords, so there is a short wait.'}</b>
          </StartNotice>
        ) : error ? (
          <StartNotice $tone="danger" role="alert">
            {error}
          </StartNotice>
        ) : null}
        <StartButton
          type="submit"
          $kind="primary"
          $size="l"
          disabled={checking || waiting || password === '' || !selected}
        >
          {submitText}
        </StartButton>
      </StartForm>
      <StartFooter>
        {selected && !isOwner ? (
          <StartTextButton onClick={() => setView('staff-forgot')}>Forgot your password?</StartTextButton>
        ) : (
          <StartTextButton onClick={() => setView('forgot')}>Forgot the owner password?</StartTextButton>
        )}
        <StartTextButton onClick={() => setView('restore')}>Restore a backup</StartTextButton>
      </StartFooter>
    </StartScreen>
  );
}
