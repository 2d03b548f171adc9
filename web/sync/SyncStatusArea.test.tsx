import { render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { CommandRecord } from '../engine/commands';
import { FrameHarness, type HarnessValues } from '../frame/contracts/FrameHarness';
import { IDLE_SYNC_STATUS } from '../frame/contracts/store-session';
import { SyncStatusArea } from './SyncStatusArea';

function problemEngine(problems: number) {
  const rejected = Array.from({ length: problems }, (_, i) => ({ commandId: `c${i}`, status: 'rejected' }) as CommandRecord);
  return {
    listCommands: vi.fn(async (status: string) => (status === 'rejected' ? rejected : [])),
    listInbox: vi.fn(async () => []),
  };
}

function show(values: HarnessValues, collapsed = false) {
  return render(
    <FrameHarness values={values}>
      <SyncStatusArea collapsed={collapsed} />
    </FrameHarness>,
  );
}

describe('sidebar sync status', () => {
  it('is not shown while the first download runs', () => {
    const { container } = show({ session: { supported: true, phase: 'first-sync', online: true } });
    expect(container.querySelector('button')).toBeNull();
  });

  it('without unresolved notes it never counts problems', () => {
    const engine = problemEngine(3);
    show({ session: { supported: true, phase: 'ready', online: true, engine, status: { ...IDLE_SYNC_STATUS, pending: 2 } } });
    expect(screen.getByRole('button', { name: 'Connection to Kavra: 2 changes are waiting. They go to Kavra by themselves in a moment.' })).toBeTruthy();
    expect(screen.getByText('2 waiting to send')).toBeTruthy();
    expect(engine.listCommands).not.toHaveBeenCalled();
  });

  it('collapsed, 150 problems read "99+" on the icon', async () => {
    const engine = problemEngine(150);
    show({ session: { supported: true, phase: 'ready', online: true, engine, status: { ...IDLE_SYNC_STATUS, attention: 150 } } }, true);
    expect(await screen.findByText('99+')).toBeTruthy();
    await waitFor(() => expect(screen.getByRole('button').getAttribute('aria-label')).toBe("Connection to Kavra: Kavra didn't take 150 things. Everything else is sent."));
  });

  it('offline mode shows the backup warning and is disabled for staff who cannot back up', () => {
    show({
      desktop: {
        mode: 'offline',
        can: () => false,
        backupWarn: { warn: true, level: 'urgent', days: 9, never: false, failed: false, text: 'No backup for 9 days.' },
      },
    });
    const button = screen.getByRole('button') as HTMLButtonElement;
    expect(button.textContent).toBe('Last backup 9 days ago');
    expect(button.disabled).toBe(true);
  });
});
