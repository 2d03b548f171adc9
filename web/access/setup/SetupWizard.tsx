// The first-run wizard of an offline store: one step at a time, every answer
// saved at once, so it resumes where it stopped after a crash or restart.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { messageOf } from '../../frame/contracts/desktop';
import { withSecretStoreHelp } from '../../store/secret-store-help';
import type { DesktopDriver } from '../../engine';
import { useDesktop, type OwnerCredentials } from '../../store/desktop-context';
import type { SettingsAccess } from '../../store/settings';
import { settingsStore } from '../../store/settings';
import { LoadingView, StartError, StartLede, StartNotice, StartScreen, StartStack, StartTitle } from '../../ui';
import type { StoreProfileDraft } from './checks';
import { BackupStep, FinishStep, OwnerStep, RecoveryStep, StoreProfileStep, type OwnerDraftNames } from './steps';
import {
  confirmWizardRecoveryCode,
  defaultOpenStoreSchema,
  finishSetup,
  loadWizard,
  makeWizardRecoveryCode,
  rewindWizard,
  saveBackupStep,
  saveOwnerStep,
  saveProfileStep,
  saveWizard,
  stepLabel,
  wizardStep,
  type OpenedStore,
  type SetupStep,
  type WizardRecord,
} from './wizard';

const TITLES: Record<SetupStep, { title: string; lede?: string }> = {
  profile: { title: 'Your store', lede: 'This appears on receipts and reports. You can change it later.' },
  owner: {
    title: 'Create the owner account',
    lede: 'The owner can do everything, including adding staff. You sign in with this name and password.',
  },
  recovery: { title: 'Save your recovery code' },
  backup: {
    title: 'Keep a copy of your store safe',
    lede: 'Your sales and stock are saved only on this computer. If it is stolen, breaks or gets wet, they are gone. A backup on a USB drive or another folder brings everything back on a new computer.',
  },
  finish: {
    title: 'Setting up your store',
    lede: 'Creating your store on this computer. This takes a few seconds.',
  },
};

const BACK_TO: Partial<Record<SetupStep, SetupStep>> = { owner: 'profile', recovery: 'owner', backup: 'recovery' };

const EMPTY_PROFILE: StoreProfileDraft = { name: '', address: '', phone: '' };

function scrollToTop(from: HTMLElement | null): void {
  for (let el = from?.parentElement ?? null; el; el = el.parentElement) {
    if (el.scrollHeight > el.clientHeight) el.scrollTop = 0;
  }
}

export interface SetupWizardProps {
  /** Reads the identity of the new store and opens its engine; the runtime passes its own. */
  openStoreSchema?: (driver: DesktopDriver) => Promise<OpenedStore>;
}

export function SetupWizard({ openStoreSchema }: SetupWizardProps) {
  const runtime = useDesktop();
  const { native, makeDriver, setupFinished } = runtime;
  const settings: SettingsAccess = runtime.settings ?? settingsStore;
  const deps = { native, settings };

  const [record, setRecord] = useState<WizardRecord | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const [error, setError] = useState<string | null>(null);
  const [profileDraft, setProfileDraft] = useState<StoreProfileDraft>(EMPTY_PROFILE);
  const [ownerDraft, setOwnerDraft] = useState<OwnerDraftNames>({ name: '', username: '' });
  // The owner's typed sign-in, kept in memory only, for the sign-in after the finish.
  const credentials = useRef<OwnerCredentials | null>(null);
  const heading = useRef<HTMLHeadingElement>(null);

  useEffect(() => {
    let live = true;
    loadWizard({ settings }).then(
      (loaded) => {
        if (!live) return;
        setRecord(loaded);
        if (loaded.profile) {
          const { name, address, phone } = loaded.profile;
          setProfileDraft({ name, address: address ?? '', phone: phone ?? '' });
        }
        if (loaded.owner) setOwnerDraft({ name: loaded.owner.name, username: loaded.owner.username });
      },
      (failure: unknown) => live && setLoadError(withSecretStoreHelp(messageOf(failure))),
    );
    return () => {
      live = false;
    };
    // Loaded once; the settings service does not change under the wizard.
  }, []);

  const step = record ? wizardStep(record) : null;

  useLayoutEffect(() => {
    if (!step) return;
    heading.current?.focus({ preventScroll: true });
    scrollToTop(heading.current);
  }, [step]);

  /** One step action at a time; its error shows above the form and the record stays as it was. */
  const run = useCallback(async <T,>(action: () => Promise<T>): Promise<T | null> => {
    if (busyRef.current) return null;
    busyRef.current = true;
    setBusy(true);
    setError(null);
    try {
      return await action();
    } catch (failure) {
      // The keys of the new store go into the keyring: say how to get it working.
      setError(withSecretStoreHelp(messageOf(failure)));
      return null;
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, []);

  const act = (action: () => Promise<WizardRecord>) =>
    void run(action).then((next) => {
      if (next) setRecord(next);
    });

  if (loadError) {
    return (
      <StartScreen view="setup-error">
        <StartNotice $tone="bad" role="alert">
          {loadError}
        </StartNotice>
      </StartScreen>
    );
  }
  if (!record || !step) return <LoadingView label="Getting ready..." />;

  const back = BACK_TO[step];
  const goBack = back
    ? () =>
        act(async () => {
          if (back === 'owner') credentials.current = null;
          return saveWizard(deps, rewindWizard(record, back));
        })
    : undefined;

  const finish = async () => {
    const { install } = await finishSetup(
      {
        native,
        settings,
        makeDriver,
        openStoreSchema: openStoreSchema ?? defaultOpenStoreSchema(native),
      },
      record,
    );
    if (install.backup?.folder && runtime.backup) {
      // The first backup; a failure is recorded by the manager and shown later as a warning.
      await runtime.backup.run('manual').catch(() => undefined);
    }
    await native.dbClose().catch(() => undefined);
    const kept = credentials.current;
    credentials.current = null;
    setProfileDraft(EMPTY_PROFILE);
    setOwnerDraft({ name: '', username: '' });
    // The first backup wrote its outcome into the record after `install` was read.
    setupFinished(settings.get().install ?? install, kept);
  };

  const { title, lede } = TITLES[step];
  return (
    <StartScreen view={`setup-${step}`} step={stepLabel(step) ?? undefined} onBack={busy ? undefined : goBack} busy={busy}>
      <StartStack $gap={1.75}>
        <div>
          <StartTitle ref={heading} tabIndex={-1}>
            {title}
          </StartTitle>
          {lede ? <StartLede>{lede}</StartLede> : null}
        </div>
        {error ? <StartError role="alert">{error}</StartError> : null}
        {step === 'profile' ? (
          <StoreProfileStep
            draft={profileDraft}
            onDraft={setProfileDraft}
            busy={busy}
            onSubmit={(profile) => act(() => saveProfileStep(deps, record, profile))}
          />
        ) : step === 'owner' ? (
          <OwnerStep
            draft={ownerDraft}
            onDraft={setOwnerDraft}
            busy={busy}
            onSubmit={(answers) =>
              act(async () => {
                const next = await saveOwnerStep(deps, record, answers);
                credentials.current = { username: answers.username.trim(), password: answers.password };
                return next;
              })
            }
          />
        ) : step === 'recovery' ? (
          <RecoveryStep
            key={record.storeId}
            makeCode={async () => {
              const made = await run(() => makeWizardRecoveryCode(deps, record));
              if (!made) return null;
              setRecord(made.wizard);
              return made.code;
            }}
            storeName={record.profile?.name ?? ''}
            native={native}
            busy={busy}
            onConfirm={() => act(() => confirmWizardRecoveryCode(deps, record))}
            onError={setError}
          />
        ) : step === 'backup' ? (
          <BackupStep
            native={native}
            busy={busy}
            onSave={(choice) => act(() => saveBackupStep(deps, record, choice))}
            onError={setError}
          />
        ) : (
          <FinishStep run={finish} />
        )}
      </StartStack>
    </StartScreen>
  );
}
