import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { AppLockProvider, PIN_OFFER_INTRO, resetPinOfferForTests } from './AppLockProvider';
import { FrameHarness } from '../../frame/contracts/FrameHarness';
import { LockSettings, NO_SHELL_LOCK_HINT, OFFLINE_LOCK_HINT } from './LockSettings';
import { markSessionUnlocked, takeSessionUnlocked } from './lock-rules';
import { approversFor } from './PinResetByManager';
import { SetPinModal } from './SetPinModal';
import { MemorySettings } from '../../store/memory-settings';
import { fakeHasher } from './test-fakes';

const PIN_4729 = 'fake$9274';

function mount(settings: MemorySettings, extra: Partial<Parameters<typeof AppLockProvider>[0]> = {}) {
  return render(
    <AppLockProvider
      settings={settings}
      hasher={fakeHasher}
      available
      cloudUser={{ id: 'u1', name: 'Ada' }}
      businessName="Mama Put"
      online={false}
      pendingChanges={0}
      sessionReady
      {...extra}
    >
      {extra.children ?? <p>the till</p>}
    </AppLockProvider>,
  );
}

async function typePin(pin: string) {
  fireEvent.change(screen.getByLabelText('Your PIN'), { target: { value: pin } });
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name: 'Unlock' }));
  });
}

beforeEach(() => {
  resetPinOfferForTests();
  takeSessionUnlocked();
});
afterEach(() => {
  document.body.querySelectorAll('[inert]').forEach((el) => el.removeAttribute('inert'));
});

describe('PIN lock', () => {
  it('starts locked with a PIN, keeps the till beneath inert, and the right PIN lifts it', async () => {
    mount(new MemorySettings({ pinHash: PIN_4729, pinPrompted: true }));
    expect(screen.getByRole('dialog', { name: 'kavra is locked' })).toBeInTheDocument();
    expect(screen.getByText('Mama Put · Ada')).toBeInTheDocument();
    expect(screen.getByText('the till').closest('[inert]')).not.toBeNull();

    await typePin('4729');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('the till').closest('[inert]')).toBeNull();
  });

  it('keeps only digits for the holder and counts wrong PINs up to a wait', async () => {
    mount(new MemorySettings({ pinHash: PIN_4729, pinPrompted: true }));
    fireEvent.change(screen.getByLabelText('Your PIN'), { target: { value: '4a7b2' } });
    expect(screen.getByLabelText('Your PIN')).toHaveValue('472');

    for (let i = 0; i < 4; i += 1) await typePin('1111');
    expect(screen.getByRole('alert')).toHaveTextContent('Wrong PIN.');
    expect(screen.getByLabelText('Your PIN')).toHaveValue('');
    expect(screen.queryByRole('status')).toBeNull();

    await typePin('1111');
    expect(screen.getByRole('status')).toHaveTextContent(
      'Too many wrong tries. Wait 30 s, or ask a manager to reset the PIN.',
    );
    // The right PIN is not even tried while the wait runs.
    fireEvent.change(screen.getByLabelText('Your PIN'), { target: { value: '4729' } });
    expect(screen.getByRole('button', { name: 'Unlock' })).toBeDisabled();
  });

  it('stays open once after a fresh sign-in with the password', () => {
    markSessionUnlocked();
    mount(new MemorySettings({ pinHash: PIN_4729, pinPrompted: true }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('asks before signing out, naming the changes not yet synced', async () => {
    let signedOut = 0;
    mount(new MemorySettings({ pinHash: PIN_4729, pinPrompted: true }), {
      online: true,
      pendingChanges: 3,
      signOutForgotPin: () => {
        signedOut += 1;
      },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Sign in again' }));
    expect(
      screen.getByText(
        '3 changes have not synced yet. They stay safe on this computer and sync after you sign in again. Sign out and sign in again with your password?',
      ),
    ).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(signedOut).toBe(1);
  });

  it('offers a PIN once per computer, remembering the offer even when skipped', async () => {
    const settings = new MemorySettings();
    const first = mount(settings);
    expect(await screen.findByText(PIN_OFFER_INTRO)).toBeInTheDocument();
    expect(settings.record.pinPrompted).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Not now' }));
    first.unmount();

    resetPinOfferForTests();
    mount(settings);
    await waitFor(() => expect(screen.queryByText(PIN_OFFER_INTRO)).toBeNull());
  });

  it('sets a PIN through the offer, refusing an easy one', async () => {
    const settings = new MemorySettings();
    mount(settings);
    await screen.findByText(PIN_OFFER_INTRO);
    fireEvent.change(screen.getByLabelText('New PIN (4 to 8 digits)'), { target: { value: '1234' } });
    fireEvent.change(screen.getByLabelText('Repeat the PIN'), { target: { value: '1234' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save PIN' })));
    expect(screen.getByRole('alert')).toHaveTextContent('Choose a PIN that is not a simple run like 1234.');

    fireEvent.change(screen.getByLabelText('New PIN (4 to 8 digits)'), { target: { value: '4729' } });
    fireEvent.change(screen.getByLabelText('Repeat the PIN'), { target: { value: '4728' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save PIN' })));
    expect(screen.getByRole('alert')).toHaveTextContent('The two PINs do not match.');

    fireEvent.change(screen.getByLabelText('Repeat the PIN'), { target: { value: '4729' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save PIN' })));
    expect(settings.record).toMatchObject({ pinHash: PIN_4729, pinUserId: 'u1' });
    expect(screen.queryByText(PIN_OFFER_INTRO)).toBeNull();
  });
});

describe('lock settings', () => {
  it('removes the PIN only with the current PIN, and stores the idle minutes', async () => {
    markSessionUnlocked();
    const settings = new MemorySettings({ pinHash: PIN_4729, pinPrompted: true });
    mount(settings, { children: <LockSettings /> });
    fireEvent.change(screen.getByLabelText('Lock after'), { target: { value: '5' } });
    await waitFor(() => expect(settings.record.lockMinutes).toBe(5));

    fireEvent.click(screen.getByRole('button', { name: 'Remove PIN' }));
    const dialog = screen.getByRole('dialog', { name: 'Remove PIN' });
    fireEvent.change(screen.getByLabelText('Enter the current PIN to remove it'), { target: { value: '1111' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Remove PIN' })));
    expect(within(dialog).getByRole('alert')).toHaveTextContent('Wrong PIN.');
    expect(settings.record.pinHash).toBe(PIN_4729);

    fireEvent.change(screen.getByLabelText('Enter the current PIN to remove it'), { target: { value: '4729' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Remove PIN' })));
    expect(settings.record.pinHash).toBeUndefined();
    expect(screen.getByRole('button', { name: 'Set a PIN' })).toBeInTheDocument();
  });
});

describe('the set-PIN dialog outside a PIN lock', () => {
  it('shows nothing in a store without a PIN lock, where a page may still hold it', () => {
    const { container } = render(<SetPinModal open={false} onClose={() => undefined} />);
    expect(container).toBeEmptyDOMElement();
  });
});

describe('lock settings without a PIN lock', () => {
  it.each([
    ['an offline store in the desktop app', 'offline', true, OFFLINE_LOCK_HINT],
    ['a plain browser', 'linked', false, NO_SHELL_LOCK_HINT],
  ] as const)('words the row for %s', (_where, mode, inShell, hint) => {
    render(
      <FrameHarness values={{ desktop: { mode } }}>
        <LockSettings inShell={inShell} />
      </FrameHarness>,
    );
    expect(screen.getByText(hint)).toBeInTheDocument();
  });
});

describe('approversFor', () => {
  const holder = { id: 'h', name: 'Holder', role: 'manager' as const };
  const staff = [
    { id: 'm1', name: 'Bola', role: 'manager' as const, active: true },
    { id: 'm2', name: 'Chidi', role: 'manager' as const, active: true },
    { id: 'o1', name: 'Dayo', role: 'owner' as const, active: true },
    { id: 'c1', name: 'Efe', role: 'cashier' as const, active: true },
  ];

  it.each([
    ['a cashier: the holder as owner, owners and managers', 'c1', ['h', 'm1', 'm2', 'o1']],
    ['a manager: only owners, never the target', 'm1', ['h', 'o1']],
    ['an owner: the other owners', 'o1', ['h']],
  ])('for %s', (_case, targetId, expected) => {
    const target = staff.find((s) => s.id === targetId);
    expect(approversFor(holder, staff, target).map((p) => p.id)).toEqual(expected);
  });
});
