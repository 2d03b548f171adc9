// The linked-mode PIN lock: the account holder types their PIN, or a member
// of the local staff takes the till with theirs. Wrong tries are throttled in
// memory here; staff tries also count in the users table.

import { useMemo, useRef, useState, type FormEvent } from 'react';
import { messageOf, type LocalStaff, type Person, type SwitchResult } from '../../frame/contracts';
import {
  StartButton,
  StartError,
  StartField,
  StartFooter,
  StartForm,
  StartInput,
  StartLabel,
  StartLede,
  StartSmall,
  StartStack,
  StartTextButton,
  StartTitle,
} from '../../ui';
import { PIN_MAX_LENGTH, PIN_MIN_LENGTH } from '../credentials';
import { userChoiceLabel } from '../screens/roles';
import { AttemptLimiter } from './lock-rules';
import { LockOverlay } from './LockOverlay';
import { digitsOnly } from './pin-fields';
import { PinResetByManager } from './PinResetByManager';
import { PinResetWithPassword } from './PinResetWithPassword';
import { useNow } from './useNow';

export interface PinLockScreenProps {
  businessName: string | null;
  cloudUserName: string;
  /** The account holder; staff take the till from them. */
  holder: Person | null;
  locals: LocalStaff[];
  online: boolean;
  pendingChanges: number;
  /** The holder's password last used here can set a new PIN offline. */
  canUsePassword: boolean;
  checkPin(pin: string): Promise<boolean>;
  setPin(pin: string): Promise<void>;
  unlockNow(): void;
  verifyPassword(password: string): Promise<boolean>;
  switchTo(id: string, pin: string): Promise<SwitchResult>;
  resetStaffPin(approverId: string, approverPin: string, targetId: string, newPin: string): Promise<SwitchResult>;
  signOutForgotPin(): Promise<void> | void;
  now?: () => number;
  /** The wait after wrong PINs typed here; in memory when not given. */
  attempts?: AttemptLimiter;
  /** The wait after wrong passwords on the set-a-new-PIN view; in memory when not given. */
  passwordAttempts?: AttemptLimiter;
}

type View = 'lock' | 'reset' | 'password' | 'sign-out';

export function pendingChangesText(count: number): string {
  if (count <= 0) return '';
  const lead = count === 1 ? `${count} change has` : `${count} changes have`;
  return `${lead} not synced yet. They stay safe on this computer and sync after you sign in again. `;
}

function lockHint(online: boolean, canUsePassword: boolean): string {
  if (online) {
    return 'A manager or owner can set a new PIN, even without the internet. Or sign in again with your password to set a new one.';
  }
  if (canUsePassword) {
    return 'A manager or owner can set a new PIN. Your own PIN? Your Kavra password sets a new one, even without the internet.';
  }
  return 'A manager or owner can set a new PIN, even without the internet. Signing in again needs a connection.';
}

export function PinLockScreen(props: PinLockScreenProps) {
  const { now = Date.now } = props;
  const [view, setView] = useState<View>('lock');
  // Kept for the whole time the lock shows, whichever view is open; the
  // provider hands in waits that a restart does not clear.
  const ownLimiter = useRef(new AttemptLimiter(now)).current;
  const ownPasswordLimiter = useRef(new AttemptLimiter(now)).current;
  const limiter = props.attempts ?? ownLimiter;
  const passwordLimiter = props.passwordAttempts ?? ownPasswordLimiter;

  let body;
  if (view === 'reset') {
    body = (
      <PinResetByManager
        holder={props.holder}
        locals={props.locals}
        online={props.online}
        canUsePassword={props.canUsePassword}
        resetStaffPin={props.resetStaffPin}
        onUsePassword={() => setView('password')}
        onDone={() => setView('lock')}
        // The holder's PIN checked there counts in the shared wait already.
        limiter={ownLimiter}
      />
    );
  } else if (view === 'password') {
    body = (
      <PinResetWithPassword
        verifyPassword={props.verifyPassword}
        setPin={props.setPin}
        unlockNow={props.unlockNow}
        limiter={passwordLimiter}
      />
    );
  } else if (view === 'sign-out') {
    body = <SignOutQuestion pending={props.pendingChanges} onCancel={() => setView('lock')} onSignOut={props.signOutForgotPin} />;
  } else {
    body = <PinEntry {...props} limiter={limiter} now={now} onForgot={() => setView('reset')} onSignInAgain={() => setView('sign-out')} />;
  }
  return (
    <LockOverlay
      label={view === 'reset' ? 'Reset a PIN' : 'kavra is locked'}
      view={view}
      onBack={view === 'lock' ? undefined : () => setView(view === 'password' ? 'reset' : 'lock')}
    >
      {body}
    </LockOverlay>
  );
}

function SignOutQuestion({ pending, onCancel, onSignOut }: { pending: number; onCancel(): void; onSignOut(): Promise<void> | void }) {
  return (
    <StartStack>
      <StartTitle>Sign in again</StartTitle>
      <StartLede>{pendingChangesText(pending)}Sign out and sign in again with your password?</StartLede>
      <StartButton type="button" $kind="plain" onClick={onCancel}>
        Cancel
      </StartButton>
      <StartButton type="button" $kind="primary" onClick={() => void onSignOut()}>
        Sign out
      </StartButton>
    </StartStack>
  );
}

interface PinEntryProps extends PinLockScreenProps {
  limiter: AttemptLimiter;
  now: () => number;
  onForgot(): void;
  onSignInAgain(): void;
}

function PinEntry(props: PinEntryProps) {
  const { holder, limiter, now, online } = props;
  const staff = useMemo(() => props.locals.filter((l) => l.active), [props.locals]);
  // null: nobody picked, so the holder's PIN is checked without handing the till over.
  const [chosen, setChosen] = useState<string | null>(null);
  const pinField = useRef<HTMLInputElement>(null);
  // Choosing who is selling leads straight on to their PIN.
  const choose = (id: string) => {
    setChosen(id);
    pinField.current?.focus();
  };
  const [pin, setPin] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [, setFailures] = useState(0);
  const staffChosen = chosen !== null && chosen !== holder?.id;
  // The limiter holds the account holder's wrong PINs only. A staff member's
  // count lives with that person in the users table, so one person's guesses
  // never make another wait.
  const time = useNow(!staffChosen && limiter.blockedUntil > 0, now);
  const waitMs = staffChosen ? 0 : Math.max(0, limiter.blockedUntil - time);

  const failed = (message: string, holderTry: boolean) => {
    if (holderTry) limiter.recordFailure();
    setFailures((n) => n + 1);
    setError(message);
    setPin('');
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || (!staffChosen && limiter.waitMs() > 0)) return;
    setBusy(true);
    setError(null);
    try {
      if (staffChosen) {
        const result = await props.switchTo(chosen, pin);
        if (!result.ok) return failed(result.message || 'Wrong PIN.', false);
        props.unlockNow();
        return;
      }
      if (!(await props.checkPin(pin))) return failed('Wrong PIN.', true);
      if (chosen !== null && holder) {
        // Taking the till back must succeed before the lock opens, or the
        // staff member who had it would stay the one selling.
        const back = await props.switchTo(holder.id, pin);
        if (!back.ok) {
          setError(back.message || 'Could not check the PIN.');
          setPin('');
          return;
        }
      }
      limiter.recordSuccess();
      props.unlockNow();
    } catch (failure) {
      setError(messageOf(failure) || 'Could not check the PIN.');
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <StartTitle>kavra is locked</StartTitle>
      <StartLede>
        {props.businessName || 'Your store'} · {props.cloudUserName}
      </StartLede>
      <StartForm onSubmit={submit} style={{ marginTop: '2rem' }}>
        <StartField>
          <StartLabel htmlFor="lock-pin">Your PIN</StartLabel>
          <StartInput
            ref={pinField}
            id="lock-pin"
            type="password"
            autoFocus
            autoComplete="off"
            inputMode={staffChosen ? undefined : 'numeric'}
            maxLength={PIN_MAX_LENGTH}
            value={pin}
            onChange={(e) => setPin(staffChosen ? e.target.value.slice(0, PIN_MAX_LENGTH) : digitsOnly(e.target.value))}
          />
        </StartField>
        {error ? <StartError role="alert">{error}</StartError> : null}
        {waitMs > 0 ? (
          <StartSmall role="status">
            Too many wrong tries. Wait {Math.ceil(waitMs / 1000)} s, or ask a manager to reset the PIN
            {online ? ', or sign in again' : ''}.
          </StartSmall>
        ) : null}
        <StartButton type="submit" $kind="primary" disabled={busy || waitMs > 0 || pin.length < PIN_MIN_LENGTH}>
          {busy ? 'Checking…' : 'Unlock'}
        </StartButton>
        {/* Who is selling comes under the button: the people arrive a moment
            after the lock shows, and above the field they would push the field
            and the button down under a click already on its way. */}
        {staff.length > 0 ? (
          <fieldset style={{ border: 0, padding: 0, margin: 0 }}>
            <legend>
              <StartLabel as="span">Who is selling?</StartLabel>
            </legend>
            <StartStack $gap={0.25} style={{ marginTop: '0.5rem' }}>
              {holder ? (
                <Choice id={holder.id} label={`${holder.name} (account holder)`} chosen={chosen} onChoose={choose} />
              ) : null}
              {staff.map((s) => (
                <Choice key={s.id} id={s.id} label={userChoiceLabel(s)} chosen={chosen} onChoose={choose} />
              ))}
            </StartStack>
          </fieldset>
        ) : null}
      </StartForm>
      <StartFooter>
        <StartTextButton onClick={props.onForgot}>Forgot the PIN?</StartTextButton>
        <StartTextButton onClick={props.onSignInAgain} disabled={!online}>
          Sign in again
        </StartTextButton>
        <StartSmall>{lockHint(online, props.canUsePassword)}</StartSmall>
      </StartFooter>
    </>
  );
}

function Choice({ id, label, chosen, onChoose }: { id: string; label: string; chosen: string | null; onChoose(id: string): void }) {
  return (
    <label style={{ display: 'flex', gap: '0.5rem', alignItems: 'center', minHeight: 36 }}>
      <input type="radio" name="lock-who" value={id} checked={chosen === id} onChange={() => onChoose(id)} />
      {label}
    </label>
  );
}
