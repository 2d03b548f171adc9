import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { toast as sonner } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatDateTime } from '../../ui/format';
import { SettingsWriteError } from '../settings';
import { backupSizeText, fileNameOf } from './backup-format';
import { BackupScreen } from './BackupScreen';
import { baseInstall, renderWithRuntime } from './test-runtime';

afterEach(() => {
  act(() => {
    sonner.dismiss();
  });
});

const backUpNow = () => screen.getByRole('button', { name: /Back up now|Backing up/ });
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('backupSizeText', () => {
  it.each([
    [2_000_000, '1.9 MB'],
    [1_048_577, '1.0 MB'],
    [1_048_576, '1024 KB'],
    [300, '1 KB'],
    [0, '1 KB'],
    [1536, '2 KB'],
  ])('%i bytes show as %s', (bytes, text) => {
    expect(backupSizeText(bytes)).toBe(text);
  });

  it('takes the last part of either kind of path', () => {
    expect(fileNameOf('/media/usb/kavra-backup-1.kvb')).toBe('kavra-backup-1.kvb');
    expect(fileNameOf('D:\\Backups\\kavra-backup-2.kvb')).toBe('kavra-backup-2.kvb');
  });
});

describe('BackupScreen', () => {
  it('without a folder: says what to do first, and a chosen folder is saved and listed', async () => {
    const pickFolder = vi.fn(async () => '/media/usb/backups');
    const backupList = vi.fn(async () => []);
    const { settings } = renderWithRuntime(<BackupScreen />, { native: { pickFolder, backupList } });

    expect(screen.getByText('No folder chosen yet')).toBeInTheDocument();
    expect(backUpNow()).toBeDisabled();
    expect(screen.getByText('Choose a folder first, then you can back up.')).toBeInTheDocument();
    expect(screen.getByText('Automatic backups need a folder and a remembered backup password.')).toBeInTheDocument();
    expect(screen.getByText('No backups found in this folder yet.')).toBeInTheDocument();
    expect(screen.getByText('None yet')).toBeInTheDocument();

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Choose folder' })));
    expect(pickFolder).toHaveBeenCalledWith('Choose where to keep backups');
    expect(settings.get().install?.backup?.folder).toBe('/media/usb/backups');
    expect(screen.getByText('/media/usb/backups')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Change folder' })).toBeInTheDocument();
    expect(backupList).toHaveBeenLastCalledWith('/media/usb/backups');
    expect(screen.getByText('Type a backup password to back up.')).toBeInTheDocument();
    expect(backUpNow()).toBeEnabled();
  });

  it('lists the backups in the folder with their sizes, and opens the restore of the one chosen', async () => {
    const items = [
      { path: '/media/usb/kavra-backup-20260308T100000Z.kvb', createdAt: '2026-03-08T10:00:00.000Z', bytes: 2_000_000 },
      { path: '/media/usb/kavra-backup-20260301T100000Z.kvb', createdAt: '2026-03-01T10:00:00.000Z', bytes: 300 },
    ];
    const backupInspect = vi.fn(async () => ({ createdAt: items[1].createdAt, appVersion: '0.1.0', storeName: 'Mama Put' }));
    renderWithRuntime(<BackupScreen />, {
      install: baseInstall({ backup: { folder: '/media/usb' } }),
      native: { backupList: async () => items, backupInspect },
    });

    const list = await screen.findByRole('list', { name: 'Backups in this folder' });
    const rows = within(list).getAllByRole('button');
    expect(rows.map((row) => row.textContent)).toEqual([
      `${formatDateTime(items[0].createdAt)}kavra-backup-20260308T100000Z.kvb1.9 MB`,
      `${formatDateTime(items[1].createdAt)}kavra-backup-20260301T100000Z.kvb1 KB`,
    ]);

    await act(async () => fireEvent.click(screen.getByRole('button', { name: `Restore the backup from ${formatDateTime(items[1].createdAt)}` })));
    const dialog = screen.getByRole('dialog', { name: 'Restore from a backup' });
    expect(backupInspect).toHaveBeenCalledWith(items[1].path);
    expect(within(dialog).getByText(items[1].path)).toBeInTheDocument();
    expect(within(dialog).getByRole('checkbox', { name: 'Make a backup of the current data first (recommended)' })).toBeChecked();
  });

  it('refuses two different passwords and makes no backup', async () => {
    const backupCreate = vi.fn();
    renderWithRuntime(<BackupScreen />, { install: baseInstall({ backup: { folder: '/media/usb' } }), native: { backupCreate } });
    type('Backup password', 'correct horse');
    type('Type it again', 'correct h0rse');
    await act(async () => fireEvent.click(backUpNow()));
    expect(screen.getByRole('alert')).toHaveTextContent('The two backup passwords do not match.');
    expect(backupCreate).not.toHaveBeenCalled();
  });

  it('backs up with the typed password, shows it running, remembers it when asked, and records the success', async () => {
    let finish: (value: { path: string; bytes: number }) => void = () => undefined;
    const backupCreate = vi.fn(() => new Promise<{ path: string; bytes: number }>((done) => (finish = done)));
    const made = { path: '/media/usb/kavra-backup-20260309T100000Z.kvb', createdAt: '2026-03-09T10:00:00.000Z', bytes: 5_000 };
    const backupList = vi.fn(async () => (backupCreate.mock.calls.length > 0 ? [made] : []));
    const { secrets, settings } = renderWithRuntime(<BackupScreen />, {
      install: baseInstall({ backup: { folder: '/media/usb' } }),
      native: { backupCreate, backupList },
    });

    type('Backup password', 'correct horse');
    type('Type it again', 'correct horse');
    fireEvent.click(screen.getByRole('switch', { name: 'Remember it on this computer' }));
    // With a password typed, switching on keeps it at once.
    expect(secrets['backup-passphrase-0123456789abcdef']).toBe('correct horse');

    await act(async () => fireEvent.click(backUpNow()));
    expect(backUpNow()).toHaveTextContent('Backing up...');
    expect(backUpNow()).toBeDisabled();
    expect(backupCreate).toHaveBeenCalledWith(expect.objectContaining({ dir: '/media/usb', passphrase: 'correct horse', key: 'ab'.repeat(32) }));

    await act(async () => finish({ path: made.path, bytes: made.bytes }));
    expect(await screen.findByText('Backup saved')).toBeInTheDocument();
    expect(backUpNow()).toHaveTextContent('Back up now');
    expect(settings.get().install?.lastSuccessfulBackupAt).toBe('2026-03-09T10:00:00.000Z');
    expect(screen.queryByText('None yet')).toBeNull();
    expect(await screen.findByText('kavra-backup-20260309T100000Z.kvb')).toBeInTheDocument();
    expect(screen.getByLabelText('Backup password')).toHaveValue('');
  });

  it('keeps a password switched on without a typed one only after the next good backup', async () => {
    const { secrets, settings } = renderWithRuntime(<BackupScreen />, { install: baseInstall({ backup: { folder: '/media/usb' } }) });
    fireEvent.click(screen.getByRole('switch', { name: 'Remember it on this computer' }));
    expect(screen.getByRole('switch', { name: 'Remember it on this computer' })).toHaveAttribute('aria-checked', 'true');
    expect(settings.get().install?.backup?.rememberPassphrase).toBeUndefined();

    type('Backup password', 'correct horse');
    type('Type it again', 'correct horse');
    await act(async () => fireEvent.click(backUpNow()));
    await screen.findByText('Backup saved');
    expect(secrets['backup-passphrase-0123456789abcdef']).toBe('correct horse');
    expect(settings.get().install?.backup?.rememberPassphrase).toBe(true);
  });

  it('shows the last failure, and a run into an unusable folder names the folder problem', async () => {
    renderWithRuntime(<BackupScreen />, {
      install: baseInstall({
        backup: { folder: '/media/gone', rememberPassphrase: true },
        lastBackup: { at: '2026-03-08T10:00:00.000Z', ok: false, error: 'The disk is full. Free some space or choose another folder.' },
        lastSuccessfulBackupAt: '2026-03-01T10:00:00.000Z',
      }),
      secrets: { 'backup-passphrase-0123456789abcdef': 'remembered pw' },
      native: { backupCreate: vi.fn(async () => Promise.reject('cannot create file: No such file or directory')) },
      runtime: { backupWarn: { warn: true, level: 'urgent', days: 8, never: false, failed: true, text: 'The last backup did not work.' } },
    });
    expect(screen.getByText('The last backup did not work.')).toBeInTheDocument();
    expect(
      screen.getByText(`The last backup failed (${formatDateTime('2026-03-08T10:00:00.000Z')}): The disk is full. Free some space or choose another folder.`),
    ).toBeInTheDocument();
    expect(screen.getByLabelText('Backup password')).toHaveAttribute('placeholder', 'Saved on this computer');
    expect(screen.queryByText('Type a backup password to back up.')).toBeNull();

    await act(async () => fireEvent.click(backUpNow()));
    const folderError =
      'The backup folder cannot be used (cannot create file: No such file or directory). Choose another folder.';
    expect(await screen.findByRole('alert')).toHaveTextContent(folderError);
    expect(screen.getByText(`The last backup failed (${formatDateTime('2026-03-09T10:00:00.000Z')}): ${folderError}`)).toBeInTheDocument();
  });

  it('forgets the remembered password when switched off, and puts the switch back when that fails', async () => {
    const secretDelete = vi.fn(async (_name: string): Promise<null> => Promise.reject('Keychain is locked'));
    const { settings } = renderWithRuntime(<BackupScreen />, {
      install: baseInstall({ backup: { folder: '/media/usb', rememberPassphrase: true } }),
      native: { secretDelete },
    });
    const toggle = screen.getByRole('switch', { name: 'Remember it on this computer' });
    await act(async () => fireEvent.click(toggle));
    expect(secretDelete).toHaveBeenCalledWith('backup-passphrase-0123456789abcdef');
    expect(toggle).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByRole('alert')).toHaveTextContent('Keychain is locked');

    secretDelete.mockResolvedValueOnce(null);
    await act(async () => fireEvent.click(toggle));
    await waitFor(() => expect(toggle).toHaveAttribute('aria-checked', 'false'));
    expect(settings.get().install?.backup?.rememberPassphrase).toBe(false);
  });

  it('saves the automatic backup choices at once', async () => {
    const { settings } = renderWithRuntime(<BackupScreen />, { install: baseInstall({ backup: { folder: '/media/usb' } }) });
    await act(async () => fireEvent.click(screen.getByRole('switch', { name: 'Also back up when Kavra is closed' })));
    await act(async () => fireEvent.change(screen.getByRole('combobox', { name: 'Keep the last' }), { target: { value: '14' } }));
    expect(settings.get().install?.backup).toMatchObject({ folder: '/media/usb', onClose: false, keep: 14, auto: true });
    expect(screen.getByRole('switch', { name: 'Also back up when Kavra is closed' })).toHaveAttribute('aria-checked', 'false');
  });

  it('on a full disk keeps a choice as it was and says what to do', async () => {
    const FULL = 'Could not write the store file /data/kavra-desktop-store.json: No space left on device';
    const { settings } = renderWithRuntime(<BackupScreen />, { install: baseInstall({ backup: { folder: '/media/usb' } }) });
    Object.assign(settings, { saveChecked: async () => Promise.reject(new SettingsWriteError(FULL)) });
    await act(async () => fireEvent.click(screen.getByRole('switch', { name: 'Also back up when Kavra is closed' })));
    expect(screen.getByRole('switch', { name: 'Also back up when Kavra is closed' })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByText(`This change was not saved: ${FULL}. The disk is full. Free some space on it, then try again.`)).toBeInTheDocument();
    expect(settings.get().install?.backup).toEqual({ folder: '/media/usb' });
  });
});

