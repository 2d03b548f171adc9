// The dialog that adds a staff member, edits one, or gives one a new secret:
// a password in an offline store, a PIN for linked-store staff.

import { useState, type FormEvent } from 'react';
import { messageOf } from '../../frame/contracts/desktop';
import { ROLE_DESCRIPTIONS, ROLE_LABELS, ROLES, type Role } from '../../frame/permissions';
import { Button } from '../../ui/buttons';
import { Field, FieldHint, Input, Label, PasswordInput, Select } from '../../ui/fields';
import { Modal } from '../../ui/Modal';
import { Notice } from '../../ui/page';
import { SettingsRow } from '../../ui/settings';
import { Switch } from '../../ui/Switch';
import { useToast } from '../../ui/toast';
import { pinProblem, PIN_MAX_LENGTH } from '../credentials';
import type { LocalUsers } from '../local-users';
import type { LocalUser } from '../users-repo';
import { strengthText } from './start-fields';

export type StaffAccounts = Pick<LocalUsers, 'listAll' | 'createUser' | 'updateUser' | 'resetPassword'>;

export type EditorMode = { kind: 'new' } | { kind: 'edit'; user: LocalUser } | { kind: 'reset'; user: LocalUser };

export const NAME_TAKEN = 'Someone already signs in with that name. Pick a different sign-in name.';

export interface StaffEditorProps {
  /** The dialog is open in this mode; closed when null. */
  mode: EditorMode | null;
  /** Linked-store staff use PINs; an offline store's people use passwords. */
  linked: boolean;
  accounts: StaffAccounts;
  /** The person acting now: nobody switches their own account off. */
  selfId: string | null;
  onClose: () => void;
  /** After a successful save; the list is read again. */
  onSaved: () => void;
  onAccess: (user: LocalUser, on: boolean) => void;
  onReset: (user: LocalUser) => void;
}

export function editorTitle(mode: EditorMode, linked: boolean): string {
  if (mode.kind === 'new') return 'Add staff member';
  if (mode.kind === 'edit') return `Edit ${mode.user.name}`;
  return `${linked ? 'New PIN' : 'New password'} for ${mode.user.name}`;
}

/** A failure as the editor words it: a taken sign-in name gets a plainer sentence. */
export function editorFailureText(error: unknown): string {
  const text = messageOf(error);
  return /already used/i.test(text) ? NAME_TAKEN : text;
}

export function StaffEditor(props: StaffEditorProps) {
  const { mode } = props;
  if (!mode) return null;
  // A new mode or another person starts a fresh form.
  const key = mode.kind === 'new' ? 'new' : `${mode.kind}:${mode.user.id}`;
  return <EditorDialog key={key} {...props} mode={mode} />;
}

const FORM_ID = 'staff-editor-form';

function EditorDialog({ mode, linked, accounts, selfId, onClose, onSaved, onAccess, onReset }: StaffEditorProps & { mode: EditorMode }) {
  const toast = useToast();
  const user = mode.kind === 'new' ? null : mode.user;
  const [name, setName] = useState(user?.name ?? '');
  const [username, setUsername] = useState(user?.username ?? '');
  const [role, setRole] = useState<Role>(user?.role ?? 'cashier');
  const [secret, setSecret] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const roles = ROLES.filter((r) => !(linked && r === 'owner') || r === user?.role);
  const unchanged =
    mode.kind === 'edit' && name.trim() === mode.user.name.trim() && username.trim() === mode.user.username.trim() && role === mode.user.role;
  const secretWord = linked ? 'PIN' : 'Password';

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (saving || unchanged) return;
    if (linked && mode.kind !== 'edit') {
      const problem = pinProblem(secret);
      if (problem) {
        setError(problem);
        return;
      }
    }
    setSaving(true);
    setError(null);
    try {
      if (mode.kind === 'new') await accounts.createUser({ name, username, role, password: secret });
      else if (mode.kind === 'edit') await accounts.updateUser(mode.user.id, { name, username, role });
      else await accounts.resetPassword(mode.user.id, secret);
      toast.success(mode.kind === 'reset' ? `${secretWord} changed` : 'Saved');
      onSaved();
      onClose();
    } catch (failure) {
      setError(editorFailureText(failure));
    } finally {
      setSaving(false);
    }
  };

  const footer = (
    <>
      <Button type="button" $variant="secondary" onClick={onClose}>
        Cancel
      </Button>
      <Button type="submit" form={FORM_ID} disabled={saving || unchanged}>
        {saving ? 'Saving…' : 'Save'}
      </Button>
    </>
  );

  return (
    <Modal open onClose={onClose} width={440} title={editorTitle(mode, linked)} footer={footer}>
      <form id={FORM_ID} onSubmit={(e) => void save(e)} noValidate style={{ display: 'flex', flexDirection: 'column', gap: '1rem' }}>
        {mode.kind !== 'reset' ? (
          <>
            <Field>
              <Label htmlFor="staff-name">Name</Label>
              <Input id="staff-name" value={name} autoFocus onChange={(e) => setName(e.target.value)} />
            </Field>
            <Field>
              <Label htmlFor="staff-username">Sign-in name</Label>
              <Input
                id="staff-username"
                value={username}
                autoComplete="off"
                autoCapitalize="none"
                spellCheck={false}
                onChange={(e) => setUsername(e.target.value)}
              />
            </Field>
            <Field>
              <Label htmlFor="staff-role">Role</Label>
              <Select id="staff-role" value={role} aria-describedby="staff-role-hint" onChange={(e) => setRole(e.target.value as Role)}>
                {roles.map((r) => (
                  <option key={r} value={r}>
                    {ROLE_LABELS[r]}
                  </option>
                ))}
              </Select>
              <FieldHint id="staff-role-hint">{ROLE_DESCRIPTIONS[role]}</FieldHint>
            </Field>
          </>
        ) : null}
        {mode.kind !== 'edit' ? (
          <SecretField
            linked={linked}
            isNew={mode.kind === 'new'}
            value={secret}
            username={username}
            onChange={(next) => {
              setSecret(next);
              // A refusal of the last secret no longer holds for a new one.
              setError(null);
            }}
            autoFocus={mode.kind === 'reset'}
          />
        ) : null}
        {mode.kind === 'edit' ? (
          <div>
            <SettingsRow
              id="user-access"
              title="Can sign in"
              hint={mode.user.active ? 'They can sell and sign in on this till.' : "They can't sign in until you switch this on."}
            >
              <Switch
                id="user-access"
                checked={mode.user.active}
                labelledBy="user-access-title"
                disabled={mode.user.active && mode.user.id === selfId}
                onChange={(on) => onAccess(mode.user, on)}
              />
            </SettingsRow>
            <SettingsRow id="user-secret" title={secretWord} hint="Give them a new one if they forgot it.">
              <Button type="button" $variant="secondary" $size="compact" onClick={() => onReset(mode.user)}>
                {linked ? 'New PIN' : 'New password'}
              </Button>
            </SettingsRow>
          </div>
        ) : null}
        {error ? (
          <Notice $tone="danger" role="alert">
            {error}
          </Notice>
        ) : null}
      </form>
    </Modal>
  );
}

function SecretField({
  linked,
  isNew,
  value,
  username,
  onChange,
  autoFocus,
}: {
  linked: boolean;
  isNew: boolean;
  value: string;
  username: string;
  onChange: (value: string) => void;
  autoFocus: boolean;
}) {
  const label = linked ? (isNew ? 'PIN' : 'New PIN') : isNew ? 'Password' : 'New password';
  return (
    <Field>
      <Label htmlFor="staff-secret">{label}</Label>
      {linked ? (
        <PasswordInput
          id="staff-secret"
          value={value}
          inputMode="numeric"
          maxLength={PIN_MAX_LENGTH}
          autoComplete="off"
          autoFocus={autoFocus}
          aria-describedby="staff-secret-hint"
          onChange={(e) => onChange(e.target.value.replace(/\D/g, ''))}
        />
      ) : (
        <PasswordInput
          id="staff-secret"
          value={value}
          autoComplete="new-password"
          autoFocus={autoFocus}
          aria-describedby="staff-secret-hint"
          onChange={(e) => onChange(e.target.value)}
        />
      )}
      <FieldHint id="staff-secret-hint" aria-live="polite">
        {linked ? '4 to 8 digits.' : strengthText(value, username)}
      </FieldHint>
    </Field>
  );
}
