import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast as sonner } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopContext } from '../../frame/contracts/desktop';
import type { DesktopRuntime } from '../../store/desktop-context';
import { ToastProvider } from '../../ui';
import { LocalSecuritySection } from './LocalSecuritySection';

const CODE = 'AAAA-BBBB-CCCC-DDDD-EEEE-FFFF-GGGG-HHHH';

function renderSection(role: 'owner' | 'manager' = 'owner') {
  const runtime = {
    mode: 'offline',
    lockMinutes: 15,
    setLockMinutes: vi.fn(async () => undefined),
    lockNow: vi.fn(),
    user: { id: 'u1', name: 'Ada Obi', username: 'ada', role, createdAt: '2026-03-01T09:00:00.000Z' },
    accounts: { changeOwnPassword: vi.fn(async () => undefined) },
    install: { mode: 'offline', store: { name: 'Ada Foods' }, recoveryIssuedAt: '2026-03-09T10:00:00.000Z' },
    native: { saveFileText: vi.fn(async () => null) },
    startRecoveryReissue: vi.fn(async (password: string) => {
      if (password !== 'till-day-7') throw new Error('Wrong password. 4 tries left before a short wait.');
      return { code: CODE, blob: 'new-blob' };
    }),
    finishRecoveryReissue: vi.fn(async () => undefined),
  };
  render(
    <ToastProvider>
      <DesktopContext.Provider value={runtime as unknown as DesktopRuntime}>
        <LocalSecuritySection />
      </DesktopContext.Provider>
    </ToastProvider>,
  );
  return { runtime, user: userEvent.setup() };
}

beforeEach(() => {
  vi.spyOn(Math, 'random').mockReturnValue(0);
});
afterEach(() => {
  vi.restoreAllMocks();
  act(() => {
    sonner.dismiss();
  });
});

describe('LocalSecuritySection', () => {
  it('saves the lock minutes at once', async () => {
    const { runtime, user } = renderSection();
    await user.selectOptions(screen.getByRole('combobox', { name: 'Lock after' }), '5 minutes');
    expect(runtime.setLockMinutes).toHaveBeenCalledWith(5);
    expect(await screen.findByText('Saved')).toBeInTheDocument();
  });

  it('offers the recovery code to the owner only', () => {
    renderSection('manager');
    expect(screen.queryByText('Recovery code')).toBeNull();
  });

  it('changes the own password only when the repeat matches', async () => {
    const { runtime, user } = renderSection();
    await user.click(screen.getByRole('button', { name: 'Change password' }));
    const dialog = screen.getByRole('dialog', { name: 'Change your password' });
    await user.type(within(dialog).getByLabelText('Current password'), 'till-day-7');
    await user.type(within(dialog).getByLabelText('New password'), 'fresh-till-9');
    await user.type(within(dialog).getByLabelText('Repeat the new password'), 'fresh-till-8');
    await user.click(within(dialog).getByRole('button', { name: 'Change password' }));
    expect(within(dialog).getByText('The two passwords do not match.')).toBeInTheDocument();
    expect(runtime.accounts.changeOwnPassword).not.toHaveBeenCalled();

    await user.type(within(dialog).getByLabelText('Repeat the new password'), '{Backspace}9');
    await user.click(within(dialog).getByRole('button', { name: 'Change password' }));
    expect(runtime.accounts.changeOwnPassword).toHaveBeenCalledWith('u1', 'till-day-7', 'fresh-till-9');
    expect(await screen.findByText('Password changed')).toBeInTheDocument();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows a new code only after the owner password, and stores nothing when cancelled', async () => {
    const { runtime, user } = renderSection();
    expect(screen.getByText(/^Made on 9 Mar 2026\. The only way back in/)).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Make a new code' }));
    const dialog = screen.getByRole('dialog', { name: 'Make a new recovery code' });
    await user.type(within(dialog).getByLabelText('Owner password'), 'wrong-pass');
    await user.click(within(dialog).getByRole('button', { name: 'Continue' }));
    expect(await within(dialog).findByText('Wrong password. 4 tries left before a short wait.')).toBeInTheDocument();
    expect(within(dialog).queryByLabelText('Your recovery code')).toBeNull();

    await user.clear(within(dialog).getByLabelText('Owner password'));
    await user.type(within(dialog).getByLabelText('Owner password'), 'till-day-7');
    await user.click(within(dialog).getByRole('button', { name: 'Continue' }));
    expect(await within(dialog).findByLabelText('Your recovery code')).toHaveTextContent('AAAA-BBBB-CCCC-DDDD-');
    await user.click(within(dialog).getByRole('button', { name: 'Cancel (keep the old code)' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(runtime.finishRecoveryReissue).not.toHaveBeenCalled();
  });

  it('stores the new code once its groups are typed back', async () => {
    const { runtime, user } = renderSection();
    await user.click(screen.getByRole('button', { name: 'Make a new code' }));
    const dialog = screen.getByRole('dialog');
    await user.type(within(dialog).getByLabelText('Owner password'), 'till-day-7');
    await user.click(within(dialog).getByRole('button', { name: 'Continue' }));
    await user.click(await within(dialog).findByRole('checkbox'));
    await user.type(within(dialog).getByRole('textbox', { name: 'First group' }), 'aaaa');
    await user.type(within(dialog).getByRole('textbox', { name: 'Second group' }), 'bbbb');
    await user.click(within(dialog).getByRole('button', { name: 'Use this new code' }));
    await waitFor(() => expect(runtime.finishRecoveryReissue).toHaveBeenCalledWith('new-blob'));
    expect(await screen.findByText('New recovery code saved. The old one no longer works.')).toBeInTheDocument();
  });
});
