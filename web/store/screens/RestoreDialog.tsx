// The restore as a dialog over the Backup screen. While a restore runs it
// cannot be closed: the store is closed underneath it.

import { useCallback, type FormEvent } from 'react';
import { Button } from '../../ui/buttons';
import { Field, FieldError, FieldHint, Input, Label, PasswordInput } from '../../ui/fields';
import { formatDateTime } from '../../ui/format';
import { Modal } from '../../ui/Modal';
import { Notice } from '../../ui/page';
import { StartCheckbox } from '../../ui/start';
import { useToast } from '../../ui/toast';
import { useBackupRestore } from './useBackupRestore';

export interface RestoreDialogProps {
  open: boolean;
  fresh: boolean;
  onClose: () => void;
  /** A backup chosen in the Backup screen's list. */
  initialPath?: string | null;
}

const FORM_ID = 'restore-dialog-form';

export function RestoreDialog({ open, fresh, onClose, initialPath }: RestoreDialogProps) {
  const toast = useToast();
  const onDone = useCallback(() => {
    toast.success('Backup restored');
    onClose();
  }, [toast, onClose]);
  const restore = useBackupRestore({ fresh, initialPath, active: open, onDone });
  const { busy, info } = restore;
  const close = () => {
    if (!busy) onClose();
  };
  const submit = (e: FormEvent) => {
    e.preventDefault();
    void restore.go();
  };

  return (
    <Modal
      open={open}
      onClose={close}
      title="Restore from a backup"
      width={520}
      dismissOnBackdrop={false}
      footer={
        <>
          <Button type="button" $variant="secondary" disabled={busy} onClick={close}>
            Cancel
          </Button>
          <Button type="submit" form={FORM_ID} $variant="primary" $tone="destructive" disabled={!restore.ready}>
            {busy ? 'Restoring...' : fresh ? 'Restore' : 'Replace everything with this backup'}
          </Button>
        </>
      }
    >
      <form id={FORM_ID} noValidate onSubmit={submit} style={{ display: 'flex', flexDirection: 'column', gap: '1rem' }}>
        {!fresh ? (
          <Notice $tone="danger">
            This replaces ALL the data on this computer (products, customers, sales, users) with what is in the backup. Anything made
            after the backup is lost. This cannot be undone.
          </Notice>
        ) : null}
        <div>
          <Button type="button" $variant="secondary" disabled={busy} onClick={() => void restore.pick()}>
            Choose a backup file (.kvb)
          </Button>
        </div>
        {info && restore.path ? (
          <Notice $tone="info" role="status">
            <div style={{ fontWeight: 500 }}>{info.storeName || 'Kavra store'}</div>
            <div>{`Backed up ${formatDateTime(info.createdAt)} (Kavra version ${info.appVersion})`}</div>
            <div style={{ overflowWrap: 'anywhere' }}>{restore.path}</div>
          </Notice>
        ) : null}
        <Field>
          <Label htmlFor="restore-dialog-password">Backup password</Label>
          <PasswordInput
            id="restore-dialog-password"
            value={restore.passphrase}
            disabled={busy}
            autoComplete="off"
            aria-describedby="restore-dialog-password-hint"
            onChange={(e) => restore.setPassphrase(e.target.value)}
          />
          <FieldHint id="restore-dialog-password-hint">
            The password you chose when you made the backup. If it was lost, the backup cannot be opened.
          </FieldHint>
        </Field>
        {restore.canSafety ? (
          <StartCheckbox>
            <input
              type="checkbox"
              checked={restore.safety}
              disabled={busy}
              onChange={(e) => restore.setSafety(e.target.checked)}
            />
            Make a backup of the current data first (recommended)
          </StartCheckbox>
        ) : null}
        {!fresh ? (
          <Field>
            <Label htmlFor="restore-dialog-confirm">Type RESTORE to confirm</Label>
            <Input
              id="restore-dialog-confirm"
              value={restore.typed}
              disabled={busy}
              autoComplete="off"
              spellCheck={false}
              onChange={(e) => restore.setTyped(e.target.value)}
            />
          </Field>
        ) : null}
        {restore.error ? <FieldError>{restore.error}</FieldError> : null}
      </form>
    </Modal>
  );
}
