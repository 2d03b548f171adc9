import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SignInResult } from '../local-users';
import { OfflineLockScreen } from './LockScreen';

afterEach(() => {
  vi.useRealTimers();
  document.body.querySelectorAll('[inert]').forEach((el) => el.removeAttribute('inert'));
});

describe('offline lock screen', () => {
  it('shows each failure, then counts the lock-out down and lets the right password in afterwards', async () => {
    vi.useFakeTimers();
    let time = 1_000_000;
    const answers: SignInResult[] = [
      { ok: false, reason: 'wrong', message: 'Wrong password. 1 try left before a short wait.' },
      { ok: false, reason: 'locked', waitMs: 30_000, message: 'Wrong password. Wait 30 seconds before trying again.' },
    ];
    const unlock = vi.fn(async () => answers.shift() ?? ({ ok: true } as SignInResult));
    const onSwitchUser = vi.fn();
    render(<OfflineLockScreen userName="Bola" isOwner={false} unlock={unlock} onSwitchUser={onSwitchUser} now={() => time} />);
    expect(screen.getByText('Bola, type your password to carry on. Your sale in progress is kept.')).toBeInTheDocument();
    const field = screen.getByLabelText('Password');
    const unlockButton = () => screen.getByRole('button', { name: /Unlock|Try again/ });
    expect(unlockButton()).toBeDisabled();

    const submit = async (password: string) => {
      fireEvent.change(field, { target: { value: password } });
      await act(async () => fireEvent.click(unlockButton()));
    };
    await submit('guess-1');
    expect(field).toHaveValue('');
    expect(screen.getByRole('alert')).toHaveTextContent('Wrong password. 1 try left before a short wait.');

    await submit('guess-2');
    expect(screen.getByRole('alert')).toHaveTextContent('Wrong password. Wait 30 seconds before trying again.');
    expect(screen.getByRole('status')).toHaveTextContent(
      'Too many wrong passwords, so there is a short wait. Forgot it? Ask the owner to set a new password for you in Staff.',
    );
    fireEvent.change(field, { target: { value: 'right-1' } });
    expect(unlockButton()).toHaveTextContent('Try again in 0:30');
    expect(unlockButton()).toBeDisabled();

    time += 20_500;
    await act(async () => vi.advanceTimersByTime(500));
    expect(unlockButton()).toHaveTextContent('Try again in 0:10');

    time += 10_000;
    await act(async () => vi.advanceTimersByTime(500));
    expect(unlockButton()).toHaveTextContent('Unlock');
    await act(async () => fireEvent.click(unlockButton()));
    expect(unlock).toHaveBeenLastCalledWith('right-1');

    fireEvent.click(screen.getByRole('button', { name: 'Switch user' }));
    expect(onSwitchUser).toHaveBeenCalledTimes(1);
  });
});
