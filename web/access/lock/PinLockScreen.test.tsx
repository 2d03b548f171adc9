import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { PinLockScreen, type PinLockScreenProps } from './PinLockScreen';

function mount(overrides: Partial<PinLockScreenProps>) {
  const props: PinLockScreenProps = {
    businessName: 'Mama Put',
    cloudUserName: 'Ada',
    holder: { id: 'h', name: 'Ada', role: 'owner' },
    locals: [{ id: 'c', name: 'Chi', role: 'cashier', active: true }],
    online: false,
    pendingChanges: 0,
    canUsePassword: false,
    checkPin: async () => true,
    setPin: async () => undefined,
    unlockNow: vi.fn(),
    verifyPassword: async () => false,
    switchTo: async () => ({ ok: true }),
    resetStaffPin: async () => ({ ok: true }),
    signOutForgotPin: () => undefined,
    ...overrides,
  };
  const { rerender } = render(<PinLockScreen {...props} />);
  return { ...props, rerender: (changes: Partial<PinLockScreenProps>) => rerender(<PinLockScreen {...props} {...changes} />) };
}

describe('taking the till back at the PIN lock', () => {
  it('stays locked, saying why, when handing the till back to the holder is refused', async () => {
    const props = mount({ switchTo: async () => ({ ok: false, message: 'Too many wrong tries. Wait 30 s and try again.' }) });
    fireEvent.click(screen.getByLabelText('Ada (account holder)'));
    fireEvent.change(screen.getByLabelText('Your PIN'), { target: { value: '4729' } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Unlock' }));
    });
    expect(props.unlockNow).not.toHaveBeenCalled();
    expect(screen.getByText('Too many wrong tries. Wait 30 s and try again.')).toBeInTheDocument();
  });

  it('opens once the holder has the till back', async () => {
    const switchTo = vi.fn(async () => ({ ok: true }));
    const props = mount({ switchTo });
    fireEvent.click(screen.getByLabelText('Ada (account holder)'));
    fireEvent.change(screen.getByLabelText('Your PIN'), { target: { value: '4729' } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Unlock' }));
    });
    expect(switchTo).toHaveBeenCalledWith('h', '4729');
    expect(props.unlockNow).toHaveBeenCalledTimes(1);
  });
});

describe('whose wrong PINs count', () => {
  it("never makes the holder wait for a staff member's wrong PINs, and the holder's own still count", async () => {
    const { AttemptLimiter } = await import('./lock-rules');
    let saved: unknown;
    const attempts = new AttemptLimiter(() => 1_000, undefined, { read: () => saved, write: (record) => (saved = record) });
    const staffWait = 'Wrong PIN. Wait 30 seconds before trying again.';
    let tries = 0;
    const switchTo = vi.fn(async (id: string) => (id === 'c' ? { ok: false, message: ++tries < 5 ? 'Wrong PIN.' : staffWait } : { ok: true }));
    const checkPin = vi.fn(async (pin: string) => pin === '4729');
    const props = mount({ switchTo, checkPin, attempts });
    const unlock = async (pin: string) => {
      fireEvent.change(screen.getByLabelText('Your PIN'), { target: { value: pin } });
      await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Unlock' })));
    };

    fireEvent.click(screen.getByLabelText('Chi (Cashier)'));
    for (let i = 0; i < 5; i += 1) await unlock('1111');
    expect(screen.getByRole('alert')).toHaveTextContent(staffWait);
    expect(saved).toBeUndefined();

    fireEvent.click(screen.getByLabelText('Ada (account holder)'));
    await unlock('4729');
    expect(props.unlockNow).toHaveBeenCalledTimes(1);

    for (let i = 0; i < 5; i += 1) await unlock('9999');
    expect(saved).toMatchObject({ failures: 5 });
    expect(screen.getByRole('button', { name: 'Unlock' })).toBeDisabled();
  });
});

describe('the PIN lock as the people arrive', () => {
  it('keeps the PIN field and Unlock ahead of the people, and choosing someone leads on to the PIN', () => {
    const lock = mount({ locals: [] });
    expect(screen.queryByText('Who is selling?')).toBeNull();
    const field = screen.getByLabelText('Your PIN');
    const unlock = screen.getByRole('button', { name: 'Unlock' });
    // The people come in a moment later: nothing may land above the field or the button.
    lock.rerender({ locals: [{ id: 'c', name: 'Chi', role: 'cashier', active: true }] });
    const people = screen.getByText('Who is selling?');
    for (const control of [field, unlock]) {
      expect(control.compareDocumentPosition(people) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    }
    fireEvent.click(screen.getByLabelText('Chi (Cashier)'));
    expect(field).toHaveFocus();
  });
});
