// The checks of the set-up forms, with the texts shown under each field. The
// store profile check is shared with the store details screen and the cloud
// business form, which pass online true.

import { cleanName } from '../../engine/names';
import { backupPasswordProblem } from '../../store/backup-policy';
import type { StoreProfile } from '../../store/settings';
import { passwordProblem, usernameProblem } from '../credentials';

export const SAMPLE_PHONE = '08031234567';
export const SAMPLE_EMAIL = 'shop@example.com';

const PHONE = /^\+?[0-9][0-9\s()-]{5,19}$/;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export interface StoreProfileDraft {
  name: string;
  address: string;
  phone: string;
  email?: string;
}

export type FieldErrors<K extends string> = Partial<Record<K, string>>;

export interface StoreProfileCheck {
  errors: FieldErrors<keyof StoreProfileDraft>;
  profile?: StoreProfile;
}

export function storeProfileProblems(
  draft: StoreProfileDraft,
  { online = false }: { online?: boolean } = {},
): StoreProfileCheck {
  const errors: FieldErrors<keyof StoreProfileDraft> = {};
  // The store name heads every receipt: kept on one line, without direction controls.
  const name = String(cleanName(draft.name));
  const address = draft.address.trim();
  const phone = draft.phone.trim();
  if (name.length < 2) errors.name = 'Enter the name of your store.';
  else if (name.length > 120) errors.name = 'The store name is too long.';
  if (phone === '') errors.phone = `Enter a phone number for the store, for example ${SAMPLE_PHONE}.`;
  else if (!PHONE.test(phone)) errors.phone = `Enter a valid phone number, for example ${SAMPLE_PHONE}.`;
  if (online) {
    if (!EMAIL.test((draft.email ?? '').trim())) errors.email = `Enter the store's email, for example ${SAMPLE_EMAIL}.`;
    if (address === '') errors.address = 'Enter the area or street of the store.';
  }
  if (Object.keys(errors).length > 0) return { errors };
  return { errors, profile: { name, address, phone, currency: 'NGN' } };
}

export interface OwnerDraft {
  name: string;
  username: string;
  password: string;
  confirm: string;
}

export function ownerProblems(draft: OwnerDraft): FieldErrors<keyof OwnerDraft> {
  const errors: FieldErrors<keyof OwnerDraft> = {};
  if (draft.name.trim().length < 2) errors.name = 'Enter your name.';
  const username = usernameProblem(draft.username);
  if (username) errors.username = username;
  const password = passwordProblem(draft.password, { username: draft.username });
  if (password) errors.password = password;
  else if (draft.confirm !== draft.password) errors.confirm = 'The two passwords do not match.';
  return errors;
}

export interface BackupDraft {
  folder: string;
  password: string;
  confirm: string;
}

export function backupStepProblems(draft: BackupDraft): FieldErrors<keyof BackupDraft> {
  const errors: FieldErrors<keyof BackupDraft> = {};
  if (!draft.folder) errors.folder = 'Choose a folder or a USB drive where backups will be kept.';
  const problem = backupPasswordProblem(draft.password, draft.confirm);
  // A short password is the password field's fault; a mismatch the repeat's.
  if (problem) errors[draft.password.length >= 8 ? 'confirm' : 'password'] = problem;
  return errors;
}
