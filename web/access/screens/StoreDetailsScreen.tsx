// The details of an offline store that its receipts and reports show: name,
// phone, area or street, logo and tax id.

import { useEffect, useMemo, useRef, useState, type FormEvent, type ReactNode, type RefObject } from 'react';
import { messageOf } from '../../frame/contracts/desktop';
import { PageLayout } from '../../frame/page-frame/PageLayout';
import { findSlug } from '../../frame/settings-search/search';
import { useDesktop } from '../../store/desktop-context';
import type { StoreProfile } from '../../store/settings';
import { TwoColumnGrid } from '../../ui/detail';
import { Field, FieldError, FieldHint, Input, Label } from '../../ui/fields';
import { MutedText } from '../../ui/page';
import { LogoField, SaveBar, SettingsPage } from '../../ui/settings';
import { useToast } from '../../ui/toast';
import { storeProfileProblems } from '../setup';

export interface StoreDetailsForm {
  name: string;
  address: string;
  phone: string;
  logo: string;
  taxId: string;
}

type ErrorField = 'name' | 'phone' | 'address';
type FormErrors = Partial<Record<ErrorField, string>>;

/** The order the fields appear in, which is the order the first invalid one is looked for. */
const FIELD_ORDER: readonly ErrorField[] = ['name', 'phone', 'address'];

export function formFromProfile(profile: Partial<StoreProfile> | null | undefined): StoreDetailsForm {
  return {
    name: profile?.name ?? '',
    address: profile?.address ?? '',
    phone: profile?.phone ?? '',
    logo: profile?.logo ?? '',
    taxId: profile?.taxId ?? '',
  };
}

function sameForm(a: StoreDetailsForm, b: StoreDetailsForm): boolean {
  return a.name === b.name && a.address === b.address && a.phone === b.phone && a.logo === b.logo && a.taxId === b.taxId;
}

/** The profile to save: the checked fields, and the logo and tax id only when set, so clearing them removes them. */
export function profileToSave(checked: StoreProfile, form: StoreDetailsForm): StoreProfile {
  const taxId = form.taxId.trim();
  return {
    name: checked.name,
    address: checked.address,
    phone: checked.phone,
    currency: 'NGN',
    ...(form.logo ? { logo: form.logo } : {}),
    ...(taxId ? { taxId } : {}),
  };
}

export function StoreDetailsScreen() {
  const { install, updateProfile } = useDesktop();
  const toast = useToast();
  // Keyed by content: a reloaded install record with the same profile is no change.
  const storedText = JSON.stringify(formFromProfile(install?.store));
  const stored = useMemo(() => JSON.parse(storedText) as StoreDetailsForm, [storedText]);
  const [form, setForm] = useState(stored);
  const [errors, setErrors] = useState<FormErrors>({});
  const [saving, setSaving] = useState(false);
  const refs: Record<ErrorField, RefObject<HTMLInputElement | null>> = {
    name: useRef<HTMLInputElement>(null),
    phone: useRef<HTMLInputElement>(null),
    address: useRef<HTMLInputElement>(null),
  };

  // A newly stored profile (this screen's save, or another screen's) becomes the form.
  useEffect(() => {
    setForm(stored);
    setErrors({});
  }, [stored]);

  const dirty = !sameForm(form, stored);

  const set = (field: keyof StoreDetailsForm, value: string) => {
    setForm((f) => ({ ...f, [field]: value }));
    if (field in errors) setErrors((e) => ({ ...e, [field]: undefined }));
  };

  const save = async (e?: FormEvent) => {
    e?.preventDefault();
    if (saving) return;
    const check = storeProfileProblems({ name: form.name, address: form.address, phone: form.phone });
    const found: FormErrors = { name: check.errors.name, phone: check.errors.phone, address: check.errors.address };
    const first = FIELD_ORDER.find((field) => found[field]);
    if (first || !check.profile) {
      setErrors(found);
      if (first) refs[first].current?.focus();
      return;
    }
    setErrors({});
    setSaving(true);
    try {
      await updateProfile(profileToSave(check.profile, form));
      toast.success('Store details saved');
    } catch (failure) {
      toast.error(messageOf(failure) || "Couldn't save. Try again.");
    } finally {
      setSaving(false);
    }
  };

  const discard = () => {
    setForm(stored);
    setErrors({});
  };

  return (
    <PageLayout title="Store details">
      <SettingsPage>
        <form noValidate onSubmit={(e) => void save(e)} style={{ display: 'flex', flexDirection: 'column', gap: '1.25rem' }}>
          <div data-find={findSlug('Logo')}>
            <LogoField local value={form.logo} name={form.name} onChange={(logo) => set('logo', logo)} />
          </div>
          <TextField
            id="store-name"
            label="Store name"
            value={form.name}
            error={errors.name}
            disabled={saving}
            inputRef={refs.name}
            autoComplete="organization"
            onChange={(v) => set('name', v)}
          />
          <TwoColumnGrid>
            <TextField
              id="store-phone"
              label="Phone number"
              value={form.phone}
              error={errors.phone}
              hint="Starting with 0 or +234 both work."
              disabled={saving}
              inputRef={refs.phone}
              type="tel"
              inputMode="tel"
              autoComplete="tel"
              onChange={(v) => set('phone', v)}
            />
            <TextField
              id="store-address"
              label="Area or street (optional)"
              findAs="Area or street"
              value={form.address}
              error={errors.address}
              disabled={saving}
              inputRef={refs.address}
              autoComplete="street-address"
              onChange={(v) => set('address', v)}
            />
          </TwoColumnGrid>
          <TextField
            id="store-tax-id"
            label="Tax ID (TIN), optional"
            findAs="Tax ID (TIN)"
            value={form.taxId}
            placeholder="e.g. 12345678-0001"
            hint="Shown on receipts when you turn it on in Settings › Receipt."
            disabled={saving}
            onChange={(v) => set('taxId', v)}
          />
          <MutedText>Prices are in Nigerian naira (NGN).</MutedText>
          {/* Enter in a field saves, as the save bar does. */}
          <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
        </form>
      </SettingsPage>
      <SaveBar show={dirty} busy={saving} onSave={() => void save()} onDiscard={discard} />
    </PageLayout>
  );
}

interface TextFieldProps {
  id: string;
  label: string;
  /** The label the settings search finds it under, when it differs. */
  findAs?: string;
  value: string;
  error?: string;
  hint?: ReactNode;
  placeholder?: string;
  disabled: boolean;
  inputRef?: RefObject<HTMLInputElement | null>;
  type?: string;
  inputMode?: 'tel' | 'text';
  autoComplete?: string;
  onChange: (value: string) => void;
}

/** A labelled input whose error, when there is one, takes the place of its hint. */
function TextField({ id, label, findAs, value, error, hint, placeholder, disabled, inputRef, type, inputMode, autoComplete, onChange }: TextFieldProps) {
  const noteId = `${id}-note`;
  const note = error ? (
    <FieldError id={noteId}>{error}</FieldError>
  ) : hint ? (
    <FieldHint id={noteId}>{hint}</FieldHint>
  ) : null;
  return (
    <Field data-find={findSlug(findAs ?? label)}>
      <Label htmlFor={id}>{label}</Label>
      <Input
        ref={inputRef}
        id={id}
        value={value}
        type={type ?? 'text'}
        inputMode={inputMode}
        autoComplete={autoComplete}
        placeholder={placeholder}
        disabled={disabled}
        $error={Boolean(error)}
        aria-invalid={error ? true : undefined}
        aria-describedby={note ? noteId : undefined}
        onChange={(e) => onChange(e.target.value)}
      />
      {note}
    </Field>
  );
}
