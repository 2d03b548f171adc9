// The full-screen restore of the start-screen flows: bringing a store back
// on a new computer (fresh), or replacing the store on this one from the
// sign-in or the store-problem screen.

import { useCallback, type FormEvent } from 'react';
import { PasswordInput } from '../../ui/fields';
import { formatDateTime } from '../../ui/format';
import {
  StartButton,
  StartCheckbox,
  StartField,
  StartForm,
  StartInput,
  StartLabel,
  StartLede,
  StartNotice,
  StartScreen,
  StartSmall,
  StartTextButton,
  StartTitle,
} from '../../ui/start';
import { useToast } from '../../ui/toast';
import { useBackupRestore } from './useBackupRestore';

export interface RestoreFromBackupProps {
  /** No store on this computer yet (the start screen); otherwise the current store is replaced. */
  fresh: boolean;
  /** After a successful restore. */
  onDone?: () => void;
  /** The back button of the start-screen frame. */
  onBack?: () => void;
}

export function RestoreFromBackup({ fresh, onDone, onBack }: RestoreFromBackupProps) {
  const toast = useToast();
  const finished = useCallback(() => {
    toast.success('Backup restored');
    onDone?.();
  }, [toast, onDone]);
  const restore = useBackupRestore({ fresh, active: true, onDone: finished });
  const { busy, info, path } = restore;

  const submit = (e: FormEvent) => {
    e.preventDefault();
    void restore.go();
  };

  return (
    <StartScreen view="restore" onBack={busy ? undefined : onBack} busy={busy}>
      <StartTitle>{fresh ? 'Bring back a store from a backup' : 'Restore from a backup'}</StartTitle>
      <StartLede>
        {fresh
          ? 'Choose the backup file (.kvb) and type the password you gave it. Everything in it comes back on this computer.'
          : 'Everything on this computer is replaced with what is in the backup.'}
      </StartLede>
      <StartForm onSubmit={submit} noValidate style={{ marginTop: '2rem' }}>
        {!fresh ? (
          <StartNotice $tone="danger">
            <b>This cannot be undone.</b> Products, customers, sales and users made after the backup are lost.
          </StartNotice>
        ) : null}
        <StartField>
          <StartLabel as="div" id="restore-file-label">
            Backup file
          </StartLabel>
          {info && path ? (
            <StartNotice $tone="info" role="status" aria-labelledby="restore-file-label">
              <div style={{ fontWeight: 500 }}>{info.storeName || 'Kavra store'}</div>
              <div>{`Backed up ${formatDateTime(info.createdAt)} · version ${info.appVersion}`}</div>
              <div style={{ overflowWrap: 'anywhere' }}>{path}</div>
              <StartTextButton disabled={busy} onClick={() => void restore.pick()}>
                Change
              </StartTextButton>
            </StartNotice>
          ) : (
            <StartButton type="button" $kind="fill" disabled={busy} onClick={() => void restore.pick()}>
              Choose the backup file (.kvb)
            </StartButton>
          )}
        </StartField>
        <StartField>
          <StartLabel htmlFor="restore-password">Backup password</StartLabel>
          <PasswordInput
            as={StartInput}
            id="restore-password"
            value={restore.passphrase}
            disabled={busy}
            autoComplete="off"
            aria-describedby="restore-password-hint"
            onChange={(e) => restore.setPassphrase(e.target.value)}
          />
          <StartSmall id="restore-password-hint">
            The password you chose when you made the backup. Without it, the backup cannot be opened.
          </StartSmall>
        </StartField>
        {restore.canSafety ? (
          <StartCheckbox>
            <input type="checkbox" checked={restore.safety} disabled={busy} onChange={(e) => restore.setSafety(e.target.checked)} />
            Back up what is on this computer first (recommended)
          </StartCheckbox>
        ) : null}
        {!fresh ? (
          <StartField>
            <StartLabel htmlFor="restore-confirm">Type RESTORE to confirm</StartLabel>
            <StartInput
              id="restore-confirm"
              value={restore.typed}
              disabled={busy}
              autoComplete="off"
              spellCheck={false}
              onChange={(e) => restore.setTyped(e.target.value)}
            />
          </StartField>
        ) : null}
        {restore.error ? (
          <StartNotice $tone="danger" role="alert">
            {restore.error}
          </StartNotice>
        ) : null}
        <StartButton type="submit" $kind="primary" $size="l" disabled={!restore.ready}>
          {busy ? 'Restoring…' : fresh ? 'Restore' : 'Replace everything with this backup'}
        </StartButton>
      </StartForm>
    </StartScreen>
  );
}
