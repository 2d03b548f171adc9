// Pieces of the start screens, local and cloud: the kit's password input drawn
// in the start-screen look, a labelled field with its hint or error, the
// strength line under a new password, the recovery code and person inputs, the
// notices above a form and the last step of a reset.

import { forwardRef, type InputHTMLAttributes } from 'react';
import { PasswordInput, type PasswordInputProps } from '../../ui/fields';
import {
  StartButton,
  StartError,
  StartField,
  StartInput,
  StartLabel,
  StartLede,
  StartNotice,
  StartSelect,
  StartSmall,
  StartStack,
  StartTitle,
} from '../../ui/start';
import { passwordStrength } from '../credentials';
import type { LocalUser } from '../users-repo';
import { userChoiceLabel } from './roles';

export const StartPasswordInput = forwardRef<HTMLInputElement, Omit<PasswordInputProps, 'as'>>(
  function StartPasswordInput(props, ref) {
    return <PasswordInput ref={ref} as={StartInput} {...props} />;
  },
);

export interface SignInFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'id'> {
  id: string;
  label: string;
  hint?: string;
  error?: string;
  password?: boolean;
}

/** A labelled field: its error, else its hint, below it and tied to the input for assistive technology. */
export function SignInField({ id, label, hint, error, password, ...input }: SignInFieldProps) {
  const describedBy = error ? `${id}-error` : hint ? `${id}-hint` : undefined;
  const shared = {
    id,
    ...input,
    $invalid: Boolean(error),
    'aria-invalid': error ? true : undefined,
    'aria-describedby': describedBy,
  };
  return (
    <StartField>
      <StartLabel htmlFor={id}>{label}</StartLabel>
      {password ? <StartPasswordInput {...shared} /> : <StartInput {...shared} />}
      {error ? (
        <StartError id={`${id}-error`} role="alert">
          {error}
        </StartError>
      ) : hint ? (
        <StartSmall id={`${id}-hint`}>{hint}</StartSmall>
      ) : null}
    </StartField>
  );
}

/** "Good Good. A longer password is even better."; the bare hint before anything is typed. */
export function strengthText(password: string, username?: string): string {
  const { label, hint } = passwordStrength(password, { username });
  return `${label} ${hint}`.trim();
}

/** The strength of a new password, shown once something is typed. */
export function StrengthLine({ password, id }: { password: string; id?: string }) {
  if (password === '') return null;
  return (
    <StartSmall id={id} aria-live="polite">
      {strengthText(password)}
    </StartSmall>
  );
}

/** The recovery code as typed: its shape as the placeholder, and no browser help that would change it. */
export function RecoveryCodeInput(props: InputHTMLAttributes<HTMLInputElement>) {
  return (
    <StartInput
      placeholder="XXXX-XXXX-XXXX-XXXX-…"
      autoComplete="off"
      autoCapitalize="characters"
      spellCheck={false}
      {...props}
    />
  );
}

export interface UserChoiceSelectProps {
  id: string;
  users: readonly Pick<LocalUser, 'id' | 'name' | 'role'>[];
  value: string;
  onChoose(id: string): void;
}

/** A choice of local people, each as "Name (Role)". */
export function UserChoiceSelect({ id, users, value, onChoose }: UserChoiceSelectProps) {
  return (
    <StartSelect id={id} value={value} onChange={(e) => onChoose(e.target.value)}>
      {users.map((user) => (
        <option key={user.id} value={user.id}>
          {userChoiceLabel(user)}
        </option>
      ))}
    </StartSelect>
  );
}

/** The info line and the error above a start-screen form, each only when there is one. */
export function StartNotices({ info = null, error }: { info?: string | null; error: string | null }) {
  return (
    <>
      {info ? (
        <StartNotice $tone="info" role="status">
          {info}
        </StartNotice>
      ) : null}
      {error ? (
        <StartNotice $tone="danger" role="alert">
          {error}
        </StartNotice>
      ) : null}
    </>
  );
}

export interface StartDoneProps {
  title: string;
  lede: string;
  action: string;
  onAction(): void;
}

/** The last step of a reset: what changed, and the one way on. */
export function StartDone({ title, lede, action, onAction }: StartDoneProps) {
  return (
    <StartStack>
      <div>
        <StartTitle>{title}</StartTitle>
        <StartLede>{lede}</StartLede>
      </div>
      <StartButton type="button" $kind="primary" $size="l" onClick={onAction}>
        {action}
      </StartButton>
    </StartStack>
  );
}
