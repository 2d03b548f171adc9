import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopDriver } from '../../engine/driver';
import { DesktopContext } from '../../frame/contracts/desktop';
import type { DesktopRuntime } from '../../store/desktop-context';
import { patchInstall, SettingsStore, type AppSettings, type InstallRecord, type SettingsAccess } from '../../store/settings';
import { SetupWizard } from './SetupWizard';
import type { OpenedStore, WizardRecord } from './wizard';

const STORE_ID = '0123456789abcdef';
const KEY = 'ab'.repeat(32);
const CODES = ['AAAA-BBBB-CCCC-DDDD-EEEE-FFFF-GGGG-HHHH', 'JJJJ-KKKK-MMMM-NNNN-PPPP-QQQQ-RRRR-SSSS'];
const PROFILE = { name: 'Ada Foods', address: '', phone: '08031234567', currency: 'NGN' as const };

function memorySettings(install?: InstallRecord): SettingsAccess & { record: AppSettings } {
  const access = {
    record: (install ? { install } : {}) as AppSettings,
    get: () => access.record,
    save: async (patch: Partial<AppSettings>) => {
      access.record = JSON.parse(JSON.stringify({ ...access.record, ...patch })) as AppSettings;
    },
  };
  return access;
}

function fakeNative() {
  let made = 0;
  return {
    hasher: { hash: vi.fn(async () => '$argon2id$stub'), verify: vi.fn(async () => true) },
    secretGetOrCreate: vi.fn(async () => KEY),
    secretSet: vi.fn(async () => null),
    recoveryWrap: vi.fn(async () => {
      const n = made++;
      return { code: CODES[n % CODES.length], blob: `blob-${n}` };
    }),
    dbOpen: vi.fn(async () => null),
    dbClose: vi.fn(async () => null),
    pickFolder: vi.fn(async () => '/media/usb/kavra'),
    saveFileText: vi.fn(async () => null),
  };
}

const BACKED_UP_AT = '2026-12-17T09:00:00.000Z';

/** Every question answered: the wizard goes straight to the finish. */
const ANSWERED: WizardRecord = {
  storeId: STORE_ID,
  profile: PROFILE,
  owner: { name: 'Ada Obi', username: 'ada', passwordHash: '$argon2id$stub' },
  recoveryBlob: 'blob-old',
  recoveryConfirmed: true,
  backup: { skipped: true },
};

function renderWizard(settings = memorySettings()) {
  const native = fakeNative();
  const calls: string[] = [];
  // Like the real manager, a backup writes its outcome into the install record.
  const backup = {
    run: vi.fn(async () => {
      calls.push('backup');
      await patchInstall(settings, { lastSuccessfulBackupAt: BACKED_UP_AT });
      return { ok: true };
    }),
  };
  const setupFinished = vi.fn(() => calls.push('setupFinished'));
  native.dbClose.mockImplementation(async () => (calls.push('dbClose'), null));
  // Every statement of the new store succeeds and reads nothing back.
  const makeDriver = () => new DesktopDriver(async () => null);
  const openStoreSchema = vi.fn(async (driver: DesktopDriver) => ({ driver, identity: {} }) as unknown as OpenedStore);
  const runtime = { mode: 'offline', native, settings, makeDriver, backup, setupFinished } as unknown as DesktopRuntime;
  render(
    <DesktopContext.Provider value={runtime}>
      <SetupWizard openStoreSchema={openStoreSchema} />
    </DesktopContext.Provider>,
  );
  return { settings, native, backup, setupFinished, calls, user: userEvent.setup() };
}

const wizard = (settings: { record: AppSettings }) => settings.record.install?.wizard as WizardRecord | undefined;

async function confirmCode(user: ReturnType<typeof userEvent.setup>, code: string) {
  // With the random source at 0 the check asks for the first and second groups.
  const [first, second] = code.split('-');
  await user.click(await screen.findByRole('checkbox', { name: 'I have saved my recovery code somewhere safe.' }));
  await user.type(screen.getByRole('textbox', { name: 'First group' }), first.toLowerCase());
  await user.type(screen.getByRole('textbox', { name: 'Second group' }), second);
  await user.click(screen.getByRole('button', { name: 'Continue' }));
}

beforeEach(() => {
  vi.spyOn(Math, 'random').mockReturnValue(0);
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('SetupWizard', () => {
  it('resumes at the backup step, and going back makes a new code that must be checked again', async () => {
    // Answered up to the backup question.
    const stored: WizardRecord = { ...ANSWERED };
    delete stored.backup;
    const { settings, native, user } = renderWizard(memorySettings({ mode: 'offline', wizard: { ...stored } }));

    expect(await screen.findByRole('heading', { name: 'Keep a copy of your store safe' })).toHaveFocus();
    expect(screen.getByText('Step 4 of 4')).toBeInTheDocument();
    expect(wizard(settings)?.storeId).toBe(STORE_ID);

    await user.click(screen.getByRole('button', { name: 'Back' }));
    expect(await screen.findByRole('heading', { name: 'Save your recovery code' })).toBeInTheDocument();
    expect(await screen.findByLabelText('Your recovery code')).toHaveTextContent('AAAA-BBBB-CCCC-DDDD-');
    expect(native.recoveryWrap).toHaveBeenCalledTimes(1);
    expect(wizard(settings)).toEqual({ ...stored, recoveryBlob: 'blob-0', recoveryConfirmed: false });

    await confirmCode(user, CODES[0]);
    expect(await screen.findByRole('heading', { name: 'Keep a copy of your store safe' })).toBeInTheDocument();
    expect(wizard(settings)).toEqual({ ...stored, recoveryBlob: 'blob-0', recoveryConfirmed: true });
  });

  it('says how to get the keyring working when the recovery code cannot be made, and goes on once it works', async () => {
    const stored: WizardRecord = {
      storeId: STORE_ID,
      profile: PROFILE,
      owner: { name: 'Ada Obi', username: 'ada', passwordHash: '$argon2id$stub' },
    };
    const settings = memorySettings({ mode: 'offline', wizard: { ...stored } });
    const noBus =
      'The operating system keychain is unavailable or access was denied: no desktop session bus to reach the keyring (Failed to execute child process “dbus-launch” (No such file or directory))';
    const first = renderWizard(settings);
    first.native.secretGetOrCreate.mockRejectedValueOnce(noBus);
    expect(await screen.findByRole('alert')).toHaveTextContent(
      `${noBus} Kavra reaches the keyring through your desktop session, and it was started outside one. Start Kavra from your desktop, signed in as yourself.`,
      { normalizeWhitespace: false },
    );
    expect(wizard(settings)).toEqual(stored);

    // Started again from the desktop: the same step makes the code.
    await first.user.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByLabelText('Your recovery code')).toHaveTextContent('AAAA-BBBB-CCCC-DDDD-');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('takes a new store from the first question to the owner sign-in', async () => {
    const { settings, native, backup, setupFinished, calls, user } = renderWizard();

    expect(await screen.findByRole('heading', { name: 'Your store' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByLabelText('Store name')).toHaveFocus();
    expect(screen.getByText('Enter the name of your store.')).toBeInTheDocument();
    await user.type(screen.getByLabelText('Store name'), 'Ada Foods');
    await user.type(screen.getByLabelText('Phone number'), '08031234567');
    await user.click(screen.getByRole('button', { name: 'Continue' }));

    expect(await screen.findByRole('heading', { name: 'Create the owner account' })).toBeInTheDocument();
    await user.type(screen.getByLabelText('Your name'), 'Ada Obi');
    expect(screen.getByLabelText('Sign-in name')).toHaveValue('ada.obi');
    await user.type(screen.getByLabelText('Password'), 'till-day-7');
    await user.type(screen.getByLabelText('Type the password again'), 'till-day-7');
    await user.click(screen.getByRole('button', { name: 'Continue' }));

    expect(await screen.findByRole('heading', { name: 'Save your recovery code' })).toBeInTheDocument();
    await screen.findByLabelText('Your recovery code');
    await user.click(screen.getByRole('checkbox'));
    await user.type(screen.getByRole('textbox', { name: 'First group' }), 'AAAA');
    await user.type(screen.getByRole('textbox', { name: 'Second group' }), 'BBBX');
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByText('That is not right. Look at the code above and try again.')).toBeInTheDocument();
    await user.type(screen.getByRole('textbox', { name: 'Second group' }), '{Backspace}B');
    expect(screen.queryByText('That is not right. Look at the code above and try again.')).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Continue' }));

    expect(await screen.findByRole('heading', { name: 'Keep a copy of your store safe' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Choose folder' }));
    expect(native.pickFolder).toHaveBeenCalledWith('Choose where to keep backups');
    expect(await screen.findByText('/media/usb/kavra')).toBeInTheDocument();
    await user.type(screen.getByLabelText('Backup password'), 'backup-pw-1');
    await user.type(screen.getByLabelText('Type the backup password again'), 'backup-pw-1');
    await user.click(screen.getByRole('button', { name: 'Save and continue' }));

    await waitFor(() => expect(setupFinished).toHaveBeenCalled());
    const [install, credentials] = setupFinished.mock.calls[0] as unknown as [InstallRecord, unknown];
    expect(install).toMatchObject({ setupComplete: true, store: PROFILE, backup: { folder: '/media/usb/kavra', rememberPassphrase: true } });
    // Every screen shows the backup the wizard has just made.
    expect(install.lastSuccessfulBackupAt).toBe(BACKED_UP_AT);
    expect(credentials).toEqual({ username: 'ada.obi', password: 'till-day-7' });
    // The first backup runs before the store is closed and handed to the runtime.
    expect(backup.run).toHaveBeenCalledWith('manual');
    expect(calls).toEqual(['backup', 'dbClose', 'setupFinished']);
    expect(native.secretSet).toHaveBeenCalledWith(`backup-passphrase-${install.storeId}`, 'backup-pw-1');
    const written = JSON.stringify(settings.record);
    for (const secret of ['till-day-7', 'backup-pw-1', CODES[0]]) expect(written).not.toContain(secret);
  });

  it('keeps the answers when the finish fails and finishes on Try again', async () => {
    const stored = ANSWERED;
    const settings = memorySettings({ mode: 'offline', wizard: { ...stored } });
    const { native, setupFinished, backup, user } = renderWizard(settings);
    // Set before the wizard has loaded its record, so the first finish fails.
    native.dbOpen.mockRejectedValueOnce('Could not open the database file: disk I/O error');

    expect(await screen.findByRole('alert')).toHaveTextContent(
      'We could not finish creating the store. Your answers are saved, nothing is lost. Press Try again. If it keeps failing, tell Kavra support what is written here: Could not open the database file: disk I/O error',
    );
    expect(wizard(settings)).toEqual(stored);
    expect(setupFinished).not.toHaveBeenCalled();

    await user.click(screen.getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(setupFinished).toHaveBeenCalledTimes(1));
    // Resumed after a restart, so there is no typed password to sign in with.
    expect(setupFinished.mock.calls[0]).toEqual([expect.objectContaining({ setupComplete: true }), null]);
    expect(backup.run).not.toHaveBeenCalled();
    expect(native.dbOpen).toHaveBeenCalledTimes(2);
  });

  it('says where a settings file that cannot be written stops it, and never claims the answers are saved', async () => {
    const READ_ONLY = 'Could not write the store file /data/kavra-desktop-store.json: Read-only file system';
    const file = { stored: { install: { mode: 'offline', wizard: { storeId: STORE_ID } } } as AppSettings, failure: READ_ONLY as string | null };
    const settings = new SettingsStore({
      inShell: () => true,
      openFile: async () => ({
        get: async <T,>() => file.stored as T,
        set: async () => undefined,
        save: async () => {
          if (file.failure) throw file.failure;
        },
      }),
      invoke: (async () => null) as never,
      localStorage: () => null,
      warn: () => undefined,
      tell: () => undefined,
    });
    await settings.load();
    const { setupFinished, user } = renderWizard(settings as unknown as ReturnType<typeof memorySettings>);

    expect(await screen.findByRole('heading', { name: 'Your store' })).toBeInTheDocument();
    await user.type(screen.getByLabelText('Store name'), 'Ada Foods');
    await user.type(screen.getByLabelText('Phone number'), '08031234567');
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      `This change was not saved: ${READ_ONLY}. Kavra may not write to its data folder. Check that the disk is not read-only and that you may change that folder, then try again.`,
    );
    // The step stays where it was, with what the file still holds.
    expect(screen.getByRole('heading', { name: 'Your store' })).toBeInTheDocument();
    expect(settings.get().install?.wizard).toEqual({ storeId: STORE_ID });

    file.failure = null;
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(await screen.findByRole('heading', { name: 'Create the owner account' })).toBeInTheDocument();
    expect(setupFinished).not.toHaveBeenCalled();
  });

  it('on a full disk at the finish says what to do instead of asking for a plain retry', async () => {
    const stored = ANSWERED;
    const { native } = renderWizard(memorySettings({ mode: 'offline', wizard: { ...stored } }));
    native.dbOpen.mockRejectedValueOnce('Could not open the database file: database or disk is full');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'We could not finish creating the store. Your answers are saved, nothing is lost. The disk is full. Free some space on it, then try again. What the computer said: Could not open the database file: database or disk is full',
    );
  });
});

