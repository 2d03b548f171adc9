// A labelled field of the account screens: its error, else its hint, below it
// and tied to the input for assistive technology.

import type { InputHTMLAttributes } from 'react';
import { StartPasswordInput } from '../../access/screens/start-fields';
import { StartError, StartField, StartInput, StartLabel, StartSmall } from '../../ui/start';

export interface SignInFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'id'> {
  id: string;
  label: string;
  hint?: string;
  error?: string;
  password?: boolean;
}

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
