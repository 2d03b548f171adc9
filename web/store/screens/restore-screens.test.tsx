import { act, fireEvent, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { toast as sonner } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatDateTime } from '../../ui/format';
import type { RestoreRequest } from '../desktop-context';
import { BackupScreen } from './BackupScreen';
import { RestoreDialog } from './RestoreDialog';
import { RestoreFromBackup } from './RestoreFromBackup';
import { baseInstall, renderWithRuntime } from './test-runtime';
import { confirmWordMatches } from './useBackupRestore';

afterEach(() => {
  act(() => {
    sonner.dismiss();
  });
});

const BACKUP = '/media/usb/kavra-backup-20260301T090000Z.kvb';
const CREATED = '2026-03-01T09:00:00.000Z';

/** A runtime restore that behaves like the real one around the safety backup: it runs it first and stops on its failure. */
function runtimeRestore(outcome: () => Promise<void> = async () => undefined) {
  return vi.fn(async (request: RestoreRequest) => {
    if (request.beforeReplace) await request.beforeReplace();
    await outcome();
  });
}

const submitButton = () => screen.getByRole('button', { name: /^(Restore|Replace everything with this backup|Restoring…|Restoring\.\.\.)$/ });

async function chooseBackup() {
  await act(async () => fireEvent.click(screen.getByRole('button', { name: /Choose (a|the) backup file \(\.kvb\)/ })));
}

describe('confirmWordMatches', () => {
  it.each([
    ['RESTORE', true],
    [' restore ', true],
    ['Restore', true],
    ['RESTOR', false],
    ['RESTORE!', false],
    ['', false],
  ])('%j → %s', (typed, expected) => {
    expect(confirmWordMatches(typed)).toBe(expected);
  });
});

describe('RestoreFromBackup (replacing)', () => {
  it('inspects the chosen file, asks for the password and the word, and stops when the safety backup fails', async () => {
    const pickFile = vi.fn(async () => BACKUP);
    const restore = runtimeRestore();
    const onDone = vi.fn();
    renderWithRuntime(<RestoreFromBackup fresh={false} onDone={onDone} />, {
      // A folder set, but no remembered password and a store key missing: the safety backup cannot run.
      install: baseInstall({ backup: { folder: '/media/usb' } }),
      secrets: { 'db-offline-0123456789abcdef': '' },
      native: { pickFile },
      runtime: { restore },
    });
    expect(screen.getByRole('heading', { name: 'Restore from a backup' })).toBeInTheDocument();
    expect(screen.getByText('This cannot be undone.')).toBeInTheDocument();
    expect(submitButton()).toHaveTextContent('Replace everything with this backup');

    await chooseBackup();
    expect(pickFile).toHaveBeenCalledWith('Choose a Kavra backup', ['kvb']);
    expect(screen.getByText('Mama Put')).toBeInTheDocument();
    expect(screen.getByText(`Backed up ${formatDateTime(CREATED)} · version 0.1.0`)).toBeInTheDocument();
    expect(screen.getByText(BACKUP)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Change' })).toBeInTheDocument();

    fireEvent.change(screen.getByLabelText('Backup password'), { target: { value: 'backup pw 1' } });
    expect(submitButton()).toBeDisabled();
    fireEvent.change(screen.getByLabelText('Type RESTORE to confirm'), { target: { value: ' restore ' } });
    expect(submitButton()).toBeEnabled();
    const safety = screen.getByRole('checkbox', { name: 'Back up what is on this computer first (recommended)' });
    expect(safety).toBeChecked();

    await act(async () => fireEvent.click(submitButton()));
    expect(restore).toHaveBeenCalledWith(expect.objectContaining({ path: BACKUP, passphrase: 'backup pw 1', fresh: false }));
    expect(screen.getByRole('alert')).toHaveTextContent(
      'The safety backup failed, so nothing was changed. This computer does not have the key to this store.',
    );
    expect(onDone).not.toHaveBeenCalled();

    // Without the safety backup the restore goes ahead.
    fireEvent.click(safety);
    await act(async () => fireEvent.click(submitButton()));
    expect(restore).toHaveBeenLastCalledWith(expect.objectContaining({ beforeReplace: undefined }));
    expect(await screen.findByText('Backup restored')).toBeInTheDocument();
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it('takes the safety backup with the typed password when none is remembered', async () => {
    const backupCreate = vi.fn(async () => ({ path: '/media/usb/kavra-backup-20260309T100000Z.kvb', bytes: 10 }));
    const restore = runtimeRestore();
    renderWithRuntime(<RestoreFromBackup fresh={false} />, {
      install: baseInstall({ backup: { folder: '/media/usb' } }),
      native: { pickFile: async () => BACKUP, backupCreate },
      runtime: { restore },
    });
    await chooseBackup();
    fireEvent.change(screen.getByLabelText('Backup password'), { target: { value: 'backup pw 1' } });
    fireEvent.change(screen.getByLabelText('Type RESTORE to confirm'), { target: { value: 'RESTORE' } });
    await act(async () => fireEvent.click(submitButton()));
    expect(backupCreate).toHaveBeenCalledWith(expect.objectContaining({ dir: '/media/usb', passphrase: 'backup pw 1' }));
    expect(await screen.findByText('Backup restored')).toBeInTheDocument();
  });

  it('shows "Restoring…" with everything disabled while the restore runs, then its failure', async () => {
    let fail: (reason: Error) => void = () => undefined;
    const restore = runtimeRestore(() => new Promise<void>((_, reject) => (fail = reject)));
    renderWithRuntime(<RestoreFromBackup fresh={false} onBack={() => undefined} />, {
      native: { pickFile: async () => BACKUP },
      runtime: { restore },
    });
    await chooseBackup();
    fireEvent.change(screen.getByLabelText('Backup password'), { target: { value: 'wrong one' } });
    fireEvent.change(screen.getByLabelText('Type RESTORE to confirm'), { target: { value: 'RESTORE' } });
    // No backup folder: there is no safety backup to offer.
    expect(screen.queryByRole('checkbox')).toBeNull();

    await act(async () => fireEvent.click(submitButton()));
    expect(submitButton()).toHaveTextContent('Restoring…');
    expect(submitButton()).toBeDisabled();
    expect(screen.getByLabelText('Backup password')).toBeDisabled();
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();

    await act(async () => fail(new Error('The backup password is wrong. Type the password you used when you made this backup.')));
    expect(screen.getByRole('alert')).toHaveTextContent('The backup password is wrong.');
    expect(submitButton()).toBeEnabled();
    expect(screen.getByRole('button', { name: 'Back' })).toBeInTheDocument();
  });

  it.each([
    ['Backup file is corrupt (bad header)', 'This file is damaged or is not a Kavra backup.'],
    ['Cannot read file: Permission denied', 'Cannot read file: Permission denied'],
  ])('a file that cannot be inspected (%s) is not kept', async (nativeText, shown) => {
    renderWithRuntime(<RestoreFromBackup fresh={false} />, {
      native: { pickFile: async () => BACKUP, backupInspect: async () => Promise.reject(nativeText) },
    });
    await chooseBackup();
    expect(screen.getByRole('alert')).toHaveTextContent(shown);
    expect(screen.queryByText(BACKUP)).toBeNull();
    expect(screen.getByRole('button', { name: 'Choose the backup file (.kvb)' })).toBeInTheDocument();
  });
});

describe('RestoreFromBackup (fresh)', () => {
  it('needs no confirmation word and offers no safety backup', async () => {
    const restore = runtimeRestore();
    renderWithRuntime(<RestoreFromBackup fresh />, {
      install: null,
      native: { pickFile: async () => BACKUP },
      runtime: { restore },
    });
    expect(screen.getByRole('heading', { name: 'Bring back a store from a backup' })).toBeInTheDocument();
    expect(screen.queryByLabelText('Type RESTORE to confirm')).toBeNull();
    await chooseBackup();
    fireEvent.change(screen.getByLabelText('Backup password'), { target: { value: 'backup pw 1' } });
    expect(screen.queryByRole('checkbox')).toBeNull();
    expect(submitButton()).toHaveTextContent('Restore');
    await act(async () => fireEvent.click(submitButton()));
    expect(restore).toHaveBeenCalledWith({ path: BACKUP, passphrase: 'backup pw 1', fresh: true, beforeReplace: undefined });
  });
});

describe('RestoreDialog', () => {
  it('cannot be closed while a restore runs, and closes with a toast after success', async () => {
    let finish: () => void = () => undefined;
    const restore = runtimeRestore(() => new Promise<void>((done) => (finish = done)));
    const onClose = vi.fn();
    renderWithRuntime(<RestoreDialog open fresh={false} initialPath={BACKUP} onClose={onClose} />, { runtime: { restore } });
    const dialog = screen.getByRole('dialog', { name: 'Restore from a backup' });
    expect(
      within(dialog).getByText(
        'This replaces ALL the data on this computer (products, customers, sales, users) with what is in the backup. Anything made after the backup is lost. This cannot be undone.',
      ),
    ).toBeInTheDocument();
    expect(await within(dialog).findByText(`Backed up ${formatDateTime(CREATED)} (Kavra version 0.1.0)`)).toBeInTheDocument();

    fireEvent.change(within(dialog).getByLabelText('Backup password'), { target: { value: 'backup pw 1' } });
    fireEvent.change(within(dialog).getByLabelText('Type RESTORE to confirm'), { target: { value: 'RESTORE' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Replace everything with this backup' })));
    expect(within(dialog).getByRole('button', { name: 'Restoring...' })).toBeDisabled();

    fireEvent.click(within(dialog).getByRole('button', { name: 'Close' }));
    fireEvent.keyDown(document.activeElement ?? dialog, { key: 'Escape' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(onClose).not.toHaveBeenCalled();

    await act(async () => finish());
    expect(await screen.findByText('Backup restored')).toBeInTheDocument();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('starts empty each time it opens', async () => {
    function Reopening() {
      const [open, setOpen] = useState(true);
      return (
        <>
          <button type="button" onClick={() => setOpen((o) => !o)}>
            toggle
          </button>
          <RestoreDialog open={open} fresh={false} onClose={() => setOpen(false)} />
        </>
      );
    }
    renderWithRuntime(<Reopening />, { native: { pickFile: async () => BACKUP } });
    await chooseBackup();
    fireEvent.change(screen.getByLabelText('Backup password'), { target: { value: 'backup pw 1' } });
    expect(screen.getByText(BACKUP)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'toggle' }));
    expect(screen.queryByText(BACKUP)).toBeNull();
    expect(screen.getByLabelText('Backup password')).toHaveValue('');
  });
});

describe('a restore that failed after the store was closed', () => {
  const FAILURE = 'The restore could not be finished and your previous data was put back. disk full';

  it('opens the Backup screen with its dialog, the chosen file and the message', async () => {
    const clearRestoreFailure = vi.fn();
    renderWithRuntime(<BackupScreen />, {
      install: baseInstall({ backup: { folder: '/media/usb' } }),
      runtime: { restoreFailure: { message: FAILURE, fresh: false, path: BACKUP }, clearRestoreFailure },
    });
    const dialog = await screen.findByRole('dialog');
    expect(await within(dialog).findByText(FAILURE)).toBeInTheDocument();
    expect(within(dialog).getByText(BACKUP)).toBeInTheDocument();
    expect(clearRestoreFailure).toHaveBeenCalled();
  });

  it.each([
    ['the replacing screen', false, false],
    ['the fresh screen', true, true],
    ['a screen of the other kind', true, false],
  ])('is shown by %s only when it is of its kind', (_name, fresh, shown) => {
    renderWithRuntime(<RestoreFromBackup fresh={fresh} />, {
      runtime: { restoreFailure: { message: FAILURE, fresh: shown ? fresh : !fresh, path: BACKUP } },
    });
    expect(screen.queryByText(FAILURE) !== null).toBe(shown);
  });
});
