// The Backup page of an offline store: where backups go, the backup
// password, the daily and closing backups, the backups found in the folder,
// and the way into a restore. Every backup goes through the runtime's backup
// manager; this page keeps no policy of its own.

import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { PageLayout } from '../../frame/page-frame/PageLayout';
import { Button } from '../../ui/buttons';
import { Field, FieldError, FieldHint, Label, PasswordInput, Select } from '../../ui/fields';
import { formatDateTime } from '../../ui/format';
import { MutedText, Notice } from '../../ui/page';
import { SettingsList, SettingsListRow, SettingsPage, SettingsRow, SettingsSection } from '../../ui/settings';
import { Switch } from '../../ui/Switch';
import { useToast } from '../../ui/toast';
import type { BackupSettings } from '../settings';
import { backupPasswordProblem, backupSettings, messageOf, type BackupListItem } from '../backup-policy';
import { useDesktop } from '../desktop-context';
import { backupSizeText, fileNameOf } from './backup-format';
import { RestoreDialog } from './RestoreDialog';
import { backupManagerOf } from './useBackupRestore';

const FORM_ID = 'backup-password-form';
export const KEEP_CHOICES = [3, 5, 7, 14, 30, 60] as const;

interface RestoreTarget {
  open: boolean;
  path: string | null;
}

/** The backups in the folder, read again when the folder or the last good backup changes. */
function useBackupList(folder: string | null | undefined, lastSuccess: string | undefined) {
  const runtime = useDesktop();
  const manager = backupManagerOf(runtime);
  const [items, setItems] = useState<BackupListItem[]>([]);
  const asked = useRef(0);
  const refresh = useCallback(async () => {
    const mine = ++asked.current;
    let found: BackupListItem[] = [];
    try {
      found = manager && folder ? await manager.list(folder) : [];
    } catch {
      found = [];
    }
    // Only the latest answer counts: a slow read of an old folder must not win.
    if (mine === asked.current) setItems(found);
  }, [manager, folder]);
  useEffect(() => {
    void refresh();
  }, [refresh, lastSuccess]);
  return { items, refresh };
}

export function BackupScreen() {
  const runtime = useDesktop();
  const { install, native, reloadInstall, backupWarn, restoreFailure } = runtime;
  const manager = backupManagerOf(runtime);
  const toast = useToast();
  const settings = backupSettings(install);
  const folder = settings.folder || null;
  const lastBackup = install?.lastBackup;

  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [remember, setRemember] = useState(settings.rememberPassphrase);
  const [busy, setBusy] = useState(false);
  const [switching, setSwitching] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // A restore that failed after closing the store opens its dialog again with the message.
  const [restoreTarget, setRestoreTarget] = useState<RestoreTarget>(() =>
    restoreFailure && !restoreFailure.fresh ? { open: true, path: restoreFailure.path } : { open: false, path: null },
  );
  const { items, refresh } = useBackupList(folder, install?.lastSuccessfulBackupAt);

  // The stored choice wins whenever it changes (this page's save or another's).
  useEffect(() => setRemember(settings.rememberPassphrase), [settings.rememberPassphrase]);

  const chooseFolder = async () => {
    setError(null);
    try {
      const chosen = await native.pickFolder('Choose where to keep backups');
      if (!chosen || !manager) return;
      await manager.saveSettings({ folder: chosen });
      reloadInstall();
    } catch (failure) {
      setError(messageOf(failure));
    }
  };

  const backUpNow = async (e?: FormEvent) => {
    e?.preventDefault();
    if (busy || !folder || !manager) return;
    const typed = password !== '';
    if (typed) {
      const problem = backupPasswordProblem(password, repeat);
      if (problem) {
        setError(problem);
        return;
      }
    }
    setBusy(true);
    setError(null);
    try {
      const result = await manager.run('manual', typed ? password : undefined);
      if (result.ok) {
        let note = result.cleanupWarning ?? null;
        if (typed && remember) {
          try {
            await manager.rememberPassphrase(password);
          } catch (failure) {
            note = messageOf(failure);
          }
        }
        toast.success('Backup saved');
        setPassword('');
        setRepeat('');
        setError(note);
      } else {
        setError(result.error || 'The backup failed.');
      }
    } finally {
      reloadInstall();
      void refresh();
      setBusy(false);
    }
  };

  const changeRemember = async (next: boolean) => {
    if (!manager || switching) return;
    setError(null);
    if (next && password === '') {
      // The next good backup with a typed password keeps it.
      setRemember(true);
      return;
    }
    if (next) {
      const problem = backupPasswordProblem(password, repeat);
      if (problem) {
        setError(problem);
        return;
      }
    }
    setRemember(next);
    setSwitching(true);
    try {
      await manager.rememberPassphrase(next ? password : null);
      reloadInstall();
    } catch (failure) {
      setRemember(!next);
      setError(messageOf(failure));
    } finally {
      setSwitching(false);
    }
  };

  const save = async (patch: Partial<BackupSettings>) => {
    if (!manager) return;
    try {
      await manager.saveSettings(patch);
      reloadInstall();
    } catch (failure) {
      setError(messageOf(failure));
    }
  };

  const keepChoices: number[] = KEEP_CHOICES.includes(settings.keep as (typeof KEEP_CHOICES)[number])
    ? [...KEEP_CHOICES]
    : [...KEEP_CHOICES, settings.keep].sort((a, b) => a - b);

  return (
    <PageLayout
      title="Backup"
      actions={
        <Button type="submit" form={FORM_ID} $variant="primary" disabled={busy || !folder}>
          {busy ? 'Backing up...' : 'Back up now'}
        </Button>
      }
    >
      <SettingsPage>
        {backupWarn.warn ? (
          <Notice $tone="warn" role="status" style={{ marginBottom: '1.5rem' }}>
            {backupWarn.text}
          </Notice>
        ) : null}

        <SettingsSection
          title="Where to keep backups"
          hint="Use a folder on another drive, a USB stick, or a folder that Google Drive or Dropbox keeps online. A backup on the same disk won't help if the computer fails."
        >
          <SettingsRow id="backup-folder" title="Folder" hint={<span style={{ overflowWrap: 'anywhere' }}>{folder ?? 'No folder chosen yet'}</span>}>
            <Button type="button" $variant="secondary" onClick={() => void chooseFolder()}>
              {folder ? 'Change folder' : 'Choose folder'}
            </Button>
          </SettingsRow>
        </SettingsSection>

        <SettingsSection
          title="Backup password"
          hint="You need this password to open a backup. If you lose it, the backup can't be opened and nobody can recover it. Write it down and keep it somewhere safe."
        >
          <form id={FORM_ID} noValidate onSubmit={(e) => void backUpNow(e)} style={{ display: 'flex', flexDirection: 'column', gap: '1rem' }}>
            <Field>
              <Label htmlFor="backup-password">Backup password</Label>
              <PasswordInput
                id="backup-password"
                value={password}
                disabled={busy}
                autoComplete="new-password"
                placeholder={settings.rememberPassphrase ? 'Saved on this computer' : 'At least 8 characters'}
                onChange={(e) => setPassword(e.target.value)}
              />
            </Field>
            <Field>
              <Label htmlFor="backup-password-repeat">Type it again</Label>
              <PasswordInput
                id="backup-password-repeat"
                value={repeat}
                disabled={busy}
                autoComplete="new-password"
                placeholder="Repeat the backup password"
                onChange={(e) => setRepeat(e.target.value)}
              />
            </Field>
            <SettingsRow
              id="backup-remember"
              title="Remember it on this computer"
              hint="So the daily backup can run by itself. Kept in this computer's secure storage."
            >
              <Switch
                checked={remember}
                disabled={switching || busy}
                labelledBy="backup-remember-title"
                onChange={(next) => void changeRemember(next)}
              />
            </SettingsRow>
            {!folder ? <FieldHint>Choose a folder first, then you can back up.</FieldHint> : null}
            {folder && password === '' && !settings.rememberPassphrase ? <FieldHint>Type a backup password to back up.</FieldHint> : null}
            {error ? <FieldError>{error}</FieldError> : null}
            {lastBackup && !lastBackup.ok ? (
              <Notice $tone="bad" role="status">{`The last backup failed (${formatDateTime(lastBackup.at)}): ${lastBackup.error}`}</Notice>
            ) : null}
          </form>
        </SettingsSection>

        <SettingsSection title="Automatic backups">
          <SettingsRow id="backup-auto" title="Back up once a day" hint="While Kavra is open.">
            <Switch checked={settings.auto} labelledBy="backup-auto-title" onChange={(auto) => void save({ auto })} />
          </SettingsRow>
          <SettingsRow id="backup-close" title="Also back up when Kavra is closed">
            <Switch checked={settings.onClose} labelledBy="backup-close-title" onChange={(onClose) => void save({ onClose })} />
          </SettingsRow>
          <SettingsRow id="backup-keep" title="Keep the last" hint="Older backups are deleted.">
            <Select
              aria-labelledby="backup-keep-title"
              value={String(settings.keep)}
              onChange={(e) => void save({ keep: Number(e.target.value) })}
              style={{ width: 'auto' }}
            >
              {keepChoices.map((n) => (
                <option key={n} value={n}>{`${n} backups`}</option>
              ))}
            </Select>
          </SettingsRow>
          <SettingsRow id="backup-last-good" title="Last good backup">
            <span>{install?.lastSuccessfulBackupAt ? formatDateTime(install.lastSuccessfulBackupAt) : 'None yet'}</span>
          </SettingsRow>
          {settings.auto && (!folder || !settings.rememberPassphrase) ? (
            <Notice $tone="warn" role="status">
              Automatic backups need a folder and a remembered backup password.
            </Notice>
          ) : null}
        </SettingsSection>

        <SettingsSection title="Backups in this folder" hint="Click one to put it back on this computer.">
          {items.length === 0 ? (
            <MutedText>No backups found in this folder yet.</MutedText>
          ) : (
            <SettingsList aria-label="Backups in this folder">
              {items.map((item) => {
                const when = formatDateTime(item.createdAt);
                return (
                  <SettingsListRow
                    key={item.path}
                    title={when}
                    meta={fileNameOf(item.path)}
                    state={backupSizeText(item.bytes)}
                    label={`Restore the backup from ${when}`}
                    onClick={() => setRestoreTarget({ open: true, path: item.path })}
                  />
                );
              })}
            </SettingsList>
          )}
          <div style={{ marginTop: '0.5rem' }}>
            <Button type="button" $variant="ghost" $size="compact" onClick={() => void refresh()}>
              Look again
            </Button>
          </div>
        </SettingsSection>

        <SettingsSection>
          <SettingsRow
            id="backup-restore"
            title="Restore from a backup file"
            hint="Replace everything on this computer with a backup: on a new computer, or after a problem. You need the backup password."
          >
            <Button type="button" $variant="secondary" $tone="destructive" onClick={() => setRestoreTarget({ open: true, path: null })}>
              Restore
            </Button>
          </SettingsRow>
        </SettingsSection>
      </SettingsPage>
      <RestoreDialog
        open={restoreTarget.open}
        fresh={false}
        initialPath={restoreTarget.path}
        onClose={() => setRestoreTarget({ open: false, path: null })}
      />
    </PageLayout>
  );
}
