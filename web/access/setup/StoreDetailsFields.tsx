// The store details fields shared by the set-up wizard and the store details
// screen; the cloud business form adds the e-mail and needs the address.

import { StartError, StartField, StartInput, StartLabel, StartSmall, StartStack } from '../../ui';
import { SAMPLE_PHONE, type FieldErrors, type StoreProfileDraft } from './checks';

export const STORE_FIELD_IDS = Object.freeze({
  name: 'store-name',
  email: 'store-email',
  address: 'store-address',
  phone: 'store-phone',
});

export interface StoreDetailsFieldsProps {
  value: StoreProfileDraft;
  onChange: (value: StoreProfileDraft) => void;
  errors: FieldErrors<keyof StoreProfileDraft>;
  busy?: boolean;
  online?: boolean;
}

interface FieldSpec {
  key: keyof StoreProfileDraft;
  label: string;
  hint?: string;
  placeholder?: string;
  type?: string;
  autoFocus?: boolean;
}

function fieldsFor(online: boolean): FieldSpec[] {
  const fields: FieldSpec[] = [{ key: 'name', label: 'Store name', autoFocus: true }];
  if (online) {
    fields.push({ key: 'email', label: 'Store email', hint: 'Receipts and messages from kavra go here.', type: 'email' });
  }
  fields.push(
    {
      key: 'address',
      label: online ? 'Area or street' : 'Area or street (optional)',
      placeholder: 'e.g. Balogun Market, Lagos',
    },
    {
      key: 'phone',
      label: 'Phone number',
      placeholder: `e.g. ${SAMPLE_PHONE}`,
      hint: 'Starting with 0 or +234 both work.',
      type: 'tel',
    },
  );
  return fields;
}

export function StoreDetailsFields({ value, onChange, errors, busy, online = false }: StoreDetailsFieldsProps) {
  return (
    <StartStack>
      {fieldsFor(online).map((field) => {
        const id = STORE_FIELD_IDS[field.key];
        const error = errors[field.key];
        const describedBy = error ? `${id}-error` : field.hint ? `${id}-hint` : undefined;
        return (
          <StartField key={field.key}>
            <StartLabel htmlFor={id}>{field.label}</StartLabel>
            <StartInput
              id={id}
              type={field.type ?? 'text'}
              value={value[field.key] ?? ''}
              placeholder={field.placeholder}
              autoFocus={field.autoFocus}
              disabled={busy}
              $invalid={Boolean(error)}
              aria-invalid={error ? true : undefined}
              aria-describedby={describedBy}
              onChange={(e) => onChange({ ...value, [field.key]: e.target.value })}
            />
            {error ? (
              <StartError id={`${id}-error`} role="alert">
                {error}
              </StartError>
            ) : field.hint ? (
              <StartSmall id={`${id}-hint`}>{field.hint}</StartSmall>
            ) : null}
          </StartField>
        );
      })}
      <StartSmall>Prices are in Nigerian naira (NGN).</StartSmall>
    </StartStack>
  );
}

/** Focuses the first field, in the ids' own order, that has an error. */
export function focusFirstInvalid(
  form: HTMLElement | null,
  errors: Record<string, string | undefined>,
  ids: Record<string, string>,
): void {
  if (!form) return;
  const key = Object.keys(ids).find((k) => errors[k]);
  if (!key) return;
  const field = form.ownerDocument.getElementById(ids[key]);
  if (field && form.contains(field)) field.focus();
}
