// The PIN inputs of the lock screens and dialogs: what a PIN field accepts as
// it is typed, and the "new PIN, repeat it" pair with its check.

import type { ChangeEvent } from 'react';
import { StartField, StartInput, StartLabel } from '../../ui';
import { pinProblem, PIN_MAX_LENGTH, type Problem } from '../credentials';

export const PINS_DIFFER = 'The two PINs do not match.';

/** Keeps only 0-9, at most as many as a PIN may have. */
export const digitsOnly = (text: string) => text.replace(/[^0-9]/g, '').slice(0, PIN_MAX_LENGTH);

/** The first problem of a new PIN and its repeat: the PIN's own rules, then whether the two agree. */
export function newPinProblem(pin: string, repeat: string): Problem {
  return pinProblem(pin) ?? (pin !== repeat ? PINS_DIFFER : null);
}

/** The attributes of a masked, digits-only PIN input, for any of the kit's inputs. */
export function pinInputProps(value: string, onValue: (pin: string) => void) {
  return {
    type: 'password',
    inputMode: 'numeric',
    autoComplete: 'off',
    value,
    onChange: (e: ChangeEvent<HTMLInputElement>) => onValue(digitsOnly(e.target.value)),
  } as const;
}

export interface NewPinFieldsProps {
  /** Ids are `${idPrefix}-new-pin` and `${idPrefix}-repeat-pin`. */
  idPrefix: string;
  pin: string;
  repeat: string;
  onPin(pin: string): void;
  onRepeat(repeat: string): void;
}

/** A new PIN and its repeat, in the start-screen look. */
export function NewPinFields({ idPrefix, pin, repeat, onPin, onRepeat }: NewPinFieldsProps) {
  return (
    <>
      <StartField>
        <StartLabel htmlFor={`${idPrefix}-new-pin`}>New PIN (4 to 8 digits)</StartLabel>
        <StartInput id={`${idPrefix}-new-pin`} {...pinInputProps(pin, onPin)} />
      </StartField>
      <StartField>
        <StartLabel htmlFor={`${idPrefix}-repeat-pin`}>Repeat it</StartLabel>
        <StartInput id={`${idPrefix}-repeat-pin`} {...pinInputProps(repeat, onRepeat)} />
      </StartField>
    </>
  );
}
