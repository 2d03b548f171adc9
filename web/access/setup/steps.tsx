// The screens of the set-up steps. Each takes its answers from the wizard and
// hands them back through one callback; the wizard runs the step action.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import type { NativeCommands } from '../../frame/native';
import { messageOf } from '../../frame/contracts/desktop';
import { withSecretStoreHelp } from '../../store/secret-store-help';
import { SettingsWriteError, storageAdvice, type StoreProfile } from '../../store/settings';
import {
  PasswordInput,
  StartButton,
  StartError,
  StartField,
  StartForm,
  StartInput,
  StartLabel,
  StartNotice,
  StartSmall,
  StartStack,
} from '../../ui';
import { suggestUsername } from '../credentials';
import { RecoveryCodeConfirm } from '../recovery/RecoveryCodeConfirm';
import {
  backupStepProblems,
  ownerProblems,
  storeProfileProblems,
  type FieldErrors,
  type StoreProfileDraft,
} from './checks';
import { PasswordMeter } from '../PasswordMeter';
import { focusFirstInvalid, StoreDetailsFields, STORE_FIELD_IDS } from './StoreDetailsFields';

function fieldProps(id: string, error: string | undefined, hint?: boolean) {
  return {
    id,
    $invalid: Boolean(error),
    'aria-invalid': error ? true : undefined,
    'aria-describedby': error ? `${id}-error` : hint ? `${id}-hint` : undefined,
  };
}

function FieldMessage({ id, error, hint }: { id: string; error?: string; hint?: string }) {
  if (error) {
    return (
      <StartError id={`${id}-error`} role="alert">
        {error}
      </StartError>
    );
  }
  return hint ? <StartSmall id={`${id}-hint`}>{hint}</StartSmall> : null;
}

export function StoreProfileStep({
  draft,
  onDraft,
  busy,
  onSubmit,
}: {
  draft: StoreProfileDraft;
  onDraft: (draft: StoreProfileDraft) => void;
  busy: boolean;
  onSubmit: (profile: StoreProfile) => void;
}) {
  const form = useRef<HTMLFormElement>(null);
  const [errors, setErrors] = useState<FieldErrors<keyof StoreProfileDraft>>({});
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    const check = storeProfileProblems(draft);
    setErrors(check.errors);
    if (!check.profile) {
      focusFirstInvalid(form.current, check.errors, STORE_FIELD_IDS);
      return;
    }
    onSubmit(check.profile);
  };
  return (
    <StartForm ref={form} onSubmit={submit} noValidate>
      <StoreDetailsFields value={draft} onChange={onDraft} errors={errors} busy={busy} />
      <StartButton type="submit" $kind="primary" $size="l" disabled={busy}>
        {busy ? 'Saving...' : 'Continue'}
      </StartButton>
    </StartForm>
  );
}

export interface OwnerDraftNames {
  name: string;
  username: string;
}

const OWNER_IDS = { name: 'owner-name', username: 'owner-username', password: 'owner-password', confirm: 'owner-confirm' };

export function OwnerStep({
  draft,
  onDraft,
  busy,
  onSubmit,
}: {
  draft: OwnerDraftNames;
  onDraft: (draft: OwnerDraftNames) => void;
  busy: boolean;
  onSubmit: (answers: { name: string; username: string; password: string }) => void;
}) {
  const form = useRef<HTMLFormElement>(null);
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [errors, setErrors] = useState<ReturnType<typeof ownerProblems>>({});
  // The sign-in name follows the name only until the owner types one of their own.
  const [suggesting, setSuggesting] = useState(draft.username === '');

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    const found = ownerProblems({ ...draft, password, confirm });
    setErrors(found);
    if (Object.keys(found).length > 0) {
      focusFirstInvalid(form.current, found, OWNER_IDS);
      return;
    }
    onSubmit({ name: draft.name, username: draft.username, password });
  };

  return (
    <StartForm ref={form} onSubmit={submit} noValidate>
      <StartField>
        <StartLabel htmlFor={OWNER_IDS.name}>Your name</StartLabel>
        <StartInput
          {...fieldProps(OWNER_IDS.name, errors.name)}
          autoFocus
          autoComplete="name"
          value={draft.name}
          disabled={busy}
          onChange={(e) => {
            const name = e.target.value;
            onDraft({ name, username: suggesting ? suggestUsername(name) : draft.username });
          }}
        />
        <FieldMessage id={OWNER_IDS.name} error={errors.name} />
      </StartField>
      <StartField>
        <StartLabel htmlFor={OWNER_IDS.username}>Sign-in name</StartLabel>
        <StartInput
          {...fieldProps(OWNER_IDS.username, errors.username, true)}
          autoComplete="username"
          autoCapitalize="none"
          spellCheck={false}
          value={draft.username}
          disabled={busy}
          onChange={(e) => {
            setSuggesting(e.target.value === '');
            onDraft({ ...draft, username: e.target.value });
          }}
        />
        <FieldMessage
          id={OWNER_IDS.username}
          error={errors.username}
          hint="A short name or your email. You type it to sign in."
        />
      </StartField>
      <StartField>
        <StartLabel htmlFor={OWNER_IDS.password}>Password</StartLabel>
        <PasswordInput
          as={StartInput}
          {...fieldProps(OWNER_IDS.password, errors.password)}
          aria-describedby={errors.password ? `${OWNER_IDS.password}-error` : `${OWNER_IDS.password}-meter`}
          autoComplete="new-password"
          value={password}
          disabled={busy}
          onChange={(e) => setPassword(e.target.value)}
        />
        {errors.password ? (
          <FieldMessage id={OWNER_IDS.password} error={errors.password} />
        ) : (
          <PasswordMeter id={`${OWNER_IDS.password}-meter`} password={password} />
        )}
      </StartField>
      <StartField>
        <StartLabel htmlFor={OWNER_IDS.confirm}>Type the password again</StartLabel>
        <PasswordInput
          as={StartInput}
          {...fieldProps(OWNER_IDS.confirm, errors.confirm)}
          autoComplete="new-password"
          value={confirm}
          disabled={busy}
          onChange={(e) => setConfirm(e.target.value)}
        />
        <FieldMessage id={OWNER_IDS.confirm} error={errors.confirm} />
      </StartField>
      <StartButton type="submit" $kind="primary" $size="l" disabled={busy}>
        {busy ? 'Saving...' : 'Continue'}
      </StartButton>
    </StartForm>
  );
}

/**
 * Makes the code once when it first shows. The code lives only in this
 * screen: leaving the step forgets it, and coming back makes a new one.
 */
export function RecoveryStep({
  makeCode,
  storeName,
  native,
  busy,
  onConfirm,
  onError,
}: {
  makeCode: () => Promise<string | null>;
  storeName: string;
  native: Pick<NativeCommands, 'saveFileText'>;
  busy: boolean;
  onConfirm: () => void;
  onError: (message: string) => void;
}) {
  const [code, setCode] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const started = useRef(false);

  const make = async () => {
    setFailed(false);
    const made = await makeCode();
    if (made) setCode(made);
    else setFailed(true);
  };

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void make();
    // Once per showing of the step.
  }, []);

  if (!code) {
    return failed ? (
      <StartButton type="button" $kind="primary" $size="l" onClick={() => void make()} disabled={busy}>
        Try again
      </StartButton>
    ) : (
      <StartSmall role="status">Making your recovery code...</StartSmall>
    );
  }
  return (
    <RecoveryCodeConfirm
      code={code}
      storeName={storeName}
      native={native}
      onConfirmed={onConfirm}
      onError={onError}
      disabled={busy}
    />
  );
}

const SKIP_WARNING =
  'Without a backup, a stolen, broken or flooded computer means every sale and product is lost, and nobody can bring them back. Kavra will remind you on the dashboard every day until you set one up (Settings, Backup).';

const BACKUP_IDS = { folder: 'backup-folder', password: 'backup-password', confirm: 'backup-confirm' };

export function BackupStep({
  native,
  busy,
  onSave,
  onError,
}: {
  native: Pick<NativeCommands, 'pickFolder'>;
  busy: boolean;
  onSave: (choice: { folder: string; password: string } | null) => void;
  onError: (message: string) => void;
}) {
  const form = useRef<HTMLFormElement>(null);
  const [folder, setFolder] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [errors, setErrors] = useState<ReturnType<typeof backupStepProblems>>({});
  const [skipAsked, setSkipAsked] = useState(false);

  const choose = async () => {
    try {
      const picked = await native.pickFolder('Choose where to keep backups');
      if (picked) {
        setFolder(picked);
        setErrors((e) => ({ ...e, folder: undefined }));
      }
    } catch (error) {
      onError(messageOf(error));
    }
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    const found = backupStepProblems({ folder, password, confirm });
    setErrors(found);
    if (Object.keys(found).length > 0) {
      focusFirstInvalid(form.current, found, BACKUP_IDS);
      return;
    }
    onSave({ folder, password });
  };

  return (
    <StartForm ref={form} onSubmit={submit} noValidate>
      <StartField>
        <StartLabel id="backup-folder-label">Where to keep backups</StartLabel>
        <StartSmall aria-labelledby="backup-folder-label">{folder || 'No folder chosen yet'}</StartSmall>
        <StartButton
          id={BACKUP_IDS.folder}
          type="button"
          $kind="fill"
          disabled={busy}
          aria-describedby={errors.folder ? `${BACKUP_IDS.folder}-error` : `${BACKUP_IDS.folder}-hint`}
          onClick={() => void choose()}
        >
          {folder ? 'Change folder' : 'Choose folder'}
        </StartButton>
        <FieldMessage
          id={BACKUP_IDS.folder}
          error={errors.folder}
          hint="Best: a USB drive you keep somewhere else, or a folder that Google Drive or Dropbox keeps online."
        />
      </StartField>
      <StartField>
        <StartLabel htmlFor={BACKUP_IDS.password}>Backup password</StartLabel>
        <PasswordInput
          as={StartInput}
          {...fieldProps(BACKUP_IDS.password, errors.password, true)}
          autoComplete="new-password"
          value={password}
          disabled={busy}
          onChange={(e) => setPassword(e.target.value)}
        />
        <FieldMessage
          id={BACKUP_IDS.password}
          error={errors.password}
          hint="At least 8 characters. It locks the backup file so no one else can read it."
        />
      </StartField>
      <StartField>
        <StartLabel htmlFor={BACKUP_IDS.confirm}>Type the backup password again</StartLabel>
        <PasswordInput
          as={StartInput}
          {...fieldProps(BACKUP_IDS.confirm, errors.confirm)}
          autoComplete="new-password"
          value={confirm}
          disabled={busy}
          onChange={(e) => setConfirm(e.target.value)}
        />
        <FieldMessage id={BACKUP_IDS.confirm} error={errors.confirm} />
      </StartField>
      <StartNotice $tone="warn">
        <b>Write the backup password down.</b> If you forget it, the backup cannot be opened, and your recovery code does
        not open backups. Kavra remembers it on this computer so the daily backup can run by itself.
      </StartNotice>
      <StartStack $gap={0.5}>
        <StartButton type="submit" $kind="primary" $size="l" disabled={busy}>
          {busy ? 'Saving...' : 'Save and continue'}
        </StartButton>
        {skipAsked ? (
          <>
            <StartNotice $tone="bad" role="alert">
              {SKIP_WARNING}
            </StartNotice>
            <StartButton type="button" $kind="plain" disabled={busy} onClick={() => onSave(null)}>
              Skip anyway, without a backup
            </StartButton>
          </>
        ) : (
          <StartButton type="button" $kind="plain" disabled={busy} onClick={() => setSkipAsked(true)}>
            Skip for now
          </StartButton>
        )}
      </StartStack>
    </StartForm>
  );
}

/** Runs the finish as soon as it shows, and again on "Try again". */
export function FinishStep({ run }: { run: () => Promise<void> }) {
  const [state, setState] = useState<{ running: boolean; error: string | null }>({ running: true, error: null });
  const started = useRef(false);
  const mounted = useRef(true);

  const go = async () => {
    setState({ running: true, error: null });
    try {
      await run();
    } catch (error) {
      // A settings file that could not be written is told by the system's own words, with what to do.
      const said = error instanceof SettingsWriteError ? error.nativeError : withSecretStoreHelp(messageOf(error));
      if (mounted.current) setState({ running: false, error: said });
    }
  };

  useEffect(() => {
    mounted.current = true;
    if (!started.current) {
      started.current = true;
      void go();
    }
    return () => {
      mounted.current = false;
    };
    // Once per showing of the step.
  }, []);

  if (state.running) return <StartSmall role="status">Creating your store...</StartSmall>;
  const advice = state.error ? storageAdvice(state.error) : null;
  return (
    <StartStack>
      <StartNotice $tone="bad" role="alert">
        <b>We could not finish creating the store.</b> Your answers are saved, nothing is lost.{' '}
        {advice
          ? `${advice} What the computer said: ${state.error}`
          : `Press Try again. If it keeps failing, tell Kavra support what is written here: ${state.error}`}
      </StartNotice>
      <StartButton type="button" $kind="primary" $size="l" onClick={() => void go()}>
        Try again
      </StartButton>
    </StartStack>
  );
}
