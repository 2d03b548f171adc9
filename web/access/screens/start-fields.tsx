// Password fields of the start screens: the kit's password input drawn in
// the start-screen look, and the strength line under a new password.

import { forwardRef } from 'react';
import { PasswordInput, type PasswordInputProps } from '../../ui/fields';
import { StartInput, StartSmall } from '../../ui/start';
import { passwordStrength } from '../credentials';

export const StartPasswordInput = forwardRef<HTMLInputElement, Omit<PasswordInputProps, 'as'>>(
  function StartPasswordInput(props, ref) {
    return <PasswordInput ref={ref} as={StartInput} {...props} />;
  },
);

/** "Good Good. A longer password is even better."; the bare hint before anything is typed. */
export function strengthText(password: string): string {
  const { label, hint } = passwordStrength(password);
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
