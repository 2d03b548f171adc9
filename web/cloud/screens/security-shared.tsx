// Pieces shared by the two cloud-security sections (and the resend wording the
// two-step sign-in uses too).

import type { ChangeEvent } from 'react';
import { Button } from '../../ui/buttons';
import { Field, Input, Label, PasswordInput } from '../../ui/fields';

export function ModalField({
  id,
  label,
  value,
  onChange,
  password,
  numeric,
  placeholder,
  disabled,
}: {
  id: string;
  label: string;
  value: string;
  onChange(value: string): void;
  password?: boolean;
  numeric?: boolean;
  placeholder?: string;
  disabled?: boolean;
}) {
  const change = (e: ChangeEvent<HTMLInputElement>) =>
    onChange(numeric ? e.target.value.replace(/\s+/g, '') : e.target.value);
  return (
    <Field>
      <Label htmlFor={id}>{label}</Label>
      {password ? (
        <PasswordInput id={id} value={value} placeholder={placeholder} disabled={disabled} onChange={change} />
      ) : (
        <Input
          id={id}
          value={value}
          placeholder={placeholder}
          disabled={disabled}
          inputMode={numeric ? 'numeric' : undefined}
          autoComplete={numeric ? 'one-time-code' : undefined}
          onChange={change}
        />
      )}
    </Field>
  );
}

export const codeReady = (code: string): boolean => code.trim().length >= 4;

/** "Send a new code", or how many seconds until one may be asked for. */
export const sendNewCodeText = (countdown: number): string =>
  countdown > 0 ? `Send a new code in ${countdown}s` : 'Send a new code';

export interface EmailedCodeProps {
  id: string;
  label: string;
  code: string;
  onCode(code: string): void;
  busy: boolean;
  /** Seconds before another code may be asked for. */
  countdown: number;
  onResend(): void;
}

/** The code the cloud e-mailed, with the way to ask for another once the wait is over. */
export function EmailedCode({ id, label, code, onCode, busy, countdown, onResend }: EmailedCodeProps) {
  return (
    <>
      <ModalField id={id} label={label} numeric value={code} onChange={onCode} />
      <Button type="button" $variant="ghost" $size="s" disabled={busy || countdown > 0} onClick={onResend}>
        {sendNewCodeText(countdown)}
      </Button>
    </>
  );
}
