// Pieces shared by the two cloud-security sections.

import type { ChangeEvent } from 'react';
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
