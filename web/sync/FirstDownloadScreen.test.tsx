import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { FrameHarness, type HarnessValues } from '../frame/contracts/FrameHarness';
import { IDLE_SYNC_STATUS } from '../frame/contracts/store-session';
import { FirstDownloadScreen } from './FirstDownloadScreen';

function show(values: HarnessValues, onDone?: () => void) {
  return render(
    <FrameHarness values={values}>
      <FirstDownloadScreen onDone={onDone} />
    </FrameHarness>,
  );
}

describe('first-download screen', () => {
  it('shows only the opening view while the store opens', async () => {
    show({ session: { phase: 'opening' } });
    expect(await screen.findByText('Opening your store…')).toBeTruthy();
    expect(screen.queryByText('Setting up this computer')).toBeNull();
  });

  it('a first sync refused with 401 shows the sign-in text; Try again and Sign out act', () => {
    const retry = vi.fn();
    const logout = vi.fn();
    show({
      session: { phase: 'first-sync', retry, online: true, status: { ...IDLE_SYNC_STATUS, state: 'error', lastError: 'HTTP 401' } },
      auth: { logout },
    });
    expect(screen.getByText('Setting up needs attention')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe("Kavra did not accept this device's sign-in. Sign out and sign in again with internet.");
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(retry).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(logout).toHaveBeenCalledTimes(1);
  });

  it('shows the groups and their lines while downloading, and Cancel asks before signing out', () => {
    const logout = vi.fn();
    show({
      session: {
        phase: 'first-sync',
        online: true,
        status: { ...IDLE_SYNC_STATUS, state: 'syncing' },
        snapshotProgress: { inventory_items: { done: 200, total: 500 }, customers: { done: 3, total: 3 } },
      },
      auth: { logout },
    });
    expect(screen.getByText('Setting up this computer')).toBeTruthy();
    expect(screen.getByText('Products, 200 of 500')).toBeTruthy();
    expect(screen.getByText('3 customers saved')).toBeTruthy();
    expect(screen.getAllByText('Waiting')).toHaveLength(4);
    expect(screen.getByRole('progressbar', { name: 'Download progress' })).toBeTruthy();
    expect(screen.getByText('Please keep Kavra open.')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.getByText('Stop setting up?')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Keep going' }));
    expect(screen.queryByText('Stop setting up?')).toBeNull();
    expect(logout).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.click(screen.getByRole('button', { name: 'Stop and sign out' }));
    expect(logout).toHaveBeenCalledTimes(1);
  });

  it('once ready it says so, hides Cancel and hands over after the fade', async () => {
    const onDone = vi.fn();
    show({ session: { phase: 'ready', ready: true, online: true, snapshotProgress: { inventory_items: { done: 1, total: 1 } } } }, onDone);
    expect(screen.getByText('All set.')).toBeTruthy();
    expect(screen.getByText('Ready')).toBeTruthy();
    expect(screen.getByText('1 product ready to sell')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Cancel' })).toBeNull();
    await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1));
  });
});
