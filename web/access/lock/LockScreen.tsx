// The offline idle lock: the signed-in local user types their password. Wrong
// tries count in the users table, like any sign-in.

import { useState, type FormEvent } from 'react';
import { messageOf } from '../../frame/contracts';
import { useDesktop } from '../../store/desktop-context';
import { PasswordInput } from '../../ui/fields';
import { StartButton, StartError, StartField, StartFooter, StartForm, StartInput, StartLabel, StartLede, StartSmall, StartTextButton, StartTitle } from '../../ui/start';
import type { SignInResult } from '../local-users';
import { countdownText, forgotPasswordHint } from '../lockout';
import { LockOverlay } from './LockOverlay';
import { useNow } from './useNow';

export interface OfflineLockScreenProps {
  userName: string;
  isOwner: boolean;
  unlock(password: string): Promise<SignInResult>;
  onSwitchUser(): void;
  now?: () => number;
}

export function OfflineLockScreen({ userName, isOwner, unlock, onSwitchUser, now = Date.now }: OfflineLockScreenProps) {
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [waitUntil, setWaitUntil] = useState(0);
  const [busy, setBusy] = useState(false);
  const time = useNow(waitUntil > 0, now);
  const remaining = Math.max(0, waitUntil - time);
  const waiting = remaining > 0;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || waiting || password === '') return;
    setBusy(true);
    const typed = password;
    setPassword('');
    try {
      const result = await unlock(typed);
      if (result.ok) return;
      setError(result.message || null);
      if (result.reason === 'locked' && result.waitMs) setWaitUntil(now() + result.waitMs);
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <LockOverlay label="kavra is locked" view="offline-lock">
      <StartTitle>kavra is locked</StartTitle>
      <StartLede>{userName}, type your password to carry on. Your sale in progress is kept.</StartLede>
      <StartForm onSubmit={submit} style={{ marginTop: '2rem' }}>
        <StartField>
          <StartLabel htmlFor="lock-password">Password</StartLabel>
          <PasswordInput
            as={StartInput}
            id="lock-password"
            autoFocus
            autoComplete="current-password"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </StartField>
        {error ? <StartError role="alert">{error}</StartError> : null}
        {waiting ? (
          <StartSmall role="status">
            Too many wrong passwords, so there is a short wait. {forgotPasswordHint(isOwner)}
          </StartSmall>
        ) : null}
        <StartButton type="submit" $kind="primary" disabled={password === '' || waiting || busy}>
          {waiting ? `Try again in ${countdownText(remaining)}` : 'Unlock'}
        </StartButton>
      </StartForm>
      <StartFooter>
        <StartSmall>Not {userName}? Their sale stays saved for when they come back.</StartSmall>
        <StartTextButton onClick={onSwitchUser}>Switch user</StartTextButton>
      </StartFooter>
    </LockOverlay>
  );
}

/** The members of the desktop runtime the offline lock needs beyond the frame's view of it. */
/** Shown over everything while the offline store is locked with somebody signed in. */
export function LockScreen() {
  const desktop = useDesktop();
  if (!desktop.locked || !desktop.user) return null;
  return (
    <OfflineLockScreen
      userName={desktop.user.name}
      isOwner={desktop.user.role === 'owner'}
      unlock={desktop.unlock}
      onSwitchUser={() => void desktop.signOut()}
    />
  );
}
